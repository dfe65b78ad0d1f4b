#include <algorithm>
#include <array>

#include "components/FXTransitionCatalogue.h"
#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

struct TEdgeVariant {
    int Number;
    TManner Manner;
    TAxis Axis;
    TSide Side; // the edge at which the new picture enters
};

constexpr std::array<TEdgeVariant, 16> EdgeVariants = {{
    {fxtWipeLeft, TManner::Wipe, TAxis::Columns, TSide::Start},
    {fxtWipeRight, TManner::Wipe, TAxis::Columns, TSide::End},
    {fxtWipeTop, TManner::Wipe, TAxis::Rows, TSide::Start},
    {fxtWipeBottom, TManner::Wipe, TAxis::Rows, TSide::End},
    {fxtSlideFromLeft, TManner::SlideIn, TAxis::Columns, TSide::Start},
    {fxtSlideFromRight, TManner::SlideIn, TAxis::Columns, TSide::End},
    {fxtSlideFromTop, TManner::SlideIn, TAxis::Rows, TSide::Start},
    {fxtSlideFromBottom, TManner::SlideIn, TAxis::Rows, TSide::End},
    {fxtSlideToLeft, TManner::SlideOut, TAxis::Columns, TSide::End},
    {fxtSlideToRight, TManner::SlideOut, TAxis::Columns, TSide::Start},
    {fxtSlideToTop, TManner::SlideOut, TAxis::Rows, TSide::End},
    {fxtSlideToBottom, TManner::SlideOut, TAxis::Rows, TSide::Start},
    {fxtPushToLeft, TManner::Push, TAxis::Columns, TSide::End},
    {fxtPushToRight, TManner::Push, TAxis::Columns, TSide::Start},
    {fxtPushToTop, TManner::Push, TAxis::Rows, TSide::End},
    {fxtPushToBottom, TManner::Push, TAxis::Rows, TSide::Start},
}};

} // namespace

// The new picture comes in from one edge across the whole image.
void TransEdge(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const auto* variant = std::find_if(EdgeVariants.begin(), EdgeVariants.end(),
                                       [&run](const TEdgeVariant& v) { return v.Number == run.TransEffect(); });
    if (variant == EdgeVariants.end() || !HasArea(run))
        return;
    SnapshotOld(run);
    TSlideTransition slide = SlideFor(variant->Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const bool columns = variant->Axis == TAxis::Columns;
    const TLane lane{variant->Axis, variant->Side, 0, columns ? run.Width() : run.Height(), 0,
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
