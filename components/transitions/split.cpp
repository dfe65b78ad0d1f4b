#include <algorithm>
#include <array>

#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

// The image splits at its centre line into two halves that move alike, mirrored: the new picture enters
// each half at the centre line (the variant's side Middle) or at the outer edge (Edges). With an odd size the second half is
// the wider; its last line is left to the final copy.
void TransSplit(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const TFXVariant& variant = args.Variant;
    if (!HasArea(run))
        return;
    SnapshotOld(run);
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    TSlideTransition slide(variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const int half = args.Values[0];
    const bool columns = variant.Axis == TFXAxis::Columns;
    const int length = columns ? run.Width() : run.Height();
    const int across = columns ? run.Height() : run.Width();
    const TFXSide firstSide = variant.Side == TFXSide::Middle ? TFXSide::End : TFXSide::Start;
    const TFXSide secondSide = variant.Side == TFXSide::Middle ? TFXSide::Start : TFXSide::End;
    const TLane first{variant.Axis, firstSide, 0, half, 0, across};
    const TLane second{variant.Axis, secondSide, half, length, 0, across};
    RunSlideClock(run, half, [&](std::int64_t position, std::int64_t step) {
        slide.BeginFrame();
        DrawLane(slide, first, position, step);
        DrawLane(slide, second, position, step);
        slide.EndFrame();
    });
}
