// What the settings dialog tells about its two stores: a configuration it could not read, and a save that
// did not happen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "piclib/SMLGroup.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "piclib/SMSave.h"
#include "piclib/SMSettings.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saver/BackgroundPage.h"
#include "saver/DescriptionsPage.h"
#include "saver/LayoutPage.h"
#include "saver/PicturesPage.h"
#include "saver/SMConfig.h"
#include "saver/TransitionsPage.h"
#include "saver/mtExporter.h"
#include "support/TempDir.h"
#include "support/WriteBeforeSwap.h"

namespace {

namespace fs = std::filesystem;

// Tests here check what the settings dialog tells and does about its two stores, the XML
// configuration file and the registry hive user.reg: files it cannot read, files another program
// writes while it is open, saves that fail, links, and values that OK must leave as they were.
// ConfigDialogStores builds a new TSMConfigForm over its own settings_ and pictures_ inside the
// user folders of ScopedUserFolders, records each question in messages_ and each exception box in
// exceptions_. WhatTheShowReads loads both stores as the slide show does, so a test can compare
// them before and after OK. SavedBytes compares written files with those kept under
// fixtures/saved, or rewrites the fixtures when SLIDEMERE_WRITE_SAVED is set. ReadFile gives a
// file's bytes, empty when it cannot be opened.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for the store tests: exception boxes go to exceptions_ for the whole test, and every
// dialog question goes to messages_ and is answered with Ok.
class ConfigDialogStores : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each exception box is collected instead of shown, so a failed save becomes a text the
        // test can compare.
        SetExceptionBoxForTesting([this](const QString& message) { exceptions_ << message; });
    }

    void TearDown() override
    {
        // The form is destroyed before the hook is cleared, so anything the dialog reports while
        // closing still lands in exceptions_.
        form_.reset();
        SetExceptionBoxForTesting({});
    }

    // The user's configuration and hive lie under the application data folder, in folders whose
    // names differ only in case, which are two folders on a case-sensitive file system.
    static fs::path ConfigPath() { return fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml"; }
    static fs::path Hive() { return fs::path(platform::ApplicationDataFolder()) / "slidemere" / "user.reg"; }

    static void WriteConfig(const std::string& bytes)
    {
        // create_directories makes any missing folder and leaves an existing one as it is; the
        // ofstream then replaces any earlier file.
        fs::create_directories(ConfigPath().parent_path());
        std::ofstream(ConfigPath(), std::ios::binary) << bytes;
    }

    TSMConfigForm& Open()
    {
        // Each Open replaces the form before it, so a test can open several dialogs in turn, each
        // reading the stores anew.
        form_ = std::make_unique<TSMConfigForm>(settings_, pictures_);
        // Every question is recorded and answered with Ok, so no modal box blocks the test and the
        // texts can be compared.
        form_->Prompts.Ask = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages_ << text;
            return QMessageBox::Ok;
        };
        form_->show();
        // Processing events after show means anything the dialog asks while opening is already in
        // messages_ when Open returns.
        QApplication::processEvents();
        return *form_;
    }

    // Members are built in declaration order and destroyed in reverse: the folders exist before
    // settings_ and pictures_ and outlive them, and form_ is destroyed before the settings and
    // list it was given.
    testsupport::ScopedUserFolders folders_;
    TSMRegistry settings_;
    TSMPictureList pictures_;
    std::unique_ptr<TSMConfigForm> form_;
    QStringList messages_;
    QStringList exceptions_;
};

TEST_F(ConfigDialogStores, AConfigurationThatCannotBeReadIsToldWithWhereTheOldFileIsKept)
{
    // The group element is never closed, so the file is not valid XML; the expected text names the
    // mismatched end tag and the .damaged name the old file will take.
    const std::string damaged = "<config><groups><group name=\"Holiday\"></groups></config>";
    WriteConfig(damaged);
    TSMConfigForm& dialog = Open();
    const QString file = QString::fromStdString(ConfigPath().string());
    EXPECT_EQ(messages_, QStringList{"The configuration file " + file
                                     + " could not be read: it is no valid XML (the end tag </groups> where </group> "
                                       "belongs).\n\nThe groups shown are the defaults. When you press OK, the old "
                                       "file is kept as "
                                     + file + ".damaged and they are saved in its place."});
    // OK moves the damaged bytes unchanged to .damaged and saves the default groups, which include
    // Default, in the file's place.
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(ReadFile(ConfigPath().string() + ".damaged"), damaged);
    EXPECT_NE(ReadFile(ConfigPath()).find("Default"), std::string::npos);

    // A second dialog over a readable file asks nothing, so messages_ stays at one.
    WriteConfig("<config/>");
    Open();
    EXPECT_EQ(messages_.size(), 1) << "a readable configuration is not mentioned";
}

