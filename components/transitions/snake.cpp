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
// left or the right, rows from the top or the bottom. Each band takes 1 / (2 x speed) seconds.
void TransSnake(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    const int w = run.Width();
    const int h = run.Height();
    const int effect = run.TransEffect();
    const bool columns = effect == fxtSnakeLeft || effect == fxtSnakeRight;
    const bool reversed = effect == fxtSnakeRight || effect == fxtSnakeBottom;
    // A band of no length would never end.
    if ((!columns && effect != fxtSnakeTop && effect != fxtSnakeBottom) || !HasArea(run))
        return;
    // The first band turns the entry before it is drawn.
    TSnakeEntry entry = effect == fxtSnakeLeft    ? FromTop
                        : effect == fxtSnakeRight ? FromBottom
                        : effect == fxtSnakeTop   ? FromLeft
                                                  : FromRight;
    const int extent = columns ? h : w;
    const int span = columns ? w : h;
    const double rate = static_cast<double>(extent) * Speed(run) * 0.25 * BandCount;

    int band = -1;
    int from = 0;
    int to = 0;
    std::int64_t position = 0;
    std::int64_t drawn = static_cast<std::int64_t>(extent) + 1;
    // After the last band one more starts beyond the image: one unchanged frame ends the run.
    while (band < BandCount && !run.Cancelled()) {
        if (drawn > extent) {
            ++band;
            run.RestartClock();
            position = 0;
            const int slot = reversed ? BandCount - 1 - band : band;
            from = static_cast<int>(static_cast<std::int64_t>(slot) * span / BandCount);
            to = static_cast<int>(static_cast<std::int64_t>(slot + 1) * span / BandCount);
            entry = Turned(entry);
        }
        const std::int64_t g = position;
        switch (entry) {
        case FromLeft:
            run.DupCurrToWork(LaneRect(TAxis::Columns, 0, g, from, to));
            break;
        case FromRight:
            run.DupCurrToWork(LaneRect(TAxis::Columns, w - g, w, from, to));
            break;
        case FromTop:
            run.DupCurrToWork(LaneRect(TAxis::Rows, 0, g, from, to));
            break;
        case FromBottom:
            run.DupCurrToWork(LaneRect(TAxis::Rows, h - g, h, from, to));
            break;
        }
        run.Flip();
        drawn = position;
        position = run.Progress(rate);
    }
}
