#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "components/FXTransitionCatalogue.h"

// Which routine draws each transition, and with which arguments. Routines of one family share a
// routine id; each routine reads the transition number again to choose its variant.

enum class TFXRoutineId : std::uint8_t {
    None,
    Bitmask,
    Pixelate,
    Edge,
    Peel,
    Split,
    AllCorners,
    Blinds,
    Gate,
    Checkerboard,
    Interlace,
    Corners,
    Mask,
    Radar,
    Puzzle,
    Roll,
    Rotate,
    RotateSides,
    SplitOpposites,
    Bars,
    Steps,
    Snake,
    Lines,
};
constexpr int FXRoutineIdCount = static_cast<int>(TFXRoutineId::Lines) + 1;

// One argument: Base / Divisor + Addend, where Base is the control's width, its height or 1 (0 for none),
// with whole-number division.
struct TFXArgExpr {
    enum Base : std::uint8_t { Zero, One, Width, Height };
    Base From = Zero;
    int Divisor = 1;
    int Addend = 0;

    constexpr int Evaluate(int width, int height) const
    {
        const int base = From == Width ? width : From == Height ? height : From == One ? 1 : 0;
        return base / Divisor + Addend;
    }
};

namespace fxarg {
constexpr TFXArgExpr W{TFXArgExpr::Width};
constexpr TFXArgExpr H{TFXArgExpr::Height};
constexpr TFXArgExpr HalfW{TFXArgExpr::Width, 2};
constexpr TFXArgExpr HalfH{TFXArgExpr::Height, 2};
constexpr TFXArgExpr W12{TFXArgExpr::Width, 12, 1};
constexpr TFXArgExpr H12{TFXArgExpr::Height, 12, 1};
constexpr TFXArgExpr W8{TFXArgExpr::Width, 8, 1};
constexpr TFXArgExpr H8{TFXArgExpr::Height, 8, 1};
constexpr TFXArgExpr True{TFXArgExpr::One};
constexpr TFXArgExpr False{TFXArgExpr::Zero};
} // namespace fxarg

constexpr int FXMaxRoutineArgs = 3;
constexpr int FXMaxRowNumbers = 20;

struct TFXDispatchRow {
    TFXRoutineId Routine;
    int ArgCount;
    std::array<TFXArgExpr, FXMaxRoutineArgs> Args;
    std::string_view Resource; // pattern name of the bitmask routine, else empty
    std::array<std::uint8_t, FXMaxRowNumbers> Numbers; // the transitions of this row; 0 ends the list
};

// The arguments a routine is called with, evaluated for one control size.
struct TFXRoutineArgs {
    std::array<int, FXMaxRoutineArgs> Values{};
    std::string_view Resource;
};

