#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "components/FXTransitionCatalogue.h"

// Which routine draws each transition, with which arguments and which variant of its family. Routines of
// one family share a routine id.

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

// How a routine draws one transition of its family; each family reads the fields it needs, as its routine
// says. Only the empty row 0 has manner None.
enum class TFXManner : std::uint8_t {
    None,
    Wipe,     // the new picture is uncovered in place
    SlideIn,  // the new picture moves in over the old one
    SlideOut, // the old picture moves away from over the new one
    Push,     // both move together
    TurnIn,   // the new picture turns in over the old one
    TurnOut,  // the old picture turns away from over the new one
    Unfold,   // the new picture turns in and pushes the old one away
    Fold,     // the old picture turns away and pulls the new one in
    Recede,   // the old picture is cut back in place, its shape shrinking away from where the change starts
    Squeeze,  // the old picture is squeezed into what is left of it
    Stretch,  // the new picture is stretched over what it has taken
};
// Columns: the change advances along x; Rows: along y; Both: along x and y at once.
enum class TFXAxis : std::uint8_t { Columns, Rows, Both };
// Where the change starts: the left or top end, the right or bottom end, the centre line, both ends, all
// over at once.
enum class TFXSide : std::uint8_t { Start, End, Middle, Edges, Scattered };
// The outline of the part that changes, for the families that draw more than one.
enum class TFXShape : std::uint8_t { Rectangle, Circle, Diamond, Star, Jaws, Wedge, FourWedges };
// The way a turning outline sweeps, as seen on the screen.
enum class TFXTurn : std::uint8_t { CounterClockwise, Clockwise };

// Side is along the axis (along x for Both); Across is across it (along y for Both), for the families
// that start the change at one end across as well.
struct TFXVariant {
    TFXManner Manner = TFXManner::None;
    TFXAxis Axis = TFXAxis::Columns;
    TFXSide Side = TFXSide::Start;
    TFXSide Across = TFXSide::Start;
    TFXShape Shape = TFXShape::Rectangle;
    TFXTurn Turn = TFXTurn::CounterClockwise;

    constexpr bool operator==(const TFXVariant&) const = default;
};

// One transition: the routine that draws it, the routine's arguments and the variant it draws.
struct TFXDispatchRow {
    TFXTransition Number = fxtNone;
    TFXRoutineId Routine = TFXRoutineId::None;
    std::array<TFXArgExpr, FXMaxRoutineArgs> Args{};
    TFXVariant Variant{};
    std::string_view Resource; // pattern name of the bitmask routine, else empty
};

// What a routine is called with, its arguments evaluated for one control size.
struct TFXRoutineArgs {
    std::array<int, FXMaxRoutineArgs> Values{};
    TFXVariant Variant{};
    std::string_view Resource;
};

