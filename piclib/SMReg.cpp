#include "piclib/SMReg.h"

#include <algorithm>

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

// Values that select an entry of a table; anything outside the table falls back to the default.
struct TableIndex {
    int TSMRegistry::*field;
    int last;
    int fallback;
};

constexpr TableIndex TableIndexes[] = {
    {&TSMRegistry::DisplaySequence, 3, 0}, {&TSMRegistry::GradDir, 6, 0},       {&TSMRegistry::DescHorz, 2, 1},
    {&TSMRegistry::ClockHorz, 2, 1},       {&TSMRegistry::FontShadowPos, 8, 0}, {&TSMRegistry::Font3DType, 1, 0},
    {&TSMRegistry::FrameType, 3, 0},       {&TSMRegistry::StretchType, 3, 0},   {&TSMRegistry::StretchMethod, 7, 7},
    {&TSMRegistry::PicturePosition, 6, 4},
};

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
        if (read.String("SupportDir", supportDir) && !supportDir.empty())
            SupportDir = supportDir;
        SupportDir = WithFinalSeparator(SupportDir);
        read.Bool("Preview", Preview);
        read.Int("DisplayTime", DisplayTime);
        if (!read.Int("DisplaySequence", DisplaySequence) && read.Has("Sequential")) {
            bool sequential = false;
            read.Bool("Sequential", sequential);
            DisplaySequence = sequential ? 1 : 0;
            int startImage = 0;
            if (sequential && read.Int("StartImage", startImage))
                DisplaySequence += startImage;
        }
        read.Bool("SwitchGroups", SwitchGroups);
        read.Int("GroupSwitchTime", GroupSwitchTime);
        read.Bool("SoundEnabled", SoundEnabled);
        read.String("StartupDirectory", StartupDirectory);
        if (!read.Bool("ShowDescription", ShowDescription))
            read.Bool("DisplayFilename", ShowDescription);
        read.Bool("ShowClock", ShowClock);
        read.String("FontName", FontName);
        read.Int("FontSize", FontSize);
        read.Int("FontColor", FontColor);
        read.Bool("FontPos", FontPos);
        read.Bool("ClockPos", ClockPos);
        read.Int("DescHorz", DescHorz);
        read.Int("ClockHorz", ClockHorz);
        int style = 0;
        if (read.Int("FontStyle", style) || read.Int("TextStyle", style))
            FontStyle = static_cast<std::uint8_t>(style & 0xFF);
        read.Int("FontShadowPos", FontShadowPos);
        read.Int("FontShadowColor", FontShadowColor);
        read.Int("FontShadowSize", FontShadowSize);
        read.Int("Font3DType", Font3DType);
        read.Int("GradDir", GradDir);
        if (read.Int("GradientCount", GradientCount)) {
            GradientCount = std::clamp(GradientCount, 1, MaxGradientColors);
            // A shorter value replaces only its first bytes; the rest of the colours stay as they were.
            auto bytes = EncodeColours(GradientColors);
            int size = 0;
            if (read.Binary("GradientColors", bytes.data(), size))
                DecodeColours(bytes.data(), GradientColors);
        } else {
            read.Int("BgColor", GradientColors[0]);
            bool gradient = true;
            if (read.Bool("GradBg", gradient) && !gradient)
                GradDir = 0;
            if (read.Int("GradColor", GradientColors[1]))
                GradientCount = std::min(GradientCount + 1, MaxGradientColors);
        }
        read.Int("FrameType", FrameType);
        read.Int("FrameWidth", FrameWidth);
        read.Int("FrameDepth", FrameDepth);
        read.Int("FrameColor", FrameColor);
        read.Int("FrameOverlap", FrameOverlap);
        if (!read.Int("StretchType", StretchType) && read.Has("Stretch")) {
            bool stretch = false;
            read.Bool("Stretch", stretch);
            StretchType = stretch ? 3 : 0;
        }
        read.Bool("Proportional", Proportional);
        read.Int("StretchPercent", StretchPercent);
        read.Int("StretchMethod", StretchMethod);
        read.Int("PicturePosition", PicturePosition);
        read.Int("MPRows", MPRows);
        read.Int("MPCols", MPCols);
        read.Bool("UseTransitions", UseTransitions);
        int size = 0;
        read.Binary("TransBits", TransBits.data(), size);
        read.Int("TransSpeed", TransSpeed);
        read.Int("LastDisplayed", LastDisplayed);
        read.Bool("LastAsWP", LastAsWP);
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
    registry.WriteBool("Preview", Preview);
    registry.WriteInteger("DisplayTime", DisplayTime);
    registry.WriteInteger("DisplaySequence", DisplaySequence);
    registry.WriteBool("SwitchGroups", SwitchGroups);
    registry.WriteInteger("GroupSwitchTime", GroupSwitchTime);
    registry.WriteString("StartupDirectory", StartupDirectory);
    registry.WriteBool("LastAsWP", LastAsWP);
    registry.WriteBool("SoundEnabled", SoundEnabled);
    registry.WriteBool("ShowDescription", ShowDescription);
    registry.WriteBool("ShowClock", ShowClock);
    registry.WriteString("FontName", FontName);
    registry.WriteInteger("FontSize", FontSize);
    registry.WriteInteger("FontColor", FontColor);
    registry.WriteBool("FontPos", FontPos);
    registry.WriteBool("ClockPos", ClockPos);
    registry.WriteInteger("DescHorz", DescHorz);
    registry.WriteInteger("ClockHorz", ClockHorz);
    registry.WriteInteger("FontStyle", FontStyle);
    registry.WriteInteger("FontShadowPos", FontShadowPos);
    registry.WriteInteger("FontShadowColor", FontShadowColor);
    registry.WriteInteger("FontShadowSize", FontShadowSize);
    registry.WriteInteger("Font3DType", Font3DType);
    registry.WriteInteger("GradDir", GradDir);
    registry.WriteInteger("GradientCount", GradientCount);
    const auto colours = EncodeColours(GradientColors);
    registry.WriteBinaryData("GradientColors", colours.data(), static_cast<int>(colours.size()));
    registry.WriteInteger("FrameType", FrameType);
    registry.WriteInteger("FrameWidth", FrameWidth);
    registry.WriteInteger("FrameDepth", FrameDepth);
    registry.WriteInteger("FrameColor", FrameColor);
    registry.WriteInteger("FrameOverlap", FrameOverlap);
    registry.WriteInteger("StretchType", StretchType);
    registry.WriteBool("Proportional", Proportional);
    registry.WriteInteger("StretchPercent", StretchPercent);
    registry.WriteInteger("StretchMethod", StretchMethod);
    registry.WriteInteger("PicturePosition", PicturePosition);
    registry.WriteInteger("MPRows", MPRows);
    registry.WriteInteger("MPCols", MPCols);
    registry.WriteBool("UseTransitions", UseTransitions);
    registry.WriteBinaryData("TransBits", TransBits.data(), static_cast<int>(TransBits.size()));
    registry.WriteInteger("TransSpeed", TransSpeed);
    registry.CloseKey();
    return registry.EndUpdate();
}

void TSMRegistry::Validate()
{
    DisplayTime = std::clamp(DisplayTime, 1, MaxDisplayTime);
    MPRows = std::clamp(MPRows, 1, MaxGridSize);
    MPCols = std::clamp(MPCols, 1, MaxGridSize);
    if (SwitchGroups && GroupSwitchTime <= 0)
        GroupSwitchTime = 1;
    GroupSwitchTime = std::min(GroupSwitchTime, MaxGroupSwitchTime);
    GradientCount = std::clamp(GradientCount, 1, MaxGradientColors);
    // The transition clock divides by the speed.
    TransSpeed = std::clamp(TransSpeed, 1, 10);
    for (const TableIndex& index : TableIndexes) {
        int& value = this->*index.field;
        if (value < 0 || value > index.last)
            value = index.fallback;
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
            GradientCount = std::clamp(IntAttribute(e, "count"), 1, MaxGradientColors);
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
