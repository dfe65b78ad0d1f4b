#include "components/transitions/RoutineTable.h"

#include <array>

#include "components/transitions/MaskedReveal.h"
#include "components/transitions/StraightTransitions.h"
#include "components/transitions/band_fold_roll.h"

namespace {

struct TRoutineSlot {
    TFXRoutineId Id;
    TFXRoutine Routine;
};

// One slot per family, in the order of TFXRoutineId.
constexpr std::array<TRoutineSlot, FXRoutineIdCount> Routines = {{
    {TFXRoutineId::None, nullptr},
    {TFXRoutineId::Bitmask, &TransBitmask},
    {TFXRoutineId::Pixelate, &TransPixelate},
    {TFXRoutineId::Edge, &TransEdge},
    {TFXRoutineId::Peel, &TransPeel},
    {TFXRoutineId::Split, &TransSplit},
    {TFXRoutineId::AllCorners, &TransAllCorners},
    {TFXRoutineId::Blinds, &TransBlinds},
    {TFXRoutineId::Gate, &TransGate},
    {TFXRoutineId::Checkerboard, &TransCheckerboard},
    {TFXRoutineId::Interlace, &TransInterlace},
    {TFXRoutineId::Corners, &TransCorners},
    {TFXRoutineId::Mask, &TransMask},
    {TFXRoutineId::Radar, &TransRadar},
    {TFXRoutineId::Puzzle, &TransPuzzle},
    {TFXRoutineId::Roll, &TransRoll},
    {TFXRoutineId::Rotate, &TransRotate},
    {TFXRoutineId::RotateSides, &TransRotateSides},
    {TFXRoutineId::SplitOpposites, &TransSplitOpposites},
    {TFXRoutineId::Bars, &TransBars},
    {TFXRoutineId::Steps, &TransSteps},
    {TFXRoutineId::Snake, &TransSnake},
    {TFXRoutineId::Lines, &TransLines},
}};

constexpr bool SlotsInIdOrder()
{
    for (std::size_t i = 0; i < Routines.size(); ++i)
        if (static_cast<std::size_t>(Routines[i].Id) != i)
            return false;
    return true;
}
static_assert(SlotsInIdOrder());

} // namespace

TFXRoutine RoutineFor(TFXRoutineId id)
{
    const auto index = static_cast<std::size_t>(id);
    return index < Routines.size() ? Routines[index].Routine : nullptr;
}