TEST_F(ConfigDialogStores, ADamagedFileInTheStartFolderIsReplacedThereAndTheUsersFileIsLeftAlone)
{
    const std::string users = "<config><groups><group name=\"Holiday\" on=\"true\" /></groups></config>";
    WriteConfig(users);
    // A damaged file in the current folder is the one the dialog reads: the message names it, and
    // OK replaces it there while the user's file is left as it was.
    const testsupport::TempDir start;
    const fs::path damaged = start.write("Slidemere.xml", "<config><groups>");
    // previous is initialised before the constructor body runs, so it holds the old folder before
    // current_path changes; the destructor restores it even when an ASSERT leaves the test early.
    struct StartFolder {
        explicit StartFolder(const fs::path& folder) { fs::current_path(folder); }
        ~StartFolder() { fs::current_path(previous); }
        const fs::path previous = fs::current_path();
    } startFolder(start.path());
    TSMConfigForm& dialog = Open();
    const QString file = QString::fromStdString(damaged.string());
    EXPECT_EQ(messages_, QStringList{"The configuration file " + file
                                     + " could not be read: it is no valid XML (it ends inside an element).\n\nThe "
                                       "groups shown are the defaults. When you press OK, the old file is kept as "
                                     + file + ".damaged and they are saved in its place."});
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(ReadFile(ConfigPath()), users) << "the file that was never read stays as it was";
    EXPECT_EQ(ReadFile(damaged.string() + ".damaged"), "<config><groups>");
    EXPECT_NE(ReadFile(damaged).find("Default"), std::string::npos);
}