namespace fxdispatch {
constexpr TFXDispatchRow Row(TFXTransition number, TFXRoutineId routine, std::array<TFXArgExpr, FXMaxRoutineArgs> args,
                             TFXVariant variant, std::string_view resource = {})
{
    return {number, routine, args, variant, resource};
}

using namespace fxarg;
using enum TFXManner;
using enum TFXAxis;
using enum TFXSide;
using enum TFXShape;
using enum TFXTurn;

// Indexed by transition number; row 0 (none) draws nothing.
inline constexpr std::array<TFXDispatchRow, FXTransitionCount> Table = {{
    {},
    Row(fxtDissolve, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "BRUSH"),
    Row(fxtHStripe, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "HSTRIPE"),
    Row(fxtVStripe, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "VSTRIPE"),
    Row(fxtCrossHatch, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "CROSS"),
    Row(fxtPixelate, TFXRoutineId::Pixelate, {}, {Wipe, Both, Scattered, Scattered}),
    Row(fxtWipeLeft, TFXRoutineId::Edge, {W}, {Wipe, Columns, Start}),
    Row(fxtWipeRight, TFXRoutineId::Edge, {W}, {Wipe, Columns, End}),
    Row(fxtWipeTop, TFXRoutineId::Edge, {H}, {Wipe, Rows, Start}),
    Row(fxtWipeBottom, TFXRoutineId::Edge, {H}, {Wipe, Rows, End}),
    Row(fxtSlideFromLeft, TFXRoutineId::Edge, {W}, {SlideIn, Columns, Start}),
    Row(fxtSlideFromRight, TFXRoutineId::Edge, {W}, {SlideIn, Columns, End}),
    Row(fxtSlideFromTop, TFXRoutineId::Edge, {H}, {SlideIn, Rows, Start}),
    Row(fxtSlideFromBottom, TFXRoutineId::Edge, {H}, {SlideIn, Rows, End}),
    Row(fxtSlideToLeft, TFXRoutineId::Edge, {W}, {SlideOut, Columns, End}),
    Row(fxtSlideToRight, TFXRoutineId::Edge, {W}, {SlideOut, Columns, Start}),
    Row(fxtSlideToTop, TFXRoutineId::Edge, {H}, {SlideOut, Rows, End}),
    Row(fxtSlideToBottom, TFXRoutineId::Edge, {H}, {SlideOut, Rows, Start}),
    Row(fxtPushToLeft, TFXRoutineId::Edge, {W}, {Push, Columns, End}),
    Row(fxtPushToRight, TFXRoutineId::Edge, {W}, {Push, Columns, Start}),
    Row(fxtPushToTop, TFXRoutineId::Edge, {H}, {Push, Rows, End}),
    Row(fxtPushToBottom, TFXRoutineId::Edge, {H}, {Push, Rows, Start}),
    Row(fxtPeelFromLeft, TFXRoutineId::Peel, {W}, {Wipe, Columns, Start}),
    Row(fxtPeelFromRight, TFXRoutineId::Peel, {W}, {Wipe, Columns, End}),
    Row(fxtPeelFromTop, TFXRoutineId::Peel, {H}, {Wipe, Rows, Start}),
    Row(fxtPeelFromBottom, TFXRoutineId::Peel, {H}, {Wipe, Rows, End}),
    Row(fxtWipeOutSides, TFXRoutineId::Split, {HalfW}, {Wipe, Columns, Middle}),
    Row(fxtWipeOutTop, TFXRoutineId::Split, {HalfH}, {Wipe, Rows, Middle}),
    Row(fxtWipeInSides, TFXRoutineId::Split, {HalfW}, {Wipe, Columns, Edges}),
    Row(fxtWipeInTop, TFXRoutineId::Split, {HalfH}, {Wipe, Rows, Edges}),
    Row(fxtDoorsOpenHorz, TFXRoutineId::Split, {HalfW}, {SlideOut, Columns, Middle}),
    Row(fxtDoorsOpenVert, TFXRoutineId::Split, {HalfH}, {SlideOut, Rows, Middle}),
    Row(fxtDoorsCloseHorz, TFXRoutineId::Split, {HalfW}, {SlideIn, Columns, Edges}),
    Row(fxtDoorsCloseVert, TFXRoutineId::Split, {HalfH}, {SlideIn, Rows, Edges}),
    Row(fxtSlideOutHorz, TFXRoutineId::Split, {HalfW}, {SlideIn, Columns, Middle}),
    Row(fxtSlideOutVert, TFXRoutineId::Split, {HalfH}, {SlideIn, Rows, Middle}),
    Row(fxtSlideInHorz, TFXRoutineId::Split, {HalfW}, {SlideOut, Columns, Edges}),
    Row(fxtSlideInVert, TFXRoutineId::Split, {HalfH}, {SlideOut, Rows, Edges}),
    Row(fxtPushOutHorz, TFXRoutineId::Split, {HalfW}, {Push, Columns, Middle}),
    Row(fxtPushOutVert, TFXRoutineId::Split, {HalfH}, {Push, Rows, Middle}),
    Row(fxtPushInHorz, TFXRoutineId::Split, {HalfW}, {Push, Columns, Edges}),
    Row(fxtPushInVert, TFXRoutineId::Split, {HalfH}, {Push, Rows, Edges}),
    Row(fxtCornerWipeIn, TFXRoutineId::AllCorners, {True}, {Wipe, Both, Edges, Edges}),
    Row(fxtCornerWipeOut, TFXRoutineId::AllCorners, {True}, {Recede, Both, Middle, Middle}),
    Row(fxtCornerSlideIn, TFXRoutineId::AllCorners, {False}, {SlideIn, Both, Edges, Edges}),
    Row(fxtCornerSlideOut, TFXRoutineId::AllCorners, {True}, {SlideOut, Both, Middle, Middle}),
    Row(fxtCornerFromCtr, TFXRoutineId::AllCorners, {False}, {SlideIn, Both, Middle, Middle}),
    Row(fxtCornerToCtr, TFXRoutineId::AllCorners, {False}, {SlideOut, Both, Edges, Edges}),
    Row(fxtBlindsLeft, TFXRoutineId::Blinds, {W12}, {Wipe, Columns, End}),
    Row(fxtBlindsRight, TFXRoutineId::Blinds, {W12}, {Wipe, Columns, Start}),
    Row(fxtBlindsUp, TFXRoutineId::Blinds, {H12}, {Wipe, Rows, End}),
    Row(fxtBlindsDown, TFXRoutineId::Blinds, {H12}, {Wipe, Rows, Start}),
    Row(fxtGateWipeHorz, TFXRoutineId::Gate, {H12, W}, {Wipe, Columns, Edges}),
    Row(fxtGateWipeVert, TFXRoutineId::Gate, {W12, H}, {Wipe, Rows, Edges}),
    Row(fxtGateSlideHorz, TFXRoutineId::Gate, {H12, W}, {SlideIn, Columns, Edges}),
    Row(fxtGateSlideVert, TFXRoutineId::Gate, {W12, H}, {SlideIn, Rows, Edges}),
    Row(fxtGateSlideOutHorz, TFXRoutineId::Gate, {H12, W}, {SlideOut, Columns, Edges}),
    Row(fxtGateSlideOutVert, TFXRoutineId::Gate, {W12, H}, {SlideOut, Rows, Edges}),
    Row(fxtGatePushHorz, TFXRoutineId::Gate, {H12, W}, {Push, Columns, Edges}),
    Row(fxtGatePushVert, TFXRoutineId::Gate, {W12, H}, {Push, Rows, Edges}),
    Row(fxtCheckLeft, TFXRoutineId::Checkerboard, {W8, H8, W8}, {Wipe, Columns, End}),
    Row(fxtCheckRight, TFXRoutineId::Checkerboard, {W8, H8, W8}, {Wipe, Columns, Start}),
    Row(fxtCheckUp, TFXRoutineId::Checkerboard, {W8, H8, H8}, {Wipe, Rows, End}),
    Row(fxtCheckDown, TFXRoutineId::Checkerboard, {W8, H8, H8}, {Wipe, Rows, Start}),
    Row(fxtHorzInterlace, TFXRoutineId::Interlace, {W, H}, {Wipe, Columns, Edges}),
    Row(fxtVertInterlace, TFXRoutineId::Interlace, {H, W}, {Wipe, Rows, Edges}),
    Row(fxtWipeFromTL, TFXRoutineId::Corners, {False}, {Wipe, Both, Start, Start}),
    Row(fxtWipeFromTR, TFXRoutineId::Corners, {False}, {Wipe, Both, End, Start}),
    Row(fxtWipeFromBL, TFXRoutineId::Corners, {False}, {Wipe, Both, Start, End}),
    Row(fxtWipeFromBR, TFXRoutineId::Corners, {False}, {Wipe, Both, End, End}),
    Row(fxtWipeToTL, TFXRoutineId::Corners, {False}, {Recede, Both, End, End}),
    Row(fxtWipeToTR, TFXRoutineId::Corners, {False}, {Recede, Both, Start, End}),
    Row(fxtWipeToBL, TFXRoutineId::Corners, {False}, {Recede, Both, End, Start}),
    Row(fxtWipeToBR, TFXRoutineId::Corners, {False}, {Recede, Both, Start, Start}),
    Row(fxtSlideFromTL, TFXRoutineId::Corners, {False}, {SlideIn, Both, Start, Start}),
    Row(fxtSlideFromTR, TFXRoutineId::Corners, {False}, {SlideIn, Both, End, Start}),
    Row(fxtSlideFromBL, TFXRoutineId::Corners, {False}, {SlideIn, Both, Start, End}),
    Row(fxtSlideFromBR, TFXRoutineId::Corners, {False}, {SlideIn, Both, End, End}),
    Row(fxtSlideToTL, TFXRoutineId::Corners, {False}, {SlideOut, Both, End, End}),
    Row(fxtSlideToTR, TFXRoutineId::Corners, {False}, {SlideOut, Both, Start, End}),
    Row(fxtSlideToBL, TFXRoutineId::Corners, {False}, {SlideOut, Both, End, Start}),
    Row(fxtSlideToBR, TFXRoutineId::Corners, {False}, {SlideOut, Both, Start, Start}),
    Row(fxtImplodeShrink, TFXRoutineId::AllCorners, {True}, {Squeeze, Both, Edges, Edges}),
    Row(fxtImpShrinkTL, TFXRoutineId::Corners, {True}, {Squeeze, Both, End, End}),
    Row(fxtImpShrinkTR, TFXRoutineId::Corners, {True}, {Squeeze, Both, Start, End}),
    Row(fxtImpShrinkBL, TFXRoutineId::Corners, {True}, {Squeeze, Both, End, Start}),
    Row(fxtImpShrinkBR, TFXRoutineId::Corners, {True}, {Squeeze, Both, Start, Start}),
    Row(fxtImplodeWipe, TFXRoutineId::AllCorners, {True}, {Recede, Both, Edges, Edges}),
    Row(fxtImplodeCircle, TFXRoutineId::Mask, {}, {Recede, Both, Edges, Edges, Circle}),
    Row(fxtImplodeDiamond, TFXRoutineId::Mask, {}, {Recede, Both, Edges, Edges, Diamond}),
    Row(fxtImplodeStar, TFXRoutineId::Mask, {}, {Recede, Both, Edges, Edges, Star}),
    Row(fxtExplodeStretch, TFXRoutineId::AllCorners, {False}, {Stretch, Both, Middle, Middle}),
    Row(fxtExpStretchTL, TFXRoutineId::Corners, {False}, {Stretch, Both, Start, Start}),
    Row(fxtExpStretchTR, TFXRoutineId::Corners, {False}, {Stretch, Both, End, Start}),
    Row(fxtExpStretchBL, TFXRoutineId::Corners, {False}, {Stretch, Both, Start, End}),
    Row(fxtExpStretchBR, TFXRoutineId::Corners, {False}, {Stretch, Both, End, End}),
    Row(fxtExplodeWipe, TFXRoutineId::AllCorners, {False}, {Wipe, Both, Middle, Middle}),
    Row(fxtExplodeCircle, TFXRoutineId::Mask, {}, {Wipe, Both, Middle, Middle, Circle}),
    Row(fxtExplodeDiamond, TFXRoutineId::Mask, {}, {Wipe, Both, Middle, Middle, Diamond}),
    Row(fxtExplodeStar, TFXRoutineId::Mask, {}, {Wipe, Both, Middle, Middle, Star}),
    Row(fxtRadar, TFXRoutineId::Radar, {}, {Wipe, Both, Middle, Middle, Wedge, CounterClockwise}),
    Row(fxtRadarRev, TFXRoutineId::Radar, {}, {Wipe, Both, Middle, Middle, Wedge, Clockwise}),
    Row(fxtPinwheel, TFXRoutineId::Radar, {}, {Wipe, Both, Middle, Middle, FourWedges, CounterClockwise}),
    Row(fxtPinwheelRev, TFXRoutineId::Radar, {}, {Wipe, Both, Middle, Middle, FourWedges, Clockwise}),
    Row(fxtPuzzle, TFXRoutineId::Puzzle, {}, {Wipe, Both, Scattered, Scattered}),
    Row(fxtRollOnLeft, TFXRoutineId::Roll, {W}, {Wipe, Columns, Start}),
    Row(fxtRollOnRight, TFXRoutineId::Roll, {W}, {Wipe, Columns, End}),
    Row(fxtRollOnTop, TFXRoutineId::Roll, {H}, {Wipe, Rows, Start}),
    Row(fxtRollOnBottom, TFXRoutineId::Roll, {H}, {Wipe, Rows, End}),
    Row(fxtScrapeOnLeft, TFXRoutineId::Roll, {W}, {Push, Columns, Start}),
    Row(fxtScrapeOnRight, TFXRoutineId::Roll, {W}, {Push, Columns, End}),
    Row(fxtScrapeOnTop, TFXRoutineId::Roll, {H}, {Push, Rows, Start}),
    Row(fxtScrapeOnBottom, TFXRoutineId::Roll, {H}, {Push, Rows, End}),
    Row(fxtScrapeOffLeft, TFXRoutineId::Peel, {W}, {SlideIn, Columns, Start}),
    Row(fxtScrapeOffRight, TFXRoutineId::Peel, {W}, {SlideIn, Columns, End}),
    Row(fxtScrapeOffTop, TFXRoutineId::Peel, {H}, {SlideIn, Rows, Start}),
    Row(fxtScrapeOffBottom, TFXRoutineId::Peel, {H}, {SlideIn, Rows, End}),
    Row(fxtRotateFromLeft, TFXRoutineId::Rotate, {W}, {TurnIn, Columns, Start}),
    Row(fxtRotateFromRight, TFXRoutineId::Rotate, {W}, {TurnIn, Columns, End}),
    Row(fxtRotateFromTop, TFXRoutineId::Rotate, {H}, {TurnIn, Rows, Start}),
    Row(fxtRotateFromBottom, TFXRoutineId::Rotate, {H}, {TurnIn, Rows, End}),
    Row(fxtRotateToLeft, TFXRoutineId::Rotate, {W}, {TurnOut, Columns, Start}),
    Row(fxtRotateToRight, TFXRoutineId::Rotate, {W}, {TurnOut, Columns, End}),
    Row(fxtRotateToTop, TFXRoutineId::Rotate, {H}, {TurnOut, Rows, Start}),
    Row(fxtRotateToBottom, TFXRoutineId::Rotate, {H}, {TurnOut, Rows, End}),
    Row(fxtRotateInHorz, TFXRoutineId::Rotate, {W}, {TurnIn, Columns, Middle}),
    Row(fxtRotateInVert, TFXRoutineId::Rotate, {H}, {TurnIn, Rows, Middle}),
    Row(fxtRotateOutHorz, TFXRoutineId::Rotate, {W}, {TurnOut, Columns, Middle}),
    Row(fxtRotateOutVert, TFXRoutineId::Rotate, {H}, {TurnOut, Rows, Middle}),
    Row(fxtRotSidesInHorz, TFXRoutineId::RotateSides, {W}, {TurnIn, Columns, Edges}),
    Row(fxtRotSidesInVert, TFXRoutineId::RotateSides, {H}, {TurnIn, Rows, Edges}),
    Row(fxtRotSidesOutHorz, TFXRoutineId::RotateSides, {W}, {TurnOut, Columns, Edges}),
    Row(fxtRotSidesOutVert, TFXRoutineId::RotateSides, {H}, {TurnOut, Rows, Edges}),
    Row(fxtUnfoldLeft, TFXRoutineId::Rotate, {W}, {Unfold, Columns, Start}),
    Row(fxtUnfoldRight, TFXRoutineId::Rotate, {W}, {Unfold, Columns, End}),
    Row(fxtUnfoldTop, TFXRoutineId::Rotate, {H}, {Unfold, Rows, Start}),
    Row(fxtUnfoldBottom, TFXRoutineId::Rotate, {H}, {Unfold, Rows, End}),
    Row(fxtFoldLeft, TFXRoutineId::Rotate, {W}, {Fold, Columns, Start}),
    Row(fxtFoldRight, TFXRoutineId::Rotate, {W}, {Fold, Columns, End}),
    Row(fxtFoldTop, TFXRoutineId::Rotate, {H}, {Fold, Rows, Start}),
    Row(fxtFoldBottom, TFXRoutineId::Rotate, {H}, {Fold, Rows, End}),
    Row(fxtUnfoldHorz, TFXRoutineId::Rotate, {W}, {Unfold, Columns, Middle}),
    Row(fxtUnfoldVert, TFXRoutineId::Rotate, {H}, {Unfold, Rows, Middle}),
    Row(fxtFoldHorz, TFXRoutineId::Rotate, {W}, {Fold, Columns, Middle}),
    Row(fxtFoldVert, TFXRoutineId::Rotate, {H}, {Fold, Rows, Middle}),
    Row(fxtWipeOppHorz, TFXRoutineId::SplitOpposites, {HalfH, W}, {Wipe, Columns, Edges}),
    Row(fxtWipeOppVert, TFXRoutineId::SplitOpposites, {HalfW, H}, {Wipe, Rows, Edges}),
    Row(fxtSlideInOppHorz, TFXRoutineId::SplitOpposites, {HalfH, W}, {SlideIn, Columns, Edges}),
    Row(fxtSlideInOppVert, TFXRoutineId::SplitOpposites, {HalfW, H}, {SlideIn, Rows, Edges}),
    Row(fxtSlideOutOppHorz, TFXRoutineId::SplitOpposites, {HalfH, W}, {SlideOut, Columns, Edges}),
    Row(fxtSlideOutOppVert, TFXRoutineId::SplitOpposites, {HalfW, H}, {SlideOut, Rows, Edges}),
    Row(fxtPushOppHorz, TFXRoutineId::SplitOpposites, {HalfH, W}, {Push, Columns, Edges}),
    Row(fxtPushOppVert, TFXRoutineId::SplitOpposites, {HalfW, H}, {Push, Rows, Edges}),
    Row(fxtSlatsCloseLeft, TFXRoutineId::Bars, {W, H}, {SlideIn, Columns, Start}),
    Row(fxtSlatsCloseRight, TFXRoutineId::Bars, {W, H}, {SlideIn, Columns, End}),
    Row(fxtSlatsCloseTop, TFXRoutineId::Bars, {H, W}, {SlideIn, Rows, Start}),
    Row(fxtSlatsCloseBottom, TFXRoutineId::Bars, {H, W}, {SlideIn, Rows, End}),
    Row(fxtSlatsOpenLeft, TFXRoutineId::Bars, {W, H}, {SlideOut, Columns, End}),
    Row(fxtSlatsOpenRight, TFXRoutineId::Bars, {W, H}, {SlideOut, Columns, Start}),
    Row(fxtSlatsOpenTop, TFXRoutineId::Bars, {H, W}, {SlideOut, Rows, End}),
    Row(fxtSlatsOpenBottom, TFXRoutineId::Bars, {H, W}, {SlideOut, Rows, Start}),
    Row(fxtSlatsWipeLeft, TFXRoutineId::Bars, {W, H}, {Wipe, Columns, End}),
    Row(fxtSlatsWipeRight, TFXRoutineId::Bars, {W, H}, {Wipe, Columns, Start}),
    Row(fxtSlatsWipeTop, TFXRoutineId::Bars, {H, W}, {Wipe, Rows, End}),
    Row(fxtSlatsWipeBottom, TFXRoutineId::Bars, {H, W}, {Wipe, Rows, Start}),
    Row(fxtSlatsPushLeft, TFXRoutineId::Bars, {W, H}, {Push, Columns, End}),
    Row(fxtSlatsPushRight, TFXRoutineId::Bars, {W, H}, {Push, Columns, Start}),
    Row(fxtSlatsPushTop, TFXRoutineId::Bars, {H, W}, {Push, Rows, End}),
    Row(fxtSlatsPushBottom, TFXRoutineId::Bars, {H, W}, {Push, Rows, Start}),
    Row(fxtCloseBlindsLeft, TFXRoutineId::Blinds, {W12}, {SlideIn, Columns, End}),
    Row(fxtCloseBlindsRight, TFXRoutineId::Blinds, {W12}, {SlideIn, Columns, Start}),
    Row(fxtCloseBlindsTop, TFXRoutineId::Blinds, {H12}, {SlideIn, Rows, End}),
    Row(fxtCloseBlindsBottom, TFXRoutineId::Blinds, {H12}, {SlideIn, Rows, Start}),
    Row(fxtOpenBlindsLeft, TFXRoutineId::Blinds, {W12}, {SlideOut, Columns, End}),
    Row(fxtOpenBlindsRight, TFXRoutineId::Blinds, {W12}, {SlideOut, Columns, Start}),
    Row(fxtOpenBlindsTop, TFXRoutineId::Blinds, {H12}, {SlideOut, Rows, End}),
    Row(fxtOpenBlindsBottom, TFXRoutineId::Blinds, {H12}, {SlideOut, Rows, Start}),
    Row(fxtPushBlindsLeft, TFXRoutineId::Blinds, {W12}, {Push, Columns, End}),
    Row(fxtPushBlindsRight, TFXRoutineId::Blinds, {W12}, {Push, Columns, Start}),
    Row(fxtPushBlindsTop, TFXRoutineId::Blinds, {H12}, {Push, Rows, End}),
    Row(fxtPushBlindsBottom, TFXRoutineId::Blinds, {H12}, {Push, Rows, Start}),
    Row(fxtStepWipeLeft, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, Start, Start}),
    Row(fxtStepWipeRight, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, End, Start}),
    Row(fxtStepWipeTop, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, Start, Start}),
    Row(fxtStepWipeBottom, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, End, Start}),
    Row(fxtInvStepWipeLeft, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, Start, End}),
    Row(fxtInvStepWipeRight, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, End, End}),
    Row(fxtInvStepWipeTop, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, Start, End}),
    Row(fxtInvStepWipeBottom, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, End, End}),
    Row(fxtHorzStepsClose, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, Edges, Start}),
    Row(fxtInvHorzStepsClose, TFXRoutineId::Steps, {W, H}, {Wipe, Columns, Edges, End}),
    Row(fxtVertStepsClose, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, Edges, Start}),
    Row(fxtInvVertStepsClose, TFXRoutineId::Steps, {H, W}, {Wipe, Rows, Edges, End}),
    Row(fxtSnakeLeft, TFXRoutineId::Snake, {}, {Wipe, Columns, Start, End}),
    Row(fxtSnakeRight, TFXRoutineId::Snake, {}, {Wipe, Columns, End, Start}),
    Row(fxtSnakeTop, TFXRoutineId::Snake, {}, {Wipe, Rows, Start, End}),
    Row(fxtSnakeBottom, TFXRoutineId::Snake, {}, {Wipe, Rows, End, Start}),
    Row(fxtHorzRandomLines, TFXRoutineId::Lines, {H}, {Wipe, Rows, Start}),
    Row(fxtVertRandomLines, TFXRoutineId::Lines, {W}, {Wipe, Columns, Start}),
    Row(fxtMesh, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "MESH"),
    Row(fxtHoles, TFXRoutineId::Bitmask, {}, {Wipe, Both, Scattered, Scattered}, "HOLES"),
    Row(fxtJawsClose, TFXRoutineId::Mask, {}, {Recede, Both, Edges, Edges, Jaws}),
    Row(fxtJawsOpen, TFXRoutineId::Mask, {}, {Wipe, Both, Middle, Middle, Jaws}),
}};
} // namespace fxdispatch

inline constexpr const std::array<TFXDispatchRow, FXTransitionCount>& FXDispatchTable = fxdispatch::Table;

constexpr bool FXDispatchRowsInNumberOrder()
{
    for (std::size_t n = 0; n < FXDispatchTable.size(); ++n)
        if (FXDispatchTable[n].Number != n || (n != 0) != (FXDispatchTable[n].Routine != TFXRoutineId::None))
            return false;
    return true;
}
static_assert(FXDispatchRowsInNumberOrder());

// The row that draws a transition; none for 0 and for numbers above the catalogue.
constexpr const TFXDispatchRow* DispatchRowFor(int transition)
{
    if (transition < 1 || transition > FXLastTransition)
        return nullptr;
    return &FXDispatchTable[static_cast<std::size_t>(transition)];
}

constexpr TFXRoutineArgs EvaluateArgs(const TFXDispatchRow& row, int width, int height)
{
    TFXRoutineArgs args;
    for (std::size_t i = 0; i < row.Args.size(); ++i)
        args.Values[i] = row.Args[i].Evaluate(width, height);
    args.Variant = row.Variant;
    args.Resource = row.Resource;
    return args;
}
