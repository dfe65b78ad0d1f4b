#include "piclib/SMReg.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

#include "piclib/SMLXml.h"
#include "platform/KeepAside.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"

namespace {

namespace S = smsettings;

using TColours = std::array<int, S::MaxGradientColors>;
using TBits = std::array<std::uint8_t, 32>;

std::string WithFinalSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void DecodeColours(const TBits& bytes, TColours& colours)
{
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t value = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8
            | std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
        colours[i / 4] = static_cast<int>(value);
    }
}

TBits EncodeColours(const TColours& colours)
{
    TBits bytes{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(colours[i]) >> (8 * b));
    return bytes;
}

// Each declared setting and the field that holds it, in the declaration's order.
using TSettingFieldPointer = std::variant<bool TSMRegistry::*, int TSMRegistry::*, std::uint8_t TSMRegistry::*,
                                          std::string TSMRegistry::*, TColours TSMRegistry::*, TBits TSMRegistry::*>;
struct TSettingField {
    const TSMSetting& Setting;
    TSettingFieldPointer Field;
};

const TSettingField SettingFields[] = {
    {S::Preview, &TSMRegistry::Preview},
    {S::DisplayTime, &TSMRegistry::DisplayTime},
    {S::DisplaySequence, &TSMRegistry::DisplaySequence},
    {S::SwitchGroups, &TSMRegistry::SwitchGroups},
    {S::GroupSwitchTime, &TSMRegistry::GroupSwitchTime},
    {S::StartupDirectory, &TSMRegistry::StartupDirectory},
    {S::LastAsWP, &TSMRegistry::LastAsWP},
    {S::SoundEnabled, &TSMRegistry::SoundEnabled},
    {S::ShowDescription, &TSMRegistry::ShowDescription},
    {S::ShowClock, &TSMRegistry::ShowClock},
    {S::FontName, &TSMRegistry::FontName},
    {S::FontSize, &TSMRegistry::FontSize},
    {S::FontColor, &TSMRegistry::FontColor},
    {S::FontPos, &TSMRegistry::FontPos},
    {S::ClockPos, &TSMRegistry::ClockPos},
    {S::DescHorz, &TSMRegistry::DescHorz},
    {S::ClockHorz, &TSMRegistry::ClockHorz},
    {S::FontStyle, &TSMRegistry::FontStyle},
    {S::FontShadowPos, &TSMRegistry::FontShadowPos},
    {S::FontShadowColor, &TSMRegistry::FontShadowColor},
    {S::FontShadowSize, &TSMRegistry::FontShadowSize},
    {S::Font3DType, &TSMRegistry::Font3DType},
    {S::GradDir, &TSMRegistry::GradDir},
    {S::GradientCount, &TSMRegistry::GradientCount},
    {S::GradientColors, &TSMRegistry::GradientColors},
    {S::FrameType, &TSMRegistry::FrameType},
    {S::FrameWidth, &TSMRegistry::FrameWidth},
    {S::FrameDepth, &TSMRegistry::FrameDepth},
    {S::FrameColor, &TSMRegistry::FrameColor},
    {S::FrameOverlap, &TSMRegistry::FrameOverlap},
    {S::StretchType, &TSMRegistry::StretchType},
    {S::Proportional, &TSMRegistry::Proportional},
    {S::StretchPercent, &TSMRegistry::StretchPercent},
    {S::StretchMethod, &TSMRegistry::StretchMethod},
    {S::PicturePosition, &TSMRegistry::PicturePosition},
    {S::MPRows, &TSMRegistry::MPRows},
    {S::MPCols, &TSMRegistry::MPCols},
    {S::UseTransitions, &TSMRegistry::UseTransitions},
    {S::TransBits, &TSMRegistry::TransBits},
    {S::TransSpeed, &TSMRegistry::TransSpeed},
    {S::SupportDir, &TSMRegistry::SupportDir},
    {S::LastDisplayed, &TSMRegistry::LastDisplayed},
};
static_assert(std::size(SettingFields) == S::All.size(), "every declared setting has its field");

const TSettingField& FieldOf(const TSMSetting& setting)
{
    return *std::find_if(std::begin(SettingFields), std::end(SettingFields),
                         [&](const TSettingField& field) { return &field.Setting == &setting; });
}