// An administrator's configuration for every user, which the user may not write.
TEST_F(ConfigDialogStores, OkSavesTheMachineWideConfigurationAsTheUsersOwnAndLeavesItAlone)
{
    // The machine-wide file is made read-only and its folder readable and enterable but not
    // writable, so no file can be written or renamed there.
    const fs::path machineWide = fs::path(platform::CommonApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
    const std::string everybody = "<config><groups><group name=\"Museum\" on=\"true\" /></groups></config>";
    fs::create_directories(machineWide.parent_path());
    std::ofstream(machineWide, std::ios::binary) << everybody;
    fs::permissions(machineWide, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(machineWide.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

    TSMConfigForm& dialog = Open();
    ASSERT_EQ(pictures_.GroupCount(), 1u);
    EXPECT_EQ(pictures_.GetGroup(0).GetName(), "Museum");
    // A new group gives OK something to save.
    pictures_.AddGroup("Mine", true);
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions_, QStringList{});
    EXPECT_EQ(messages_, QStringList{});
    EXPECT_TRUE(dialog.Closed());
    // OK leaves the machine-wide file byte for byte and writes the groups, Mine among them, to the
    // user's own path.
    EXPECT_EQ(ReadFile(machineWide), everybody);
    EXPECT_NE(ReadFile(ConfigPath()).find("Mine"), std::string::npos);
    // Write permission is given back to the folder so it can be cleaned up after the test.
    fs::permissions(machineWide.parent_path(), fs::perms::owner_all);

    // From now on the user's own file is the one read.
    TSMPictureList again;
    // A list loaded afresh from both folders now takes the user's file instead of the machine-wide
    // one.
    again.Load(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(), "/pictures");
    EXPECT_EQ(again.ConfigPath(), ConfigPath().string());
}

TEST_F(ConfigDialogStores, OkKeepsAsideAConfigurationThatAnotherProgramWroteMeanwhileAndSaysSo)
{
    TSMConfigForm& dialog = Open();
    // The converter writes the configuration of an earlier version while the dialog is open.
    const std::string converted = "<config><groups><group name=\"Converted\" on=\"true\" /></groups></config>";
    // Writing the file after Open and before OK plays the part of the other program; OK must
    // notice the change.
    WriteConfig(converted);
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    const QString file = QString::fromStdString(ConfigPath().string());
    EXPECT_EQ(messages_, QStringList{"While this dialog was open, another program wrote the configuration file " + file
                                     + ". That file is kept as " + file
                                     + ".other, and the groups and picture folders of this dialog are saved in its "
                                       "place."});
    // .other holds the other program's bytes, and the file itself holds the dialog's groups with
    // Default.
    EXPECT_EQ(ReadFile(ConfigPath().string() + ".other"), converted);
    EXPECT_NE(ReadFile(ConfigPath()).find("Default"), std::string::npos);
}

// An editor that saves one of the two files at the last moment of OK, after the new file is flushed and
// right before it takes the old one's place: what it wrote is not lost, and the dialog says where it is.
TEST_F(ConfigDialogStores, OkKeepsWhatAnotherProgramWritesRightBeforeItsFileIsReplacedAndSaysSo)
{
    // The hive's opening lines; each case that stands for a readable hive appends its values after
    // them.
    const std::string hiveHeader = "Windows Registry Editor Version 5.00\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere]\r\n";
    const std::string converted = "<config><groups><group name=\"Converted\" on=\"true\" /></groups></config>";
    // trait names the case in failure output, file is the name WriteBeforeSwap watches, and theirs
    // is the byte string the other program writes.
    struct Case {
        const char* trait;
        const char* file;
        std::string theirs;
        QString message; // %1 the file, %2 the file kept aside
    };
    // Three cases: the configuration, a readable hive whose values are merged, and a hive that
    // cannot be read, which is replaced whole.
    const Case cases[] = {
        {"the configuration", "Slidemere.xml", converted,
         "While this dialog was open, another program wrote the configuration file %1. That file is kept as %2, and "
         "the groups and picture folders of this dialog are saved in its place."},
        {"a display setting the user changed", "user.reg",
         hiveHeader + "\"DisplayTime\"=dword:00000007\r\n\"FontSize\"=dword:00000014\r\n",
         "While this dialog was open, another program wrote the settings file %1. That file is kept as %2; its values "
         "are saved too, except where this dialog sets the same display settings."},
        {"the settings file, unreadable", "user.reg", "junk",
         "While this dialog was open, another program wrote the settings file %1. That file is kept as %2, and the "
         "display settings of this dialog are saved in its place."},
    };
    // Each case runs once with nameSwap set and once without, and the trait text tells which of
    // the two failed.
    for (const bool nameSwap : {true, false}) {
        for (const Case& c : cases) {
            const std::string trait = std::string(c.trait) + (nameSwap ? "" : ", without a swap");
            // Each iteration gets new user folders and resets the form, settings and messages, so
            // no case sees files or values left by the one before.
            const testsupport::ScopedUserFolders folders;
            form_.reset();
            settings_.RestoreDefaults();
            messages_.clear();
            WriteConfig("<config><groups><group name=\"Cats\" on=\"true\" /></groups></config>");
            {
                platform::Registry registry;
                ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
                // DisplayTime 8 is stored and 55 set in the dialog, so in every case the registry
                // must hold 55 after OK.
                registry.WriteInteger("DisplayTime", 8);
            }
            TSMConfigForm& dialog = Open();
            dialog.tabImages->sbTime->setValue(55);
            const fs::path file = std::string(c.file) == "user.reg" ? Hive() : ConfigPath();
            {
                // The editor exists only around the click and must have written during it; it is
                // destroyed before the files are checked.
                const testsupport::WriteBeforeSwap editor(c.file, c.theirs, nameSwap);
                dialog.CmdOk->click();
                EXPECT_TRUE(editor.Written()) << trait;
            }
            EXPECT_TRUE(dialog.Closed()) << trait;
            EXPECT_EQ(exceptions_, QStringList{}) << trait;
            const QString shown = QString::fromStdString(file.string());
            EXPECT_EQ(messages_, QStringList{c.message.arg(shown, shown + ".other")}) << trait;
            EXPECT_EQ(ReadFile(file.string() + ".other"), c.theirs) << trait;
            // The dialog's groups, with Cats, are saved in every case, even when the other program
            // wrote only the hive.
            EXPECT_NE(ReadFile(ConfigPath()).find("Cats"), std::string::npos) << trait;
            platform::Registry registry;
            ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false)) << trait;
            EXPECT_EQ(registry.ReadInteger("DisplayTime"), 55) << trait;
            // Only the merging case holds FontSize: its dword 00000014 is hexadecimal for 20,
            // which must stay, while its DisplayTime 7 gives way to the dialog's 55.
            if (c.theirs.find("FontSize") != std::string::npos) {
                EXPECT_EQ(registry.ReadInteger("FontSize"), 20) << trait << ": the other program's value stays";
            }
        }
    }
}

