#include "components/transitions/RoutineTable.h"

#include <array>

#include "components/transitions/StraightTransitions.h"

namespace {

struct TRoutineSlot {
    TFXRoutineId Id;
    TFXRoutine Routine;
};

// One slot per family, in the order of TFXRoutineId.
constexpr std::array<TRoutineSlot, FXRoutineIdCount> Routines = {{
    {TFXRoutineId::None, nullptr},
    {TFXRoutineId::Bitmask, nullptr},
    {TFXRoutineId::Pixelate, nullptr},
    {TFXRoutineId::Edge, &TransEdge},
    {TFXRoutineId::Peel, nullptr},
    {TFXRoutineId::Split, &TransSplit},
    {TFXRoutineId::AllCorners, &TransAllCorners},
    {TFXRoutineId::Blinds, nullptr},
    {TFXRoutineId::Gate, nullptr},
    {TFXRoutineId::Checkerboard, nullptr},
    {TFXRoutineId::Interlace, nullptr},
    {TFXRoutineId::Corners, &TransCorners},
    {TFXRoutineId::Mask, nullptr},
    {TFXRoutineId::Radar, nullptr},
    {TFXRoutineId::Puzzle, nullptr},
    {TFXRoutineId::Roll, nullptr},
    {TFXRoutineId::Rotate, nullptr},
    {TFXRoutineId::RotateSides, nullptr},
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
