#include <algorithm>
#include <array>
#include <cstdint>

#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

constexpr int BandCount = 12;

// One staircase: its bands counted from the top (left) or from the bottom (right), the new picture entering
// each at its start or its end.
struct TStaircase {
    bool Mirrored;
    TFXSide Side;
};

// The variant's staircases: one entering at its side, whose leading band is at its end across; or, for a
// side of Edges, one from each end, the one from the start leading at the end across and the other at the
// opposite end.
int StaircasesOf(const TFXVariant& variant, std::array<TStaircase, 2>& stairs)
{
    const bool mirrored = variant.Across == TFXSide::End;
    if (variant.Side != TFXSide::Edges) {
        stairs[0] = {mirrored, variant.Side};
        return 1;
    }
    stairs[0] = {mirrored, TFXSide::Start};
    stairs[1] = {!mirrored, TFXSide::End};
    return 2;
}

} // namespace

// Twelve bands uncovered as a staircase: each band starts one step width behind the one before it. The
// closing variants run two staircases from opposite sides that meet.
void TransSteps(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    if (!HasArea(run))
        return;
    std::array<TStaircase, 2> stairs{};
    const int staircases = StaircasesOf(args.Variant, stairs);
    const TFXAxis axis = args.Variant.Axis;
    const std::int64_t extent = args.Values[0];
    const int across = args.Values[1];
    // Narrow images still get a staircase of whole pixels.
    const std::int64_t stepWidth = std::max<std::int64_t>(extent / BandCount, 1);
    const double rate = static_cast<double>(extent) * Speed(run) / 4;
    const std::int64_t end = staircases == 2 ? extent : 2 * extent;

    // Bands [first, last) are moving; the ones before have been drawn complete.
    int first = 0;
    int last = 1;
    std::int64_t position = 0;
    do {
        for (int band = first; band < last && !run.Cancelled(); ++band) {
            const std::int64_t reach = position - band * stepWidth;
            if (reach <= 0)
                continue;
            const int y0 = static_cast<int>(static_cast<std::int64_t>(band) * across / BandCount);
            const int y1 = static_cast<int>(static_cast<std::int64_t>(band + 1) * across / BandCount);
            for (int s = 0; s < staircases; ++s) {
                const TStaircase& stair = stairs[static_cast<std::size_t>(s)];
                const int from = stair.Mirrored ? across - y1 : y0;
                const int to = stair.Mirrored ? across - y0 : y1;
                const std::int64_t along0 = stair.Side == TFXSide::Start ? 0 : extent - reach;
                run.DupCurrToWork(LaneRect(axis, along0, along0 + reach, from, to));
            }
        }
        run.Flip();
        const std::int64_t drawn = position;
        position = run.Progress(rate);
        while (last < BandCount && position / stepWidth > last)
            ++last;
        // Only a band that was drawn complete is left alone from now on.
        while (first < last && drawn > extent && (drawn - extent) / stepWidth > first)
            ++first;
    } while (position < end && !run.Cancelled());
}