TEST_F(ConfigDialogStores, OkMakesTheFilesThatLinksNameWhenTheyAreNotThereYet)
{
    // Both store paths become links into dotfiles, naming files that do not exist yet.
    const fs::path dotfiles = fs::path(platform::ApplicationDataFolder()) / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(ConfigPath().parent_path());
    fs::create_directories(Hive().parent_path());
    fs::create_symlink(dotfiles / "Slidemere.xml", ConfigPath());
    fs::create_symlink(dotfiles / "user.reg", Hive());
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(messages_, QStringList{}) << "a file that is not there yet is no damage";
    dialog.tabImages->sbTime->setValue(55);
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions_, QStringList{});
    EXPECT_TRUE(dialog.Closed());
    // OK writes through the links: they stay links, and the new files appear in dotfiles, with 55
    // stored as dword 00000037, its hexadecimal form.
    EXPECT_TRUE(fs::is_symlink(ConfigPath()));
    EXPECT_TRUE(fs::is_symlink(Hive()));
    EXPECT_NE(ReadFile(dotfiles / "Slidemere.xml").find("Default"), std::string::npos);
    EXPECT_NE(ReadFile(dotfiles / "user.reg").find("\"DisplayTime\"=dword:00000037"), std::string::npos);

    // A link into a folder that is not there: the save says why.
    form_.reset();
    // The configuration link now points into a missing folder; OK must fail with a text naming the
    // link, its target and that folder, and the dialog stays open.
    fs::remove(ConfigPath());
    fs::create_symlink(dotfiles / "gone" / "Slidemere.xml", ConfigPath());
    TSMConfigForm& again = Open();
    again.CmdOk->click();
    EXPECT_EQ(exceptions_, QStringList{"The configuration file could not be saved: "
                                       + QString::fromStdString(ConfigPath().string() + ": it is a link to "
                                                                + (dotfiles / "gone" / "Slidemere.xml").string()
                                                                + ", whose folder " + (dotfiles / "gone").string()
                                                                + " is not there")});
    EXPECT_FALSE(again.Closed());
}

TEST_F(ConfigDialogStores, ASettingsFileThatCannotBeReadIsToldWithTheConfigurationAndKeptAsideByOk)
{
    // Both stores are unreadable, a truncated configuration and a hive path that is a folder, and
    // one question on opening tells of both, configuration first.
    WriteConfig("<config><groups>");
    fs::create_directories(Hive());
    TSMConfigForm& dialog = Open();
    const QString config = QString::fromStdString(ConfigPath().string());
    const QString hive = QString::fromStdString(Hive().string());
    EXPECT_EQ(messages_, QStringList{"The configuration file " + config
                                     + " could not be read: it is no valid XML (it ends inside an element).\n\nThe "
                                       "groups shown are the defaults. When you press OK, the old file is kept as "
                                     + config + ".damaged and they are saved in its place.\n\nThe settings file " + hive
                                     + " could not be read: it is a folder, not a file.\n\nThe display settings shown "
                                       "are the defaults. When you press OK, the old file is kept as "
                                     + hive + ".damaged and they are saved in its place."});
    dialog.tabImages->sbTime->setValue(55);
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions_, QStringList{});
    // OK adds no second message, since the damage was already told on opening.
    EXPECT_EQ(messages_.size(), 1) << "nothing more to tell";
    EXPECT_TRUE(dialog.Closed());
    // The folder is renamed to .damaged as a whole, and a new hive holding DisplayTime 55 takes
    // its place.
    EXPECT_TRUE(fs::is_directory(Hive().string() + ".damaged"));
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 55);
}