inline constexpr std::array FXDispatchRows = std::to_array<TFXDispatchRow>({
    {TFXRoutineId::Bitmask, 0, {}, "BRUSH", {1}},
    {TFXRoutineId::Bitmask, 0, {}, "HSTRIPE", {2}},
    {TFXRoutineId::Bitmask, 0, {}, "VSTRIPE", {3}},
    {TFXRoutineId::Bitmask, 0, {}, "CROSS", {4}},
    {TFXRoutineId::Bitmask, 0, {}, "MESH", {199}},
    {TFXRoutineId::Bitmask, 0, {}, "HOLES", {200}},
    {TFXRoutineId::Pixelate, 0, {}, {}, {5}},
    {TFXRoutineId::Edge, 1, {fxarg::W}, {}, {6, 7, 10, 11, 14, 15, 18, 19}},
    {TFXRoutineId::Edge, 1, {fxarg::H}, {}, {8, 9, 12, 13, 16, 17, 20, 21}},
    {TFXRoutineId::Peel, 1, {fxarg::W}, {}, {22, 23, 113, 114}},
    {TFXRoutineId::Peel, 1, {fxarg::H}, {}, {24, 25, 115, 116}},
    {TFXRoutineId::Split, 1, {fxarg::HalfW}, {}, {26, 28, 30, 32, 34, 36, 38, 40}},
    {TFXRoutineId::Split, 1, {fxarg::HalfH}, {}, {27, 29, 31, 33, 35, 37, 39, 41}},
    {TFXRoutineId::AllCorners, 1, {fxarg::True}, {}, {42, 43, 45, 82, 87}},
    {TFXRoutineId::AllCorners, 1, {fxarg::False}, {}, {44, 46, 47, 91, 96}},
    {TFXRoutineId::Blinds, 1, {fxarg::W12}, {}, {48, 49, 169, 170, 173, 174, 177, 178}},
    {TFXRoutineId::Blinds, 1, {fxarg::H12}, {}, {50, 51, 171, 172, 175, 176, 179, 180}},
    {TFXRoutineId::Gate, 2, {fxarg::H12, fxarg::W}, {}, {52, 54, 56, 58}},
    {TFXRoutineId::Gate, 2, {fxarg::W12, fxarg::H}, {}, {53, 55, 57, 59}},
    {TFXRoutineId::Checkerboard, 3, {fxarg::W8, fxarg::H8, fxarg::W8}, {}, {60, 61}},
    {TFXRoutineId::Checkerboard, 3, {fxarg::W8, fxarg::H8, fxarg::H8}, {}, {62, 63}},
    {TFXRoutineId::Interlace, 2, {fxarg::W, fxarg::H}, {}, {64}},
    {TFXRoutineId::Interlace, 2, {fxarg::H, fxarg::W}, {}, {65}},
    {TFXRoutineId::Corners, 1, {fxarg::False}, {},
     {66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 92, 93, 94, 95}},
    {TFXRoutineId::Corners, 1, {fxarg::True}, {}, {83, 84, 85, 86}},
    {TFXRoutineId::Mask, 0, {}, {}, {88, 89, 90, 97, 98, 99, 201, 202}},
    {TFXRoutineId::Radar, 0, {}, {}, {100, 101, 102, 103}},
    {TFXRoutineId::Puzzle, 0, {}, {}, {104}},
    {TFXRoutineId::Roll, 1, {fxarg::W}, {}, {105, 106, 109, 110}},
    {TFXRoutineId::Roll, 1, {fxarg::H}, {}, {107, 108, 111, 112}},
    {TFXRoutineId::Rotate, 1, {fxarg::W}, {}, {117, 118, 121, 122, 125, 127, 133, 134, 137, 138, 141, 143}},
    {TFXRoutineId::Rotate, 1, {fxarg::H}, {}, {119, 120, 123, 124, 126, 128, 135, 136, 139, 140, 142, 144}},
    {TFXRoutineId::RotateSides, 1, {fxarg::W}, {}, {129, 131}},
    {TFXRoutineId::RotateSides, 1, {fxarg::H}, {}, {130, 132}},
    {TFXRoutineId::SplitOpposites, 2, {fxarg::HalfH, fxarg::W}, {}, {145, 147, 149, 151}},
    {TFXRoutineId::SplitOpposites, 2, {fxarg::HalfW, fxarg::H}, {}, {146, 148, 150, 152}},
    {TFXRoutineId::Bars, 2, {fxarg::W, fxarg::H}, {}, {153, 154, 157, 158, 161, 162, 165, 166}},
    {TFXRoutineId::Bars, 2, {fxarg::H, fxarg::W}, {}, {155, 156, 159, 160, 163, 164, 167, 168}},
    {TFXRoutineId::Steps, 2, {fxarg::W, fxarg::H}, {}, {181, 182, 185, 186, 189, 190}},
    {TFXRoutineId::Steps, 2, {fxarg::H, fxarg::W}, {}, {183, 184, 187, 188, 191, 192}},
    {TFXRoutineId::Snake, 0, {}, {}, {193, 194, 195, 196}},
    {TFXRoutineId::Lines, 1, {fxarg::H}, {}, {197}},
    {TFXRoutineId::Lines, 1, {fxarg::W}, {}, {198}},
});

// For each transition number, the index of its row in FXDispatchRows, or -1 (0 has none).
constexpr std::array<int, FXTransitionCount> MakeFXDispatchIndex()
{
    std::array<int, FXTransitionCount> index{};
    index.fill(-1);
    for (std::size_t row = 0; row < FXDispatchRows.size(); ++row)
        for (auto number : FXDispatchRows[row].Numbers)
            if (number != 0)
                index[number] = static_cast<int>(row);
    return index;
}
inline constexpr std::array<int, FXTransitionCount> FXDispatchIndex = MakeFXDispatchIndex();

// The row that draws a transition; none for 0 and for numbers above the catalogue.
constexpr const TFXDispatchRow* DispatchRowFor(int transition)
{
    if (transition < 1 || transition > FXLastTransition)
        return nullptr;
    const int row = FXDispatchIndex[static_cast<std::size_t>(transition)];
    return row < 0 ? nullptr : &FXDispatchRows[static_cast<std::size_t>(row)];
}

constexpr TFXRoutineArgs EvaluateArgs(const TFXDispatchRow& row, int width, int height)
{
    TFXRoutineArgs args;
    for (int i = 0; i < row.ArgCount; ++i)
        args.Values[static_cast<std::size_t>(i)] = row.Args[static_cast<std::size_t>(i)].Evaluate(width, height);
    args.Resource = row.Resource;
    return args;
}
