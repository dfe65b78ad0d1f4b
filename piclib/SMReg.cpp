#include "piclib/SMReg.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

#include "components/Kyv3DLabel.h"
#include "piclib/SMLXml.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"

namespace {

std::string WithFinalSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void DecodeColours(const std::uint8_t* bytes, std::array<int, TSMRegistry::MaxGradientColors>& colours)
{
    for (int i = 0; i < 32; i += 4) {
        const std::uint32_t value = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8
            | std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
        colours[static_cast<std::size_t>(i / 4)] = static_cast<int>(value);
    }
}

std::array<std::uint8_t, 32> EncodeColours(const std::array<int, TSMRegistry::MaxGradientColors>& colours)
{
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(colours[i]) >> (8 * b));
    return bytes;
}

// Reads from the open key; a value of another type raises platform::RegistryError, which ends the load.
class ValueReader {
public:
    explicit ValueReader(const platform::Registry& registry) : registry_(registry) {}

    bool Has(const char* name) const { return registry_.ValueExists(name); }
    bool Has(const TSMSetting& setting) const { return Has(setting.Name); }

    template <typename Field>
    bool Read(const TSMSetting& setting, Field& field) const
    {
        if constexpr (std::is_same_v<Field, bool>)
            return Bool(setting.Name, field);
        else if constexpr (std::is_same_v<Field, std::string>)
            return String(setting.Name, field);
        else
            return Int(setting.Name, field);
    }

    bool Int(const char* name, int& field) const
    {
        if (!Has(name))
            return false;
        field = registry_.ReadInteger(name);
        return true;
    }

    bool Bool(const char* name, bool& field) const
    {
        if (!Has(name))
            return false;
        field = registry_.ReadBool(name);
        return true;
    }

    bool String(const char* name, std::string& field) const
    {
        if (!Has(name))
            return false;
        field = registry_.ReadString(name);
        return true;
    }

    // Up to 32 bytes; a shorter value fills only its first bytes.
    bool Binary(const char* name, std::uint8_t* bytes, int& size) const
    {
        if (!Has(name))
            return false;
        size = registry_.ReadBinaryData(name, bytes, 32);
        return true;
    }

private:
    const platform::Registry& registry_;
};


// Each declared setting and the field that holds it, in the declaration's order.
using TSettingFieldPointer = std::variant<bool TSMRegistry::*, int TSMRegistry::*, std::uint8_t TSMRegistry::*,
                                          std::string TSMRegistry::*, std::array<int, TSMRegistry::MaxGradientColors> TSMRegistry::*,
                                          std::array<std::uint8_t, 32> TSMRegistry::*>;
struct TSettingField {
    const TSMSetting& Setting;
    TSettingFieldPointer Field;
};

namespace S = smsettings;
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
static_assert(S::FontShadowSize.Maximum == TKyvCustom3DLabel::kMaxDepthSize, "the labels take every declared depth");

template <typename Value>
void WriteValue(platform::Registry& registry, const char* name, const Value& value)
{
    if constexpr (std::is_same_v<Value, bool>)
        registry.WriteBool(name, value);
    else if constexpr (std::is_same_v<Value, std::string>)
        registry.WriteString(name, value);
    else if constexpr (std::is_same_v<Value, std::array<int, TSMRegistry::MaxGradientColors>>) {
        const auto colours = EncodeColours(value);
        registry.WriteBinaryData(name, colours.data(), static_cast<int>(colours.size()));
    } else if constexpr (std::is_same_v<Value, std::array<std::uint8_t, 32>>)
        registry.WriteBinaryData(name, value.data(), static_cast<int>(value.size()));
    else
        registry.WriteInteger(name, value);
}

} // namespace

TSMRegistry::TSMRegistry()
    : StartupDirectory(WithFinalSeparator(platform::ProgramFolder())), SupportDir(StartupDirectory)
{
}

void TSMRegistry::RestoreDefaults()
{
    *this = TSMRegistry();
}

TSMRegistry* GetRegistry()
{
    static TSMRegistry registry;
    return &registry;
}

