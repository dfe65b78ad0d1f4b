#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "piclib/SMLPicture.h"
#include "platform/Registry.h"

namespace morsk {
class XMLTag;
}
class TKyvCustom3DLabel;

// Slidemere's display settings. Each field bears the name of its registry value under
// HKEY_CURRENT_USER "Software\Corvane\Slidemere"; colours are stored colour values, enumerations ordinals.
class TSMRegistry {
public:
    TSMRegistry(); // the defaults
    TSMRegistry(const TSMRegistry&) = delete;

    // Puts every field back to its default.
    void RestoreDefaults();

    // Reads the registry (falling back to the keys and value names of earlier versions), then Validate.
    // Without any settings key nothing changes. A value of an unexpected type ends the reading there.
    void Load();
    // Writes every value but SupportDir and LastDisplayed, all in one save of the registry file; a failed
    // save raises platform::RegistryError and writes nothing. Returns what puts the values back as they were.
    platform::RegistryUndo Save();
    // Reads a "global_options" element of the configuration file (another tag changes nothing), then
    // Validate, also when a malformed number ends the reading with an exception.
    void ReadXML(const morsk::XMLTag& tag);
    // Puts every value in its working range (see the limits below).
    void Validate();

    // Transition n (1 to 202) is enabled when bit n - 1 is set; bits outside the set are ignored.
    void SetTransBit(int bit, bool on);
    bool GetTransBit(int bit) const;

    // Gives the caption and the clock label the looks of the settings; a null label is skipped.
    void ApplyLabelStyle(TKyvCustom3DLabel* description, TKyvCustom3DLabel* clock) const;

    static constexpr int MaxGradientColors = 8;
    static constexpr int MaxGridSize = 16;
    static constexpr int MaxDisplayTime = 2147483;  // seconds whose milliseconds still fit a timer interval
    static constexpr int MaxGroupSwitchTime = 35791; // minutes likewise

    bool Preview = false;
    int DisplayTime = 10;
    int DisplaySequence = 0; // 0 random, 1 in order, 2 in order from the last shown, 3 from a random picture
    int GradDir = 0;
    int GradientCount = 1;
    std::array<int, MaxGradientColors> GradientColors{};
    bool ShowDescription = false;
    bool ShowClock = false;
    std::string FontName = "Arial";
    int FontSize = 12;
    int FontColor = 0xFFFFFF;
    bool FontPos = true;  // caption at the top
    bool ClockPos = false; // clock at the top
    int DescHorz = 1;     // 0 left, 1 centred, 2 right
    int ClockHorz = 1;
    std::uint8_t FontStyle = 0; // bit 0 bold, 1 italic, 2 underline, 3 transparent labels
    int FontShadowPos = 0;      // 0 none, else the 3D direction + 1
    int FontShadowColor = 0x808080;
    int FontShadowSize = 0;
    int Font3DType = 0;
    int FrameType = 0; // 0 none, else the frame type + 1
    int FrameWidth = 12;
    int FrameDepth = 6;
    int FrameColor = 0;
    int FrameOverlap = 0;
    int StretchType = 0;
    int StretchMethod = 7;
    bool Proportional = false;
    int StretchPercent = 100;
    int PicturePosition = 4;
    int MPRows = 1;
    int MPCols = 1;
    bool UseTransitions = false;
    std::array<std::uint8_t, 32> TransBits{};
    int TransSpeed = 5;
    bool SwitchGroups = false;
    int GroupSwitchTime = 0; // minutes
    int LastDisplayed = -1;
    bool SoundEnabled = false;
    std::string StartupDirectory;
    std::string SupportDir; // ends with "/"
    bool LastAsWP = false;

private:
    TSMRegistry& operator=(const TSMRegistry&) = default;
};

// The process-wide settings record, made with the defaults on the first call.
TSMRegistry* GetRegistry();

// The settings key and the keys of earlier versions, in the order they are tried.
inline const char* const SMRegistryKey = "Software\\Corvane\\Slidemere";
inline const char* const SMLegacyRegistryKeys[] = {"Software\\Corvane\\TessiloPro", "Software\\Corvane\\Tessilo"};
