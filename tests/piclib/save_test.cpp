/*
 * Checks that SaveSettingsAndPictures moves the display options a configuration file keeps in
 * global_options into the user's registry hive, while writing the picture list back to the file.
 * The DialogStores fixture gives each test its own user folders and a fresh configuration file.
 * Open loads both stores in the dialog's order, and SavedValues reduces every setting to one text
 * so that two openings can be compared. The failure cases block the hive, its lock file or the
 * configuration file. They then check that TSMSaveError names the path and that neither store
 * keeps a partial save.
 */
#include "piclib/SMSave.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "PiclibTestSupport.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "support/FileEvents.h"
#include "support/TempDir.h"

using piclibtest::ReadBytes;
namespace fs = std::filesystem;

namespace {

// Display settings kept only in the configuration file, as a demo configuration keeps them.
const std::string ConfigWithOptions =
    "<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n"
    "<display_options preview=\"false\" time=\"6\" sequence=\"1\" switch_groups=\"false\" group_time=\"0\" "
    "use_sound=\"true\" last_as_wallpaper=\"false\" />\r\n"
    "<captions show=\"true\" vpos=\"false\" hpos=\"1\" />\r\n<clock show=\"true\" vpos=\"true\" hpos=\"2\" />\r\n"
    "<font name=\"DejaVu Sans\" size=\"28\" color=\"16777215\" style=\"9\" shadow=\"8\" shadow_color=\"4210752\" "
    "shadow_size=\"3\" shadow_type=\"0\" />\r\n"
    "<gradient direction=\"2\" count=\"2\">\r\n<color rgb=\"3158064\" />\r\n<color rgb=\"0\" />\r\n</gradient>\r\n"
    "<frame type=\"2\" width=\"10\" depth=\"4\" color=\"12632256\" overlap=\"0\" />\r\n"
    "<layout stretch_type=\"3\" proportional=\"true\" stretch_pct=\"90\" position=\"4\" rows=\"1\" cols=\"1\" />\r\n"
    "<transitions on=\"true\" speed=\"7\" transitions=\"255\" />\r\n"
    "<support_dir path=\"/opt/slidemere/\" />\r\n<last_displayed index=\"4\" />\r\n"
    "</global_options>\r\n<groups>\r\n<group name=\"Demo\" on=\"true\" />\r\n</groups>\r\n</config>\r\n";

// Every value the settings dialog keeps, as one text to compare.
std::string SavedValues(const TSMRegistry& s)
{
    std::ostringstream out;
    // FontStyle is widened to int because it holds a single byte (SetNumber keeps only 0xF3 of
    // 0x1F3), and streaming it as a char would print a character instead of its number.
    out << s.Preview << ' ' << s.DisplayTime << ' ' << s.DisplaySequence << ' ' << s.SwitchGroups << ' '
        << s.GroupSwitchTime << ' ' << s.StartupDirectory << ' ' << s.LastAsWP << ' ' << s.SoundEnabled << ' '
        << s.ShowDescription << ' ' << s.ShowClock << ' ' << s.FontName << ' ' << s.FontSize << ' ' << s.FontColor
        << ' ' << s.FontPos << ' ' << s.ClockPos << ' ' << s.DescHorz << ' ' << s.ClockHorz << ' '
        << int(s.FontStyle) << ' ' << s.FontShadowPos << ' ' << s.FontShadowColor << ' ' << s.FontShadowSize << ' '
        << s.Font3DType << ' ' << s.GradDir << ' ' << s.GradientCount << ' ' << s.FrameType << ' ' << s.FrameWidth
        << ' ' << s.FrameDepth << ' ' << s.FrameColor << ' ' << s.FrameOverlap << ' ' << s.StretchType << ' '
        << s.Proportional << ' ' << s.StretchPercent << ' ' << s.StretchMethod << ' ' << s.PicturePosition << ' '
        << s.MPRows << ' ' << s.MPCols << ' ' << s.UseTransitions << ' ' << s.TransSpeed << ' ' << s.SupportDir
        << ' ' << s.LastDisplayed;
    // All eight colours and all 32 transition bytes are appended whatever GradientCount says, so a
    // change in a slot beyond the count still shows in the comparison; the int loop variables make
    // the bytes print as numbers.
    for (int colour : s.GradientColors)
        out << ' ' << colour;
    for (int byte : s.TransBits)
        out << ' ' << byte;
    return out.str();
}

// The settings dialog's stores in a sandbox: the configuration file and the registry of the user.
class DialogStores : public ::testing::Test {
protected:
    // The members, and with them the sandboxed user folders, exist before this body runs, so
    // ConfigFile() already points inside the sandbox.
    DialogStores()
    {
        fs::create_directories(ConfigFile().parent_path());
        // The file is written in binary so its \r\n endings stay byte for byte, which the failure
        // cases rely on when they compare the file with ConfigWithOptions.
        std::ofstream(ConfigFile(), std::ios::binary) << ConfigWithOptions;
    }

