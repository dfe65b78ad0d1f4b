// The settings dialog's frame without a user: its pages, OK, Cancel and help; the questions it asks are
// answered by a script.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "saver/SMConfig.h"
#include "support/TempDir.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Reads the file as raw bytes into one string, so a test can search the saved configuration for a
// group name without line endings being changed.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ConfigDialog, OkWritesTheFileAndTheRegistryAndCancelWritesNothing)
{
    // Runs the same edits twice, closing with Cancel and then with OK; each expectation compares
    // against ok, so Cancel must leave both the file and the registry alone and OK must write
    // both.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Puts the starting configuration back on every pass, so "Birds" can be in the file
        // afterwards only if this pass saved it.
        WriteConfig(configText);
        {
            platform::Registry registry;
            // Removes any DisplayTime left from an earlier pass, so a value found later can only
            // come from this pass pressing OK.
            if (registry.OpenKey(SMRegistryKey, false))
                registry.DeleteValue("DisplayTime");
        }
        // Resets the shared settings before the dialog reads them, so the second pass does not
        // start from what the first one changed.
        settings_.RestoreDefaults();
        TSMConfigForm& dialog = Open();
        TPicturesPage& picturesPage = *dialog.tabImages;
        TGroupsPage& groupsPage = *dialog.tabGroups;
        // The display time spin box is what ends up as DisplayTime in the registry, checked after
        // closing.
        picturesPage.sbTime->setValue(77);
        ShowPage(dialog.tabGroups);
        // The scripted answer to the name question that adding a group asks; the group's name then
        // shows in the saved file whether the groups were written.
        inputs_ = {"Birds"};
        groupsPage.CmdAddGroup->click();
        (ok ? dialog.CmdOk : dialog.CmdCancel)->click();
        EXPECT_TRUE(dialog.Closed());

        const std::string saved = ReadFile(ConfigPath());
        EXPECT_EQ(saved.find("Birds") != std::string::npos, ok);
        platform::Registry registry;
        // The key may not exist at all, so ValueExists is only asked once it opened.
        const bool keyOpen = registry.OpenKey(SMRegistryKey, false);
        EXPECT_EQ(keyOpen && registry.ValueExists("DisplayTime"), ok);
        if (ok) {
            EXPECT_EQ(registry.ReadInteger("DisplayTime"), 77);
        }
    }
}

TEST_F(ConfigDialog, AFailedSaveShowsTheErrorKeepsTheDialogAndLeavesTheRegistry)
{
    TSMConfigForm& dialog = Open();
    TPicturesPage& picturesPage = *dialog.tabImages;
    picturesPage.sbTime->setValue(55);
    // Replaces the configuration folder with a plain file of the same name, so writing the
    // configuration file fails.
    fs::remove_all(ConfigPath().parent_path());
    std::ofstream(ConfigPath().parent_path()) << "a file where the folder was";
    dialog.CmdOk->click();
    // The failure is reported once, the dialog stays open, and DisplayTime is not written, so the
    // registry is written only after the file was saved.
    EXPECT_EQ(exceptions_.size(), 1);
    EXPECT_FALSE(dialog.Closed());
    platform::Registry registry;
    EXPECT_FALSE(registry.OpenKey(SMRegistryKey, false) && registry.ValueExists("DisplayTime"));
}

TEST_F(ConfigDialog, ARunningExportIsConfirmedBeforeTheDialogCloses)
{
    TSMConfigForm& dialog = Open();
    TPicturesPage& picturesPage = *dialog.tabImages;
    QObject exporter;
    // With an exporter set, OK first asks whether to exit during an export.
    dialog.Impl().exporter = &exporter;
    picturesPage.sbTime->setValue(33);
    // Answering Cancel keeps the dialog open and saves nothing; not even the registry key is
    // created.
    answer_ = QMessageBox::Cancel;
    dialog.CmdOk->click();
    EXPECT_EQ(messages_, QStringList({"Export in progress. Are you sure you want to exit?"}));
    EXPECT_FALSE(dialog.Closed());
    EXPECT_FALSE(platform::Registry().KeyExists(SMRegistryKey));
    answer_ = QMessageBox::Ok;
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 33);
    // Clears the pointer before the local object is destroyed, so the dialog is not left holding
    // it.
    dialog.Impl().exporter = nullptr;
}

TEST_F(ConfigDialog, HelpFollowsThePageAndSaysWhatIsMissing)
{
    testsupport::TempDir support;
    const QString folder = QString::fromStdString(support.str());
    TSMConfigForm& dialog = Open();
    // Set after Open, with a trailing slash; the message is expected to name the folder with that
    // slash.
    settings_.SupportDir = support.str() + "/";
    bool viewerFound = true;
    QString openedFile;
    int opened = 0;
    // Replaces the help launcher so no viewer starts; it records the file and context and returns
    // whether a viewer was found.
    dialog.Prompts.ShowHelp = [&](const QString& file, int context) {
        openedFile = file;
        opened = context;
        return viewerFound;
    };

    // Without the help file nothing is opened, and the user learns which file goes into which folder.
    dialog.CmdHelp->click();
    // With the file missing the launcher is never called, so the context stays 0.
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains("\"Slidemere.chm\"")) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains("folder " + folder + "/")) << messages_[0].toStdString();

    support.write("Slidemere.chm", "help");
    dialog.CmdHelp->click();
    EXPECT_EQ(openedFile, folder + "/Slidemere.chm");
    // Each page has its own help context: the first page gives 10, the size page 400.
    EXPECT_EQ(opened, 10);
    ShowPage(dialog.tabSize);
    dialog.CmdHelp->click();
    EXPECT_EQ(opened, 400);
    EXPECT_EQ(messages_.size(), 1);

    // A false return from the launcher leads to a second message, about the viewer.
    viewerFound = false;
    dialog.CmdHelp->click();
    ASSERT_EQ(messages_.size(), 2);
    EXPECT_TRUE(messages_[1].contains("viewer for .chm files")) << messages_[1].toStdString();
}

TEST_F(ConfigDialog, EveryPageHasItsAltKey)
{
    TSMConfigForm& dialog = Open();
    dialog.activateWindow();
    // Key events only reach an active window, so the test waits until the dialog is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (int page = 0; page < dialog.pcMain->count(); ++page) {
        const QString caption = dialog.pcMain->tabText(page);
        SCOPED_TRACE(caption.toStdString());
        // The mnemonic comes from the & marker in the caption; an empty sequence means the page
        // has no Alt key.
        const QKeySequence key = QKeySequence::mnemonic(caption);
        ASSERT_FALSE(key.isEmpty());
        // Moves to another page first (page 1 when testing page 0), so a pass cannot succeed by
        // staying where it was.
        dialog.pcMain->setCurrentIndex(page == 0 ? 1 : 0);
        QTest::keySequence(&dialog, key);
        EXPECT_EQ(dialog.pcMain->currentIndex(), page);
    }
}

} // namespace
