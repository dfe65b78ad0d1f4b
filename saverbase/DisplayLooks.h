#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "piclib/SMSettings.h"
#include "platform/TColor.h"

// What the screen of a slide show looks like around its pictures: the caption's and the clock's font, 3D
// depth and places, the background gradient, the frame, how pictures are stretched and placed, and the
// picture grid. One value is made where the settings enter (Slidemere's settings record, an exported saver's
// settings block) and everything behind takes it as it is. Each look bears the name of its setting, whose
// declaration gives its default; saverbase/LookFields.h names the looks that every copy of them walks. Each
// applier of the picture box brackets its work in one update of the image, so that the image is drawn once,
// at the end.

struct TSMExportSettings;
class TKyvFXImageCore;
class TKyvCustom3DLabel;
class TSMRegistry;

// Where a label stands: at the top or the bottom, and left (0), centred (1) or right (2).
struct TLabelPlace {
    bool AtTop = false;
    int Place = 1;
};

struct TDisplayLooks {
    // The declared defaults, without a frame overlap of its own.
    TDisplayLooks();
    bool operator==(const TDisplayLooks&) const = default;

    TLabelPlace CaptionPlace() const { return {FontPos, DescHorz}; }
    TLabelPlace ClockPlace() const { return {ClockPos, ClockHorz}; }

    // The labels.
    std::string FontName;
    int FontSize;
    platform::TColor FontColor;
    std::uint8_t FontStyle; // TSMFontStyleBit values
    int FontShadowPos;      // 0 none, else the 3D direction + 1
    platform::TColor FontShadowColor;
    int FontShadowSize;
    int Font3DType;
    bool FontPos; // the caption at the top
    int DescHorz;
    bool ClockPos; // the clock at the top
    int ClockHorz;
    // The background: the first GradientCount colours (0 to 8); colour 0 is also the labels' background.
    int GradDir;
    int GradientCount;
    std::array<platform::TColor, smsettings::MaxGradientColors> GradientColors;
    // The frame: 0 none, else the frame type + 1.
    int FrameType;
    int FrameWidth;
    int FrameDepth;
    platform::TColor FrameColor;
    // None where the picture box keeps its own overlap (an exported saver applies none).
    std::optional<int> FrameOverlap;
    // Stretching and placing.
    bool Proportional;
    int StretchType;
    int StretchPercent;
    int PicturePosition;
    int StretchMethod;
    // The picture grid.
    int MPRows;
    int MPCols;
};

// The looks of the settings record, taken as the record holds them: its load has already limited what the
// programs could not take.
TDisplayLooks LooksOf(const TSMRegistry& settings);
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
