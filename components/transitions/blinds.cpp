#include "components/transitions/band_fold_roll.h"

// Twelve blinds of `BlindSize` pixels each move the new picture in at the same time, entering each blind at
// the variant's side. The old picture moves within Work itself, by each frame's own step: Work already holds
// it, one step behind, so no snapshot of it is needed and a frame reads and writes one image, not two.
void TransBlinds(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int a = std::max(args.Values[0], 1);
    const bool fromEnd = args.Variant.Side == TFXSide::End;
    TSlideTransition slide(args.Variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Work);
    const fxstrip::TBands bands(run, args.Variant.Axis);
    const double rate = fxstrip::Rate(run, a);
    int d = 0;
    // How far the previous frame went: the old picture in Work stands that far along, and what earlier
    // frames uncovered in place stays uncovered (nothing moves over it), so a frame adds only its step.
    int shown = 0;
    while (d < a && !run.Cancelled()) {
        const int step = d - shown;
        // Blinds side by side are made row by row, each row at once, rather than one narrow column at a time.
        slide.BeginFrame();
        // At 0 every manner shows the old picture as it stands, which Work holds.
        for (int i = 0; i < 12 && d > 0; ++i) {
            const int start = i * a;
            const int end = start + a;
            // The last blind may reach past the image; the old picture in Work ends at the image's edge.
            const int stop = std::min(end, bands.Size());
            if (fromEnd)
                slide.DrawFrame(bands.Band(start, stop - d), bands.Band(start + step, stop - shown),
                                bands.Band(end - d, end), bands.Band(start, start + d),
                                bands.Band(end - d, end - shown));
            else
                slide.DrawFrame(bands.Band(start + d, stop), bands.Band(start + shown, stop - step),
                                bands.Band(start, start + d), bands.Band(end - d, end),
                                bands.Band(start + shown, start + d));
        }
        slide.EndFrame();
        run.Flip();
        shown = d;
        d = fxstrip::Position(run, rate, a);
    }
}
