#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

// The new picture comes in from one edge across the whole image: the variant's side is the edge at which it
// enters.
void TransEdge(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const TFXVariant& variant = args.Variant;
    if (!HasArea(run))
        return;
    SnapshotOld(run);
    TSlideTransition slide(variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const bool columns = variant.Axis == TFXAxis::Columns;
    const TLane lane{variant.Axis, variant.Side, 0, columns ? run.Width() : run.Height(), 0,
                     columns ? run.Height() : run.Width()};
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    RunSlideClock(run, args.Values[0],
                  [&](std::int64_t position, std::int64_t step) {
                      slide.BeginFrame();
                      DrawLane(slide, lane, position, step);
                      slide.EndFrame();
                  });
}
