#pragma once
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

// Every display setting declared once: its name (the settings record's field and its registry value), its
// name in the configuration file, its type, its default, the range the settings dialogs offer with the rule
// that brings a value into it, and the limit past which a stored value would cost the programs unbounded
// memory or time. The settings record's defaults, the registry load and save, the configuration file's
// reading, the validation, the settings dialogs' ranges and the standalone saver all read these.

enum class TSMSettingType : std::uint8_t {
    Bool,    // REG_DWORD 0 or 1
    Int,     // REG_DWORD
    Byte,    // REG_DWORD 0 to 255
    Colour,  // REG_DWORD, a stored colour value
    String,  // REG_SZ
    Colours, // REG_BINARY, 8 colours of 4 bytes
    Bits,    // REG_BINARY, 32 bytes: the enabled transitions
};

// How a value outside the range is brought into it.
enum class TSMRangeRule : std::uint8_t {
    Free,   // every value stands
    Clamp,  // a quantity: to the nearer limit
    Choice, // an entry of a list: to the default
    Order,  // a display order, where every value but 0 (random) means in order: to 1
};

// Where a setting stands in the configuration file: an attribute of one child element of "global_options".
struct TSMXmlName {
    const char* Element = nullptr; // none: the setting has no form in the file
    const char* Attribute = nullptr;
};

// The widest values the programs take: a stored value beyond them is limited where it is read.
struct TSMLimit {
    int Minimum = INT_MIN;
    int Maximum = INT_MAX;
};

struct TSMSetting {
    const char* Name; // the settings record's field, and its value in the registry
    TSMXmlName Xml;
    TSMSettingType Type;
    int Default;
    int Minimum;
    int Maximum;
    TSMRangeRule Rule;
    // Written by the settings record's save; the two that the slide show keeps are not.
    bool Saved;
    // A text's default; none for the folders, whose default is the program's folder.
    const char* DefaultText = nullptr;
    TSMLimit Limit = {};

    constexpr bool InRange(int value) const { return Rule == TSMRangeRule::Free || (value >= Minimum && value <= Maximum); }
    // The value within the limit; a value the programs can take stands as it is.
    constexpr int Limited(int value) const { return std::clamp(value, Limit.Minimum, Limit.Maximum); }
    // The value brought into the dialogs' range by the setting's rule.
    constexpr int Clamp(int value) const
    {
        if (InRange(value))
            return value;
        if (Rule == TSMRangeRule::Order)
            return 1;
        return Rule == TSMRangeRule::Clamp ? std::clamp(value, Minimum, Maximum) : Default;
    }
};

// The bits of FontStyle.
enum TSMFontStyleBit : std::uint8_t {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsTransparent = 8, // the labels show what lies under them
};