// What reading one value of the open key came to.
enum class Found { Absent, Read, NotUnderstood };

// Reads values of the open key by the type of the field they go to. A value stored with another type is
// not read: the field keeps what it had, and the value's name is noted as not understood.
class ValueReader {
public:
    ValueReader(const platform::Registry& registry, std::set<std::string>& notUnderstood)
        : registry_(registry), notUnderstood_(notUnderstood)
    {
    }

    bool Has(const char* name) const { return registry_.ValueExists(name); }

    template <typename Field>
    Found Read(const char* name, Field& field) const
    {
        if (!Has(name))
            return Found::Absent;
        try {
            if constexpr (std::is_same_v<Field, bool>)
                field = registry_.ReadBool(name);
            else if constexpr (std::is_same_v<Field, std::string>)
                field = registry_.ReadString(name);
            else if constexpr (std::is_same_v<Field, std::uint8_t>)
                field = static_cast<std::uint8_t>(registry_.ReadInteger(name) & 0xFF);
            else if constexpr (std::is_same_v<Field, TColours>) {
                // A shorter value replaces only its first bytes; the rest of the colours stay as they were.
                TBits bytes = EncodeColours(field);
                registry_.ReadBinaryData(name, bytes.data(), static_cast<int>(bytes.size()));
                DecodeColours(bytes, field);
            } else if constexpr (std::is_same_v<Field, TBits>)
                registry_.ReadBinaryData(name, field.data(), static_cast<int>(field.size()));
            else
                field = registry_.ReadInteger(name);
        } catch (const platform::RegistryError&) {
            notUnderstood_.insert(name);
            return Found::NotUnderstood;
        }
        return Found::Read;
    }

    Found Read(const TSMSetting& setting, TSMRegistry& settings) const
    {
        return std::visit([&](auto field) { return Read(setting.Name, settings.*field); }, FieldOf(setting).Field);
    }

private:
    const platform::Registry& registry_;
    std::set<std::string>& notUnderstood_;
};

// The value names of earlier versions, read only when the setting's own value is absent.
void ReadEarlierNames(const TSMSetting& setting, const ValueReader& read, TSMRegistry& settings)
{
    if (&setting == &S::DisplaySequence) {
        bool sequential = false;
        if (read.Read("Sequential", sequential) != Found::Read)
            return;
        settings.DisplaySequence = sequential ? 1 : 0;
        int startImage = 0;
        if (sequential && read.Read("StartImage", startImage) == Found::Read)
            settings.DisplaySequence += startImage;
    } else if (&setting == &S::ShowDescription) {
        read.Read("DisplayFilename", settings.ShowDescription);
    } else if (&setting == &S::FontStyle) {
        read.Read("TextStyle", settings.FontStyle);
    } else if (&setting == &S::GradientCount) {
        read.Read("BgColor", settings.GradientColors[0]);
        bool gradient = true;
        if (read.Read("GradBg", gradient) == Found::Read && !gradient)
            settings.GradDir = 0;
        if (read.Read("GradColor", settings.GradientColors[1]) == Found::Read)
            settings.GradientCount = settings.GradientCount + 1;
    } else if (&setting == &S::StretchType) {
        bool stretch = false;
        if (read.Read("Stretch", stretch) == Found::Read)
            settings.StretchType = stretch ? 3 : 0;
    }
}

template <typename Value>
void WriteValue(platform::Registry& registry, const char* name, const Value& value)
{
    if constexpr (std::is_same_v<Value, bool>)
        registry.WriteBool(name, value);
    else if constexpr (std::is_same_v<Value, std::string>)
        registry.WriteString(name, value);
    else if constexpr (std::is_same_v<Value, TColours>) {
        const TBits colours = EncodeColours(value);
        registry.WriteBinaryData(name, colours.data(), static_cast<int>(colours.size()));
    } else if constexpr (std::is_same_v<Value, TBits>)
        registry.WriteBinaryData(name, value.data(), static_cast<int>(value.size()));
    else
        registry.WriteInteger(name, value);
}

