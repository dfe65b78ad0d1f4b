#include <algorithm>
#include <array>
#include <cstdint>

#include "components/FXTransitionCatalogue.h"
#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

struct TBarsVariant {
    int Number;
    TManner Manner;
    TAxis Axis; // Columns: slats are rows that move sideways
    TSide Side; // where the new picture enters each slat
};

constexpr std::array<TBarsVariant, 16> BarsVariants = {{
    {fxtSlatsCloseLeft, TManner::SlideIn, TAxis::Columns, TSide::Start},
    {fxtSlatsCloseRight, TManner::SlideIn, TAxis::Columns, TSide::End},
    {fxtSlatsCloseTop, TManner::SlideIn, TAxis::Rows, TSide::Start},
    {fxtSlatsCloseBottom, TManner::SlideIn, TAxis::Rows, TSide::End},
    {fxtSlatsOpenLeft, TManner::SlideOut, TAxis::Columns, TSide::End},
    {fxtSlatsOpenRight, TManner::SlideOut, TAxis::Columns, TSide::Start},
    {fxtSlatsOpenTop, TManner::SlideOut, TAxis::Rows, TSide::End},
    {fxtSlatsOpenBottom, TManner::SlideOut, TAxis::Rows, TSide::Start},
    {fxtSlatsWipeLeft, TManner::Wipe, TAxis::Columns, TSide::End},
    {fxtSlatsWipeRight, TManner::Wipe, TAxis::Columns, TSide::Start},
    {fxtSlatsWipeTop, TManner::Wipe, TAxis::Rows, TSide::End},
    {fxtSlatsWipeBottom, TManner::Wipe, TAxis::Rows, TSide::Start},
    {fxtSlatsPushLeft, TManner::Push, TAxis::Columns, TSide::End},
    {fxtSlatsPushRight, TManner::Push, TAxis::Columns, TSide::Start},
    {fxtSlatsPushTop, TManner::Push, TAxis::Rows, TSide::End},
    {fxtSlatsPushBottom, TManner::Push, TAxis::Rows, TSide::Start},
}};

constexpr int SlatCount = 8;

} // namespace

// Eight slats, taken one after the other from the top (or the left), each moving the whole of its length
// in 1 / speed seconds. One clock runs through all of them: the frame in which a slat reaches its end
// completes it and already moves the next, so the eight together take 8 / speed seconds.
void TransBars(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const auto* variant = std::find_if(BarsVariants.begin(), BarsVariants.end(),
                                       [&run](const TBarsVariant& v) { return v.Number == run.TransEffect(); });
    if (variant == BarsVariants.end() || !HasArea(run))
        return;
    SnapshotOld(run);
    TSlideTransition slide = SlideFor(variant->Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const int extent = std::max(args.Values[0], 1);
    const int across = args.Values[1];
    const double rate = static_cast<double>(extent) * Speed(run);
    const auto slatFrom = [&](int slat) {
        return static_cast<int>(static_cast<std::int64_t>(slat) * across / SlatCount);
    };
    const auto complete = [&](int slat) {
        run.DupCurrToWork(LaneRect(variant->Axis, 0, extent, slatFrom(slat), slatFrom(slat + 1)));
    };
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    int slat = 0;
    std::int64_t position = 0; // within the current slat
    while (slat < SlatCount) {
        const TLane lane{variant->Axis, variant->Side, 0, extent, slatFrom(slat), slatFrom(slat + 1)};
        // The wipe uncovers the whole of the slat's new part each frame.
        slide.BeginFrame();
        DrawLane(slide, lane, position, position);
        slide.EndFrame();
        run.Flip();
        if (run.Cancelled()) {
            // A slat is always left complete; no further one starts.
            complete(slat);
            run.Flip();
            return;
        }
        const std::int64_t travelled = run.Progress(rate);
        for (; slat < SlatCount && travelled >= static_cast<std::int64_t>(slat + 1) * extent; ++slat)
            complete(slat);
        position = travelled - static_cast<std::int64_t>(slat) * extent;
    }
}
