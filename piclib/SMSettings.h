#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

// Every display setting declared once: its name (the settings record's field and its registry value), its
// type, its default and its range. The settings record's defaults, the registry load and save, the
// validation, the settings dialogs' limits, the export snapshot and the standalone saver all read these.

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

struct TSMSetting {
    const char* Name;
    TSMSettingType Type;
    int Default;
    int Minimum;
    int Maximum;
    TSMRangeRule Rule;
    // Written by the settings record's save; the two that the slide show keeps are not.
    bool Saved;

    constexpr bool InRange(int value) const { return Rule == TSMRangeRule::Free || (value >= Minimum && value <= Maximum); }
    // The value brought into the range by the setting's rule.
    constexpr int Clamp(int value) const
    {
        if (InRange(value))
            return value;
        if (Rule == TSMRangeRule::Order)
            return 1;
        return Rule == TSMRangeRule::Clamp ? std::clamp(value, Minimum, Maximum) : Default;
    }
};

namespace smsettings {

using T = TSMSettingType;
using R = TSMRangeRule;

// In the order of the registry's values, as the settings record saves them.
inline constexpr TSMSetting Preview{"Preview", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting DisplayTime{"DisplayTime", T::Int, 10, 1, 300, R::Clamp, true}; // seconds
// 0 random, 1 in order, 2 in order from the last displayed, 3 in order from a random picture.
inline constexpr TSMSetting DisplaySequence{"DisplaySequence", T::Int, 0, 0, 3, R::Order, true};
inline constexpr TSMSetting SwitchGroups{"SwitchGroups", T::Bool, 0, 0, 1, R::Free, true};
// Minutes whose milliseconds still fit a timer's interval.
inline constexpr TSMSetting GroupSwitchTime{"GroupSwitchTime", T::Int, 0, 0, 35791, R::Clamp, true};
inline constexpr TSMSetting StartupDirectory{"StartupDirectory", T::String, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting LastAsWP{"LastAsWP", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting SoundEnabled{"SoundEnabled", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting ShowDescription{"ShowDescription", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting ShowClock{"ShowClock", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting FontName{"FontName", T::String, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting FontSize{"FontSize", T::Int, 12, 8, 72, R::Clamp, true}; // points
inline constexpr TSMSetting FontColor{"FontColor", T::Colour, 0xFFFFFF, 0, 0, R::Free, true};
inline constexpr TSMSetting FontPos{"FontPos", T::Bool, 1, 0, 1, R::Free, true};   // caption at the top
inline constexpr TSMSetting ClockPos{"ClockPos", T::Bool, 0, 0, 1, R::Free, true}; // clock at the top
// 0 left, 1 centred, 2 right.
inline constexpr TSMSetting DescHorz{"DescHorz", T::Int, 1, 0, 2, R::Choice, true};
inline constexpr TSMSetting ClockHorz{"ClockHorz", T::Int, 1, 0, 2, R::Choice, true};
// Bit 0 bold, 1 italic, 2 underline, 3 transparent labels.
inline constexpr TSMSetting FontStyle{"FontStyle", T::Byte, 0, 0, 255, R::Clamp, true};
// 0 none, else the 3D direction + 1.
inline constexpr TSMSetting FontShadowPos{"FontShadowPos", T::Int, 0, 0, 8, R::Choice, true};
inline constexpr TSMSetting FontShadowColor{"FontShadowColor", T::Colour, 0x808080, 0, 0, R::Free, true};
inline constexpr TSMSetting FontShadowSize{"FontShadowSize", T::Int, 0, 0, 256, R::Clamp, true}; // pixels
inline constexpr TSMSetting Font3DType{"Font3DType", T::Int, 0, 0, 1, R::Choice, true};
inline constexpr TSMSetting GradDir{"GradDir", T::Int, 0, 0, 6, R::Choice, true};
inline constexpr TSMSetting GradientCount{"GradientCount", T::Int, 1, 1, 8, R::Clamp, true};
inline constexpr TSMSetting GradientColors{"GradientColors", T::Colours, 0, 0, 0, R::Free, true};
// 0 none, else the frame type + 1.
inline constexpr TSMSetting FrameType{"FrameType", T::Int, 0, 0, 3, R::Choice, true};
inline constexpr TSMSetting FrameWidth{"FrameWidth", T::Int, 12, 1, 48, R::Clamp, true};
inline constexpr TSMSetting FrameDepth{"FrameDepth", T::Int, 6, 1, 24, R::Clamp, true};
inline constexpr TSMSetting FrameColor{"FrameColor", T::Colour, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting FrameOverlap{"FrameOverlap", T::Int, 0, 0, 16, R::Clamp, true};
inline constexpr TSMSetting StretchType{"StretchType", T::Int, 0, 0, 3, R::Choice, true};
inline constexpr TSMSetting Proportional{"Proportional", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting StretchPercent{"StretchPercent", T::Int, 100, 1, 100, R::Clamp, true};
inline constexpr TSMSetting StretchMethod{"StretchMethod", T::Int, 7, 0, 7, R::Choice, true};
inline constexpr TSMSetting PicturePosition{"PicturePosition", T::Int, 4, 0, 6, R::Choice, true};
inline constexpr TSMSetting MPRows{"MPRows", T::Int, 1, 1, 5, R::Clamp, true};
inline constexpr TSMSetting MPCols{"MPCols", T::Int, 1, 1, 5, R::Clamp, true};
inline constexpr TSMSetting UseTransitions{"UseTransitions", T::Bool, 0, 0, 1, R::Free, true};
inline constexpr TSMSetting TransBits{"TransBits", T::Bits, 0, 0, 0, R::Free, true};
inline constexpr TSMSetting TransSpeed{"TransSpeed", T::Int, 5, 1, 10, R::Clamp, true};
// Kept by the slide show and the registry load, never saved with the rest.
inline constexpr TSMSetting SupportDir{"SupportDir", T::String, 0, 0, 0, R::Free, false};
inline constexpr TSMSetting LastDisplayed{"LastDisplayed", T::Int, -1, 0, 0, R::Free, false};

// The caption's and the clock's font.
inline constexpr const char* DefaultFontName = "Arial";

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

} // namespace smsettings
