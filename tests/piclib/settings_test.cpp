/*
 * Checks TSMRegistry, the settings record: its defaults, how Load reads values under SMRegistryKey
 * from the user's hive (including hives copied from fixture files), and how values of the wrong
 * type are skipped and left alone on Save. It also covers Validate's bounds, the value types and
 * order that Save writes, the transition-bit helpers, and reading and writing any number setting
 * through its smsettings declaration. The last part covers ReadXML on a global_options element.
 * The Settings fixture sandboxes the user folders and starts each test from RestoreDefaults.
 * Because Load keeps any field the hive lacks, tests that load more than once restore the defaults
 * in between.
 */
#include "piclib/SMReg.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <climits>

#include "PiclibTestSupport.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "support/TempDir.h"

using piclibtest::Document;
namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
protected:
    Settings() { settings_.RestoreDefaults(); }

    void UseHive(const std::string& fixture) const
    {
        // The hive is the file slidemere/user.reg under XDG_CONFIG_HOME; overwrite_existing lets a
        // test swap one fixture hive for another.
        const fs::path hive = fs::path(std::getenv("XDG_CONFIG_HOME")) / "slidemere" / "user.reg";
        fs::create_directories(hive.parent_path());
        fs::copy_file(piclibtest::Fixture(fixture), hive, fs::copy_options::overwrite_existing);
    }

    // Opens, or creates, the key and returns the same object, so a write can follow in one
    // expression; whether the open succeeded is not checked.
    static platform::Registry& Key(platform::Registry& registry, const char* key = SMRegistryKey)
    {
        registry.OpenKey(key, true);
        return registry;
    }

    testsupport::ScopedUserFolders folders_;
    TSMRegistry settings_;
};

TEST_F(Settings, DefaultsOfAFirstStart)
{
    settings_.Load(); // no key at all
    EXPECT_FALSE(settings_.Preview);
    EXPECT_EQ(settings_.DisplayTime, 10);
    EXPECT_EQ(settings_.DisplaySequence, 0);
    EXPECT_EQ(settings_.GradientCount, 1);
    // All eight colours are zero even though GradientCount is 1.
    EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{}));
    EXPECT_EQ(settings_.FontName, "Arial");
    EXPECT_EQ(settings_.FontSize, 12);
    EXPECT_EQ(settings_.FontColor, 0xFFFFFF);
    EXPECT_TRUE(settings_.FontPos);
    EXPECT_FALSE(settings_.ClockPos);
    EXPECT_EQ(settings_.DescHorz, 1);
    EXPECT_EQ(settings_.FontShadowColor, 0x808080);
    EXPECT_EQ(settings_.FrameWidth, 12);
    EXPECT_EQ(settings_.FrameDepth, 6);
    EXPECT_EQ(settings_.StretchMethod, 7);
    EXPECT_EQ(settings_.StretchPercent, 100);
    EXPECT_EQ(settings_.PicturePosition, 4);
    EXPECT_EQ(settings_.MPRows, 1);
    EXPECT_EQ(settings_.TransSpeed, 5);
    EXPECT_EQ(settings_.TransBits, (std::array<std::uint8_t, 32>{}));
    EXPECT_EQ(settings_.LastDisplayed, -1);
    // Both folders default to the program folder with a trailing "/" appended.
    EXPECT_EQ(settings_.SupportDir, platform::ProgramFolder() + "/");
    EXPECT_EQ(settings_.StartupDirectory, platform::ProgramFolder() + "/");
}

TEST_F(Settings, WithoutAKeyNothingIsValidated)
{
    // Validate would raise this 0 to 1, so it staying 0 shows that Load without a key returns
    // before validating.
    settings_.DisplayTime = 0;
    settings_.Load();
    EXPECT_EQ(settings_.DisplayTime, 0);
}

