#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The transitions of the FX image: numbers, display names, categories and the enabled-transition bit set.
// Numbers are what settings, the export snapshot and the slide shows store, so they never change.

enum TFXTransition : std::uint8_t {
    fxtNone = 0,
    fxtDissolve = 1, fxtHStripe = 2, fxtVStripe = 3, fxtCrossHatch = 4, fxtPixelate = 5, fxtWipeLeft = 6,
    fxtWipeRight = 7, fxtWipeTop = 8, fxtWipeBottom = 9, fxtSlideFromLeft = 10, fxtSlideFromRight = 11,
    fxtSlideFromTop = 12, fxtSlideFromBottom = 13, fxtSlideToLeft = 14, fxtSlideToRight = 15, fxtSlideToTop = 16,
    fxtSlideToBottom = 17, fxtPushToLeft = 18, fxtPushToRight = 19, fxtPushToTop = 20, fxtPushToBottom = 21,
    fxtPeelFromLeft = 22, fxtPeelFromRight = 23, fxtPeelFromTop = 24, fxtPeelFromBottom = 25, fxtWipeOutSides = 26,
    fxtWipeOutTop = 27, fxtWipeInSides = 28, fxtWipeInTop = 29, fxtDoorsOpenHorz = 30, fxtDoorsOpenVert = 31,
    fxtDoorsCloseHorz = 32, fxtDoorsCloseVert = 33, fxtSlideOutHorz = 34, fxtSlideOutVert = 35, fxtSlideInHorz = 36,
    fxtSlideInVert = 37, fxtPushOutHorz = 38, fxtPushOutVert = 39, fxtPushInHorz = 40, fxtPushInVert = 41,
    fxtCornerWipeIn = 42, fxtCornerWipeOut = 43, fxtCornerSlideIn = 44, fxtCornerSlideOut = 45, fxtCornerFromCtr = 46,
    fxtCornerToCtr = 47, fxtBlindsLeft = 48, fxtBlindsRight = 49, fxtBlindsUp = 50, fxtBlindsDown = 51,
    fxtGateWipeHorz = 52, fxtGateWipeVert = 53, fxtGateSlideHorz = 54, fxtGateSlideVert = 55,
    fxtGateSlideOutHorz = 56, fxtGateSlideOutVert = 57, fxtGatePushHorz = 58, fxtGatePushVert = 59, fxtCheckLeft = 60,
    fxtCheckRight = 61, fxtCheckUp = 62, fxtCheckDown = 63, fxtHorzInterlace = 64, fxtVertInterlace = 65,
    fxtWipeFromTL = 66, fxtWipeFromTR = 67, fxtWipeFromBL = 68, fxtWipeFromBR = 69, fxtWipeToTL = 70,
    fxtWipeToTR = 71, fxtWipeToBL = 72, fxtWipeToBR = 73, fxtSlideFromTL = 74, fxtSlideFromTR = 75,
    fxtSlideFromBL = 76, fxtSlideFromBR = 77, fxtSlideToTL = 78, fxtSlideToTR = 79, fxtSlideToBL = 80,
    fxtSlideToBR = 81, fxtImplodeShrink = 82, fxtImpShrinkTL = 83, fxtImpShrinkTR = 84, fxtImpShrinkBL = 85,
    fxtImpShrinkBR = 86, fxtImplodeWipe = 87, fxtImplodeCircle = 88, fxtImplodeDiamond = 89, fxtImplodeStar = 90,
    fxtExplodeStretch = 91, fxtExpStretchTL = 92, fxtExpStretchTR = 93, fxtExpStretchBL = 94, fxtExpStretchBR = 95,
    fxtExplodeWipe = 96, fxtExplodeCircle = 97, fxtExplodeDiamond = 98, fxtExplodeStar = 99, fxtRadar = 100,
    fxtRadarRev = 101, fxtPinwheel = 102, fxtPinwheelRev = 103, fxtPuzzle = 104, fxtRollOnLeft = 105,
    fxtRollOnRight = 106, fxtRollOnTop = 107, fxtRollOnBottom = 108, fxtScrapeOnLeft = 109, fxtScrapeOnRight = 110,
    fxtScrapeOnTop = 111, fxtScrapeOnBottom = 112, fxtScrapeOffLeft = 113, fxtScrapeOffRight = 114,
    fxtScrapeOffTop = 115, fxtScrapeOffBottom = 116, fxtRotateFromLeft = 117, fxtRotateFromRight = 118,
    fxtRotateFromTop = 119, fxtRotateFromBottom = 120, fxtRotateToLeft = 121, fxtRotateToRight = 122,
    fxtRotateToTop = 123, fxtRotateToBottom = 124, fxtRotateInHorz = 125, fxtRotateInVert = 126,
    fxtRotateOutHorz = 127, fxtRotateOutVert = 128, fxtRotSidesInHorz = 129, fxtRotSidesInVert = 130,
    fxtRotSidesOutHorz = 131, fxtRotSidesOutVert = 132, fxtUnfoldLeft = 133, fxtUnfoldRight = 134, fxtUnfoldTop = 135,
    fxtUnfoldBottom = 136, fxtFoldLeft = 137, fxtFoldRight = 138, fxtFoldTop = 139, fxtFoldBottom = 140,
    fxtUnfoldHorz = 141, fxtUnfoldVert = 142, fxtFoldHorz = 143, fxtFoldVert = 144, fxtWipeOppHorz = 145,
    fxtWipeOppVert = 146, fxtSlideInOppHorz = 147, fxtSlideInOppVert = 148, fxtSlideOutOppHorz = 149,
    fxtSlideOutOppVert = 150, fxtPushOppHorz = 151, fxtPushOppVert = 152, fxtSlatsCloseLeft = 153,
    fxtSlatsCloseRight = 154, fxtSlatsCloseTop = 155, fxtSlatsCloseBottom = 156, fxtSlatsOpenLeft = 157,
    fxtSlatsOpenRight = 158, fxtSlatsOpenTop = 159, fxtSlatsOpenBottom = 160, fxtSlatsWipeLeft = 161,
    fxtSlatsWipeRight = 162, fxtSlatsWipeTop = 163, fxtSlatsWipeBottom = 164, fxtSlatsPushLeft = 165,
    fxtSlatsPushRight = 166, fxtSlatsPushTop = 167, fxtSlatsPushBottom = 168, fxtCloseBlindsLeft = 169,
    fxtCloseBlindsRight = 170, fxtCloseBlindsTop = 171, fxtCloseBlindsBottom = 172, fxtOpenBlindsLeft = 173,
    fxtOpenBlindsRight = 174, fxtOpenBlindsTop = 175, fxtOpenBlindsBottom = 176, fxtPushBlindsLeft = 177,
    fxtPushBlindsRight = 178, fxtPushBlindsTop = 179, fxtPushBlindsBottom = 180, fxtStepWipeLeft = 181,
    fxtStepWipeRight = 182, fxtStepWipeTop = 183, fxtStepWipeBottom = 184, fxtInvStepWipeLeft = 185,
    fxtInvStepWipeRight = 186, fxtInvStepWipeTop = 187, fxtInvStepWipeBottom = 188, fxtHorzStepsClose = 189,
    fxtInvHorzStepsClose = 190, fxtVertStepsClose = 191, fxtInvVertStepsClose = 192, fxtSnakeLeft = 193,
    fxtSnakeRight = 194, fxtSnakeTop = 195, fxtSnakeBottom = 196, fxtHorzRandomLines = 197, fxtVertRandomLines = 198,
    fxtMesh = 199, fxtHoles = 200, fxtJawsClose = 201, fxtJawsOpen = 202,
};