TEST_F(ConfigDialogStores, ASettingsFileDamagedWhileTheDialogIsOpenIsKeptAsideAndTold)
{
    // The hive is filled with junk only after the dialog has opened, so the damage is found when
    // OK saves and is told then, in a text unlike the one shown on opening.
    WriteConfig("<config/>");
    TSMConfigForm& dialog = Open();
    fs::create_directories(Hive().parent_path());
    std::ofstream(Hive(), std::ios::binary) << "junk";
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    const QString hive = QString::fromStdString(Hive().string());
    EXPECT_EQ(messages_, QStringList{"The settings file " + hive + " could not be read. It is kept as " + hive
                                     + ".damaged, and the display settings are saved in its place."});
    EXPECT_EQ(ReadFile(Hive().string() + ".damaged"), "junk");
}

TEST_F(ConfigDialogStores, AFailedSaveNamesTheFileAndTheReasonAndChangesNeitherStore)
{
    const std::string config = "<config><groups><group name=\"Cats\" on=\"true\" /></groups></config>";
    WriteConfig(config);
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("DisplayTime", 8);
    }
    // The hive's bytes before the dialog opens, to prove that a failed save puts the registry back
    // as it was.
    const std::string hive = ReadFile(Hive());
    TSMConfigForm& dialog = Open();
    dialog.tabImages->sbTime->setValue(55);
    // The file has turned into a folder: the new file cannot take its place.
    fs::remove(ConfigPath());
    // A folder with a child stands in place of the file, so the save fails with "not a plain file"
    // and the dialog stays open.
    fs::create_directories(ConfigPath() / "kept");
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions_, QStringList{"The configuration file could not be saved: "
                                       + QString::fromStdString(ConfigPath().string()) + ": not a plain file"});
    EXPECT_FALSE(dialog.Closed());
    EXPECT_EQ(ReadFile(Hive()), hive) << "the registry is put back as it was";

    // Cancel closes without writing: the hive keeps its bytes and the folder is still there.
    dialog.CmdCancel->click();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(ReadFile(Hive()), hive);
    EXPECT_TRUE(fs::is_directory(ConfigPath() / "kept"));
}

TEST_F(ConfigDialogStores, OkKeepsTheValuesAfterOneItCouldNotUnderstand)
{
    WriteConfig("<config><groups><group name=\"Cats\" on=\"true\" /></groups></config>");
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        // DisplayTime stored as a string has the wrong type, so the dialog shows the default, and
        // OK leaves the string as stored along with FontSize and MPRows.
        registry.WriteString("DisplayTime", "7");
        registry.WriteInteger("FontSize", 30);
        registry.WriteInteger("MPRows", 3);
    }
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(dialog.tabImages->sbTime->value(), smsettings::DisplayTime.Default);
    dialog.CmdOk->click();
    ASSERT_TRUE(dialog.Closed());

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("FontSize"), 30);
    EXPECT_EQ(registry.ReadInteger("MPRows"), 3);
    EXPECT_EQ(registry.ReadString("DisplayTime"), "7") << "a value not understood is left as it was stored";
}