// A value read from the configuration file into the field of its setting.
template <typename Field, typename Value>
void Assign(Field& field, const Value& value)
{
    if constexpr (std::is_same_v<Field, std::uint8_t> && std::is_same_v<Value, int>)
        field = static_cast<std::uint8_t>(value);
    else if constexpr (std::is_same_v<Field, Value>)
        field = value;
}

bool SameValue(const TSettingField& entry, const TSMRegistry& a, const TSMRegistry& b)
{
    return std::visit([&](auto field) { return a.*field == b.*field; }, entry.Field);
}

// The declared default; the folders, which have none, are the program's folder.
template <typename Field>
void SetDefault(Field& field, const TSMSetting& setting, const std::string& programFolder)
{
    if constexpr (std::is_same_v<Field, bool>)
        field = setting.Default != 0;
    else if constexpr (std::is_same_v<Field, std::string>)
        field = setting.DefaultText ? setting.DefaultText : programFolder;
    else if constexpr (std::is_same_v<Field, TColours> || std::is_same_v<Field, TBits>)
        field.fill(static_cast<typename Field::value_type>(setting.Default));
    else
        field = static_cast<Field>(setting.Default);
}

std::size_t IndexOf(const TSettingField& entry)
{
    return static_cast<std::size_t>(&entry - std::begin(SettingFields));
}

} // namespace

TSMRegistry::TSMRegistry()
{
    const std::string programFolder = WithFinalSeparator(platform::ProgramFolder());
    for (const TSettingField& entry : SettingFields)
        std::visit([&](auto field) { SetDefault(this->*field, entry.Setting, programFolder); }, entry.Field);
}

void TSMRegistry::RestoreDefaults()
{
    *this = TSMRegistry();
}

void TSMRegistry::Load()
{
    platform::Registry registry(platform::RootKey::CurrentUser);
    unreadableFile_ = {};
    if (const std::optional<platform::HiveDamage> damage = registry.Damage()) {
        unreadableFile_ = {damage->path, damage->reason, platform::AsideName(damage->path, platform::kDamagedHiveMark),
                           damage->path, ""};
        return;
    }
    bool opened = false;
    bool ownKey = false;
    try {
        if (registry.KeyExists(SMRegistryKey)) {
            opened = ownKey = registry.OpenKey(SMRegistryKey, false);
        } else {
            for (const char* key : SMLegacyRegistryKeys)
                if (registry.KeyExists(key)) {
                    opened = registry.OpenKey(key, false);
                    break;
                }
        }
    } catch (const platform::RegistryError&) {
        opened = false;
    }
    if (!opened)
        return;

    notUnderstood_.clear();
    readFromKey_.clear();
    const std::vector<TValue> before = Values();
    if (asGiven_.empty())
        asGiven_ = before;
    const ValueReader read(registry, notUnderstood_);
    std::set<std::string> took;
    const auto take = [&](const TSMSetting& setting, Found found) {
        if (found == Found::Read)
            took.insert(setting.Name);
    };
    for (const TSettingField& entry : SettingFields) {
        const TSMSetting& setting = entry.Setting;
        if (&setting == &S::SupportDir) {
            // An empty folder would stand for the file system's root; such a value leaves the folder as it was.
            std::string supportDir;
            if (read.Read(setting.Name, supportDir) != Found::Absent)
                supportDirOnlyInFile_ = false;
            if (!supportDir.empty())
                SupportDir = supportDir;
            SupportDir = WithFinalSeparator(SupportDir);
            continue;
        }
        // The colours count only with their number; without it the earlier values give both, and colours
        // stored without a number are not taken.
        if (&setting == &S::GradientColors)
            continue;
        const Found found = read.Read(setting, *this);
        take(setting, found);
        if (found == Found::Absent) {
            ReadEarlierNames(setting, read, *this);
            if (&setting == &S::GradientCount && read.Has(S::GradientColors.Name))
                notUnderstood_.insert(S::GradientColors.Name);
            continue;
        }
        if (&setting == &S::GradientCount)
            take(S::GradientColors, read.Read(S::GradientColors, *this));
        else if (&setting == &S::LastDisplayed)
            lastDisplayedOnlyInFile_ = false;
    }
    registry.CloseKey();
    // What the key gave, under its own names or those of earlier versions, is given now; the rest stays as
    // the file gave it. Only the own key's values under their own names stay as they are stored.
    const std::vector<TValue> found = Values();
    for (const TSettingField& entry : SettingFields) {
        const std::size_t index = IndexOf(entry);
        const bool taken = took.count(entry.Setting.Name) != 0;
        if (taken || found[index] != before[index])
            asGiven_[index] = found[index];
        if (taken && ownKey)
            readFromKey_.insert(entry.Setting.Name);
    }
    Validate();
    asLoaded_ = Values();
}

