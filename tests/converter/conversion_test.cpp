#include "converter/SMConfigConversion.h"

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "converter/SMLegacyConfig.h"

using convertertest::ReadBytes;
using convertertest::Sandbox;
using convertertest::WriteBytes;
namespace fs = std::filesystem;

namespace {

const std::string Legacy = "Version=4.2\n[Trips;On]\n/pics/a.jpg;;Alps\n";
const std::string OlderLegacy = "/pics/older.jpg\n";

TEST(StartCheck, ConvertsOnlyALegacyFileWithoutAnyXmlConfiguration)
{
    struct Case {
        bool legacy, userXml, commonXml, needed;
    };
    const Case cases[] = {
        {true, false, false, true},  {false, false, false, false}, {true, true, false, false},
        {true, false, true, false},  {true, true, true, false},
    };
    for (const Case& c : cases) {
        Sandbox sandbox;
        if (c.legacy)
            sandbox.PlaceLegacyFile(Legacy);
        if (c.userXml)
            WriteBytes(sandbox.paths.userXmlFile, "<config />");
        if (c.commonXml)
            WriteBytes(sandbox.paths.commonXmlFile, "<config />");
        EXPECT_EQ(ConversionNeeded(sandbox.paths), c.needed) << c.legacy << c.userXml << c.commonXml;
    }
}

TEST(StartCheck, AnOlderProductsFileInTheWindowsFolderStartsNothing)
{
    Sandbox sandbox;
    WriteBytes(fs::path(sandbox.paths.legacyFile).replace_filename("TessiloPro.cfg"), Legacy);
    WriteBytes(fs::path(sandbox.paths.legacyFile).replace_filename("Tessilo.cfg"), Legacy);
    EXPECT_FALSE(ConversionNeeded(sandbox.paths));
}

TEST(Conversion, MovesTheLegacyFileIntoTheBackupAndWritesTheUsersXml)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    TLegacyConversion conversion(sandbox.paths);
    ASSERT_TRUE(conversion.MakeBackup()) << conversion.Error();
    EXPECT_EQ(conversion.BackupFile(), sandbox.BackupFile().string());
    EXPECT_EQ(ReadBytes(sandbox.BackupFile()), Legacy);
    EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy) << "it leaves only once the new file is in place";

    ASSERT_TRUE(conversion.WriteNewConfiguration()) << conversion.Error();
    const std::string xml = ReadBytes(sandbox.paths.userXmlFile);
    EXPECT_NE(xml.find("<group name=\"Trips\" on=\"true\">\r\n"), std::string::npos) << xml;
    EXPECT_FALSE(sandbox.Exists(sandbox.paths.legacyFile));
    EXPECT_EQ(ReadBytes(sandbox.BackupFile()), Legacy);
    EXPECT_FALSE(sandbox.Exists(sandbox.paths.commonXmlFile));
    EXPECT_FALSE(ConversionNeeded(sandbox.paths));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(sandbox.paths.userXmlFile).parent_path()),
                            fs::directory_iterator()),
              1);
}

TEST(Conversion, CutOffAfterAnyStepItLeavesTheLegacyFileOrTheWholeXmlAndTheNextStartFinishes)
{
    std::string completeXml;
    {
        Sandbox reference;
        reference.PlaceLegacyFile(Legacy);
        TLegacyConversion conversion(reference.paths);
        ASSERT_TRUE(conversion.MakeBackup() && conversion.WriteNewConfiguration()) << conversion.Error();
        completeXml = ReadBytes(reference.paths.userXmlFile);
    }
    for (const TConversionStep step : {TConversionStep::BackupFolderMade, TConversionStep::BackupMade,
                                       TConversionStep::ConfigurationWritten, TConversionStep::LegacyFileRemoved}) {
        const int trait = static_cast<int>(step);
        Sandbox sandbox;
        sandbox.PlaceLegacyFile(Legacy);
        // The program ends at once, as when it is killed: nothing is cleaned up.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TLegacyConversion conversion(sandbox.paths);
            conversion.AfterStep = [step](TConversionStep done) {
                if (done == step)
                    _exit(0);
            };
            conversion.MakeBackup() && conversion.WriteNewConfiguration();
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << trait;

        const bool legacyInPlace = sandbox.Exists(sandbox.paths.legacyFile);
        const bool xmlInPlace = sandbox.Exists(sandbox.paths.userXmlFile);
        EXPECT_TRUE(legacyInPlace || xmlInPlace) << trait;
        if (legacyInPlace) {
            EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy) << trait;
        }
        if (xmlInPlace) {
            EXPECT_EQ(ReadBytes(sandbox.paths.userXmlFile), completeXml) << trait;
        }

        // The next start converts what is left to convert.
        if (ConversionNeeded(sandbox.paths)) {
            TLegacyConversion conversion(sandbox.paths);
            ASSERT_TRUE(conversion.MakeBackup() && conversion.WriteNewConfiguration()) << conversion.Error();
        }
        EXPECT_EQ(ReadBytes(sandbox.paths.userXmlFile), completeXml) << trait;
        EXPECT_EQ(ReadBytes(sandbox.BackupFile()), Legacy) << trait;
        EXPECT_FALSE(sandbox.Exists(sandbox.BackupFile("Slidemere (2).cfg").string())) << trait;
    }
}