TEST_F(Settings, EarlierVersionsKeysAndValueNames)
{
    UseHive("legacy_tessilopro.reg");
    settings_.Load();
    EXPECT_EQ(settings_.DisplaySequence, 3);
    EXPECT_EQ(settings_.DisplayTime, 1);
    EXPECT_TRUE(settings_.ShowDescription);
    EXPECT_EQ(settings_.FontStyle, 5);
    EXPECT_EQ(settings_.GradientColors[0], 0x102030);
    EXPECT_EQ(settings_.GradientColors[1], 0x405060);
    EXPECT_EQ(settings_.GradientCount, 2);
    EXPECT_EQ(settings_.GradDir, 0);
    EXPECT_EQ(settings_.StretchType, 3);
    EXPECT_EQ(settings_.SupportDir, "/opt/tessilo/");
    EXPECT_EQ(settings_.FontName, "DejaVu Sans");
    EXPECT_EQ(settings_.TransBits[0], 0xFF);
    EXPECT_EQ(settings_.TransBits[1], 0x01);
    EXPECT_EQ(settings_.TransBits[2], 0);
    EXPECT_EQ(settings_.FontColor, 0xFFFFFF);

    // Load keeps fields the hive lacks, so the defaults are restored first, or values from the
    // first fixture would leak into the checks below.
    settings_.RestoreDefaults();
    UseHive("legacy_tessilo.reg");
    settings_.Load();
    EXPECT_EQ(settings_.DisplaySequence, 0);
    EXPECT_EQ(settings_.GradientCount, 8);
    EXPECT_EQ(settings_.GradientColors[0], 1);
    EXPECT_EQ(settings_.GradientColors[1], 2);
    EXPECT_EQ(settings_.GradientColors[2], 0);
    EXPECT_EQ(settings_.StretchType, 2);
    EXPECT_EQ(settings_.MPRows, 1);
    EXPECT_EQ(settings_.MPCols, smsettings::MPCols.Limit.Maximum);
    EXPECT_EQ(settings_.PicturePosition, 9);
    EXPECT_EQ(settings_.SupportDir, platform::ProgramFolder() + "/");
}

TEST_F(Settings, TheCurrentKeyWinsAndKeepsWhatItLacks)
{
    UseHive("legacy_tessilopro.reg");
    platform::Registry registry;
    // Creating the current key with two values is enough to replace everything the fixture hive
    // supplied.
    Key(registry).WriteInteger("LastDisplayed", 12);
    registry.WriteInteger("LastGroup", 3);
    settings_.FontName = "from the file";
    settings_.Load();
    EXPECT_EQ(settings_.LastDisplayed, 12);
    // The fixture gave 3, but now the current key is read and lacks this value, so the field keeps
    // its default of 0.
    EXPECT_EQ(settings_.DisplaySequence, 0);
    // A field the key lacks keeps whatever it held before Load, here a value set as if from the
    // configuration file.
    EXPECT_EQ(settings_.FontName, "from the file");
}