platform::RegistryUndo TSMRegistry::Save()
{
    const TSMRegistry defaults;
    otherWrite_ = {};
    platform::Registry registry(platform::RootKey::CurrentUser);
    // A registry file that cannot be read would stop every save; it is kept, but out of the way.
    registry.KeepDamagedFileAside(true);
    // All values reach the file together, with one read and one replace of it.
    registry.BeginUpdate();
    if (!registry.OpenKey(SMRegistryKey, true))
        throw platform::RegistryError(std::string("cannot open ") + SMRegistryKey);
    std::vector<std::string> written;
    const std::vector<TValue> values = Values();
    // The count makes the show take colours that the key holds without one, which it does not draw now: the
    // two are written together, and only once the user changed the gradient or a store gave one.
    const std::size_t gradientCount = IndexOf(FieldOf(S::GradientCount));
    const std::size_t gradientColours = IndexOf(FieldOf(S::GradientColors));
    const bool coloursWithoutCount = notUnderstood_.count(S::GradientColors.Name) != 0
        && readFromKey_.count(S::GradientCount.Name) == 0 && !asLoaded_.empty() && !asGiven_.empty();
    const std::vector<TValue> defaultValues = defaults.Values();
    const std::size_t gradientValues[] = {gradientCount, gradientColours};
    const bool gradientLeftAsStored = coloursWithoutCount
        && std::all_of(std::begin(gradientValues), std::end(gradientValues), [&](std::size_t index) {
               return values[index] == asLoaded_[index] && asGiven_[index] == defaultValues[index];
           });
    for (const TSettingField& entry : SettingFields) {
        const TSMSetting& setting = entry.Setting;
        const std::size_t index = IndexOf(entry);
        const bool gradient = index == gradientCount || index == gradientColours;
        // The slide show keeps the unsaved ones itself; but a value that only the configuration file's global
        // options held would be lost once that file is written without them. It is added only where the
        // registry still lacks it when saving: a slide show may have stored its own since.
        if (!setting.Saved && !OnlyInFile(setting))
            continue;
        if (gradient && gradientLeftAsStored)
            continue;
        // A stored value that was not taken stays, unless the field now holds more than the default; colours
        // without their count go with the count.
        const bool goesWithTheCount = gradient && coloursWithoutCount;
        if (notUnderstood_.count(setting.Name) && SameValue(entry, *this, defaults) && !goesWithTheCount)
            continue;
        const bool changed = asLoaded_.empty() || values[index] != asLoaded_[index];
        // What nobody changed stays as it was given: as the key holds it, or as the file gave it.
        if (!changed && readFromKey_.count(setting.Name))
            continue;
        const TValue& value = changed ? values[index] : asGiven_[index];
        // What the key lacked and nobody changed is only added: another program may have stored it since.
        registry.KeepStoredValues(!setting.Saved || (!changed && notUnderstood_.count(setting.Name) == 0));
        std::visit([&](const auto& given) { WriteValue(registry, setting.Name, given); }, value);
        registry.KeepStoredValues(false);
        written.emplace_back(setting.Name);
    }
    registry.CloseKey();
    platform::RegistryUndo undo = registry.EndUpdate();
    otherWrite_ = registry.OtherWrite();
    if (!registry.DamagedFileKeptAs().empty()) {
        if (unreadableFile_.path.empty())
            unreadableFile_.path = unreadableFile_.saveTo = registry.FilePath();
        unreadableFile_.keptAs = registry.DamagedFileKeptAs();
    }
    supportDirOnlyInFile_ = lastDisplayedOnlyInFile_ = false;
    for (const std::string& name : written)
        notUnderstood_.erase(name);
    return undo;
}