TEST(Conversion, AnEarlierBackupIsKeptAndTheNewFileIsConverted)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    WriteBytes(sandbox.BackupFile(), OlderLegacy);
    WriteBytes(sandbox.BackupFile("Slidemere (2).cfg"), OlderLegacy);

    TLegacyConversion conversion(sandbox.paths);
    ASSERT_TRUE(conversion.MakeBackup()) << conversion.Error();
    ASSERT_TRUE(conversion.WriteNewConfiguration()) << conversion.Error();
    EXPECT_EQ(ReadBytes(sandbox.BackupFile()), OlderLegacy);
    EXPECT_EQ(ReadBytes(sandbox.BackupFile("Slidemere (2).cfg")), OlderLegacy);
    EXPECT_EQ(ReadBytes(sandbox.BackupFile("Slidemere (3).cfg")), Legacy);
    const std::string xml = ReadBytes(sandbox.paths.userXmlFile);
    EXPECT_NE(xml.find("/pics/a.jpg"), std::string::npos);
    EXPECT_EQ(xml.find("older"), std::string::npos);
}

TEST(Conversion, ALegacyNameThatIsNoFileIsLeftAsItIs)
{
    Sandbox sandbox;
    fs::create_directories(sandbox.paths.legacyFile);
    TLegacyConversion conversion(sandbox.paths);
    EXPECT_FALSE(conversion.MakeBackup());
    EXPECT_NE(conversion.Error().find("Is a directory"), std::string::npos) << conversion.Error();
    EXPECT_TRUE(fs::is_directory(sandbox.paths.legacyFile));
    EXPECT_FALSE(sandbox.Exists(sandbox.paths.backupFolder));
    EXPECT_FALSE(sandbox.Exists(sandbox.paths.userXmlFile));
}

TEST(Conversion, FailuresLeaveTheLegacyFileWhereItWasAndWriteNoXml)
{
    enum class Obstacle { BackupFolderIsAFile, ConfigFolderIsAFile, XmlAppearsMeanwhile };
    for (Obstacle obstacle :
         {Obstacle::BackupFolderIsAFile, Obstacle::ConfigFolderIsAFile, Obstacle::XmlAppearsMeanwhile}) {
        Sandbox sandbox;
        sandbox.PlaceLegacyFile(Legacy);
        const fs::path configFolder = fs::path(sandbox.paths.userXmlFile).parent_path();
        if (obstacle == Obstacle::BackupFolderIsAFile)
            WriteBytes(sandbox.paths.backupFolder, "not a folder");
        if (obstacle == Obstacle::ConfigFolderIsAFile)
            WriteBytes(configFolder, "not a folder");

        TLegacyConversion conversion(sandbox.paths);
        const bool backedUp = conversion.MakeBackup();
        if (obstacle == Obstacle::XmlAppearsMeanwhile)
            WriteBytes(sandbox.paths.userXmlFile, "<config />\r\n");
        const bool converted = backedUp && conversion.WriteNewConfiguration();

        EXPECT_FALSE(converted) << static_cast<int>(obstacle);
        EXPECT_FALSE(conversion.Error().empty());
        EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy) << static_cast<int>(obstacle);
        EXPECT_FALSE(sandbox.Exists(sandbox.BackupFile().string()));
        if (obstacle != Obstacle::BackupFolderIsAFile) {
            EXPECT_FALSE(sandbox.Exists(sandbox.paths.backupFolder)) << "no empty backup folder stays";
        }
        if (obstacle == Obstacle::XmlAppearsMeanwhile)
            EXPECT_EQ(ReadBytes(sandbox.paths.userXmlFile), "<config />\r\n");
        else
            EXPECT_FALSE(fs::exists(sandbox.paths.userXmlFile));
    }
}

TEST(Conversion, AnXmlConfigurationWrittenWhileTheDialogWaitedStopsTheBackup)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    TLegacyConversion conversion(sandbox.paths);
    WriteBytes(sandbox.paths.commonXmlFile, "<config />");
    EXPECT_FALSE(conversion.MakeBackup());
    EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy);
    EXPECT_FALSE(fs::exists(sandbox.paths.backupFolder));
}

TEST(RandomSounds, ADescriptionFieldReadingRandomSwapsWithTheSound)
{
    struct Case {
        const char* line;
        const char* description;
        const char* sound;
    };
    const Case cases[] = {
        {"/a.jpg;Beach;<Random>", "Beach", "<Random>"},
        {"/a.jpg;<Random>;Beach", "Beach", "<Random>"},
        {"/a.jpg;/s.wav;<Random>", "/s.wav", "<Random>"},
        {"/a.jpg;;<Random>", "", "<Random>"},
    };
    for (const Case& c : cases) {
        TSMPictureList list;
        ImportLegacyText(list, std::string("Version=3.0\n") + c.line + "\n");
        CorrectRandomSounds(list);
        const TSMPicture& picture = list.GetGroup(0).GetPicture(0);
        EXPECT_EQ(picture.GetDescription(), c.description) << c.line;
        EXPECT_EQ(picture.GetSound(), c.sound) << c.line;
    }
}

} // namespace
