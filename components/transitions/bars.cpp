#include <algorithm>
#include <array>
#include <cstdint>

#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

constexpr int SlatCount = 8;

} // namespace

// Eight slats, taken one after the other from the top (or the left), each moving the whole of its length
// in 1 / speed seconds. One clock runs through all of them: the frame in which a slat reaches its end
// completes it and already moves the next, so the eight together take 8 / speed seconds.
void TransBars(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const TFXVariant& variant = args.Variant;
    if (!HasArea(run))
        return;
    SnapshotOld(run);
    TSlideTransition slide(variant.Manner);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const int extent = std::max(args.Values[0], 1);
    const int across = args.Values[1];
    const double rate = static_cast<double>(extent) * Speed(run);
    const auto slatFrom = [&](int slat) {
        return static_cast<int>(static_cast<std::int64_t>(slat) * across / SlatCount);
    };
    const auto complete = [&](int slat) {
        run.DupCurrToWork(LaneRect(variant.Axis, 0, extent, slatFrom(slat), slatFrom(slat + 1)));
    };
    // The snapshot is set-up, not part of the animation.
    run.RestartClock();
    int slat = 0;
    std::int64_t position = 0; // within the current slat
    while (slat < SlatCount) {
        const TLane lane{variant.Axis, variant.Side, 0, extent, slatFrom(slat), slatFrom(slat + 1)};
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