TEST_F(Settings, ShortBinaryValuesReplaceOnlyTheirFirstBytes)
{
    settings_.GradientColors = {0x11223344, 0x55667788, 9, 9, 9, 9, 9, 9};
    settings_.TransBits.fill(0xEE);
    platform::Registry registry;
    Key(registry).WriteInteger("GradientCount", 2);
    // Six bytes against 32 in the field: copied little-endian over the start, colour 0 becomes 01
    // 00 00 00 = 1, and colour 1's low two bytes become 02 00, so 0x55667788 turns into
    // 0x55660002.
    const unsigned char colours[] = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
    registry.WriteBinaryData("GradientColors", colours, sizeof colours);
    const unsigned char bits[] = {0x01, 0x02};
    // Two bytes replace TransBits[0] and [1]; from [2] on, the 0xEE fill stays.
    registry.WriteBinaryData("TransBits", bits, sizeof bits);
    settings_.Load();
    EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{1, 0x55660002, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(settings_.TransBits[0], 0x01);
    EXPECT_EQ(settings_.TransBits[1], 0x02);
    EXPECT_EQ(settings_.TransBits[2], 0xEE);
}

TEST_F(Settings, AValueOfAnotherTypeIsSkippedAndKeptAsItIs)
{
    struct Case {
        const char* what;
        const char* name;
        void (*write)(platform::Registry&);
    };
    // Each case writes one value that Load cannot accept for its name; the other values around it
    // must still be read.
    const Case cases[] = {
        {"a string for a number", "FontSize", [](platform::Registry& r) { r.WriteString("FontSize", "big"); }},
        {"a number for a string", "FontName", [](platform::Registry& r) { r.WriteInteger("FontName", 3); }},
        {"a number for a flag", "ShowDescription", [](platform::Registry& r) { r.WriteString("ShowDescription", "1"); }},
        {"more than 32 bytes of colours", "GradientColors", [](platform::Registry& r) {
             // 33 bytes is one more than the 32 that eight four-byte colours take.
             const std::string bytes(33, '\x01');
             r.WriteBinaryData("GradientColors", bytes.data(), 33);
         }},
        {"a number for the transitions", "TransBits", [](platform::Registry& r) { r.WriteInteger("TransBits", 1); }},
    };
    const fs::path hive = fs::path(std::getenv("XDG_CONFIG_HOME")) / "slidemere" / "user.reg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_.RestoreDefaults();
        // Each case starts from an empty hive, so only this case's values are present.
        fs::remove_all(hive.parent_path());
        platform::Registry registry;
        Key(registry).WriteInteger("DisplayTime", 0);
        registry.WriteBool("ShowClock", true);
        registry.WriteInteger("GradientCount", 2);
        registry.WriteInteger("MPRows", 3);
        registry.WriteString("FontName", "DejaVu Sans");
        c.write(registry);
        settings_.Load();
        EXPECT_TRUE(settings_.ShowClock);
        EXPECT_EQ(settings_.MPRows, 3) << "the values after it are read";
        EXPECT_EQ(settings_.GradientCount, 2);
        // The stored 0 passes through Validate and comes out as 1, even though another value was
        // skipped.
        EXPECT_EQ(settings_.DisplayTime, 1) << "validated all the same";
        EXPECT_EQ(settings_.FontSize, smsettings::FontSize.Default);
        EXPECT_FALSE(settings_.ShowDescription);
        EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{}));
        EXPECT_EQ(settings_.TransBits, (std::array<std::uint8_t, 32>{}));

        // What was not understood is not replaced by the default it left in its place...
        const platform::ValueType stored = registry.GetDataType(c.name);
        // Type and size are taken before Save so they can be compared after it.
        const int size = registry.GetDataSize(c.name);
        settings_.MPCols = 2;
        // Only MPCols differs from what Load produced, so Save writes it and must leave the misfit
        // value exactly as stored.
        settings_.Save();
        EXPECT_EQ(registry.GetDataType(c.name), stored);
        EXPECT_EQ(registry.GetDataSize(c.name), size);
        EXPECT_EQ(registry.ReadInteger("MPCols"), 2);
        EXPECT_EQ(registry.ReadInteger("MPRows"), 3);
    }

    // ...but by a value the user chose.
    settings_.Load();
    // Bit 28 is byte 28 / 8 = 3, mask 1 << (28 % 8) = 0x10, so GetTransBit(28) below reads back
    // this change.
    settings_.TransBits[3] = 0x10;
    settings_.Save();
    platform::Registry registry;
    Key(registry);
    EXPECT_EQ(registry.GetDataType("TransBits"), platform::ValueType::Binary);
    settings_.RestoreDefaults();
    settings_.Load();
    EXPECT_TRUE(settings_.GetTransBit(28));
}

TEST_F(Settings, ValidateBoundsTheCountsAndOnlyWhatTheProgramsCannotTake)
{
    struct Case {
        // A pointer to an int member lets one loop set and check a different field in each case.
        int TSMRegistry::*field;
        int value;
        bool switchGroups;
        int expected;
    };
    // DisplayTime only has a floor of 1; GroupSwitchTime is raised to 1 only when SwitchGroups is
    // on; rows and columns are at least 1, columns capped; GradientCount is held to 0..8; the
    // other fields shown pass through unchanged.
    const Case cases[] = {
        {&TSMRegistry::DisplayTime, 0, false, 1},
        {&TSMRegistry::DisplayTime, -5, false, 1},
        {&TSMRegistry::DisplayTime, 500, false, 500},
        {&TSMRegistry::DisplayTime, 2147483647, false, 2147483647}, // the show's timer takes it
        {&TSMRegistry::GroupSwitchTime, 0, false, 0},
        {&TSMRegistry::GroupSwitchTime, -3, false, -3},
        {&TSMRegistry::GroupSwitchTime, 0, true, 1},
        {&TSMRegistry::GroupSwitchTime, 1000000, true, 1000000},
        {&TSMRegistry::MPRows, 0, false, 1},
        {&TSMRegistry::MPCols, -2, false, 1},
        {&TSMRegistry::MPRows, 9, false, 9},
        {&TSMRegistry::MPCols, 100000, false, smsettings::MPCols.Limit.Maximum}, // a picture for every cell
        {&TSMRegistry::GradientCount, 9, false, 8},                              // the colours there are
        {&TSMRegistry::GradientCount, -1, false, 0},
        {&TSMRegistry::TransSpeed, 0, false, 0},
        {&TSMRegistry::DisplaySequence, 4, false, 4},
        {&TSMRegistry::GradDir, 7, false, 7},
        {&TSMRegistry::DescHorz, -1, false, -1},
        {&TSMRegistry::FontShadowPos, 9, false, 9},
        {&TSMRegistry::FrameType, 4, false, 4},
        {&TSMRegistry::FrameOverlap, 30, false, 30},
        {&TSMRegistry::StretchMethod, 8, false, 8},
        {&TSMRegistry::PicturePosition, 8, false, 8},
        {&TSMRegistry::FontSize, 100, false, 100},
        {&TSMRegistry::FontSize, INT_MAX, false, smsettings::FontSize.Limit.Maximum}, // labels of that size
        {&TSMRegistry::FrameDepth, INT_MAX, false, smsettings::FrameDepth.Limit.Maximum}, // a line per pixel
        {&TSMRegistry::FrameWidth, INT_MIN, false, smsettings::FrameWidth.Limit.Minimum},
    };
    for (const Case& c : cases) {
        settings_.RestoreDefaults();
        // SwitchGroups is set before the field because Validate's bound on GroupSwitchTime depends
        // on it.
        settings_.SwitchGroups = c.switchGroups;
        settings_.*c.field = c.value;
        settings_.Validate();
        EXPECT_EQ(settings_.*c.field, c.expected) << c.value;
    }
}