TEST_F(ConfigDialogStores, OkWritesBackOnlyWhatTheUserChanged)
{
    // The file gives group_time 0, which GroupSwitchTime in the registry must still hold after OK.
    WriteConfig("<config><global_options><display_options switch_groups=\"true\" group_time=\"0\"/>"
                "</global_options><groups><group name=\"Cats\" on=\"true\" /></groups></config>");
    // A 32-byte value with only its first eight bytes set, stored with no GradientCount beside it.
    const std::array<std::uint8_t, 32> colours = {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        // Out of the dialog's ranges, and colours without their count.
        registry.WriteInteger("DisplayTime", 500);
        registry.WriteInteger("MPRows", 9);
        registry.WriteInteger("FrameOverlap", 30);
        registry.WriteInteger("PicturePosition", 8);
        registry.WriteInteger("FontStyle", 0x31);
        registry.WriteInteger("GradDir", 6);
        registry.WriteString("FontName", "No Such Font Here");
        registry.WriteBinaryData("GradientColors", colours.data(), static_cast<int>(colours.size()));
    }
    TSMConfigForm& dialog = Open();
    // Each display page is made current in turn with events processed, so every page has been
    // shown before OK, and none may write over the stored values by doing so.
    for (QWidget* page : std::initializer_list<QWidget*>{dialog.tabImages, dialog.tabDescription, dialog.tabColors,
                                                         dialog.tabSize, dialog.tabTransition}) {
        dialog.pcMain->setCurrentWidget(page);
        QApplication::processEvents();
    }
    // A change on each page of display settings, none of them of the values above.
    dialog.tabImages->SwitchGroupsBox->click();
    dialog.tabImages->SwitchGroupsBox->click();
    dialog.tabDescription->sbFontSize->setValue(20);
    dialog.tabSize->cbProportional->click();
    dialog.tabTransition->cbTransition->click();
    dialog.CmdOk->click();
    ASSERT_TRUE(dialog.Closed());

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("FontSize"), 20);
    EXPECT_TRUE(registry.ReadBool("Proportional"));
    // The changed values are written, while each out-of-range value the user did not touch stays
    // as stored.
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 500);
    EXPECT_EQ(registry.ReadInteger("MPRows"), 9);
    EXPECT_EQ(registry.ReadInteger("FrameOverlap"), 30);
    EXPECT_EQ(registry.ReadInteger("PicturePosition"), 8);
    EXPECT_EQ(registry.ReadInteger("FontStyle"), 0x31);
    EXPECT_EQ(registry.ReadInteger("GradDir"), 6);
    EXPECT_EQ(registry.ReadString("FontName"), "No Such Font Here");
    EXPECT_EQ(registry.ReadInteger("GroupSwitchTime"), 0) << "as the configuration file gave it";
    std::array<std::uint8_t, 32> stored{};
    registry.ReadBinaryData("GradientColors", stored.data(), static_cast<int>(stored.size()));
    EXPECT_EQ(stored, colours);
}

// The display settings as the slide show reads them from the two stores, one line per setting.
std::vector<std::string> WhatTheShowReads()
{
    // The configuration file's options are taken first and the registry loaded after them, so each
    // line shows the value as both stores give it together.
    TSMRegistry settings;
    TSMPictureList pictures;
    settings.TakeFileOptions(pictures.Load(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                                           "/pictures"));
    settings.Load();
    std::vector<std::string> lines;
    // One line per setting in smsettings::All, as name and number, then the text and array values
    // that Number does not cover.
    for (const TSMSetting* setting : smsettings::All)
        lines.push_back(std::string(setting->Name) + " " + std::to_string(settings.Number(*setting)));
    // The start folder of the dialog's file browser is the dialog's own.
    lines.push_back("FontName " + settings.FontName);
    lines.push_back("SupportDir " + settings.SupportDir);
    std::string colours = "GradientColors";
    for (const int colour : settings.GradientColors)
        colours += " " + std::to_string(colour);
    lines.push_back(colours);
    std::string bits = "TransBits";
    for (const int byte : settings.TransBits)
        bits += " " + std::to_string(byte);
    lines.push_back(bits);
    return lines;
}