namespace smsettings {

using T = TSMSettingType;
using R = TSMRangeRule;

// In the order of the registry's values, as the settings record saves them.
inline constexpr TSMSetting Preview{"Preview", {"display_options", "preview"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting DisplayTime{"DisplayTime", {"display_options", "time"}, T::Int, 10, 1, 300, R::Clamp, true}; // seconds
// 0 random, 1 in order, 2 in order from the last displayed, 3 in order from a random picture.
inline constexpr TSMSetting DisplaySequence{"DisplaySequence", {"display_options", "sequence"}, T::Int, 0, 0, 3, R::Order, true};
inline constexpr TSMSetting SwitchGroups{"SwitchGroups", {"display_options", "switch_groups"}, T::Bool, 0, 0, 1, R::Free, true};
// Minutes whose milliseconds still fit a timer's interval.
inline constexpr TSMSetting GroupSwitchTime{"GroupSwitchTime", {"display_options", "group_time"}, T::Int, 0, 0, 35791, R::Clamp, true};
inline constexpr TSMSetting StartupDirectory{"StartupDirectory", {"startup_dir", "path"}, T::String, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting LastAsWP{"LastAsWP", {"display_options", "last_as_wallpaper"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting SoundEnabled{"SoundEnabled", {"display_options", "use_sound"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting ShowDescription{"ShowDescription", {"captions", "show"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting ShowClock{"ShowClock", {"clock", "show"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting FontName{"FontName", {"font", "name"}, T::String, 0, 0, 0, R::Free, true, "Arial"};
// Points; a larger font would draw labels of unbounded size.
inline constexpr TSMSetting FontSize{"FontSize", {"font", "size"}, T::Int, 12, 8, 72, R::Clamp, true, nullptr, {INT_MIN, 500}};
inline constexpr TSMSetting FontColor{"FontColor", {"font", "color"}, T::Colour, 0xFFFFFF, 0, 0, R::Free, true};
inline constexpr TSMSetting FontPos{"FontPos", {"captions", "vpos"}, T::Bool, 1, 0, 1, R::Free, true};  // caption at the top
inline constexpr TSMSetting ClockPos{"ClockPos", {"clock", "vpos"}, T::Bool, 0, 0, 1, R::Free, true}; // clock at the top
// 0 left, 1 centred, 2 right.
inline constexpr TSMSetting DescHorz{"DescHorz", {"captions", "hpos"}, T::Int, 1, 0, 2, R::Choice, true};
inline constexpr TSMSetting ClockHorz{"ClockHorz", {"clock", "hpos"}, T::Int, 1, 0, 2, R::Choice, true};
// TSMFontStyleBit values; the other bits carry nothing.
inline constexpr TSMSetting FontStyle{"FontStyle", {"font", "style"}, T::Byte, 0, 0, 255, R::Clamp, true};
// 0 none, else the 3D direction + 1.
inline constexpr TSMSetting FontShadowPos{"FontShadowPos", {"font", "shadow"}, T::Int, 0, 0, 8, R::Choice, true};
inline constexpr TSMSetting FontShadowColor{"FontShadowColor", {"font", "shadow_color"}, T::Colour, 0x808080, 0, 0, R::Free, true};
inline constexpr TSMSetting FontShadowSize{"FontShadowSize", {"font", "shadow_size"}, T::Int, 0, 0, 256, R::Clamp, true}; // pixels
inline constexpr TSMSetting Font3DType{"Font3DType", {"font", "shadow_type"}, T::Int, 0, 0, 1, R::Choice, true};
inline constexpr TSMSetting GradDir{"GradDir", {"gradient", "direction"}, T::Int, 0, 0, 6, R::Choice, true};
// At most the colours the settings hold.
inline constexpr TSMSetting GradientCount{"GradientCount", {"gradient", "count"}, T::Int, 1, 1, 8, R::Clamp, true, nullptr, {0, 8}};
// In the file the "rgb" of each "color" child (XmlColourChild) of its element, one colour each.
inline constexpr TSMSetting GradientColors{"GradientColors", {"gradient", "rgb"}, T::Colours, 0, 0, 0, R::Free, true};
// 0 none, else the frame type + 1.
inline constexpr TSMSetting FrameType{"FrameType", {"frame", "type"}, T::Int, 0, 0, 3, R::Choice, true};
// The frame's arithmetic over a picture's coordinates stays within an int.
inline constexpr TSMSetting FrameWidth{"FrameWidth", {"frame", "width"}, T::Int, 12, 1, 48, R::Clamp, true, nullptr, {-4096, 4096}};
// A raised frame draws one line per pixel of depth.
inline constexpr TSMSetting FrameDepth{"FrameDepth", {"frame", "depth"}, T::Int, 6, 1, 24, R::Clamp, true, nullptr, {INT_MIN, 4096}};
inline constexpr TSMSetting FrameColor{"FrameColor", {"frame", "color"}, T::Colour, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting FrameOverlap{"FrameOverlap", {"frame", "overlap"}, T::Int, 0, 0, 16, R::Clamp, true};
inline constexpr TSMSetting StretchType{"StretchType", {"layout", "stretch_type"}, T::Int, 0, 0, 3, R::Choice, true};
inline constexpr TSMSetting Proportional{"Proportional", {"layout", "proportional"}, T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting StretchPercent{"StretchPercent", {"layout", "stretch_pct"}, T::Int, 100, 1, 100, R::Clamp, true};
inline constexpr TSMSetting StretchMethod{"StretchMethod", {}, T::Int, 7, 0, 7, R::Choice, true};
inline constexpr TSMSetting PicturePosition{"PicturePosition", {"layout", "position"}, T::Int, 4, 0, 6, R::Choice, true};
// Every cell of the grid holds a picture loaded at each switch.
inline constexpr TSMSetting MPRows{"MPRows", {"layout", "rows"}, T::Int, 1, 1, 5, R::Clamp, true, nullptr, {INT_MIN, 32}};
inline constexpr TSMSetting MPCols{"MPCols", {"layout", "cols"}, T::Int, 1, 1, 5, R::Clamp, true, nullptr, {INT_MIN, 32}};
inline constexpr TSMSetting UseTransitions{"UseTransitions", {"transitions", "on"}, T::Bool, 0, 0, 1, R::Free, true};
// In the file comma-separated numbers, one byte each; the last fills the bytes that are left.
inline constexpr TSMSetting TransBits{"TransBits", {"transitions", "transitions"}, T::Bits, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting TransSpeed{"TransSpeed", {"transitions", "speed"}, T::Int, 5, 1, 10, R::Clamp, true};
// Kept by the slide show and the registry load, never saved with the rest.
inline constexpr TSMSetting SupportDir{"SupportDir", {"support_dir", "path"}, T::String, 0, 0, 0, R::Free, false};
inline constexpr TSMSetting LastDisplayed{"LastDisplayed", {"last_displayed", "index"}, T::Int, -1, 0, 0, R::Free, false};

// The caption's and the clock's font.
inline constexpr const char* DefaultFontName = FontName.DefaultText;
// The child elements that hold the gradient's colours in the configuration file.
inline constexpr const char* XmlColourChild = "color";

// The gradient holds at most this many colours.
inline constexpr int MaxGradientColors = GradientCount.Maximum;
// The picture grid's limit, rows and columns alike.
inline constexpr int MaxGridSize = MPRows.Maximum;
// A solid frame is at most this wide; the raised ones go up to the frame width's maximum.
inline constexpr int MaxSolidFrameWidth = 16;

// Every setting, in the order of the registry's values.
inline constexpr std::array<const TSMSetting*, 42> All = {
    &Preview,         &DisplayTime,    &DisplaySequence, &SwitchGroups,   &GroupSwitchTime, &StartupDirectory,
    &LastAsWP,        &SoundEnabled,   &ShowDescription, &ShowClock,      &FontName,        &FontSize,
    &FontColor,       &FontPos,        &ClockPos,        &DescHorz,       &ClockHorz,       &FontStyle,
    &FontShadowPos,   &FontShadowColor, &FontShadowSize, &Font3DType,     &GradDir,         &GradientCount,
    &GradientColors,  &FrameType,      &FrameWidth,      &FrameDepth,     &FrameColor,      &FrameOverlap,
    &StretchType,     &Proportional,   &StretchPercent,  &StretchMethod,  &PicturePosition, &MPRows,
    &MPCols,          &UseTransitions, &TransBits,       &TransSpeed,     &SupportDir,      &LastDisplayed,
};

// Every setting that the configuration file holds, in the order its elements' attributes are read; a number
// that cannot be read leaves those before it read.
inline constexpr std::array<const TSMSetting*, 41> XmlOrder = {
    &SupportDir,     &StartupDirectory, &Preview,        &DisplayTime,    &DisplaySequence, &SwitchGroups,
    &GroupSwitchTime, &SoundEnabled,    &LastAsWP,       &ShowDescription, &FontPos,        &DescHorz,
    &ShowClock,      &ClockPos,         &ClockHorz,      &FontName,       &FontSize,        &FontColor,
    &FontStyle,      &FontShadowPos,    &FontShadowColor, &FontShadowSize, &Font3DType,     &GradDir,
    &GradientCount,  &GradientColors,   &FrameType,      &FrameWidth,     &FrameDepth,      &FrameColor,
    &FrameOverlap,   &StretchType,      &Proportional,   &StretchPercent, &PicturePosition, &MPRows,
    &MPCols,         &UseTransitions,   &TransSpeed,     &TransBits,      &LastDisplayed,
};

} // namespace smsettings