TEST_F(Settings, SaveWritesEveryValueWithItsTypeAndLoadReadsThemBack)
{
    settings_.Preview = true;
    settings_.DisplayTime = 42;
    settings_.DisplaySequence = 2;
    settings_.GradientCount = 3;
    settings_.GradientColors = {1, 2, 0x7FFFFFFF, -1, 5, 6, 7, 8};
    settings_.FontName = "Caf\xc3\xa9";
    settings_.FontStyle = 0xFF;
    settings_.FontShadowPos = 3;
    settings_.StretchType = 1;
    settings_.MPCols = 4;
    // Bit 201 falls in byte 25 as mask 0x02.
    settings_.SetTransBit(201, true);
    settings_.StartupDirectory = "/photos/";
    // Neither this nor LastDisplayed is written by Save; both show as type None below and come
    // back as defaults.
    settings_.SupportDir = "/not/saved/";
    settings_.LastDisplayed = 99;
    settings_.Save();

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    struct Case {
        const char* name;
        platform::ValueType type;
    };
    const Case types[] = {
        {"Preview", platform::ValueType::DWord},         {"DisplayTime", platform::ValueType::DWord},
        {"FontStyle", platform::ValueType::DWord},       {"FontName", platform::ValueType::String},
        {"StartupDirectory", platform::ValueType::String}, {"GradientColors", platform::ValueType::Binary},
        {"TransBits", platform::ValueType::Binary},      {"TransSpeed", platform::ValueType::DWord},
        {"SupportDir", platform::ValueType::None},       {"LastDisplayed", platform::ValueType::None},
    };
    for (const Case& c : types)
        EXPECT_EQ(registry.GetDataType(c.name), c.type) << c.name;
    // 32 bytes: all eight colours at four bytes each, not only the three GradientCount counts.
    EXPECT_EQ(registry.GetDataSize("GradientColors"), 32);
    // 0xFF is stored as 255, not sign-extended to -1.
    EXPECT_EQ(registry.ReadInteger("FontStyle"), 255);
    registry.CloseKey();

    // The values stand in the hive in the order they were written.
    const std::string hive = piclibtest::ReadBytes(fs::path(std::getenv("XDG_CONFIG_HOME")) / "slidemere/user.reg");
    std::size_t last = 0;
    // The names are quoted so that a name cannot match inside a longer one; each must appear after
    // the one before it.
    for (const char* name : {"\"Preview\"", "\"GroupSwitchTime\"", "\"StartupDirectory\"", "\"LastAsWP\"",
                             "\"FontName\"", "\"FontStyle\"", "\"GradientColors\"", "\"FrameOverlap\"",
                             "\"StretchMethod\"", "\"TransBits\"", "\"TransSpeed\""}) {
        const std::size_t at = hive.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }

    // Defaults first, so every value checked below comes from the hive.
    settings_.RestoreDefaults();
    settings_.Load();
    EXPECT_TRUE(settings_.Preview);
    EXPECT_EQ(settings_.DisplayTime, 42);
    EXPECT_EQ(settings_.DisplaySequence, 2);
    EXPECT_EQ(settings_.GradientCount, 3);
    EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{1, 2, 0x7FFFFFFF, -1, 5, 6, 7, 8}));
    EXPECT_EQ(settings_.FontName, "Caf\xc3\xa9");
    EXPECT_EQ(settings_.FontStyle, 0xFF);
    EXPECT_EQ(settings_.FontShadowPos, 3);
    EXPECT_EQ(settings_.StretchType, 1);
    EXPECT_EQ(settings_.MPCols, 4);
    EXPECT_TRUE(settings_.GetTransBit(201));
    EXPECT_EQ(settings_.StartupDirectory, "/photos/");
    EXPECT_EQ(settings_.SupportDir, platform::ProgramFolder() + "/");
    EXPECT_EQ(settings_.LastDisplayed, -1);
}

