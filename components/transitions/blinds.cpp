#include "components/transitions/band_fold_roll.h"

// Twelve blinds of `BlindSize` pixels each move the new picture in at the same time, entering each blind at
// the variant's side.
void TransBlinds(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int a = std::max(args.Values[0], 1);
    const bool fromEnd = args.Variant.Side == TFXSide::End;
    FXSnapshot(run.Prev, run.Work);
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    TSlideTransition slide(args.Variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const fxstrip::TBands bands(run, args.Variant.Axis);
    const double rate = fxstrip::Rate(run, a);
    int d = 0;
    // What earlier frames uncovered in place stays uncovered (nothing moves over it), so a frame uncovers
    // only the strip it adds to each blind.
    int shown = 0;
    while (d < a && !run.Cancelled()) {
        // Blinds side by side are made row by row, each row at once, rather than one narrow column at a time.
        slide.BeginFrame();
        for (int i = 0; i < 12; ++i) {
            const int start = i * a;
            const int end = start + a;
            if (fromEnd)
                slide.DrawFrame(bands.Band(start, end - d), bands.Band(start + d, end), bands.Band(end - d, end),
                                bands.Band(start, start + d), bands.Band(end - d, end - shown));
            else
                slide.DrawFrame(bands.Band(start + d, end), bands.Band(start, end - d), bands.Band(start, start + d),
                                bands.Band(end - d, end), bands.Band(start + shown, start + d));
        }
        slide.EndFrame();
        run.Flip();
        shown = d;
        d = fxstrip::Position(run, rate, a);
    }
}
