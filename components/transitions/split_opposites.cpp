#include <algorithm>
#include <array>

#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

// Two bands, the top and bottom halves (or the left and right), in which the new picture travels in
// opposite directions: the first from the left (top), the second from the right (bottom).
void TransSplitOpposites(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const TFXVariant& variant = args.Variant;
    if (!HasArea(run))
        return;
    SnapshotOld(run);
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    TSlideTransition slide(variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const int band = args.Values[0];
    const int extent = args.Values[1];
    const bool columns = variant.Axis == TFXAxis::Columns;
    const int length = columns ? run.Width() : run.Height();
    const int across = columns ? run.Height() : run.Width();
    const TLane first{variant.Axis, TFXSide::Start, 0, length, 0, band};
    const TLane second{variant.Axis, TFXSide::End, 0, length, band, across};
    RunSlideClock(run, extent, [&](std::int64_t position, std::int64_t step) {
        slide.BeginFrame();
        DrawLane(slide, first, position, step);
        DrawLane(slide, second, position, step);
        slide.EndFrame();
    });
}