TEST_F(Settings, TransitionBits)
{
    settings_.SetTransBit(0, true);
    EXPECT_EQ(settings_.TransBits[0], 0x01);
    settings_.SetTransBit(201, true);
    // 201 / 8 = 25 and 201 % 8 = 1, so byte 25 holds 1 << 1 = 0x02.
    EXPECT_EQ(settings_.TransBits[25], 0x02);
    EXPECT_TRUE(settings_.GetTransBit(201));
    EXPECT_FALSE(settings_.GetTransBit(200));
    settings_.SetTransBit(0, false);
    EXPECT_EQ(settings_.TransBits[0], 0);
    // Numbers outside 0..255 are ignored by SetTransBit and read as false by GetTransBit.
    settings_.SetTransBit(256, true);
    settings_.SetTransBit(-1, true);
    EXPECT_FALSE(settings_.GetTransBit(256));
    EXPECT_FALSE(settings_.GetTransBit(-1));
    int set = 0;
    for (std::uint8_t byte : settings_.TransBits)
        set += __builtin_popcount(byte);
    EXPECT_EQ(set, 1);
}

TEST(SettingsByDeclaration, ANumberSettingIsReadAndWrittenThroughItsDeclarationAlone)
{
    namespace S = smsettings;
    // A default-constructed record; Number on it must give each declaration's Default, the same as
    // RestoreDefaults would.
    const TSMRegistry defaults;
    const auto isNumber = [](const TSMSetting& setting) {
        return setting.Type == TSMSettingType::Bool || setting.Type == TSMSettingType::Int
            || setting.Type == TSMSettingType::Byte || setting.Type == TSMSettingType::Colour;
    };
    for (const TSMSetting* setting : S::All) {
        SCOPED_TRACE(setting->Name);
        TSMRegistry settings;
        if (!isNumber(*setting)) {
            // For the non-number kinds, Number reads 0 and SetNumber must change none of the
            // string or array fields.
            EXPECT_EQ(settings.Number(*setting), 0);
            settings.SetNumber(*setting, 1);
            EXPECT_EQ(settings.FontName, defaults.FontName);
            EXPECT_EQ(settings.StartupDirectory, defaults.StartupDirectory);
            EXPECT_EQ(settings.GradientColors, defaults.GradientColors);
            EXPECT_EQ(settings.TransBits, defaults.TransBits);
            continue;
        }
        EXPECT_EQ(settings.Number(*setting), setting->Default);
        // Flags flip between 0 and 1; other kinds move by 3, so the new value always differs from
        // the default.
        const int other = setting->Type == TSMSettingType::Bool ? !setting->Default : setting->Default + 3;
        settings.SetNumber(*setting, other);
        EXPECT_EQ(settings.Number(*setting), other);
        // No other setting moved with it.
        for (const TSMSetting* rest : S::All)
            if (rest != setting) {
                EXPECT_EQ(settings.Number(*rest), defaults.Number(*rest)) << rest->Name;
            }
    }

    // Each kind of field, seen through the record's own fields.
    TSMRegistry settings;
    settings.SetNumber(S::DisplayTime, 42);
    // Any non-zero number sets a flag.
    settings.SetNumber(S::Preview, 5);
    // A Byte setting keeps only the low byte: 0x1F3 becomes 0xF3.
    settings.SetNumber(S::FontStyle, 0x1F3);
    settings.SetNumber(S::FontColor, 0x123456);
    EXPECT_EQ(settings.DisplayTime, 42);
    EXPECT_TRUE(settings.Preview);
    EXPECT_EQ(settings.FontStyle, 0xF3);
    EXPECT_EQ(settings.FontColor, 0x123456);
    // Set through the fields and read through the declarations, so both directions are covered.
    settings.SwitchGroups = true;
    settings.MPCols = 4;
    EXPECT_EQ(settings.Number(S::SwitchGroups), 1);
    EXPECT_EQ(settings.Number(S::MPCols), 4);
}