// OK without a change leaves the slide show as it was, whatever the stores hold: values of earlier
// versions, values the dialog shows otherwise, values only the configuration file gave.
TEST_F(ConfigDialogStores, OkWithoutAChangeLeavesWhatTheShowReadsAsItWas)
{
    const std::array<std::uint8_t, 32> colours = {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};
    const std::string groups = "<groups><group name=\"Cats\" on=\"true\" /></groups>";
    // key is the registry key written, or null for none; store writes its values; globalOptions is
    // placed before the groups in the configuration file.
    struct Case {
        const char* trait;
        const char* key;
        std::function<void(platform::Registry&)> store;
        const char* globalOptions;
    };
    const auto storeColours = [&](platform::Registry& registry) {
        registry.WriteBinaryData("GradientColors", colours.data(), static_cast<int>(colours.size()));
    };
    const Case cases[] = {
        {"no settings at all", nullptr, {}, ""},
        {"colours without their count", SMRegistryKey, storeColours, ""},
        {"colours without their count, and a background of earlier versions", SMRegistryKey,
         [&](platform::Registry& registry) {
             storeColours(registry);
             registry.WriteInteger("BgColor", 0);
             registry.WriteInteger("GradBg", 0);
         },
         ""},
        {"colours without their count, and the configuration file's gradient", SMRegistryKey, storeColours,
         "<global_options><gradient direction=\"1\" count=\"2\"><color rgb=\"255\"/><color rgb=\"65280\"/>"
         "</gradient></global_options>"},
        {"colours without their count, and the configuration file's count alone", SMRegistryKey, storeColours,
         "<global_options><gradient direction=\"2\" count=\"3\"/></global_options>"},
        {"values of earlier versions", SMRegistryKey,
         [](platform::Registry& registry) {
             registry.WriteInteger("Sequential", 1);
             registry.WriteInteger("StartImage", 2);
             registry.WriteInteger("DisplayFilename", 1);
             registry.WriteInteger("TextStyle", 5);
             registry.WriteInteger("Stretch", 1);
             registry.WriteInteger("BgColor", 0x123456);
             registry.WriteInteger("GradColor", 0x654321);
         },
         ""},
        {"the key of an earlier version", SMLegacyRegistryKeys[0],
         [&](platform::Registry& registry) {
             storeColours(registry);
             registry.WriteInteger("DisplayTime", 20);
             registry.WriteInteger("BgColor", 0x123456);
         },
         ""},
        {"values of another type", SMRegistryKey,
         [&](platform::Registry& registry) {
             registry.WriteString("DisplayTime", "7");
             registry.WriteString("GradientCount", "2");
             storeColours(registry);
         },
         "<global_options><display_options time=\"30\" sequence=\"1\" group_time=\"0\"/></global_options>"},
    };
    // Each case starts from new folders and default settings; before is read ahead of opening,
    // after follows OK with nothing changed, and every line must match.
    for (const Case& c : cases) {
        const testsupport::ScopedUserFolders folders;
        form_.reset();
        settings_.RestoreDefaults();
        WriteConfig("<config>" + std::string(c.globalOptions) + groups + "</config>");
        if (c.key) {
            platform::Registry registry;
            ASSERT_TRUE(registry.OpenKey(c.key, true)) << c.trait;
            c.store(registry);
        }
        const std::vector<std::string> before = WhatTheShowReads();
        TSMConfigForm& dialog = Open();
        // Every page is visited, so any value a page sets on showing takes part in the save.
        for (int page = 0; page < dialog.pcMain->count(); ++page) {
            dialog.pcMain->setCurrentIndex(page);
            QApplication::processEvents();
        }
        dialog.CmdOk->click();
        ASSERT_TRUE(dialog.Closed()) << c.trait;
        const std::vector<std::string> after = WhatTheShowReads();
        // The sizes are compared first so the loop below cannot read past the end of after.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << c.trait;
    }
}

TEST_F(ConfigDialogStores, OkWritesTheGradientTheUserChangedWithTheColoursShown)
{
    WriteConfig("<config><groups><group name=\"Cats\" on=\"true\" /></groups></config>");
    const std::array<std::uint8_t, 32> colours = {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteBinaryData("GradientColors", colours.data(), static_cast<int>(colours.size()));
    }
    TSMConfigForm& dialog = Open();
    dialog.pcMain->setCurrentWidget(dialog.tabColors);
    QApplication::processEvents();
    // Adding a colour is the one change; the stored count then becomes 2.
    dialog.tabColors->ActAddColor->trigger();
    dialog.CmdOk->click();
    ASSERT_TRUE(dialog.Closed());

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    // The 32 stored bytes come out all zero: the dialog writes the colours it showed, not the
    // eight stored bytes it did not show.
    EXPECT_EQ(registry.ReadInteger("GradientCount"), 2);
    std::array<std::uint8_t, 32> stored{};
    registry.ReadBinaryData("GradientColors", stored.data(), static_cast<int>(stored.size()));
    EXPECT_EQ(stored, (std::array<std::uint8_t, 32>{})) << "the black the dialog showed, not the colours it did not";
}