bool TSMRegistry::OnlyInFile(const TSMSetting& setting) const
{
    return (&setting == &S::SupportDir && supportDirOnlyInFile_)
        || (&setting == &S::LastDisplayed && lastDisplayedOnlyInFile_);
}

void TSMRegistry::Validate()
{
    for (int* count : {&DisplayTime, &MPRows, &MPCols})
        if (*count <= 0)
            *count = 1;
    if (SwitchGroups && GroupSwitchTime <= 0)
        GroupSwitchTime = 1;
    for (const TSettingField& entry : SettingFields) {
        if (const auto* field = std::get_if<int TSMRegistry::*>(&entry.Field))
            this->*(*field) = entry.Setting.Limited(this->*(*field));
    }
}

std::vector<TSMRegistry::TValue> TSMRegistry::Values() const
{
    std::vector<TValue> values;
    values.reserve(std::size(SettingFields));
    for (const TSettingField& entry : SettingFields)
        std::visit([&](auto field) { values.emplace_back(this->*field); }, entry.Field);
    return values;
}

int TSMRegistry::Number(const TSMSetting& setting) const
{
    return std::visit(
        [this](auto field) {
            using Field = std::remove_cv_t<std::remove_reference_t<decltype(this->*field)>>;
            if constexpr (std::is_same_v<Field, bool> || std::is_same_v<Field, int> || std::is_same_v<Field, std::uint8_t>)
                return static_cast<int>(this->*field);
            else
                return 0;
        },
        FieldOf(setting).Field);
}

void TSMRegistry::SetNumber(const TSMSetting& setting, int value)
{
    std::visit(
        [this, value](auto field) {
            using Field = std::remove_cv_t<std::remove_reference_t<decltype(this->*field)>>;
            if constexpr (std::is_same_v<Field, bool>)
                this->*field = value != 0;
            else if constexpr (std::is_same_v<Field, int>)
                this->*field = value;
            else if constexpr (std::is_same_v<Field, std::uint8_t>)
                this->*field = static_cast<std::uint8_t>(value & 0xFF);
        },
        FieldOf(setting).Field);
}

void TSMRegistry::SetTransBit(int bit, bool on)
{
    if (bit < 0 || bit >= static_cast<int>(TransBits.size()) * 8)
        return;
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    std::uint8_t& byte = TransBits[static_cast<std::size_t>(bit / 8)];
    byte = on ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

bool TSMRegistry::GetTransBit(int bit) const
{
    if (bit < 0 || bit >= static_cast<int>(TransBits.size()) * 8)
        return false;
    return (TransBits[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1u;
}

void TSMRegistry::TakeFileOptions(const TSMFileOptions& options)
{
    for (const TSMFileOptions::Given& given : options.Values()) {
        const TSMSetting& setting = *given.Setting;
        if (&setting == &S::SupportDir) {
            // An empty folder would stand for the file system's root; it leaves the folder as it was.
            const std::string& path = std::get<std::string>(given.Value);
            SupportDir = WithFinalSeparator(path.empty() ? SupportDir : path);
            supportDirOnlyInFile_ = true;
            continue;
        }
        if (&setting == &S::GradientColors) {
            GradientColors[static_cast<std::size_t>(given.Colour)] = std::get<int>(given.Value);
            continue;
        }
        if (&setting == &S::LastDisplayed)
            lastDisplayedOnlyInFile_ = true;
        std::visit([&](auto field) { std::visit([&](const auto& value) { Assign(this->*field, value); }, given.Value); },
                   FieldOf(setting).Field);
    }
    asGiven_ = Values();
    // The file's values are used before any registry load, so they are validated at once.
    if (options.Found())
        Validate();
    asLoaded_ = Values();
}

void TSMRegistry::ReadXML(const morsk::XMLTag& tag)
{
    TSMFileOptions options;
    try {
        options.Read(tag);
    } catch (...) {
        // Whatever was read before a malformed number stays, brought into range.
        TakeFileOptions(options);
        throw;
    }
    TakeFileOptions(options);
}