TEST_F(Settings, GlobalOptionsElementSetsTheFields)
{
    const std::string xml = piclibtest::ReadBytes(piclibtest::Fixture("config_tolerant_lf.xml"));
    // Only the global_options element is cut out and parsed, so ReadXML gets it as the root.
    const std::size_t start = xml.find("<global_options>");
    const std::size_t end = xml.find("</global_options>") + std::string("</global_options>").size();
    Document doc(xml.substr(start, end - start));
    settings_.ReadXML(doc.root());
    EXPECT_EQ(settings_.SupportDir, "/opt/slidemere/");
    EXPECT_EQ(settings_.StartupDirectory, "/photos");
    EXPECT_TRUE(settings_.Preview);
    EXPECT_EQ(settings_.DisplayTime, 7);
    EXPECT_EQ(settings_.DisplaySequence, 2);
    EXPECT_TRUE(settings_.SwitchGroups);
    EXPECT_EQ(settings_.GroupSwitchTime, 1); // validated: group switching is on
    EXPECT_TRUE(settings_.SoundEnabled);
    EXPECT_FALSE(settings_.LastAsWP);
    EXPECT_TRUE(settings_.ShowDescription);
    EXPECT_FALSE(settings_.FontPos);
    EXPECT_EQ(settings_.DescHorz, 2);
    EXPECT_TRUE(settings_.ShowClock);
    EXPECT_TRUE(settings_.ClockPos);
    EXPECT_EQ(settings_.ClockHorz, 0);
    EXPECT_EQ(settings_.FontName, "DejaVu Sans");
    EXPECT_EQ(settings_.FontSize, 20);
    EXPECT_EQ(settings_.FontColor, 255);
    EXPECT_EQ(settings_.FontStyle, 5);
    EXPECT_EQ(settings_.FontShadowPos, 3);
    EXPECT_EQ(settings_.FontShadowColor, 16711680);
    EXPECT_EQ(settings_.FontShadowSize, 4);
    EXPECT_EQ(settings_.Font3DType, 1);
    EXPECT_EQ(settings_.GradDir, 2);
    EXPECT_EQ(settings_.GradientCount, 3);
    EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(settings_.FrameType, 2);
    EXPECT_EQ(settings_.FrameWidth, 10);
    EXPECT_EQ(settings_.FrameDepth, 4);
    EXPECT_EQ(settings_.FrameColor, 65280);
    EXPECT_EQ(settings_.FrameOverlap, 3);
    EXPECT_EQ(settings_.StretchType, 3);
    EXPECT_TRUE(settings_.Proportional);
    EXPECT_EQ(settings_.StretchPercent, 90);
    EXPECT_EQ(settings_.PicturePosition, 6);
    EXPECT_EQ(settings_.MPRows, 2);
    EXPECT_EQ(settings_.MPCols, 3);
    EXPECT_TRUE(settings_.UseTransitions);
    EXPECT_EQ(settings_.TransSpeed, 7);
    EXPECT_EQ(settings_.TransBits[0], 1);
    EXPECT_EQ(settings_.TransBits[1], 2);
    EXPECT_EQ(settings_.TransBits[31], 2);
    EXPECT_EQ(settings_.LastDisplayed, 41);

    Document other("<options><display_options time=\"1\"/></options>");
    // A root named options, not global_options, changes nothing: DisplayTime stays 7.
    settings_.ReadXML(other.root());
    EXPECT_EQ(settings_.DisplayTime, 7);
}

