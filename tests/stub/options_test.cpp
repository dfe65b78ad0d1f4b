#include "SaverFiles.h"
#include "stub/Loader.h"
#include "stub/SaverOptions.h"
#include "support/WriteBeforeSwap.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace saverfiles;
using testsupport::TempDir;

TEST(SaverOptions, FileIsNamedAfterTheSaverFile)
{
    const struct {
        const char* saver;
        const char* options;
    } cases[] = {
        {"/home/u/Beach Walk.scr", "/home/u/Beach Walk.ini"},
        {"/home/u/a.b.scr", "/home/u/a.b.ini"},
        {"/home/u/my.savers/beach", "/home/u/my.savers/beach.ini"},
        {"/usr/lib/ostrel", "/usr/lib/ostrel.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSaverOptions::OptionsFileNameFor(c.saver), c.options);
}

TEST(SaverOptions, RoundTripWritesTheDialogKeysOnly)
{
    TempDir dir;
    const QString file = QString::fromStdString((dir.path() / "Saver.ini").string());
    TSaverOptions written(file);
    written.DisplayTime = 42;
    written.DisplayOrder = 3;
    written.DisplayDescription = false;
    written.DisplayClock = true;
    written.UseTransitions = false;
    written.LastDisplayed = 7;
    written.Save();

    const std::string text = ReadAll(dir.path() / "Saver.ini");
    EXPECT_NE(text.find("[Settings]"), std::string::npos);
    EXPECT_NE(text.find("DisplayTime=42"), std::string::npos);
    EXPECT_NE(text.find("DisplayDescription=0"), std::string::npos);
    EXPECT_NE(text.find("DisplayClock=1"), std::string::npos);
    EXPECT_EQ(text.find("LastDisplayed"), std::string::npos);

    TSaverOptions read(file);
    read.Load();
    EXPECT_EQ(read.DisplayTime, 42);
    EXPECT_EQ(read.DisplayOrder, 3);
    EXPECT_FALSE(read.DisplayDescription);
    EXPECT_TRUE(read.DisplayClock);
    EXPECT_FALSE(read.UseTransitions);
    EXPECT_EQ(read.LastDisplayed, -1);

    // The slide show's last picture survives a later OK of the dialog.
    read.LastDisplayed = 5;
    read.SaveLastDisplayed();
    read.DisplayTime = 9;
    read.Save();
    TSaverOptions again(file);
    again.Load();
    EXPECT_EQ(again.LastDisplayed, 5);
    EXPECT_EQ(again.DisplayTime, 9);
}

TEST(SaverOptions, ReadDefaultsForMissingAndMalformedValues)
{
    TempDir dir;
    const fs::path file = dir.write("Saver.ini", "[Settings]\nDisplayTime=abc\nDisplayClock=7\nDisplayOrder=\n"
                                                 "UseTransitions=0\nLastDisplayed=x\n");
    TSaverOptions options(QString::fromStdString(file.string()));
    options.DisplayDescription = false; // the field's value is the read default of the switches
    options.DisplayClock = false;
    options.UseTransitions = true;
    options.Load();
    EXPECT_EQ(options.DisplayTime, 10);
    EXPECT_EQ(options.DisplayOrder, 0);
    EXPECT_EQ(options.LastDisplayed, -1);
    EXPECT_FALSE(options.DisplayDescription);
    EXPECT_TRUE(options.DisplayClock) << "any non-zero number reads as true";
    EXPECT_FALSE(options.UseTransitions);

    TSaverOptions none(QString::fromStdString((dir.path() / "none.ini").string()));
    none.Load();
    EXPECT_EQ(none.DisplayTime, 10);
    EXPECT_TRUE(none.DisplayDescription);
}

// The file is the user's as much as the saver's: OK and the show's close change their own keys and keep
// every other byte (a Windows INI file: no escapes, names as written, comments and order kept).
TEST(SaverOptions, SavesChangeOnlyTheirKeysAndKeepEveryOtherByte)
{
    TempDir dir;
    const fs::path file = dir.write("Beach.ini", "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\n"
                                                 "spaced key = value\r\ntitle=caf\xE9\r\n\r\n[Settings]\r\n"
                                                 "DisplayTime = 10\r\nLastDisplayed=3\r\n");
    TSaverOptions options(QString::fromStdString(file.string()));
    options.Load();
    EXPECT_EQ(options.LastDisplayed, 3);
    options.DisplayTime = 25;
    options.DisplayOrder = 2;
    options.DisplayDescription = false;
    options.Save();
    options.LastDisplayed = 7;
    options.SaveLastDisplayed();
    EXPECT_EQ(ReadAll(file), "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n"
                             "title=caf\xE9\r\n\r\n[Settings]\r\nDisplayTime = 25\r\nLastDisplayed=7\r\n"
                             "DisplayDescription=0\r\nDisplayClock=1\r\nDisplayOrder=2\r\nUseTransitions=1\r\n");
}

// An editor that saves the file at the last instant of a save loses nothing: the save is made again on what
// it wrote, on a file system that can swap two names in one step and on one that cannot.
TEST(SaverOptions, AWriteOfAnotherProgramDuringASaveIsKept)
{
    for (const bool nameSwap : {true, false}) {
        SCOPED_TRACE(nameSwap ? "swap" : "rename");
        TempDir dir;
        const fs::path file = dir.write("Beach.ini", "[Settings]\r\nDisplayTime=10\r\n");
        TSaverOptions options(QString::fromStdString(file.string()));
        options.Load();
        options.DisplayTime = 25;
        {
            const testsupport::WriteBeforeSwap editor("Beach.ini", "[Paths]\r\nphotos=/home/me\r\n[Settings]\r\n"
                                                                   "DisplayTime=10\r\n", nameSwap);
            options.Save();
            ASSERT_TRUE(editor.Written());
        }
        EXPECT_EQ(ReadAll(file), "[Paths]\r\nphotos=/home/me\r\n[Settings]\r\nDisplayTime=25\r\n"
                                 "DisplayDescription=1\r\nDisplayClock=1\r\nDisplayOrder=0\r\nUseTransitions=1\r\n");
        EXPECT_FALSE(fs::exists(file.string() + ".other"));
    }
}

// A program that writes again at every try has its last file kept beside; the save's keys are in place.
TEST(SaverOptions, AProgramThatWritesAtEveryTryHasItsFileKeptBeside)
{
    TempDir dir;
    const fs::path file = dir.write("Beach.ini", "[Settings]\r\nLastDisplayed=1\r\n");
    TSaverOptions options(QString::fromStdString(file.string()));
    options.LastDisplayed = 4;
    int writes = 0;
    platform::SetBeforePutInPlaceForTesting([&](const std::string& target) {
        WriteAll(target, "[Settings]\r\nLastDisplayed=" + std::to_string(100 + ++writes) + "\r\n");
    });
    options.SaveLastDisplayed();
    platform::SetBeforePutInPlaceForTesting({});
    EXPECT_EQ(ReadAll(file), "[Settings]\r\nLastDisplayed=4\r\n");
    EXPECT_EQ(ReadAll(file.string() + ".other"),
              "[Settings]\r\nLastDisplayed=" + std::to_string(100 + writes) + "\r\n");
}

// What can be read is read, the rest stays as it stands, and both saves go through.
TEST(SaverOptions, ADamagedFileIsReadAsFarAsItCanBeAndSaved)
{
    const struct {
        const char* trait;
        std::string before, after;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[Settings]\r\nDisplayTime=25\r\n",
         "\xEF\xBB\xBF[Settings]\r\nDisplayTime=25\r\nDisplayDescription=1\r\nDisplayClock=1\r\nDisplayOrder=0\r\n"
         "UseTransitions=1\r\nLastDisplayed=7\r\n"},
        {"last line without '='", "[Settings]\nDisplayTime=25\nLastDisplayed",
         "[Settings]\nDisplayTime=25\nDisplayDescription=1\nDisplayClock=1\nDisplayOrder=0\nUseTransitions=1\n"
         "LastDisplayed=7\nLastDisplayed"},
        {"junk lines", "\"%\\\n[Settings]\n\x01\x80 junk\nDisplayTime=25\n[x\n]]\n",
         "\"%\\\n[Settings]\n\x01\x80 junk\nDisplayTime=25\nDisplayDescription=1\nDisplayClock=1\nDisplayOrder=0\n"
         "UseTransitions=1\nLastDisplayed=7\n[x\n]]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trait);
        TempDir dir;
        const fs::path file = dir.write("Saver.ini", c.before);
        TSaverOptions options(QString::fromStdString(file.string()));
        options.Load();
        EXPECT_EQ(options.DisplayTime, 25);
        EXPECT_EQ(options.LastDisplayed, -1);
        EXPECT_NO_THROW(options.Save());
        options.LastDisplayed = 7;
        EXPECT_NO_THROW(options.SaveLastDisplayed());
        EXPECT_EQ(ReadAll(file), c.after);
    }
}

// A pipe in the options file's place is neither waited on nor written through: every key keeps its default,
// and the last picture is not written.
TEST(SaverOptions, AnOptionsFileThatIsAPipeIsReadAsNone)
{
    TempDir dir;
    const fs::path pipe = dir.path() / "Saver.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TSaverOptions options(QString::fromStdString(pipe.string()));
    options.DisplayTime = 42;
    options.Load();
    EXPECT_EQ(options.DisplayTime, 10);
    EXPECT_EQ(options.LastDisplayed, -1);
    EXPECT_THROW(options.SaveLastDisplayed(), std::runtime_error);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// An options file kept through a link (a managed dot-file) before its first save: the save makes the file the
// link names, and a link into a folder that is not there says so.
TEST(SaverOptions, ALinkToAnOptionsFileNotThereYetMakesTheFileItNames)
{
    TempDir dir;
    fs::create_directories(dir.path() / "dotfiles");
    const fs::path link = dir.path() / "Saver.ini";
    fs::create_symlink(dir.path() / "dotfiles" / "Saver.ini", link);
    TSaverOptions options(QString::fromStdString(link.string()));
    options.Load();
    options.DisplayTime = 42;
    options.Save();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadAll(dir.path() / "dotfiles" / "Saver.ini").find("DisplayTime=42"), std::string::npos);

    const fs::path lost = dir.path() / "Lost.ini";
    fs::create_symlink(dir.path() / "gone" / "Lost.ini", lost);
    try {
        TSaverOptions(QString::fromStdString(lost.string())).Save();
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
        const fs::path gone = dir.path() / "gone";
        EXPECT_EQ(std::string(error.what()), lost.string() + ": it is a link to " + (gone / "Lost.ini").string()
                                                  + ", whose folder " + gone.string() + " is not there");
    }
}

TEST(SaverOptions, UnwritableFileRaises)
{
    TempDir dir;
    const fs::path notAFolder = dir.write("file", "x");
    TSaverOptions options(QString::fromStdString((notAFolder / "Saver.ini").string()));
    EXPECT_THROW(options.Save(), std::runtime_error);
    EXPECT_THROW(options.SaveLastDisplayed(), std::runtime_error);
}

TEST(SaverOptions, SnapshotDecidesWhatTheUserMayNotChange)
{
    TempDir dir;
    const fs::path file = dir.write("Saver.ini", "[Settings]\nDisplayDescription=0\nDisplayClock=1\n");
    const struct {
        int dispDesc, userChangeDesc, dispClock, userChangeClock;
        bool description, clock;
    } cases[] = {
        {1, 1, 0, 1, false, true}, // the user's file wins where the user may change
        {1, 0, 0, 0, true, false}, // the snapshot wins where the user may not
        {0, 0, 1, 1, false, true},
    };
    for (const auto& c : cases) {
        TSMExportSettings snapshot = DefaultExportSettings();
        snapshot.DispDesc = std::uint8_t(c.dispDesc);
        snapshot.UserChangeDesc = std::uint8_t(c.userChangeDesc);
        snapshot.DispClock = std::uint8_t(c.dispClock);
        snapshot.UserChangeClock = std::uint8_t(c.userChangeClock);
        TSaverOptions options(QString::fromStdString(file.string()));
        TakeSnapshotDefaults(options, snapshot);
        options.Load();
        EnforceSnapshot(options, snapshot);
        EXPECT_EQ(options.DisplayDescription, c.description);
        EXPECT_EQ(options.DisplayClock, c.clock);
    }
}

} // namespace
