#include <cstdint>

#include "components/FXTransitionCatalogue.h"
#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

constexpr int BandCount = 8;

// Where the new picture enters the current band: at the left, right, top or bottom.
enum TSnakeEntry : int { FromLeft = 0, FromRight = 1, FromTop = 2, FromBottom = 3 };

// The entry alternates from band to band.
constexpr TSnakeEntry Turned(TSnakeEntry entry)
{
    return static_cast<TSnakeEntry>(entry ^ 1);
}

} // namespace

// Eight bands filled one after the other, each from the opposite end to the one before: columns from the
// left or the right, rows from the top or the bottom. Each band takes 1 / (2 x speed) seconds. One clock runs
// through all of them: the frame in which a band reaches its end completes it and already fills the next, so
// the eight together take 4 / speed seconds, and one more frame shows the last band complete.
void TransSnake(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    const int w = run.Width();
    const int h = run.Height();
    const int effect = run.TransEffect();
    const bool columns = effect == fxtSnakeLeft || effect == fxtSnakeRight;
    const bool reversed = effect == fxtSnakeRight || effect == fxtSnakeBottom;
    if ((!columns && effect != fxtSnakeTop && effect != fxtSnakeBottom) || !HasArea(run))
        return;
    // The entry before the first band, which turns it.
    const TSnakeEntry before = effect == fxtSnakeLeft    ? FromTop
                               : effect == fxtSnakeRight ? FromBottom
                               : effect == fxtSnakeTop   ? FromLeft
                                                         : FromRight;
    const int extent = columns ? h : w;
    const int span = columns ? w : h;
    const double rate = static_cast<double>(extent) * Speed(run) * 0.25 * BandCount;

    // The first `length` pixels of band `band` from its entry.
    const auto fill = [&](int band, std::int64_t length) {
        const int slot = reversed ? BandCount - 1 - band : band;
        const int from = static_cast<int>(static_cast<std::int64_t>(slot) * span / BandCount);
        const int to = static_cast<int>(static_cast<std::int64_t>(slot + 1) * span / BandCount);
        const TSnakeEntry entry = band % 2 == 0 ? Turned(before) : before;
        switch (entry) {
        case FromLeft:
            run.DupCurrToWork(LaneRect(TAxis::Columns, 0, length, from, to));
            break;
        case FromRight:
            run.DupCurrToWork(LaneRect(TAxis::Columns, w - length, w, from, to));
            break;
        case FromTop:
            run.DupCurrToWork(LaneRect(TAxis::Rows, 0, length, from, to));
            break;
        case FromBottom:
            run.DupCurrToWork(LaneRect(TAxis::Rows, h - length, h, from, to));
            break;
        }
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
