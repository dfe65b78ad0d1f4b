#include "components/transitions/band_fold_roll.h"

// Twelve interleaved bands bring the new picture in from opposite sides: even bands from the left (top),
// odd bands from the right (bottom).
void TransGate(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int a = std::max(args.Values[0], 1);
    const int e = std::max(args.Values[1], 1);
    // Bands moving along x are rows.
    const bool bandsAreRows = args.Variant.Axis == TFXAxis::Columns;
    FXSnapshot(run.Prev, run.Work);
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    TSlideTransition slide(args.Variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);

    // Span [from, to) along the bands' travel within band j.
    const auto part = [&](int j, int from, int to) {
        return bandsAreRows ? FXRect(from, j * a, to, (j + 1) * a) : FXRect(j * a, from, (j + 1) * a, to);
    };
    const double rate = fxstrip::Rate(run, e);
    int p = 0;
    int d = 0;
    while (p < e && !run.Cancelled()) {
        // Bands side by side are made row by row, each row at once, rather than one narrow band at a time.
        slide.BeginFrame();
        for (int j = 0; j < 12; j += 2)
            slide.DrawFrame(part(j, p, e), part(j, 0, e - p), part(j, 0, p), part(j, e - p, e), part(j, p - d, p));
        for (int j = 1; j < 12; j += 2)
            slide.DrawFrame(part(j, 0, e - p), part(j, p, e), part(j, e - p, e), part(j, 0, p),
                            part(j, e - p, e - p + d));
        slide.EndFrame();
        run.Flip();
        const int next = fxstrip::Position(run, rate, e);
        d = next - p;
        p = next;
    }
}