    static fs::path ConfigFile() { return fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml"; }
    static fs::path Hive() { return fs::path(platform::ApplicationDataFolder()) / "slidemere" / "user.reg"; }

    // Loads both stores as the dialog does: defaults, the file's options, then the registry.
    void Open(TSMPictureList& pictures)
    {
        // The order matters: the file's options land on top of the defaults, and the registry is
        // read last, so its values win and anything it lacks keeps the file's value.
        settings_.RestoreDefaults();
        settings_.TakeFileOptions(
            pictures.Load(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(), "/pictures"));
        settings_.Load();
    }

    std::string ValuesAfterOpening()
    {
        // A new picture list each time means the values come only from what is on disk, not from
        // an earlier opening.
        TSMPictureList pictures;
        Open(pictures);
        return SavedValues(settings_);
    }

    testsupport::ScopedUserFolders folders_;
    TSMRegistry settings_;
};

TEST_F(DialogStores, SettingsKeptOnlyInTheFileMoveIntoTheRegistryWithOneReadAndOneReplace)
{
    // Taken before anything is saved, so it records the values as the file alone supplies them.
    const std::string before = ValuesAfterOpening();
    EXPECT_EQ(settings_.FontName, "DejaVu Sans");
    EXPECT_EQ(settings_.SupportDir, "/opt/slidemere/");
    EXPECT_EQ(settings_.LastDisplayed, 4);
    TSMPictureList pictures;
    Open(pictures);
    pictures.AddGroup("Added", true);
    {
        platform::Registry registry;
        // Creating an unrelated key means a hive already exists on disk, so the save has to open
        // the one that is there rather than start a new file.
        ASSERT_TRUE(registry.OpenKey("Software\\Other", true));
    }
    // Watching begins only here, so the open made by the registry above is not counted.
    testsupport::FileEvents events(Hive().parent_path().string());
    SaveSettingsAndPictures(settings_, pictures);
    // One open and one rename onto the hive: the save reads the existing hive once and replaces it
    // in one step.
    EXPECT_EQ(events.Opens("user.reg"), 1);
    EXPECT_EQ(events.RenamesOnto("user.reg"), 1);

    const std::string saved = ReadBytes(ConfigFile());
    // The options have left the file, yet reopening gives the same values, so they now come from
    // the registry; the added group shows the picture list was written too.
    EXPECT_EQ(saved.find("global_options"), std::string::npos);
    EXPECT_NE(saved.find("Added"), std::string::npos);
    EXPECT_EQ(ValuesAfterOpening(), before);
}

TEST_F(DialogStores, AValueOnlyTheFileHeldDoesNotReplaceOneASlideShowStoredMeanwhile)
{
    TSMPictureList pictures;
    Open(pictures);
    ASSERT_EQ(settings_.LastDisplayed, 4);
    {
        // A slide show ends while the dialog is open.
        platform::Registry registry;
        // Written after Open, so the settings in memory still carry the file's 4 and
        // /opt/slidemere/.
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("LastDisplayed", 9);
        registry.WriteString("SupportDir", "/usr/share/slidemere/");
    }
    SaveSettingsAndPictures(settings_, pictures);
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    // The values the registry received in the meantime survive, while DisplayTime, which came from
    // the file and had nothing newer, is saved.
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), 9);
    EXPECT_EQ(registry.ReadString("SupportDir"), "/usr/share/slidemere/");
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 6) << "the rest is saved";
}

TEST_F(DialogStores, ARegistryThatCannotBeWrittenLeavesBothStoresAsTheyWere)
{
    const std::string before = ValuesAfterOpening();
    struct Case {
        const char* obstacle;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the registry's folder is a file", [] {
             // Only the hive folder's parent is created, so a plain file can take the hive
             // folder's own path.
             fs::create_directories(Hive().parent_path().parent_path());
             std::ofstream(Hive().parent_path(), std::ios::binary) << "a file";
         }},
        {"a folder has the lock file's name", [] { fs::create_directories(Hive().string() + ".lock/x"); }},
    };
    for (const Case& c : cases) {
        // Each case starts with no hive folder, so the last case's obstacle does not carry over.
        fs::remove_all(Hive().parent_path());
        c.make();
        TSMPictureList pictures;
        Open(pictures);
        // Unsaved changes to both stores; if either one reached the disk, the checks below would
        // see it.
        settings_.DisplayTime = 99;
        pictures.AddGroup("Added", true);
        try {
            SaveSettingsAndPictures(settings_, pictures);
            ADD_FAILURE() << c.obstacle << ": saved";
        } catch (const TSMSaveError& error) {
            EXPECT_NE(std::string(error.what()).find(Hive().string()), std::string::npos) << error.what();
        }
        // The configuration file must be untouched, with global_options still in it, not merely
        // readable.
        EXPECT_EQ(ReadBytes(ConfigFile()), ConfigWithOptions) << c.obstacle;
        // With the obstacle gone, reopening reads the file alone, and it must give the same values
        // as at the start.
        fs::remove_all(Hive().parent_path());
        EXPECT_EQ(ValuesAfterOpening(), before) << c.obstacle;
    }
}

