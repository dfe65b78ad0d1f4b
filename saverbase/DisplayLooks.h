#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TColor.h"

// What the screen of a slide show looks like around its pictures: the caption's and the clock's font, 3D
// depth and places, the background gradient, the frame, how pictures are stretched and placed, and the
// picture grid. One value is made where the settings enter (Slidemere's settings record, an exported saver's
// settings block) and everything behind takes it as it is. Each applier of the picture box brackets its work
// in one update of the image, so that the image is drawn once, at the end.

struct TSMExportSettings;
class TKyvFXImageCore;
class TKyvCustom3DLabel;

// Where a label stands: at the top or the bottom, and left (0), centred (1) or right (2).
struct TLabelPlace {
    bool AtTop = false;
    int Place = 1;
};

struct TDisplayLooks {
    static constexpr int MaxGradientColors = 8;

    // The labels.
    std::string FontName;
    int FontSize = 12;
    platform::TColor FontColor = 0;
    std::uint8_t FontStyle = 0; // TSMFontStyleBit values
    int FontShadowPos = 0;      // 0 none, else the 3D direction + 1
    platform::TColor FontShadowColor = 0;
    int FontShadowSize = 0;
    int Font3DType = 0;
    TLabelPlace Caption;
    TLabelPlace Clock;
    // The background: the first GradientCount colours (0 to 8); colour 0 is also the labels' background.
    int GradDir = 0;
    int GradientCount = 1;
    std::array<platform::TColor, MaxGradientColors> GradientColors{};
    // The frame: 0 none, else the frame type + 1.
    int FrameType = 0;
    int FrameWidth = 0;
    int FrameDepth = 0;
    platform::TColor FrameColor = 0;
    // None where the picture box keeps its own overlap (an exported saver applies none).
    std::optional<int> FrameOverlap;
    // Stretching and placing.
    bool Proportional = false;
    int StretchType = 0;
    int StretchPercent = 100;
    int PicturePosition = 0;
    int StretchMethod = 0;
    // The picture grid.
    int MPRows = 1;
    int MPCols = 1;
};

// The looks of a saver file's settings block. The block comes from a file: a value that would cost
// unbounded memory or time is limited here, and a gradient count is kept to the colours the block holds.
TDisplayLooks LooksOf(const TSMExportSettings& block);

// Gradient colours (the counted ones) and direction.
void ApplyGradient(TKyvFXImageCore& image, const TDisplayLooks& looks);
// Frame on or off, the frame overlap where the looks give one, and by the frame type width, colour and
// (raised) depth. Without a frame, or with a type beyond the raised ones, width, depth and colour keep what
// they were.
void ApplyFrame(TKyvFXImageCore& image, const TDisplayLooks& looks);
// Aspect keeping, stretch mode, stretch percentage, position and resampling filter.
void ApplyStretch(TKyvFXImageCore& image, const TDisplayLooks& looks);
// Stretch, gradient and frame, and with withGrid the rows and columns of the picture grid, in one update.
void ApplyPictureBox(TKyvFXImageCore& image, const TDisplayLooks& looks, bool withGrid);
// Font, font colour, background colour, transparency and 3D depth of each label given; a null one is skipped.
void ApplyLabelLooks(const TDisplayLooks& looks, TKyvCustom3DLabel* caption, TKyvCustom3DLabel* clock);
