#include <algorithm>
#include <array>

#include "components/FXTransitionCatalogue.h"
#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

struct TSplitVariant {
    int Number;
    TManner Manner;
    TAxis Axis;
    bool Outward; // from the centre line towards the edges
};

constexpr std::array<TSplitVariant, 16> SplitVariants = {{
    {fxtWipeOutSides, TManner::Wipe, TAxis::Columns, true},
    {fxtWipeOutTop, TManner::Wipe, TAxis::Rows, true},
    {fxtWipeInSides, TManner::Wipe, TAxis::Columns, false},
    {fxtWipeInTop, TManner::Wipe, TAxis::Rows, false},
    {fxtDoorsOpenHorz, TManner::SlideOut, TAxis::Columns, true},
    {fxtDoorsOpenVert, TManner::SlideOut, TAxis::Rows, true},
    {fxtDoorsCloseHorz, TManner::SlideIn, TAxis::Columns, false},
    {fxtDoorsCloseVert, TManner::SlideIn, TAxis::Rows, false},
    {fxtSlideOutHorz, TManner::SlideIn, TAxis::Columns, true},
    {fxtSlideOutVert, TManner::SlideIn, TAxis::Rows, true},
    {fxtSlideInHorz, TManner::SlideOut, TAxis::Columns, false},
    {fxtSlideInVert, TManner::SlideOut, TAxis::Rows, false},
    {fxtPushOutHorz, TManner::Push, TAxis::Columns, true},
    {fxtPushOutVert, TManner::Push, TAxis::Rows, true},
    {fxtPushInHorz, TManner::Push, TAxis::Columns, false},
    {fxtPushInVert, TManner::Push, TAxis::Rows, false},
}};

} // namespace

// The image splits at its centre line into two halves that move alike, mirrored: the new picture enters
// each half at the centre line (outward) or at the outer edge (inward). With an odd size the second half is
// the wider; its last line is left to the final copy.
void TransSplit(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const auto* variant = std::find_if(SplitVariants.begin(), SplitVariants.end(),
                                       [&run](const TSplitVariant& v) { return v.Number == run.TransEffect(); });
    if (variant == SplitVariants.end() || !HasArea(run))
        return;
    SnapshotOld(run);
    TSlideTransition slide = SlideFor(variant->Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const int half = args.Values[0];
    const bool columns = variant->Axis == TAxis::Columns;
    const int length = columns ? run.Width() : run.Height();
    const int across = columns ? run.Height() : run.Width();
    const TSide firstSide = variant->Outward ? TSide::End : TSide::Start;
    const TSide secondSide = variant->Outward ? TSide::Start : TSide::End;
    const TLane first{variant->Axis, firstSide, 0, half, 0, across};
    const TLane second{variant->Axis, secondSide, half, length, 0, across};
    RunSlideClock(run, half, [&](std::int64_t position, std::int64_t step) {
        slide.BeginFrame();
        DrawLane(slide, first, position, step);
        DrawLane(slide, second, position, step);
        slide.EndFrame();
    });
}
