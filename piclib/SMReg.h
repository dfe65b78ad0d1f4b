#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "piclib/SMFileOptions.h"
#include "piclib/SMSettings.h"
#include "piclib/SMUnreadableConfig.h"
#include "platform/Registry.h"

// Slidemere's display settings. Each field bears the name of its registry value under
// HKEY_CURRENT_USER "Software\Corvane\Slidemere"; colours are stored colour values, enumerations ordinals.
// Names, defaults and ranges are those of the declaration (piclib/SMSettings.h).
class TSMRegistry {
public:
    TSMRegistry(); // the defaults
    TSMRegistry(const TSMRegistry&) = delete;

    // Puts every field back to its default.
    void RestoreDefaults();

    // Reads the registry (falling back to the keys and value names of earlier versions), then Validate.
    // Without any settings key nothing changes, nor with a registry file that cannot be read, which
    // UnreadableFile then names. A value of an unexpected type is skipped: its field keeps what it had, and
    // Save leaves the stored value as it is while the field holds its default.
    void Load();
    // Writes every value but SupportDir and LastDisplayed, all in one save of the registry file; those two
    // only when the configuration file's global options gave them and the registry still lacks them when
    // saving, since the file is written without its global options. A value nobody changed since it was
    // loaded is written as it was given: one the key holds stays there byte for byte, also where Validate
    // changed what the record holds, and one the key does not take (GradientColors without GradientCount)
    // stays while the field holds its default, gaining no count until the user changes the gradient; one
    // the key lacks is only added. A registry file that cannot be read is kept aside and a new one written
    // (UnreadableFile().keptAs says where it went). A failed save raises platform::RegistryError and writes
    // nothing. Returns what puts the values back as they were.
    platform::RegistryUndo Save();
    // The registry file that the last load found but could not read, or that the last save kept aside.
    const TSMUnreadableConfig& UnreadableFile() const { return unreadableFile_; }
    // What the last save found that another program had written into the registry file meanwhile.
    const platform::OtherHiveWrite& OtherWrite() const { return otherWrite_; }
    // Takes the values of the configuration file's global options, then Validate when the file had any.
    void TakeFileOptions(const TSMFileOptions& options);
    // Reads a "global_options" element of the configuration file (another tag changes nothing) and takes
    // its values, also those read before a malformed number ends the reading with an exception.
    void ReadXML(const morsk::XMLTag& tag);
    // DisplayTime, MPRows and MPCols of 0 or less become 1, as does GroupSwitchTime while SwitchGroups is
    // on; a value beyond its declared limit, past which it would cost unbounded memory or time, is brought
    // to the limit. Nothing else is bounded: the programs take every other value as it is.
    void Validate();

    // The value of a setting held as a number: a truth value (0 or 1), a number, a byte or a colour; 0 for a
    // setting of another type.
    int Number(const TSMSetting& setting) const;
    // Sets a setting held as a number (a truth value takes any value but 0 as true, a byte the low 8 bits);
    // a setting of another type is left as it is.
    void SetNumber(const TSMSetting& setting, int value);

    // Transition n (1 to 202) is enabled when bit n - 1 is set; bits outside the set are ignored.
    void SetTransBit(int bit, bool on);
    bool GetTransBit(int bit) const;

    static constexpr int MaxGradientColors = smsettings::MaxGradientColors;

    bool Preview = smsettings::Preview.Default != 0;
    int DisplayTime = smsettings::DisplayTime.Default;
    int DisplaySequence = smsettings::DisplaySequence.Default;
    int GradDir = smsettings::GradDir.Default;
    int GradientCount = smsettings::GradientCount.Default;
    std::array<int, MaxGradientColors> GradientColors{};
    bool ShowDescription = smsettings::ShowDescription.Default != 0;
    bool ShowClock = smsettings::ShowClock.Default != 0;
    std::string FontName = smsettings::DefaultFontName;
    int FontSize = smsettings::FontSize.Default;
    int FontColor = smsettings::FontColor.Default;
    bool FontPos = smsettings::FontPos.Default != 0;
    bool ClockPos = smsettings::ClockPos.Default != 0;
    int DescHorz = smsettings::DescHorz.Default;
    int ClockHorz = smsettings::ClockHorz.Default;
    std::uint8_t FontStyle = smsettings::FontStyle.Default;
    int FontShadowPos = smsettings::FontShadowPos.Default;
    int FontShadowColor = smsettings::FontShadowColor.Default;
    int FontShadowSize = smsettings::FontShadowSize.Default;
    int Font3DType = smsettings::Font3DType.Default;
    int FrameType = smsettings::FrameType.Default;
    int FrameWidth = smsettings::FrameWidth.Default;
    int FrameDepth = smsettings::FrameDepth.Default;
    int FrameColor = smsettings::FrameColor.Default;
    int FrameOverlap = smsettings::FrameOverlap.Default;
    int StretchType = smsettings::StretchType.Default;
    int StretchMethod = smsettings::StretchMethod.Default;
    bool Proportional = smsettings::Proportional.Default != 0;
    int StretchPercent = smsettings::StretchPercent.Default;
    int PicturePosition = smsettings::PicturePosition.Default;
    int MPRows = smsettings::MPRows.Default;
    int MPCols = smsettings::MPCols.Default;
    bool UseTransitions = smsettings::UseTransitions.Default != 0;
    std::array<std::uint8_t, 32> TransBits{};
    int TransSpeed = smsettings::TransSpeed.Default;
    bool SwitchGroups = smsettings::SwitchGroups.Default != 0;
    int GroupSwitchTime = smsettings::GroupSwitchTime.Default;
    int LastDisplayed = smsettings::LastDisplayed.Default;
    bool SoundEnabled = smsettings::SoundEnabled.Default != 0;
    std::string StartupDirectory;
    std::string SupportDir; // ends with "/"
    bool LastAsWP = smsettings::LastAsWP.Default != 0;

    // The value of any setting, as one type for all.
    using TValue = std::variant<bool, int, std::uint8_t, std::string, std::array<int, MaxGradientColors>,
                                std::array<std::uint8_t, 32>>;

private:
    TSMRegistry& operator=(const TSMRegistry&) = default;
    bool OnlyInFile(const TSMSetting& setting) const;
    // Every setting's value, in the declaration's order.
    std::vector<TValue> Values() const;

    // The values as the stores gave them, before Validate; and as the last load left them, so that Save
    // tells what changed since.
    std::vector<TValue> asGiven_;
    std::vector<TValue> asLoaded_;
    // Values of the settings key that the last load read and took.
    std::set<std::string> readFromKey_;

    // Values that the configuration file's global options gave and the registry lacks.
    bool supportDirOnlyInFile_ = false;
    bool lastDisplayedOnlyInFile_ = false;
    // Registry values that the last load found but did not take: of another type, or the colours without
    // their count.
    std::set<std::string> notUnderstood_;
    TSMUnreadableConfig unreadableFile_;
    platform::OtherHiveWrite otherWrite_;
};

// The settings key and the keys of earlier versions, in the order they are tried.
inline const char* const SMRegistryKey = "Software\\Corvane\\Slidemere";
inline const char* const SMLegacyRegistryKeys[] = {"Software\\Corvane\\TessiloPro", "Software\\Corvane\\Tessilo"};