constexpr int FXLastTransition = 202;
constexpr int FXTransitionCount = FXLastTransition + 1; // fxtNone included
constexpr int FXLastCategory = 27;

struct TFXTransitionInfo {
    std::uint8_t Number;
    std::uint8_t Category;
    std::string_view Name;
};

struct TFXCategoryInfo {
    std::uint8_t Number;
    std::string_view Name;
};

// Indexed by transition number; row 0 is "None" in category 0 and is never listed.
inline constexpr std::array<TFXTransitionInfo, FXTransitionCount> FXTransitions = {{
    {0, 0, "None"},
    {1, 1, "Dissolve"},
    {2, 1, "Pinstripe horizontal"},
    {3, 1, "Pinstripe vertical"},
    {4, 1, "Crosshatch"},
    {5, 1, "Pixelate"},
    {6, 2, "Wipe from left"},
    {7, 2, "Wipe from right"},
    {8, 2, "Wipe from top"},
    {9, 2, "Wipe from bottom"},
    {10, 3, "Slide from left"},
    {11, 3, "Slide from right"},
    {12, 3, "Slide from top"},
    {13, 3, "Slide from bottom"},
    {14, 4, "Slide to left"},
    {15, 4, "Slide to right"},
    {16, 4, "Slide to top"},
    {17, 4, "Slide to bottom"},
    {18, 5, "Push to left"},
    {19, 5, "Push to right"},
    {20, 5, "Push to top"},
    {21, 5, "Push to bottom"},
    {22, 6, "Peel from left"},
    {23, 6, "Peel from right"},
    {24, 6, "Peel from top"},
    {25, 6, "Peel from bottom"},
    {26, 7, "Wipe out sides"},
    {27, 7, "Wipe out top"},
    {28, 7, "Wipe in sides"},
    {29, 7, "Wipe in top"},
    {30, 9, "Doors open horizontal"},
    {31, 9, "Doors open vertical"},
    {32, 8, "Doors close horizontal"},
    {33, 8, "Doors close vertical"},
    {34, 10, "Slide out horizontal"},
    {35, 10, "Slide out vertical"},
    {36, 10, "Slide in horizontal"},
    {37, 10, "Slide in vertical"},
    {38, 11, "Push out horizontal"},
    {39, 11, "Push out vertical"},
    {40, 11, "Push in horizontal"},
    {41, 11, "Push in vertical"},
    {42, 12, "Wipe in corners"},
    {43, 12, "Wipe out corners"},
    {44, 12, "Slide in corners"},
    {45, 12, "Slide out corners"},
    {46, 12, "Slide to corners"},
    {47, 12, "Slide from corners"},
    {48, 13, "Blinds wipe left"},
    {49, 13, "Blinds wipe right"},
    {50, 13, "Blinds wipe up"},
    {51, 13, "Blinds wipe down"},
    {52, 14, "Gate wipe horizontal"},
    {53, 14, "Gate wipe vertical"},
    {54, 14, "Gate slide in horizontal"},
    {55, 14, "Gate slide in vertical"},
    {56, 14, "Gate slide out horizontal"},
    {57, 14, "Gate slide out vertical"},
    {58, 14, "Gate push horizontal"},
    {59, 14, "Gate push vertical"},
    {60, 15, "Checkerboard left"},
    {61, 15, "Checkerboard right"},
    {62, 15, "Checkerboard up"},
    {63, 15, "Checkerboard down"},
    {64, 16, "Interlace horizontal"},
    {65, 16, "Interlace vertical"},
    {66, 2, "Wipe from top left"},
    {67, 2, "Wipe from top right"},
    {68, 2, "Wipe from bottom left"},
    {69, 2, "Wipe from bottom right"},
    {70, 2, "Wipe to top left"},
    {71, 2, "Wipe to top right"},
    {72, 2, "Wipe to bottom left"},
    {73, 2, "Wipe to bottom right"},
    {74, 3, "Slide from top left"},
    {75, 3, "Slide from top right"},
    {76, 3, "Slide from bottom left"},
    {77, 3, "Slide from bottom right"},
    {78, 4, "Slide to top left"},
    {79, 4, "Slide to top right"},
    {80, 4, "Slide to bottom left"},
    {81, 4, "Slide to bottom right"},
    {82, 17, "Implode to center"},
    {83, 17, "Implode to top left"},
    {84, 17, "Implode to top right"},
    {85, 17, "Implode to bottom left"},
    {86, 17, "Implode to bottom right"},
    {87, 17, "Wipe to center"},
    {88, 17, "Imploding circle"},
    {89, 17, "Imploding diamond"},
    {90, 17, "Imploding star"},
    {91, 18, "Explode from center"},
    {92, 18, "Explode from top left"},
    {93, 18, "Explode from top right"},
    {94, 18, "Explode from bottom left"},
    {95, 18, "Explode from bottom right"},
    {96, 18, "Wipe from center"},
    {97, 18, "Exploding circle"},
    {98, 18, "Exploding diamond"},
    {99, 18, "Exploding star"},
    {100, 19, "Radar sweep"},
    {101, 19, "Reversed radar sweep"},
    {102, 19, "Pinwheel"},
    {103, 19, "Reversed pinwheel"},
    {104, 20, "Puzzle"},
    {105, 6, "Roll on from left"},
    {106, 6, "Roll on from right"},
    {107, 6, "Roll on from top"},
    {108, 6, "Roll on from bottom"},
    {109, 6, "Scrape on from left"},
    {110, 6, "Scrape on from right"},
    {111, 6, "Scrape on from top"},
    {112, 6, "Scrape on from bottom"},
    {113, 6, "Scrape off from left"},
    {114, 6, "Scrape off from right"},
    {115, 6, "Scrape off from top"},
    {116, 6, "Scrape off from bottom"},
    {117, 21, "Rotate from left"},
    {118, 21, "Rotate from right"},
    {119, 21, "Rotate from top"},
    {120, 21, "Rotate from bottom"},
    {121, 21, "Rotate to left"},
    {122, 21, "Rotate to right"},
    {123, 21, "Rotate to top"},
    {124, 21, "Rotate to bottom"},
    {125, 21, "Rotate in horizontal"},
    {126, 21, "Rotate in vertical"},
    {127, 21, "Rotate out horizontal"},
    {128, 21, "Rotate out vertical"},
    {129, 22, "Rotate sides in horizontal"},
    {130, 22, "Rotate sides in vertical"},
    {131, 22, "Rotate sides out horizontal"},
    {132, 22, "Rotate sides out vertical"},
    {133, 23, "Unfold from left"},
    {134, 23, "Unfold from right"},
    {135, 23, "Unfold from top"},
    {136, 23, "Unfold from bottom"},
    {137, 23, "Fold from left"},
    {138, 23, "Fold from right"},
    {139, 23, "Fold from top"},
    {140, 23, "Fold from bottom"},
    {141, 23, "Unfold horizontal"},
    {142, 23, "Unfold vertical"},
    {143, 23, "Fold horizontal"},
    {144, 23, "Fold vertical"},
    {145, 7, "Wipe opposites horizontal"},
    {146, 7, "Wipe opposities vertical"},
    {147, 8, "Slide in opposites horizontal"},
    {148, 8, "Slide in opposites vertical"},
    {149, 9, "Slide out opposites horizontal"},
    {150, 9, "Slide out opposites vertical"},
    {151, 11, "Push opposites horizontal"},
    {152, 11, "Push opposites vertical"},
    {153, 24, "Slide slats close left"},
    {154, 24, "Slide slats close right"},
    {155, 24, "Slide slats close top"},
    {156, 24, "Slide slats close bottom"},
    {157, 24, "Slide slats open left"},
    {158, 24, "Slide slats open right"},
    {159, 24, "Slide slats open top"},
    {160, 24, "Slide slats open bottom"},
    {161, 24, "Wipe slats close left"},
    {162, 24, "Wipe slats close right"},
    {163, 24, "Wipe slats close top"},
    {164, 24, "Wipe slats close bottom"},
    {165, 24, "Push slats open left"},
    {166, 24, "Push slats open right"},
    {167, 24, "Push slats open top"},
    {168, 24, "Push slats open bottom"},
    {169, 13, "Blinds slide in left"},
    {170, 13, "Blinds slide in right"},
    {171, 13, "Blinds slide in top"},
    {172, 13, "Blinds slide in bottom"},
    {173, 13, "Blinds slide out left"},
    {174, 13, "Blinds slide out right"},
    {175, 13, "Blinds slide out top"},
    {176, 13, "Blinds slide out bottom"},
    {177, 13, "Blinds push left"},
    {178, 13, "Blinds push right"},
    {179, 13, "Blinds push top"},
    {180, 13, "Blinds push bottom"},
    {181, 25, "Steps wipe from left"},
    {182, 25, "Steps wipe from right"},
    {183, 25, "Steps wipe from top"},
    {184, 25, "Steps wipe from bottom"},
    {185, 25, "Inverted steps wipe from left"},
    {186, 25, "Inverted steps wipe from right"},
    {187, 25, "Inverted steps wipe from top"},
    {188, 25, "Inverted steps wipe from bottom"},
    {189, 25, "Horizontal steps close"},
    {190, 25, "Inverted horizontal steps close"},
    {191, 25, "Vertical steps close"},
    {192, 25, "Inverted vertical steps close"},
    {193, 26, "Snake from left"},
    {194, 26, "Snake from right"},
    {195, 26, "Snake from top"},
    {196, 26, "Snake from bottom"},
    {197, 27, "Horizontal random lines"},
    {198, 27, "Vertical random lines"},
    {199, 1, "Mesh"},
    {200, 1, "Holes"},
    {201, 17, "Closing Jaws"},
    {202, 18, "Opening Jaws"},
}};

