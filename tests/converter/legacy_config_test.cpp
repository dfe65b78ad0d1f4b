#include "converter/SMLegacyConfig.h"

#include <QString>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "converter/SMConfigConversion.h"

using convertertest::Fixture;
using convertertest::ReadBytes;
using convertertest::Sandbox;
using convertertest::WithCrLf;
using convertertest::WriteBytes;

namespace {

std::string ConvertedXml(const std::string& legacyBytes)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(legacyBytes);
    TLegacyConversion conversion(sandbox.paths);
    EXPECT_TRUE(conversion.MakeBackup()) << conversion.Error();
    EXPECT_TRUE(conversion.WriteNewConfiguration()) << conversion.Error();
    return ReadBytes(sandbox.paths.userXmlFile);
}

struct FixtureCase {
    const char* legacy;
    const char* expectedXml;
};

void PrintTo(const FixtureCase& c, std::ostream* out)
{
    *out << c.legacy;
}

class LegacyFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(LegacyFixtures, ConvertToTheExpectedXmlBytesWithLfOrCrLfLineEnds)
{
    const std::string legacy = Fixture(GetParam().legacy);
    const std::string expected = Fixture(GetParam().expectedXml);
    ASSERT_FALSE(legacy.empty());
    EXPECT_EQ(ConvertedXml(legacy), expected);
    EXPECT_EQ(ConvertedXml(WithCrLf(legacy)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, LegacyFixtures,
    ::testing::Values(FixtureCase{"version0_pictures_only.cfg", "version0_pictures_only.xml"},
                      FixtureCase{"version1_groups.cfg", "version1_groups.xml"},
                      FixtureCase{"version2_pro_music.cfg", "version2_pro_music.xml"},
                      FixtureCase{"version6_sections.cfg", "version6_sections.xml"},
                      FixtureCase{"damaged_lines.cfg", "damaged_lines.xml"}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
        const std::string name = info.param.legacy;
        return name.substr(0, name.find('.'));
    });

// Everything the XML file holds, as one text to compare.
std::string Described(TSMPictureList& list)
{
    std::string text;
    for (unsigned g = 0; g < list.GroupCount(); ++g) {
        TSMGroup& group = list.GetGroup(g);
        text += "group " + group.GetName() + (group.IsOn() ? " on\n" : " off\n");
        for (unsigned p = 0; p < group.Count(ltPictures); ++p) {
            const TSMPicture& picture = group.GetPicture(p);
            text += " " + picture.GetFile() + "|" + picture.GetDescription() + "|" + picture.GetSound() + "\n";
        }
        for (unsigned i = 0; i < group.Count(ltSounds); ++i)
            text += " sound " + group.GetSound(i) + "\n";
        for (unsigned i = 0; i < group.Count(ltMusic); ++i)
            text += " music " + group.GetMusic(i) + "\n";
    }
    for (unsigned f = 0; f < list.PicFolderCount(); ++f) {
        const TSMPicFolder& folder = list.GetPicFolder(f);
        text += "folder " + folder.GetPath() + "|" + folder.GetSoundFolder() + "|" + folder.GetMusicFolder() +
                (folder.IsOn() ? "|on" : "|off") + (folder.GetSubdirGroups() ? "|sub\n" : "\n");
    }
    return text;
}

TEST(ConvertedFiles, LoadBackIntoThePictureListAsTheyWereRead)
{
    for (const char* fixture : {"version0_pictures_only.cfg", "version1_groups.cfg", "version2_pro_music.cfg",
                                "version6_sections.cfg", "damaged_lines.cfg"}) {
        Sandbox sandbox;
        sandbox.PlaceLegacyFile(Fixture(fixture));
        TLegacyConversion conversion(sandbox.paths);
        ASSERT_TRUE(conversion.MakeBackup() && conversion.WriteNewConfiguration()) << conversion.Error();

        TSMPictureList read;
        ImportLegacyText(read, Fixture(fixture));
        CorrectRandomSounds(read);
        TSMPictureList loaded;
        loaded.Load(sandbox.paths.userDataDir, platform::CommonApplicationDataFolder(), "/nowhere");
        EXPECT_TRUE(loaded.IsLoaded()) << fixture;
        EXPECT_EQ(loaded.ConfigPath(), sandbox.paths.userXmlFile);
        EXPECT_EQ(Described(loaded), Described(read)) << fixture;
    }
}

TEST(ConvertedFiles, AccentedTextOfEitherEncodingComesOutAsUtf8)
{
    struct Case {
        const char* encoding;
        std::string legacy;
    };
    const Case cases[] = {
        {"Windows-1252", "Version=4.2\n[Caf\xE9;On]\n/pics/\xE9t\xE9.jpg;;Pl\xE2ge \x80 \x96\n"},
        {"UTF-8", "Version=4.2\n[Caf\xC3\xA9;On]\n/pics/\xC3\xA9t\xC3\xA9.jpg;;Pl\xC3\xA2ge \xE2\x82\xAC \xE2\x80\x93\n"},
    };
    for (const Case& c : cases) {
        const std::string xml = ConvertedXml(c.legacy);
        EXPECT_NE(xml.find("<group name=\"Caf\xC3\xA9\" on=\"true\">"), std::string::npos) << c.encoding << xml;
        EXPECT_NE(xml.find("file=\"/pics/\xC3\xA9t\xC3\xA9.jpg\""), std::string::npos) << c.encoding << xml;

        // As the slide show and the dialog get it: text to show, not replacement characters.
        Sandbox sandbox;
        WriteBytes(sandbox.paths.userXmlFile, xml);
        TSMPictureList loaded;
        loaded.Load(sandbox.paths.userDataDir, platform::CommonApplicationDataFolder(), "/nowhere");
        ASSERT_TRUE(loaded.IsLoaded()) << c.encoding;
        EXPECT_EQ(QString::fromStdString(loaded.GetGroup(0).GetName()), QString::fromUtf8(u8"Caf\u00e9"));
        EXPECT_EQ(QString::fromStdString(loaded.GetGroup(0).GetPicture(0).GetDescription()),
                  QString::fromUtf8(u8"Pl\u00e2ge \u20ac \u2013"))
            << c.encoding;
    }
}

TEST(LegacyReader, FavouriteFoldersAreReadButNotWritten)
{
    TSMPictureList list;
    ImportLegacyText(list, "Version=3.0\n[[Favorites]]\n/home/me/Pictures\n/home/me/Trips\n/home/me/Pictures\n");
    // Each line is one entry, as the file listed them: a folder listed twice stays twice.
    ASSERT_EQ(list.FavDirCount(), 3u);
    EXPECT_EQ(list.GetFavDir(1), "/home/me/Trips");
    EXPECT_EQ(list.GetFavDir(2), "/home/me/Pictures");
    EXPECT_EQ(list.GroupCount(), 0u);
}

TEST(LegacyReader, AddsToWhatTheListHolds)
{
    TSMPictureList list;
    list.AddGroup("Existing", false);
    ImportLegacyText(list, "/pics/a.jpg\n");
    ASSERT_EQ(list.GroupCount(), 1u);
    EXPECT_EQ(list.GetGroup(0).GetPicture(0).GetFile(), "/pics/a.jpg");

    // A header that names a group the list held before is no new group: its entries go to the current one.
    list.AddGroup("Second", true);
    ImportLegacyText(list, "Version=2.0.0\n[Second;On]\n/pics/b.jpg\n[New]\n/pics/c.jpg\n[New;Off]\n/pics/d.jpg\n");
    TStrList names;
    list.GetGroupNames(&names);
    EXPECT_EQ(names, (TStrList{"Existing", "Second", "New"}));
    EXPECT_EQ(list.GetGroup(0).Count(ltPictures), 2u);
    EXPECT_EQ(list.GetGroup(0).GetPicture(1).GetFile(), "/pics/b.jpg");
    EXPECT_EQ(list.GetGroup(1).Count(ltPictures), 0u);
    EXPECT_EQ(list.GetGroup(2).Count(ltPictures), 2u);
    EXPECT_TRUE(list.GetGroup(2).IsOn());
}

TEST(LegacyReader, VersionLinesCountOnlyAfterTheirEqualsSign)
{
    struct Case {
        const char* versionLine;
        bool onFlagRead; // version 1 or more, but not 2, reads a header's second field as the on flag
    };
    const Case cases[] = {
        {"Version=2.0.0", true},     {"Version=2.0.0 PRO", false}, {"Version=4.1", true},
        {"Version4.2=x", false},     {"Release=4.2", false},       {"Version=5.0", false},
    };
    for (const Case& c : cases) {
        TSMPictureList list;
        ImportLegacyText(list, std::string(c.versionLine) + "\n[Holiday;Off]\n/pics/a.jpg\n");
        const int holiday = list.FindGroup("Holiday");
        const bool readAsHeaderWithFlag = holiday >= 0 && !list.GetGroup(static_cast<unsigned>(holiday)).IsOn();
        EXPECT_EQ(readAsHeaderWithFlag, c.onFlagRead) << c.versionLine;
    }
}

TEST(LegacyFileTitleOf, ThePathsOfEitherSystem)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"C:\\Pics\\Sea.jpg", "Sea"},       {"/home/me/holiday.2007.jpg", "holiday.2007"},
        {"C:\\pics.d\\readme", "readme"},   {"C:Sea.jpg", "Sea"},
        {"/pics/12:30.jpg", "12:30"},       {"Sea", "Sea"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegacyFileTitle(c.path), c.title) << c.path;
}

TEST(LegacyFiles, TheFirstNameThatCanBeReadIsRead)
{
    testsupport::TempDir dir;
    TSMPictureList list;
    EXPECT_FALSE(ImportLegacyConfig(list, dir.str()));
    EXPECT_EQ(list.GroupCount(), 0u);

    dir.write("Tessilo.cfg", "/pics/tessilo.jpg\n");
    dir.write("TessiloPro.cfg", "/pics/pro.jpg\n");
    std::filesystem::create_directory(dir.path() / "Slidemere.cfg"); // a folder cannot be read as the file
    ASSERT_TRUE(ImportLegacyConfig(list, dir.str()));
    ASSERT_EQ(list.GroupCount(), 1u);
    ASSERT_EQ(list.GetGroup(0).Count(ltPictures), 1u);
    EXPECT_EQ(list.GetGroup(0).GetPicture(0).GetFile(), "/pics/pro.jpg");
}

} // namespace
