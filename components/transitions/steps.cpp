#include <algorithm>
#include <array>
#include <cstdint>

#include "components/FXTransitionCatalogue.h"
#include "components/transitions/StraightTransitions.h"

using namespace fxstraight;

namespace {

constexpr int BandCount = 12;

// One staircase: its bands counted from the top (left) or from the bottom (right), the new picture entering
// each at its start or its end.
struct TStaircase {
    bool Mirrored;
    TSide Side;
};

struct TStepsVariant {
    int Number;
    TAxis Axis;
    int Staircases;
    std::array<TStaircase, 2> Stairs;
};

constexpr TStaircase Down{false, TSide::Start};
constexpr TStaircase DownFromEnd{false, TSide::End};
constexpr TStaircase Up{true, TSide::Start};
constexpr TStaircase UpFromEnd{true, TSide::End};

constexpr std::array<TStepsVariant, 12> StepsVariants = {{
    {fxtStepWipeLeft, TAxis::Columns, 1, {Down}},
    {fxtStepWipeRight, TAxis::Columns, 1, {DownFromEnd}},
    {fxtStepWipeTop, TAxis::Rows, 1, {Down}},
    {fxtStepWipeBottom, TAxis::Rows, 1, {DownFromEnd}},
    {fxtInvStepWipeLeft, TAxis::Columns, 1, {Up}},
    {fxtInvStepWipeRight, TAxis::Columns, 1, {UpFromEnd}},
    {fxtInvStepWipeTop, TAxis::Rows, 1, {Up}},
    {fxtInvStepWipeBottom, TAxis::Rows, 1, {UpFromEnd}},
    {fxtHorzStepsClose, TAxis::Columns, 2, {Down, UpFromEnd}},
    {fxtInvHorzStepsClose, TAxis::Columns, 2, {DownFromEnd, Up}},
    {fxtVertStepsClose, TAxis::Rows, 2, {Down, UpFromEnd}},
    {fxtInvVertStepsClose, TAxis::Rows, 2, {DownFromEnd, Up}},
}};

} // namespace

// Twelve bands uncovered as a staircase: each band starts one step width behind the one before it. The
// closing variants run two staircases from opposite sides that meet.
void TransSteps(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const auto* variant = std::find_if(StepsVariants.begin(), StepsVariants.end(),
                                       [&run](const TStepsVariant& v) { return v.Number == run.TransEffect(); });
    if (variant == StepsVariants.end() || !HasArea(run))
        return;
    const std::int64_t extent = args.Values[0];
    const int across = args.Values[1];
    // Narrow images still get a staircase of whole pixels.
    const std::int64_t stepWidth = std::max<std::int64_t>(extent / BandCount, 1);
    const double rate = static_cast<double>(extent) * Speed(run) / 4;
    const std::int64_t end = variant->Staircases == 2 ? extent : 2 * extent;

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
            for (int s = 0; s < variant->Staircases; ++s) {
                const TStaircase& stair = variant->Stairs[static_cast<std::size_t>(s)];
                const int from = stair.Mirrored ? across - y1 : y0;
                const int to = stair.Mirrored ? across - y0 : y1;
                const std::int64_t along0 = stair.Side == TSide::Start ? 0 : extent - reach;
                run.DupCurrToWork(LaneRect(variant->Axis, along0, along0 + reach, from, to));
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
