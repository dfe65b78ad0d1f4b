#include <cstdint>

#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

constexpr int BandCount = 8;

} // namespace

// Eight bands filled one after the other, each from the opposite end to the one before: the bands follow
// each other along the variant's axis from its side, the first entered at the variant's end across. Each
// band takes 1 / (2 x speed) seconds. One clock runs through all of them: the frame in which a band reaches
// its end completes it and already fills the next, so the eight together take 4 / speed seconds, and one
// more frame shows the last band complete.
void TransSnake(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    if (!HasArea(run))
        return;
    const TFXVariant& variant = args.Variant;
    const bool columns = variant.Axis == TFXAxis::Columns;
    const bool reversed = variant.Side == TFXSide::End;
    const bool firstAtStart = variant.Across == TFXSide::Start;
    // Within a band the new picture runs across the axis the bands follow each other on.
    const TFXAxis within = columns ? TFXAxis::Rows : TFXAxis::Columns;
    const int extent = columns ? run.Height() : run.Width();
    const int span = columns ? run.Width() : run.Height();
    const double rate = static_cast<double>(extent) * Speed(run) * 0.25 * BandCount;

    // The first `length` pixels of band `band` from its entry.
    const auto fill = [&](int band, std::int64_t length) {
        const int slot = reversed ? BandCount - 1 - band : band;
        const int from = static_cast<int>(static_cast<std::int64_t>(slot) * span / BandCount);
        const int to = static_cast<int>(static_cast<std::int64_t>(slot + 1) * span / BandCount);
        const bool atStart = (band % 2 == 0) == firstAtStart;
        run.DupCurrToWork(atStart ? LaneRect(within, 0, length, from, to)
                                  : LaneRect(within, extent - length, extent, from, to));
    };

    int band = 0;
    std::int64_t position = 0; // within the current band
    while (band < BandCount) {
        fill(band, position);
        run.Flip();
        if (run.Cancelled())
            return;
        const std::int64_t travelled = run.Progress(rate);
        for (; band < BandCount && travelled >= static_cast<std::int64_t>(band + 1) * extent; ++band)
            fill(band, extent);
        position = travelled - static_cast<std::int64_t>(band) * extent;
    }
    // The frame that shows the last band complete.
    run.Flip();
}
