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
// Names, defaults and ranges are those of the declaration (piclib/SMSettings.h); the folders' default is the
// program's folder.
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

    // Each setting under its declared name; the constructor gives each its declared default.
    bool Preview;
    int DisplayTime;
    int DisplaySequence;
    int GradDir;
    int GradientCount;
    std::array<int, smsettings::MaxGradientColors> GradientColors;
    bool ShowDescription;
    bool ShowClock;
    std::string FontName;
    int FontSize;
    int FontColor;
    bool FontPos;
    bool ClockPos;
    int DescHorz;
    int ClockHorz;
    std::uint8_t FontStyle;
    int FontShadowPos;
    int FontShadowColor;
    int FontShadowSize;
    int Font3DType;
    int FrameType;
    int FrameWidth;
    int FrameDepth;
    int FrameColor;
    int FrameOverlap;
    int StretchType;
    int StretchMethod;
    bool Proportional;
    int StretchPercent;
    int PicturePosition;
    int MPRows;
    int MPCols;
    bool UseTransitions;
    std::array<std::uint8_t, 32> TransBits;
    int TransSpeed;
    bool SwitchGroups;
    int GroupSwitchTime;
    int LastDisplayed;
    bool SoundEnabled;
    std::string StartupDirectory;
    std::string SupportDir; // ends with "/"
    bool LastAsWP;

    // The value of any setting, as one type for all.
    using TValue = std::variant<bool, int, std::uint8_t, std::string, std::array<int, smsettings::MaxGradientColors>,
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