// Indexed by category number; row 0 is never shown.
inline constexpr std::array<TFXCategoryInfo, FXLastCategory + 1> FXCategories = {{
    {0, "None"},
    {1, "Miscellaneous"},
    {2, "1-way wipe"},
    {3, "1-way slide in"},
    {4, "1-way slide out"},
    {5, "1-way push"},
    {6, "1-way peel"},
    {7, "2-way wipe"},
    {8, "2-way slide in"},
    {9, "2-way slide out"},
    {10, "2-way center slide"},
    {11, "2-way push"},
    {12, "Corner"},
    {13, "Blinds"},
    {14, "Gates"},
    {15, "Checkerboard"},
    {16, "Interlace"},
    {17, "Implode"},
    {18, "Explode"},
    {19, "Radar"},
    {20, "Cutout"},
    {21, "Rotate"},
    {22, "Rotate sides"},
    {23, "Fold and Unfold"},
    {24, "Bars"},
    {25, "Steps"},
    {26, "Snake"},
    {27, "Lines"},
}};

// Display names are kept in 32-byte zero-terminated fields where they are exchanged.
constexpr bool FXNamesFitTheirFields()
{
    for (const auto& row : FXTransitions)
        if (row.Name.size() > 31)
            return false;
    for (const auto& row : FXCategories)
        if (row.Name.size() > 31)
            return false;
    return true;
}
static_assert(FXNamesFitTheirFields());

// Enabled transitions: transition n (1 to 202) is bit (n - 1) mod 8 of byte (n - 1) div 8.
using TFXTransitionBits = std::array<std::uint8_t, 32>;

constexpr bool IsTransitionEnabled(const TFXTransitionBits& bits, int transition)
{
    if (transition < 1 || transition > FXLastTransition)
        return false;
    const int bit = transition - 1;
    return (bits[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

constexpr void SetTransitionEnabled(TFXTransitionBits& bits, int transition, bool enabled)
{
    if (transition < 1 || transition > FXLastTransition)
        return;
    const int bit = transition - 1;
    auto& byte = bits[static_cast<std::size_t>(bit / 8)];
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    byte = enabled ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

// The display name of a transition; "None" for 0 and for numbers outside the catalogue.
constexpr std::string_view TransitionName(int transition)
{
    return transition >= 0 && transition <= FXLastTransition ? FXTransitions[static_cast<std::size_t>(transition)].Name
                                                             : FXTransitions[0].Name;
}