TEST_F(DialogStores, ARegistryFileThatCannotBeReadIsKeptAsideAndBothStoresAreSaved)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\r\nbroken\r\n";
    // The writable pass runs first; each pass clears the hive folder, so the .damaged copy it
    // leaves cannot hide a stray copy in the second pass.
    for (const bool configWritable : {true, false}) {
        fs::remove_all(Hive().parent_path());
        fs::create_directories(Hive().parent_path());
        std::ofstream(Hive(), std::ios::binary) << damaged;
        TSMPictureList pictures;
        Open(pictures);
        const TSMUnreadableConfig& unreadable = settings_.UnreadableFile();
        EXPECT_EQ(unreadable.path, Hive().string());
        // The second line, "broken", is where reading stops.
        EXPECT_EQ(unreadable.reason, "line 2: unexpected text");
        EXPECT_EQ(unreadable.keptAs, Hive().string() + ".damaged");
        settings_.DisplayTime = 99;
        if (!configWritable) {
            fs::remove(ConfigFile());
            // A folder with an entry stands where the file was, so the new configuration cannot
            // take its place.
            fs::create_directories(ConfigFile() / "keep");
            EXPECT_THROW(SaveSettingsAndPictures(settings_, pictures), TSMSaveError);
            // When the save fails, the damaged hive is moved back, and nothing stays under the
            // .damaged name.
            EXPECT_EQ(ReadBytes(Hive()), damaged) << "the damaged file is back where it was";
            EXPECT_FALSE(fs::exists(Hive().string() + ".damaged"));
            fs::remove_all(ConfigFile());
            // The folder is replaced by the original file so the next pass opens normally.
            std::ofstream(ConfigFile(), std::ios::binary) << ConfigWithOptions;
            continue;
        }
        SaveSettingsAndPictures(settings_, pictures);
        // On success, the unreadable hive is kept aside byte for byte, and a new hive holds the
        // values.
        EXPECT_EQ(ReadBytes(Hive().string() + ".damaged"), damaged);
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
        EXPECT_EQ(registry.ReadInteger("DisplayTime"), 99);
        EXPECT_EQ(ReadBytes(ConfigFile()).find("global_options"), std::string::npos);
    }
}

TEST_F(DialogStores, AConfigurationThatCannotBeWrittenPutsTheRegistryBack)
{
    for (const bool hiveExisted : {false, true}) {
        fs::remove_all(Hive().parent_path());
        if (hiveExisted) {
            platform::Registry registry;
            ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
            registry.WriteInteger("DisplayTime", 8);
            registry.WriteInteger("LastGroup", 1);
        }
        // Read before Open, so it is the hive exactly as it was before any save was tried.
        const std::string hiveBefore = hiveExisted ? ReadBytes(Hive()) : std::string();
        TSMPictureList pictures;
        Open(pictures);
        settings_.DisplayTime = 99;
        // The file has turned into a folder: the new one cannot take its place.
        fs::remove(ConfigFile());
        fs::create_directories(ConfigFile() / "keep");
        try {
            SaveSettingsAndPictures(settings_, pictures);
            ADD_FAILURE() << "saved";
        } catch (const TSMSaveError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The configuration file could not be saved: " + ConfigFile().string() + ": not a plain file");
        }
        // With no hive before, the failed save leaves none; with one before, it is back with its
        // exact bytes.
        EXPECT_EQ(fs::exists(Hive()), hiveExisted);
        if (hiveExisted) {
            EXPECT_EQ(ReadBytes(Hive()), hiveBefore);
        }
        // remove_all because the configuration path is now a folder; the file is put back for the
        // next pass.
        fs::remove_all(ConfigFile());
        std::ofstream(ConfigFile(), std::ios::binary) << ConfigWithOptions;
    }
}

} // namespace