// What the two stores and an exported saver hold, byte for byte, for a configuration that uses every
// value: the files kept in tests/fixtures/saved. SLIDEMERE_WRITE_SAVED=1 writes them anew instead, for a
// change of the formats that is meant.
class SavedBytes : public ::testing::Test {
protected:
    // Paths of the kept files, in the saved folder under SLIDEMERE_FIXTURES.
    static fs::path Fixture(const std::string& name) { return fs::path(SLIDEMERE_FIXTURES) / "saved" / name; }

    void Expect(const fs::path& written, const std::string& fixture) const
    {
        // When the variable is set, whatever its value, the written file overwrites the fixture
        // and nothing is compared.
        if (std::getenv("SLIDEMERE_WRITE_SAVED")) {
            fs::copy_file(written, Fixture(fixture), fs::copy_options::overwrite_existing);
            return;
        }
        EXPECT_EQ(ReadFile(written), ReadFile(Fixture(fixture))) << fixture;
    }

    testsupport::ScopedUserFolders folders_;
    // Read once per test after folders_ is built, since members are initialised in declaration
    // order.
    const fs::path dataDir_ = platform::ApplicationDataFolder();
};

TEST_F(SavedBytes, TheStoresAndTheSaverFileOfARichConfigurationStayTheSame)
{
    // The rich input fixture is copied into place as the user's configuration.
    const fs::path config = dataDir_ / "Slidemere" / "Slidemere.xml";
    fs::create_directories(config.parent_path());
    fs::copy_file(Fixture("rich_input.xml"), config);
    {
        // Values of the slide show, and one that the registry gives over the file.
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("LastGroup", 1);
        registry.WriteInteger("DisplayTime", 9);
    }

    TSMRegistry settings;
    TSMPictureList pictures;
    settings.TakeFileOptions(pictures.Load(dataDir_.string(), platform::CommonApplicationDataFolder(), "/pictures"));
    ASSERT_TRUE(pictures.IsLoaded());
    settings.Load();
    // FrameOverlap is set in memory after loading, so the saved files also carry a value changed
    // after the stores were read.
    settings.FrameOverlap = 6;
    // Both stores are written by one call, and each is then compared with its fixture.
    SaveSettingsAndPictures(settings, pictures);
    Expect(config, "rich_saved.xml");
    Expect(dataDir_ / "slidemere" / "user.reg", "rich_user.reg");

    const testsupport::TempDir dir;
    // A group of two picture files holding plain bytes, one of them with a caption that contains
    // quotation marks.
    TSMGroup group("Holiday");
    group.AddPicture(TSMPicture(dir.write("a.png", "first picture").string(), "Beach \"1\"", ""));
    group.AddPicture(TSMPicture(dir.write("b.JPG", "second").string(), "", ""));
    const fs::path stub = dir.write("ostrel", "#stub\n");
    const fs::path saver = dir.path() / "Holiday.scr";
    TExporter exporter(saver.string(), group, "The Holiday Screen Saver", "Me", nmDescriptions, stub.string());
    {
        // The export settings are filled while the exporter's lock is held and before start, then
        // four fields are set by hand.
        QMutexLocker locked(&exporter.Lock());
        TSMExportSettings& block = *FillExportSettings(exporter.GetSettings(), settings);
        block.UseTransitions = 1;
        std::copy(settings.TransBits.begin(), settings.TransBits.end(), std::begin(block.TransBits));
        block.DispClock = 1;
        block.UserChangeDesc = 1;
    }
    bool succeeded = false;
    // DirectConnection runs the lambda in the thread that emits ExportDone; wait() returns only
    // once that thread has finished, so succeeded is read after any emission.
    QObject::connect(&exporter, &TExporter::ExportDone, &exporter, [&](bool done, const QString&) { succeeded = done; },
                     Qt::DirectConnection);
    exporter.start();
    exporter.wait();
    ASSERT_TRUE(succeeded);
    Expect(saver, "rich_saver.scr");
}

} // namespace