TEST_F(Settings, GlobalOptionsNumbersAreStrict)
{
    struct Case {
        const char* xml;
        bool reads;
    };
    // A trailing comma, an empty or missing list, text, exponents and out-of-range numbers throw,
    // as does a missing attribute (time, rgb); spaces around a number, -0 and +2 are accepted.
    const Case cases[] = {
        {"<transitions on=\"true\" speed=\"1\" transitions=\"1,2\"/>", true},
        {"<transitions on=\"true\" speed=\"1\" transitions=\"1,2,\"/>", false},
        {"<transitions on=\"true\" speed=\"1\" transitions=\"\"/>", false},
        {"<transitions on=\"true\" speed=\"1\"/>", false},
        {"<transitions on=\"true\" speed=\"fast\" transitions=\"1\"/>", false},
        {"<display_options preview=\"true\" sequence=\"1\" group_time=\"0\"/>", false},
        {"<display_options preview=\"true\" time=\" 5 \" sequence=\"-0\" group_time=\"+2\"/>", true},
        {"<gradient direction=\"1\" count=\"2\"><color/></gradient>", false},
        {"<frame type=\"1\" width=\"2\" depth=\"3\" color=\"4\" overlap=\"1e3\"/>", false},
        {"<layout stretch_type=\"0\" stretch_pct=\"5\" position=\"0\" rows=\"1\" cols=\"99999999999\"/>", false},
    };
    for (const Case& c : cases) {
        settings_.RestoreDefaults();
        Document doc(std::string("<global_options>") + c.xml + "</global_options>");
        if (c.reads)
            EXPECT_NO_THROW(settings_.ReadXML(doc.root())) << c.xml;
        else
            EXPECT_ANY_THROW(settings_.ReadXML(doc.root())) << c.xml;
    }

    // A failure keeps what was read before it, brought into range.
    settings_.RestoreDefaults();
    Document partial("<global_options><layout stretch_type=\"0\" proportional=\"true\" stretch_pct=\"5\" "
                     "position=\"0\" rows=\"0\" cols=\"x\"/></global_options>");
    // Reading stops at cols="x"; proportional was already read, and the rows of 0 are still
    // brought up to 1.
    EXPECT_ANY_THROW(settings_.ReadXML(partial.root()));
    EXPECT_TRUE(settings_.Proportional);
    EXPECT_EQ(settings_.MPRows, 1);
    EXPECT_EQ(settings_.MPCols, 1);
}

TEST_F(Settings, TransitionListAndGradientValues)
{
    struct Case {
        const char* transitions;
        std::uint8_t first, second, last;
    };
    // Each number fills one byte and the last number fills the rest up to byte 31; only the low
    // byte is kept, so 256 gives 0 and -1 gives 255.
    const Case cases[] = {
        {"1,2", 1, 2, 2}, {"255", 255, 255, 255}, {"256", 0, 0, 0}, {"-1,7", 255, 7, 7}, {" 3 , 4 ", 3, 4, 4},
    };
    for (const Case& c : cases) {
        Document doc(std::string("<global_options><transitions on=\"false\" speed=\"5\" transitions=\"") + c.transitions
                     + "\"/></global_options>");
        settings_.ReadXML(doc.root());
        EXPECT_EQ(settings_.TransBits[0], c.first) << c.transitions;
        EXPECT_EQ(settings_.TransBits[1], c.second) << c.transitions;
        EXPECT_EQ(settings_.TransBits[31], c.last) << c.transitions;
    }
    std::string many;
    // 40 numbers, more than the 32 bytes; only 0..31 are taken, so byte 31 ends up 31.
    for (int i = 0; i < 40; ++i)
        many += std::to_string(i) + ",";
    Document doc("<global_options><transitions on=\"false\" speed=\"5\" transitions=\"" + many
                 + "\"/><gradient direction=\"9\" count=\"12\">"
                   "<color rgb=\"1\"/><color rgb=\"2\"/><color rgb=\"3\"/><color rgb=\"4\"/><color rgb=\"5\"/>"
                   "<color rgb=\"6\"/><color rgb=\"7\"/><color rgb=\"8\"/><color rgb=\"9\"/></gradient>"
                   "<support_dir/></global_options>");
    settings_.ReadXML(doc.root());
    EXPECT_EQ(settings_.TransBits[31], 31);
    // count 12 is held to 8, and only the first eight of the nine colours are taken.
    EXPECT_EQ(settings_.GradientCount, 8);
    EXPECT_EQ(settings_.GradientColors, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(settings_.GradDir, 9);
    // An empty support_dir element falls back to the program folder with "/".
    EXPECT_EQ(settings_.SupportDir, platform::ProgramFolder() + "/");
}

} // namespace