void TSMRegistry::Load()
{
    platform::Registry registry(platform::RootKey::CurrentUser);
    bool opened = false;
    try {
        if (registry.KeyExists(SMRegistryKey)) {
            opened = registry.OpenKey(SMRegistryKey, false);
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

    const ValueReader read(registry);
    std::string supportDir;
    try {
        // An empty folder would stand for the file system's root; such a value leaves the folder as it was.
        if (read.Read(smsettings::SupportDir, supportDir)) {
            supportDirOnlyInFile = false;
            if (!supportDir.empty())
                SupportDir = supportDir;
        }
        SupportDir = WithFinalSeparator(SupportDir);
        read.Read(smsettings::Preview, Preview);
        read.Read(smsettings::DisplayTime, DisplayTime);
        if (!read.Read(smsettings::DisplaySequence, DisplaySequence) && read.Has("Sequential")) {
            bool sequential = false;
            read.Bool("Sequential", sequential);
            DisplaySequence = sequential ? 1 : 0;
            int startImage = 0;
            if (sequential && read.Int("StartImage", startImage))
                DisplaySequence += startImage;
        }
        read.Read(smsettings::SwitchGroups, SwitchGroups);
        read.Read(smsettings::GroupSwitchTime, GroupSwitchTime);
        read.Read(smsettings::SoundEnabled, SoundEnabled);
        read.Read(smsettings::StartupDirectory, StartupDirectory);
        if (!read.Read(smsettings::ShowDescription, ShowDescription))
            read.Bool("DisplayFilename", ShowDescription);
        read.Read(smsettings::ShowClock, ShowClock);
        read.Read(smsettings::FontName, FontName);
        read.Read(smsettings::FontSize, FontSize);
        read.Read(smsettings::FontColor, FontColor);
        read.Read(smsettings::FontPos, FontPos);
        read.Read(smsettings::ClockPos, ClockPos);
        read.Read(smsettings::DescHorz, DescHorz);
        read.Read(smsettings::ClockHorz, ClockHorz);
        int style = 0;
        if (read.Read(smsettings::FontStyle, style) || read.Int("TextStyle", style))
            FontStyle = static_cast<std::uint8_t>(style & 0xFF);
        read.Read(smsettings::FontShadowPos, FontShadowPos);
        read.Read(smsettings::FontShadowColor, FontShadowColor);
        read.Read(smsettings::FontShadowSize, FontShadowSize);
        read.Read(smsettings::Font3DType, Font3DType);
        read.Read(smsettings::GradDir, GradDir);
        if (read.Read(smsettings::GradientCount, GradientCount)) {
            GradientCount = smsettings::GradientCount.Clamp(GradientCount);
            // A shorter value replaces only its first bytes; the rest of the colours stay as they were.
            auto bytes = EncodeColours(GradientColors);
            int size = 0;
            if (read.Binary(smsettings::GradientColors.Name, bytes.data(), size))
                DecodeColours(bytes.data(), GradientColors);
        } else {
            read.Int("BgColor", GradientColors[0]);
            bool gradient = true;
            if (read.Bool("GradBg", gradient) && !gradient)
                GradDir = 0;
            if (read.Int("GradColor", GradientColors[1]))
                GradientCount = smsettings::GradientCount.Clamp(GradientCount + 1);
        }
        read.Read(smsettings::FrameType, FrameType);
        read.Read(smsettings::FrameWidth, FrameWidth);
        read.Read(smsettings::FrameDepth, FrameDepth);
        read.Read(smsettings::FrameColor, FrameColor);
        read.Read(smsettings::FrameOverlap, FrameOverlap);
        if (!read.Read(smsettings::StretchType, StretchType) && read.Has("Stretch")) {
            bool stretch = false;
            read.Bool("Stretch", stretch);
            StretchType = stretch ? 3 : 0;
        }
        read.Read(smsettings::Proportional, Proportional);
        read.Read(smsettings::StretchPercent, StretchPercent);
        read.Read(smsettings::StretchMethod, StretchMethod);
        read.Read(smsettings::PicturePosition, PicturePosition);
        read.Read(smsettings::MPRows, MPRows);
        read.Read(smsettings::MPCols, MPCols);
        read.Read(smsettings::UseTransitions, UseTransitions);
        int size = 0;
        read.Binary(smsettings::TransBits.Name, TransBits.data(), size);
        read.Read(smsettings::TransSpeed, TransSpeed);
        if (read.Read(smsettings::LastDisplayed, LastDisplayed))
            lastDisplayedOnlyInFile = false;
        read.Read(smsettings::LastAsWP, LastAsWP);
    } catch (const platform::RegistryError&) {
        // a value of an unexpected type ends the reading; the values after it keep what they had
    }
    registry.CloseKey();
    Validate();
}

platform::RegistryUndo TSMRegistry::Save()
{
    platform::Registry registry(platform::RootKey::CurrentUser);
    // All values reach the file together, with one read and one replace of it.
    registry.BeginUpdate();
    if (!registry.OpenKey(SMRegistryKey, true))
        throw platform::RegistryError(std::string("cannot open ") + SMRegistryKey);
    for (const TSettingField& setting : SettingFields) {
        // The slide show keeps the unsaved ones itself; but a value that only the configuration file's global
        // options held would be lost once that file is written without them.
        if (!setting.Setting.Saved && !OnlyInFile(setting.Setting))
            continue;
        std::visit([&](auto field) { WriteValue(registry, setting.Setting.Name, this->*field); }, setting.Field);
    }
    registry.CloseKey();
    platform::RegistryUndo undo = registry.EndUpdate();
    supportDirOnlyInFile = lastDisplayedOnlyInFile = false;
    return undo;
}

bool TSMRegistry::OnlyInFile(const TSMSetting& setting) const
{
    return (&setting == &smsettings::SupportDir && supportDirOnlyInFile)
        || (&setting == &smsettings::LastDisplayed && lastDisplayedOnlyInFile);
}

void TSMRegistry::Validate()
{
    if (SwitchGroups && GroupSwitchTime <= 0)
        GroupSwitchTime = 1;
    for (const TSettingField& setting : SettingFields) {
        if (const auto* field = std::get_if<int TSMRegistry::*>(&setting.Field))
            this->*(*field) = setting.Setting.Clamp(this->*(*field));
    }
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

namespace {

// Fills the 32 bytes of the transition set from comma-separated numbers; the last field fills every byte
// that is left. Raises smxml::XBadNumber for a missing or malformed field.
std::array<std::uint8_t, 32> ParseTransBits(const std::string& text)
{
    if (text.empty())
        throw smxml::XBadNumber();
    std::array<std::uint8_t, 32> bits{};
    std::size_t position = 0;
    for (std::size_t j = 0; j < bits.size(); ++j) {
        const std::size_t comma = text.find(',', position);
        const std::string field = text.substr(position, comma == std::string::npos ? std::string::npos : comma - position);
        const auto value = smxml::ParseDecimal(field);
        if (!value)
            throw smxml::XBadNumber();
        const auto byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(*value) & 0xFF);
        if (comma == std::string::npos) {
            std::fill(bits.begin() + static_cast<std::ptrdiff_t>(j), bits.end(), byte);
            break;
        }
        bits[j] = byte;
        position = comma + 1;
    }
    return bits;
}

} // namespace

void TSMRegistry::ReadXML(const morsk::XMLTag& tag)
{
    if (tag.name() != "global_options")
        return;
    // Whatever was read before a malformed number stays, so it is brought into range on every way out.
    struct ValidateOnExit {
        TSMRegistry& settings;
        ~ValidateOnExit() { settings.Validate(); }
    } validate{*this};

    using smxml::IntAttribute;
    using smxml::IsExactly;
    smxml::ForEachChild(tag, [&](const morsk::XMLTag& e) {
        const std::string name = e.name();
        if (name == "support_dir") {
            // An empty folder would stand for the file system's root; it leaves the folder as it was.
            const std::string path = e.attribute("path");
            SupportDir = WithFinalSeparator(path.empty() ? SupportDir : path);
            supportDirOnlyInFile = true;
        } else if (name == "startup_dir") {
            StartupDirectory = e.attribute("path");
        } else if (name == "display_options") {
            Preview = IsExactly(e, "preview", "true");
            DisplayTime = IntAttribute(e, "time");
            DisplaySequence = IntAttribute(e, "sequence");
            SwitchGroups = IsExactly(e, "switch_groups", "true");
            GroupSwitchTime = IntAttribute(e, "group_time");
            SoundEnabled = IsExactly(e, "use_sound", "true");
            LastAsWP = IsExactly(e, "last_as_wallpaper", "true");
        } else if (name == "captions") {
            ShowDescription = IsExactly(e, "show", "true");
            FontPos = IsExactly(e, "vpos", "true");
            DescHorz = IntAttribute(e, "hpos");
        } else if (name == "clock") {
            ShowClock = IsExactly(e, "show", "true");
            ClockPos = IsExactly(e, "vpos", "true");
            ClockHorz = IntAttribute(e, "hpos");
        } else if (name == "font") {
            FontName = e.attribute("name");
            FontSize = IntAttribute(e, "size");
            FontColor = IntAttribute(e, "color");
            FontStyle = static_cast<std::uint8_t>(IntAttribute(e, "style") & 0xFF);
            FontShadowPos = IntAttribute(e, "shadow");
            FontShadowColor = IntAttribute(e, "shadow_color");
            FontShadowSize = IntAttribute(e, "shadow_size");
            Font3DType = IntAttribute(e, "shadow_type");
        } else if (name == "gradient") {
            GradDir = IntAttribute(e, "direction");
            GradientCount = smsettings::GradientCount.Clamp(IntAttribute(e, "count"));
            std::size_t next = 0;
            smxml::ForEachChild(e, [&](const morsk::XMLTag& colour) {
                if (colour.name() == "color" && next < GradientColors.size())
                    GradientColors[next++] = IntAttribute(colour, "rgb");
            });
        } else if (name == "frame") {
            FrameType = IntAttribute(e, "type");
            FrameWidth = IntAttribute(e, "width");
            FrameDepth = IntAttribute(e, "depth");
            FrameColor = IntAttribute(e, "color");
            FrameOverlap = IntAttribute(e, "overlap");
        } else if (name == "layout") {
            StretchType = IntAttribute(e, "stretch_type");
            Proportional = IsExactly(e, "proportional", "true");
            StretchPercent = IntAttribute(e, "stretch_pct");
            PicturePosition = IntAttribute(e, "position");
            MPRows = IntAttribute(e, "rows");
            MPCols = IntAttribute(e, "cols");
        } else if (name == "transitions") {
            UseTransitions = IsExactly(e, "on", "true");
            TransSpeed = IntAttribute(e, "speed");
            TransBits = ParseTransBits(e.attribute("transitions"));
        } else if (name == "last_displayed") {
            LastDisplayed = IntAttribute(e, "index");
            lastDisplayedOnlyInFile = true;
        }
    });
}

void TSMRegistry::ApplyLabelStyle(TKyvCustom3DLabel* description, TKyvCustom3DLabel* clock) const
{
    const bool transparent = (FontStyle & 8) != 0;
    if (description) {
        QFont font(QString::fromStdString(FontName));
        if (FontSize > 0)
            font.setPointSize(FontSize);
        font.setBold((FontStyle & 1) != 0);
        font.setItalic((FontStyle & 2) != 0);
        font.setUnderline((FontStyle & 4) != 0);
        description->SetFont(font);
        description->SetFontColor(FontColor);
        description->SetColor(GradientColors[0]);
        description->SetTransparent(transparent);
        description->SetDepthColor(FontShadowColor);
        description->SetDepthSize(FontShadowSize);
        description->SetDepthType(Font3DType == dtBlock ? dtBlock : dtShadow);
        if (FontShadowPos >= 1 && FontShadowPos <= dirBottom + 1)
            description->SetDepthDir(static_cast<TKyv3DDirection>(FontShadowPos - 1));
        else
            description->SetDepthSize(0);
    }
    if (clock) {
        if (description) {
            clock->SetFont(description->Font());
            clock->SetFontColor(description->FontColor());
            clock->SetDepthSize(description->DepthSize());
            clock->SetDepthDir(description->DepthDir());
        }
        clock->SetColor(GradientColors[0]);
        clock->SetTransparent(transparent);
        clock->SetDepthColor(FontShadowColor);
        clock->SetDepthType(Font3DType == dtBlock ? dtBlock : dtShadow);
    }
}
