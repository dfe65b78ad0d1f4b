// The settings dialog without a user: the questions it asks are answered by a script, and the pages are
// driven through their handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QFileSystemModel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QRadioButton>
#include <QScreen>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QProgressBar>
#include <QThread>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QStackedWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/Kyv3DLabel.h"
#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"
#include "components/KyvFXImage.h"
#include "components/KyvListBox.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saver/SMConfig.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SortOptions.h"
#include "saver/mtFileFind.h"
#include "support/TempDir.h"
#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

const char* const fallbackLikeText = R"(<?xml version="1.0" ?>
<config>
<groups><group name="Default" on="false" /></groups>
<picfolders><picfolder pics="/home/me/Pictures" on="true" subdir_groups="no" /></picfolders>
</config>
)";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ConfigDialog, OpensOnThePicturesOfTheFirstGroupWithTheStoredSettings)
{
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("DisplayTime", 42);
        registry.WriteInteger("DisplaySequence", 2);
    }
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), "Slidemere Settings");
    EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tabImages);
    EXPECT_EQ(dialog.tabImages->Lists().ListPanel->text(), "Pictures");
    ASSERT_EQ(dialog.tabImages->Lists().tbImageGroups->count(), 2);
    EXPECT_EQ(dialog.tabImages->Lists().tbImageGroups->tabText(1), "Dogs");
    EXPECT_EQ(Rows(dialog.tabImages->Lists().lbImageList), QStringList({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(dialog.tabImages->sbTime->value(), 42);
    EXPECT_TRUE(dialog.tabImages->CmdDOFromLast->isChecked());
    EXPECT_EQ(dialog.tabImages->Lists().ItemCopy->actions().size(), 2);
    EXPECT_FALSE(dialog.tabImages->Lists().ItemCopy->actions()[0]->isEnabled());
    EXPECT_TRUE(dialog.tabImages->Lists().ItemMove->actions()[1]->isEnabled());
}

// Which entries of "Copy To Group" and "Move To Group" can be chosen, in group order.
std::vector<bool> GroupEntriesEnabled(const TSMConfigForm& dialog)
{
    std::vector<bool> enabled;
    for (QAction* entry : dialog.tabImages->Lists().ItemCopy->actions()) {
        enabled.push_back(entry->isEnabled());
        EXPECT_EQ(dialog.tabImages->Lists().ItemMove->actions()[static_cast<int>(enabled.size()) - 1]->isEnabled(), entry->isEnabled());
    }
    return enabled;
}

TEST_F(ConfigDialog, TheShownGroupsOwnCopyAndMoveEntriesStayDisabledAfterTheFolderView)
{
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(GroupEntriesEnabled(dialog), std::vector<bool>({false, true}));
    dialog.tabImages->Lists().tbImageGroups->setCurrentIndex(1);
    EXPECT_EQ(GroupEntriesEnabled(dialog), std::vector<bool>({true, false}));

    // Back from the folder view, directly and after the page was left meanwhile.
    for (const bool leavePage : {false, true}) {
        SCOPED_TRACE(leavePage ? "page left in the folder view" : "folder view only");
        dialog.tabImages->Lists().CmdShowFolders->click();
        if (leavePage) {
            ShowPage(dialog.tabGroups);
            ShowPage(dialog.tabImages);
        }
        dialog.tabImages->Lists().CmdShowPics->click();
        const int shown = dialog.tabImages->Lists().tbImageGroups->currentIndex();
        ASSERT_GE(shown, 0);
        std::vector<bool> expected(2, true);
        expected[static_cast<std::size_t>(shown)] = false;
        EXPECT_EQ(GroupEntriesEnabled(dialog), expected);
    }
}

TEST_F(ConfigDialog, OneGroupThatIsOffWithAFolderOpensTheFolderView)
{
    WriteConfig(fallbackLikeText);
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(dialog.tabImages->Lists().ListPanel->text(), "PicFolders");
    EXPECT_EQ(Rows(dialog.tabImages->Lists().lbImageList), QStringList({"/home/me/Pictures"}));
    EXPECT_EQ(dialog.tabImages->Lists().tbImageGroups->count(), 0);
    EXPECT_TRUE(dialog.tabImages->Lists().FolderOptsPanel->isVisible());
    EXPECT_FALSE(dialog.tabImages->Lists().OptPanel->isVisible());
}

TEST_F(ConfigDialog, OkWritesTheFileAndTheRegistryAndCancelWritesNothing)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        WriteConfig(configText);
        {
            platform::Registry registry;
            if (registry.OpenKey(SMRegistryKey, false))
                registry.DeleteValue("DisplayTime");
        }
        settings.RestoreDefaults();
        TSMConfigForm& dialog = Open();
        dialog.tabImages->sbTime->setValue(77);
        ShowPage(dialog.tabGroups);
        inputs = {"Birds"};
        dialog.tabGroups->CmdAddGroup->click();
        (ok ? dialog.CmdOk : dialog.CmdCancel)->click();
        EXPECT_TRUE(dialog.Closed());

        const std::string saved = ReadFile(ConfigPath());
        EXPECT_EQ(saved.find("Birds") != std::string::npos, ok);
        platform::Registry registry;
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
    dialog.tabImages->sbTime->setValue(55);
    fs::remove_all(ConfigPath().parent_path());
    std::ofstream(ConfigPath().parent_path()) << "a file where the folder was";
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions.size(), 1);
    EXPECT_FALSE(dialog.Closed());
    platform::Registry registry;
    EXPECT_FALSE(registry.OpenKey(SMRegistryKey, false) && registry.ValueExists("DisplayTime"));
}

TEST_F(ConfigDialog, ARunningExportIsConfirmedBeforeTheDialogCloses)
{
    TSMConfigForm& dialog = Open();
    QObject exporter;
    dialog.Impl().exporter = &exporter;
    dialog.tabImages->sbTime->setValue(33);
    answer = QMessageBox::Cancel;
    dialog.CmdOk->click();
    EXPECT_EQ(messages, QStringList({"Export in progress. Are you sure you want to exit?"}));
    EXPECT_FALSE(dialog.Closed());
    EXPECT_FALSE(platform::Registry().KeyExists(SMRegistryKey));
    answer = QMessageBox::Ok;
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 33);
    dialog.Impl().exporter = nullptr;
}

TEST_F(ConfigDialog, HelpFollowsThePageAndSaysWhatIsMissing)
{
    testsupport::TempDir support;
    const QString folder = QString::fromStdString(support.str());
    TSMConfigForm& dialog = Open();
    settings.SupportDir = support.str() + "/";
    bool viewerFound = true;
    QString openedFile;
    int opened = 0;
    dialog.Prompts.ShowHelp = [&](const QString& file, int context) {
        openedFile = file;
        opened = context;
        return viewerFound;
    };

    // Without the help file nothing is opened, and the user learns which file goes into which folder.
    dialog.CmdHelp->click();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("\"Slidemere.chm\"")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("folder " + folder + "/")) << messages[0].toStdString();

    support.write("Slidemere.chm", "help");
    dialog.CmdHelp->click();
    EXPECT_EQ(openedFile, folder + "/Slidemere.chm");
    EXPECT_EQ(opened, 10);
    ShowPage(dialog.tabSize);
    dialog.CmdHelp->click();
    EXPECT_EQ(opened, 400);
    EXPECT_EQ(messages.size(), 1);

    viewerFound = false;
    dialog.CmdHelp->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains("viewer for .chm files")) << messages[1].toStdString();
}

TEST_F(ConfigDialog, GroupsPageAddsCopiesRenamesDeletesAndMovesGroups)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabGroups);
    TSMPictureList& list = pictureList;
    TKyvCheckListBox* groups = dialog.tabGroups->GroupOptList;
    ASSERT_EQ(Rows(groups), QStringList({"Cats", "Dogs"}));
    EXPECT_TRUE(groups->Checked(0));
    EXPECT_FALSE(groups->Checked(1));
    EXPECT_EQ(Rows(dialog.tabGroups->FoldersOptList), QStringList({"/photos/one", "/photos/two"}));

    // Add twice with the preset name: the second is refused.
    inputs = {"New Group", "New Group"};
    dialog.tabGroups->CmdAddGroup->click();
    dialog.tabGroups->CmdAddGroup->click();
    EXPECT_EQ(titles, QStringList({"Add Blank Group", "Add Blank Group"}));
    EXPECT_EQ(messages, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(Rows(groups), QStringList({"Cats", "Dogs", "New Group"}));
    EXPECT_TRUE(groups->Checked(2));
    EXPECT_EQ(dialog.Impl().groupIndex, 2);

    // A copy of a group that is off is off, with the same pictures.
    groups->setCurrentRow(1);
    inputs = {"Puppies"};
    dialog.tabGroups->CmdCopyGroup->click();
    ASSERT_EQ(list.GroupCount(), 4u);
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");
    EXPECT_FALSE(groups->Checked(3));
    EXPECT_EQ(GroupPictures(3), GroupPictures(1));

    // Renames: the same name and an empty one do nothing, another group's name warns, a case change renames.
    messages.clear();
    groups->setCurrentRow(0);
    inputs = {"Cats", "", "Dogs", "cats"};
    for (int i = 0; i < 4; ++i)
        dialog.tabGroups->CmdRenameGroup->click();
    EXPECT_EQ(messages, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    EXPECT_EQ(groups->item(0)->text(), "cats");
    EXPECT_TRUE(groups->Checked(0));

    // Moves: the first row up and the last row down stay; a move carries the check box along.
    groups->setCurrentRow(0);
    dialog.tabGroups->CmdMoveGroupUp->click();
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    dialog.tabGroups->CmdMoveGroupDown->click();
    EXPECT_EQ(Rows(groups), QStringList({"Dogs", "cats", "New Group", "Puppies"}));
    EXPECT_EQ(groups->currentRow(), 1);
    EXPECT_TRUE(groups->Checked(1));
    EXPECT_EQ(dialog.tabImages->Lists().tbImageGroups->tabText(0), "Dogs");
    groups->setCurrentRow(3);
    dialog.tabGroups->CmdMoveGroupDown->click();
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");

    // Switching a group on and off.
    groups->SetChecked(0, true);
    groups->setCurrentRow(0);
    dialog.tabGroups->GroupOptListClickCheck(groups);
    EXPECT_TRUE(list.GetGroup(0).IsOn());

    // Deleting asks first; "No" keeps the group.
    messages.clear();
    answer = QMessageBox::No;
    groups->setCurrentRow(3);
    dialog.tabGroups->CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 4u);
    answer = QMessageBox::Yes;
    dialog.Impl().groupIndex = 3;
    dialog.tabGroups->CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 3u);
    EXPECT_EQ(dialog.Impl().groupIndex, 2);
    EXPECT_EQ(groups->currentRow(), 2);
    EXPECT_EQ(messages.size(), 2);

    // The Pictures page catches up with the groups when it is shown again.
    ShowPage(dialog.tabImages);
    EXPECT_EQ(dialog.tabImages->Lists().tbImageGroups->tabText(1), "cats");
    EXPECT_EQ(dialog.tabImages->Lists().tbImageGroups->count(), 3);
    EXPECT_EQ(dialog.tabImages->Lists().ItemMove->actions().size(), 3);
}

TEST_F(ConfigDialog, TheLastGroupCannotBeDeletedAndAFolderRowDisablesTheGroupButtons)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabGroups);
    dialog.tabGroups->GroupOptList->setCurrentRow(1);
    dialog.tabGroups->CmdDeleteGroup->click();
    dialog.tabGroups->GroupOptList->setCurrentRow(0);
    dialog.tabGroups->CmdDeleteGroup->click();
    EXPECT_EQ(messages, QStringList({"Are you sure you want to delete the selected group?",
                                     "At least one picture group is required. Operation aborted."}));
    EXPECT_EQ(pictureList.GroupCount(), 1u);

    // Walking the folder rows with the keys counts as clicking them.
    dialog.tabGroups->FoldersOptList->setCurrentRow(0);
    EXPECT_FALSE(dialog.tabGroups->CmdRenameGroup->isEnabled());
    EXPECT_TRUE(dialog.tabGroups->CmdExport->isEnabled());
    dialog.tabGroups->GroupOptListClick(dialog.tabGroups->GroupOptList);
    EXPECT_TRUE(dialog.tabGroups->CmdRenameGroup->isEnabled());
    dialog.tabGroups->FoldersOptList->SetChecked(1, true);
    dialog.tabGroups->FoldersOptList->setCurrentRow(1);
    dialog.tabGroups->FoldersOptListClickCheck(dialog.tabGroups->FoldersOptList);
    EXPECT_TRUE(pictureList.GetPicFolder(1).IsOn());
}

TEST_F(ConfigDialog, MoveActionsKeepTheRowsAndTheGroupInStep)
{
    struct Case {
        std::initializer_list<int> selected;
        QAction* TPictureLists::*action;
        QStringList expected;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {{0, 2}, &TPictureLists::ActMoveUp, {"a", "c", "b", "d", "e"}, {0, 1}},
        {{2, 4}, &TPictureLists::ActMoveToTop, {"c", "e", "a", "b", "d"}, {0, 1}},
        {{2, 4}, &TPictureLists::ActMoveToBottom, {"a", "b", "d", "c", "e"}, {3, 4}},
        {{3, 4}, &TPictureLists::ActMoveDown, {"a", "b", "c", "d", "e"}, {3, 4}},
        {{1}, &TPictureLists::ActMoveDown, {"a", "c", "b", "d", "e"}, {2}},
    };
    for (const Case& test : cases) {
        WriteConfig(configText);
        TSMConfigForm& dialog = Open();
        Select(dialog.tabImages->Lists().lbImageList, test.selected);
        dialog.UpdateActions();
        (dialog.tabImages->Lists().*test.action)->trigger();
        QStringList model;
        for (const std::string& path : GroupPictures(0))
            model << QString::fromStdString(path).mid(3, 1);
        QStringList shown;
        for (const QString& row : Rows(dialog.tabImages->Lists().lbImageList))
            shown << row.mid(3, 1);
        EXPECT_EQ(model, test.expected) << (dialog.tabImages->Lists().*test.action)->toolTip().toStdString();
        EXPECT_EQ(shown, test.expected);
        EXPECT_EQ(SelectedRows(dialog.tabImages->Lists().lbImageList), test.selectedAfter);
    }
}

TEST_F(ConfigDialog, SelectionActionsSelectAllNoneAndTheInverse)
{
    TSMConfigForm& dialog = Open();
    Select(dialog.tabImages->Lists().lbImageList, {1, 3});
    dialog.tabImages->Lists().ActListSelectInv->trigger();
    EXPECT_EQ(SelectedRows(dialog.tabImages->Lists().lbImageList), QList<int>({0, 2, 4}));
    EXPECT_TRUE(dialog.tabImages->Lists().edDisplayText->isEnabled());
    dialog.tabImages->Lists().ActListSelectNone->trigger();
    EXPECT_TRUE(SelectedRows(dialog.tabImages->Lists().lbImageList).isEmpty());
    EXPECT_FALSE(dialog.tabImages->Lists().edDisplayText->isEnabled());
    dialog.tabImages->Lists().ActListSelectAll->trigger();
    EXPECT_EQ(SelectedRows(dialog.tabImages->Lists().lbImageList).size(), 5);
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.tabImages->Lists().ActRemove->isEnabled());
}

TEST_F(ConfigDialog, EditsApplyToEverySelectedPicture)
{
    TSMConfigForm& dialog = Open();
    TSMGroup& cats = pictureList.GetGroup(0);
    Select(dialog.tabImages->Lists().lbImageList, {0});
    dialog.tabImages->Lists().lbImageListClick(dialog.tabImages->Lists().lbImageList);
    EXPECT_EQ(dialog.tabImages->Lists().edDisplayText->text(), "a");
    EXPECT_EQ(cats.GetPicture(0).GetDescription(), "a");

    Select(dialog.tabImages->Lists().lbImageList, {1, 2, 4});
    dialog.tabImages->Lists().edDisplayText->selectAll();
    TypeText(dialog.tabImages->Lists().edDisplayText, "Hi");
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetDescription(), "Hi");
    EXPECT_EQ(cats.GetPicture(3).GetDescription(), "d");

    dialog.tabImages->Lists().CmdRandSound->click();
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetSound(), SMRandomSound);
    EXPECT_EQ(cats.GetPicture(0).GetSound(), "");

    // A name put in by the browse dialog counts as the user's change.
    dialog.tabImages->Lists().SoundFileBoxAfterDialog(dialog.tabImages->Lists().SoundFileBox->lineEdit());
    dialog.tabImages->Lists().SoundFileBox->setEditText("/s/meow.wav");
    EXPECT_EQ(cats.GetPicture(2).GetSound(), "/s/meow.wav");
    EXPECT_EQ(TagOf(dialog.tabImages->Lists().SoundFileBox->lineEdit()), 1);

    // "<Random>" waits in the box's history list; choosing it there counts as the user's change.
    ASSERT_EQ(dialog.tabImages->Lists().SoundFileBox->count(), 1);
    EXPECT_EQ(dialog.tabImages->Lists().SoundFileBox->itemText(0), QString::fromStdString(SMRandomSound));
    Select(dialog.tabImages->Lists().lbImageList, {2, 3});
    QTest::keyClick(dialog.tabImages->Lists().SoundFileBox, Qt::Key_Down);
    EXPECT_EQ(dialog.tabImages->Lists().SoundFileBox->currentText(), QString::fromStdString(SMRandomSound));
    for (unsigned i : {2u, 3u})
        EXPECT_EQ(cats.GetPicture(i).GetSound(), SMRandomSound);
}

TEST_F(ConfigDialog, AddedFilesGetTheirNameAsDescriptionAndAreNotDoubled)
{
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Lists().AddFileToList("/photos/Beach.jpg");
    dialog.tabImages->Lists().AddFileToList("/p/a.jpg");
    TSMGroup& cats = pictureList.GetGroup(0);
    ASSERT_EQ(cats.Count(ltPictures), 6u);
    EXPECT_EQ(cats.GetPicture(5).GetDescription(), "Beach");
    EXPECT_EQ(cats.GetPicture(5).GetSound(), SMRandomSound);
    EXPECT_EQ(dialog.tabImages->Lists().lbImageList->count(), 6);

    // A dropped file goes to the list of the view shown, and the list box adds no row by itself.
    EXPECT_FALSE(dialog.tabImages->CmdPlay->isVisible());
    dialog.tabImages->Lists().CmdShowSounds->click();
    EXPECT_EQ(dialog.tabImages->Lists().ListPanel->text(), "Sounds");
    EXPECT_TRUE(dialog.tabImages->CmdPlay->isVisible());
    dialog.tabImages->Lists().lbImageList->WMDropFiles({"/s/bark.wav", "/s/tune.mid"});
    EXPECT_EQ(Rows(dialog.tabImages->Lists().lbImageList), QStringList({"/s/meow.wav", "/s/bark.wav"}));
    EXPECT_EQ(cats.Count(ltSounds), 2u);

    // The folder view adds the tree's folder once.
    testsupport::TempDir tree;
    dialog.tabImages->Lists().CmdShowFolders->click();
    dialog.tabImages->Browser().SetSelectedFolder(QString::fromStdString(tree.str()));
    dialog.UpdateActions();
    dialog.tabImages->ActAdd->trigger();
    dialog.tabImages->ActAdd->trigger();
    EXPECT_EQ(pictureList.PicFolderCount(), 3u);
    EXPECT_EQ(dialog.tabImages->Lists().lbImageList->count(), 3);
}

TEST_F(ConfigDialog, TheFileBrowserShowsTheFilesOfTheViewAndAddsTheSelectedOnes)
{
    testsupport::TempDir tree;
    for (const char* file : {"b.PNG", "a.jpg", "tune.mid", "notes.txt"})
        tree.write(file, "x");
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Browser().SetSelectedFolder(QString::fromStdString(tree.str()));
    auto shownFiles = [&dialog](int expected) {
        WaitUntil([&] { return ShownFiles(dialog).size() == expected; });
        return static_cast<int>(ShownFiles(dialog).size());
    };
    ASSERT_EQ(shownFiles(2), 2);
    dialog.tabImages->Browser().ActFileSelectAll->trigger();
    dialog.UpdateActions();
    dialog.tabImages->ActAdd->trigger();
    const std::vector<std::string> pictures = GroupPictures(0);
    ASSERT_EQ(pictures.size(), 7u);
    std::vector<std::string> added(pictures.end() - 2, pictures.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{tree.str() + "/a.jpg", tree.str() + "/b.PNG"}));

    // The folder view shows pictures, sounds and music together.
    dialog.tabImages->Lists().CmdShowFolders->click();
    EXPECT_EQ(shownFiles(3), 3);
}

TEST_F(ConfigDialog, TheFileListNeverShowsOrAddsTheFolderJustLeft)
{
    testsupport::TempDir tree;
    tree.write("top.jpg", "x");
    tree.write("zz.jpg", "x");
    const QString big = QString::fromStdString(tree.write("big/inner.jpg", "x").parent_path().string());
    const QString top = QString::fromStdString(tree.str());
    TSMConfigForm& dialog = Open();
    const std::vector<std::string> before = GroupPictures(0);

    // Up to the parent by the tree, and by "Change to selected item's folder" in the folder view.
    for (const bool goToFolder : {false, true}) {
        SCOPED_TRACE(goToFolder ? "go to folder" : "tree");
        if (goToFolder) {
            dialog.tabImages->Lists().CmdShowFolders->click();
            pictureList.AddPicFolder(big.toStdString());
            dialog.tabImages->Lists().CmdShowPics->click();
            dialog.tabImages->Lists().CmdShowFolders->click();
        }
        dialog.tabImages->Browser().SetSelectedFolder(big);
        ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog) == QStringList({"inner.jpg"}); }));
        if (goToFolder) {
            dialog.tabImages->Lists().lbImageList->setCurrentRow(dialog.tabImages->Lists().lbImageList->count() - 1);
            dialog.tabImages->Lists().CmdGotoClick(dialog.tabImages->Lists().ActGotoDirectory);
        } else {
            dialog.tabImages->Browser().SetSelectedFolder(top);
        }
        ASSERT_EQ(dialog.tabImages->Browser().SelectedFolder(), top);
        // The last file of the folder comes after the folder's own name, so both have been listed by then.
        ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog).contains("zz.jpg"); }));
        EXPECT_EQ(ShownFiles(dialog), QStringList({"top.jpg", "zz.jpg"}));
    }

    // Selecting everything and adding it adds the files only.
    dialog.tabImages->Lists().CmdShowPics->click();
    dialog.tabImages->Browser().ActFileSelectAll->trigger();
    dialog.UpdateActions();
    dialog.tabImages->ActAdd->trigger();
    std::vector<std::string> expected = before;
    expected.push_back(tree.str() + "/top.jpg");
    expected.push_back(tree.str() + "/zz.jpg");
    std::vector<std::string> added = GroupPictures(0);
    std::sort(added.begin() + static_cast<std::ptrdiff_t>(before.size()), added.end());
    EXPECT_EQ(added, expected);

    // A folder never becomes an entry of a group's list, however it arrives.
    dialog.tabImages->Lists().AddFileToList(big);
    dialog.tabImages->Lists().lbImageList->WMDropFiles({big});
    dialog.tabImages->Lists().CmdShowSounds->click();
    dialog.tabImages->Lists().AddFileToList(big);
    EXPECT_EQ(GroupPictures(0), expected);
    EXPECT_EQ(pictureList.GetGroup(0).Count(ltSounds), 1u);
}

TEST_F(ConfigDialog, TheStartupFolderIsSelectedAndScrolledIntoView)
{
    testsupport::TempDir tree;
    for (int i = 0; i < 80; ++i)
        fs::create_directories(tree.path() / ("folder " + std::to_string(100 + i)));
    const fs::path startup = tree.path() / "folder 175";
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteString("StartupDirectory", startup.string());
    }
    TSMConfigForm& dialog = Open();
    QTreeView* folders = dialog.tabImages->Browser().tvDirectory;
    ASSERT_EQ(dialog.tabImages->Browser().folderModel->filePath(folders->currentIndex()), QString::fromStdString(startup.string()));
    // Once its siblings are listed the folder stands far down in its parent; it must still be in view.
    const QModelIndex parent = folders->currentIndex().parent();
    const auto listedAndInView = [&] {
        return dialog.tabImages->Browser().folderModel->rowCount(parent) == 80
            && folders->viewport()->rect().contains(folders->visualRect(folders->currentIndex()));
    };
    EXPECT_TRUE(WaitUntil(listedAndInView))
        << folders->visualRect(folders->currentIndex()).y() << " in " << folders->viewport()->height();
}

TEST_F(ConfigDialog, TheFolderTreeAndTheFileListShowSmallIcons)
{
    testsupport::TempDir tree;
    tree.write("inside/picture.jpg", "x");
    TSMConfigForm& dialog = Open();
    const QString folder = QString::fromStdString(tree.str()) + "/inside";
    dialog.tabImages->Browser().SetSelectedFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog) == QStringList({"picture.jpg"}); }));
    const QModelIndex file = dialog.tabImages->Browser().lvFileList->model()->index(0, 0, dialog.tabImages->Browser().lvFileList->rootIndex());
    const QModelIndex node = dialog.tabImages->Browser().tvDirectory->currentIndex();
    ASSERT_EQ(dialog.tabImages->Browser().folderModel->filePath(node), folder);
    for (const QModelIndex& index : {file, node})
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull()) << index.data().toString().toStdString();
    EXPECT_EQ(dialog.tabImages->Browser().lvFileList->iconSize(), QSize(16, 16));
}

TEST_F(ConfigDialog, RemovingCopyingAndMovingBetweenGroups)
{
    TSMConfigForm& dialog = Open();
    TSMPictureList& list = pictureList;
    Select(dialog.tabImages->Lists().lbImageList, {0, 1});
    dialog.tabImages->Lists().ItemCopy->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.GetGroup(0).Count(ltPictures), 5u);

    // The destination holds a.jpg already: the move still takes it from here.
    Select(dialog.tabImages->Lists().lbImageList, {0, 2});
    dialog.tabImages->Lists().ItemMove->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(Rows(dialog.tabImages->Lists().lbImageList), QStringList({"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));

    Select(dialog.tabImages->Lists().lbImageList, {0, 2});
    dialog.UpdateActions();
    dialog.tabImages->Lists().ActRemove->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/d.jpg"}));

    dialog.tabImages->Lists().CmdShowFolders->click();
    dialog.tabImages->Lists().ActListSelectAll->trigger();
    dialog.UpdateActions();
    dialog.tabImages->Lists().ActRemove->trigger();
    EXPECT_EQ(list.PicFolderCount(), 0u);
}

TEST_F(ConfigDialog, SortOffersTheKeysOfTheListAndSortsTheGroup)
{
    TSMConfigForm& dialog = Open();
    bool descriptionOffered = true;
    dialogScript = [&descriptionOffered](QDialog& dialog) {
        auto& sort = static_cast<TSortOptsForm&>(dialog);
        descriptionOffered = !sort.ByDescription->isHidden();
        sort.Descend->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    };
    dialog.tabImages->Lists().ActSortList->trigger();
    EXPECT_TRUE(descriptionOffered);
    EXPECT_EQ(Rows(dialog.tabImages->Lists().lbImageList).first(), "/p/e.jpg");
    EXPECT_EQ(GroupPictures(0).front(), "/p/e.jpg");
    dialog.tabImages->Lists().CmdShowSounds->click();
    dialog.tabImages->Lists().ActSortList->trigger();
    EXPECT_FALSE(descriptionOffered);
}

TEST_F(ConfigDialog, FolderViewEditsTheSelectedFolders)
{
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Lists().CmdShowFolders->click();
    Select(dialog.tabImages->Lists().lbImageList, {1});
    dialog.tabImages->Lists().lbImageListClick(dialog.tabImages->Lists().lbImageList);
    EXPECT_TRUE(dialog.tabImages->Lists().SubfolderGroups->isChecked());
    EXPECT_TRUE(dialog.tabImages->Lists().SoundFolderBox->isEnabled());
    dialog.tabImages->Lists().SubfolderGroups->click();
    EXPECT_FALSE(pictureList.GetPicFolder(1).GetSubdirGroups());
    browsedFolder = "/music/jazz";
    dialog.tabImages->Lists().MusicFolderBrowse->click();
    EXPECT_EQ(pictureList.GetPicFolder(1).GetMusicFolder(), "/music/jazz");
    EXPECT_EQ(pictureList.GetPicFolder(0).GetMusicFolder(), "");
}

TEST_F(ConfigDialog, DisplayOptionsWriteTheirFieldsAtOnce)
{
    settings.UseTransitions = true;
    settings.TransSpeed = 8;
    settings.Save();
    TSMConfigForm& dialog = Open();
    dialog.tabImages->sbTime->setValue(120);
    dialog.tabImages->SwitchGroupsBox->setChecked(true);
    dialog.tabImages->SwitchGroupsTime->setValue(15);
    dialog.tabImages->SetLastBox->setChecked(true);
    dialog.tabImages->CmdDOFromRand->click();
    dialog.tabImages->SoundOnBox->setChecked(true);
    EXPECT_EQ(settings.DisplayTime, 120);
    EXPECT_TRUE(settings.SwitchGroups);
    EXPECT_EQ(settings.GroupSwitchTime, 15);
    EXPECT_TRUE(settings.LastAsWP);
    EXPECT_EQ(settings.DisplaySequence, 3);
    EXPECT_TRUE(settings.SoundEnabled);
    // The transition options, written by the same handler, keep their stored values.
    EXPECT_TRUE(settings.UseTransitions);
    EXPECT_EQ(settings.TransSpeed, 8);

    // Switching the preview off forgets what it showed.
    dialog.tabImages->cbPreview->setChecked(true);
    dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "32 X 16");
    dialog.tabImages->cbPreview->setChecked(false);
    EXPECT_FALSE(settings.Preview);
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "");
    EXPECT_EQ(dialog.tabImages->Preview().PreviewedFile(), "");
}

TEST_F(ConfigDialog, ANumberOutsideItsRangeIsCorrectedWithTheRangeShown)
{
    struct Case {
        const char* typed;
        int value;
        bool hint;
    };
    const Case cases[] = {
        {"0", 1, true},
        {"999", 300, true},
        {"42", 42, false},
        {"x", 42, true},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // QToolTip::hideText() lets the tip fade out later; each case starts without one.
        for (QWidget* tip : QApplication::topLevelWidgets())
            if (tip->inherits("QTipLabel"))
                tip->hide();
        dialog.tabImages->sbTime->setFocus();
        dialog.tabImages->sbTime->selectAll();
        TypeText(dialog.tabImages->sbTime, c.typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog.tabImages->sbTime, &enter);
        EXPECT_EQ(dialog.tabImages->sbTime->value(), c.value);
        EXPECT_EQ(settings.DisplayTime, c.value);
        EXPECT_EQ(QToolTip::isVisible(), c.hint);
        if (c.hint) {
            EXPECT_EQ(QToolTip::text(), "Enter a number from 1 to 300.");
        }
    }
}

TEST_F(ConfigDialog, TheSpeedTheSizeAndTheColourLimitAreShown)
{
    settings.TransSpeed = 4;
    settings.Preview = true;
    settings.Save();
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabTransition);
    EXPECT_EQ(dialog.tabTransition->TransSpeedValue->text(), "4");
    dialog.tabTransition->TransSpeedBar->setValue(7);
    EXPECT_EQ(dialog.tabTransition->TransSpeedValue->text(), "7");

    // The size goes with the picture it describes.
    ShowPage(dialog.tabImages);
    dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "32 X 16");
    dialog.tabImages->Lists().CmdShowSounds->click();
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "");

    ShowPage(dialog.tabColors);
    while (dialog.tabColors->ColPickBox->count() < TSMRegistry::MaxGradientColors) {
        dialog.UpdateActions();
        ASSERT_TRUE(dialog.tabColors->BtnAddColor->isEnabled());
        dialog.tabColors->BtnAddColor->click();
    }
    dialog.UpdateActions();
    EXPECT_FALSE(dialog.tabColors->BtnAddColor->isEnabled());
    dialog.tabColors->BtnRemoveColor->click();
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.tabColors->BtnAddColor->isEnabled());
}

TEST_F(ConfigDialog, PreviewShowsTheSizeOrTheErrorAndSkipsTheFileItShowsAlready)
{
    testsupport::TempDir dir;
    const QString broken = QString::fromStdString(dir.write("broken.jpg", "not a picture").string());
    settings.Preview = true;
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteBool("Preview", true);
    }
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Preview().PreviewFile(broken);
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "Error loading picture");
    EXPECT_FALSE(dialog.tabImages->Preview().imgPreview->PictureLoaded());
    dialog.tabImages->Preview().lblSize->setText("unchanged");
    dialog.tabImages->Preview().PreviewFile(broken);
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "unchanged");
    dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "32 X 16");
    EXPECT_TRUE(dialog.tabImages->Preview().imgPreview->PictureLoaded());
    dialog.tabImages->Preview().PreviewFile(broken);
    EXPECT_EQ(dialog.tabImages->Preview().lblSize->text(), "Error loading picture");
}

TEST_F(ConfigDialog, WallpaperIsWrittenAndAFailureToSetItIsReported)
{
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    settings.Preview = true;
    settings.Save();
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    dialog.tabImages->Preview().WallpaperBtn->click();
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Unable to set the picture as your wallpaper\n\n"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("no known desktop")) << "the reason follows";
    const QImage saved(QString::fromStdString(platform::JoinPath(platform::WindowsFolder(), "Slidemere Wallpaper.bmp")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QGuiApplication::primaryScreen()->size());
}

TEST_F(ConfigDialog, CaptionOptionsWriteTheirFieldsAndMoveTheSample)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabDescription);
    ASSERT_FALSE(dialog.tabDescription->cbDisplayFilename->isChecked());
    ASSERT_FALSE(dialog.tabDescription->cbDisplayClock->isChecked());

    // Changing a look while both captions are off turns the descriptions on.
    dialog.tabDescription->sbBold->click();
    EXPECT_TRUE(dialog.tabDescription->cbDisplayFilename->isChecked());
    EXPECT_TRUE(settings.ShowDescription);
    EXPECT_EQ(settings.FontStyle, 1);
    EXPECT_TRUE(dialog.tabDescription->FontSample->isVisible());
    dialog.tabDescription->cbDisplayFilename->setChecked(false);
    EXPECT_FALSE(settings.ShowDescription);
    EXPECT_FALSE(dialog.tabDescription->cbDisplayFilename->isChecked());

    dialog.tabDescription->cbDisplayFilename->setChecked(true);
    dialog.tabDescription->sbDescRight->click();
    dialog.tabDescription->sbDescBottom->click();
    dialog.tabDescription->sbTransparent->click();
    dialog.tabDescription->sbFontSize->setValue(20);
    EXPECT_EQ(settings.DescHorz, 2);
    EXPECT_FALSE(settings.FontPos);
    EXPECT_EQ(settings.FontStyle, 1 | 8);
    EXPECT_EQ(settings.FontSize, 20);
    EXPECT_EQ(dialog.tabDescription->FontSample->x(), dialog.tabDescription->SampleBack->width() - dialog.tabDescription->FontSample->width() - 2);
    EXPECT_EQ(dialog.tabDescription->FontSample->y(), dialog.tabDescription->SampleBack->height() - dialog.tabDescription->FontSample->height());

    dialog.tabDescription->shadowPosGroup->button(4)->click();
    EXPECT_EQ(settings.FontShadowPos, 4);
    dialog.tabDescription->sbClockLeft->click();
    EXPECT_EQ(settings.ClockHorz, 0);
}

TEST_F(ConfigDialog, BackgroundColoursAndFrameLimits)
{
    settings.GradientCount = 3;
    settings.GradientColors = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0};
    // The dialog loads the settings from the registry; these reach it through there.
    settings.Save();
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabColors);
    ASSERT_EQ(dialog.tabColors->ColPickBox->count(), 3);

    dialog.tabColors->ColPickBox->setCurrentRow(0);
    dialog.tabColors->ActDelColorExecute(dialog.tabColors->ActDelColor);
    EXPECT_EQ(settings.GradientCount, 2);
    EXPECT_EQ(settings.GradientColors[0], 0x22);
    EXPECT_EQ(settings.GradientColors[1], 0x33);
    EXPECT_EQ(dialog.tabColors->ColPickBox->count(), 2);
    dialog.tabColors->ActAddColorExecute(dialog.tabColors->ActAddColor);
    EXPECT_EQ(dialog.tabColors->cbColor->Color(), 0x33);
    EXPECT_EQ(dialog.tabColors->ColPickBox->item(2)->text(), "Gradient Color 2");
    for (int i = 0; i < 10; ++i)
        dialog.tabColors->ActAddColorExecute(dialog.tabColors->ActAddColor);
    EXPECT_EQ(dialog.tabColors->ColPickBox->count(), 8);
    EXPECT_EQ(settings.GradientCount, 8);
    dialog.tabColors->cbColor->PickColor(0x123456);
    EXPECT_EQ(settings.GradientColors[7], 0x123456);

    dialog.tabColors->FrameTypeBox->setCurrentIndex(2);
    EXPECT_EQ(settings.FrameType, 2);
    EXPECT_EQ(dialog.tabColors->FrameOptPages->currentWidget(), dialog.tabColors->RaisedFramePage);
    dialog.tabColors->RaisedFrameWidth->setValue(20);
    dialog.tabColors->RaisedFrameDepth->setValue(9);
    dialog.tabColors->OverlapBox->setValue(16);
    dialog.tabColors->RaisedFrameWidth->setValue(10);
    EXPECT_EQ(settings.FrameWidth, 10);
    EXPECT_EQ(settings.FrameDepth, 5);
    EXPECT_EQ(settings.FrameOverlap, 10);
    EXPECT_TRUE(dialog.tabColors->ColorPreview->PictureLoaded());
    dialog.tabColors->FrameTypeBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.tabColors->ColorPreview->PictureLoaded());
    EXPECT_FALSE(dialog.tabColors->FrameOptPages->isVisible());
}

TEST_F(ConfigDialog, ATypedFrameWidthBoundsDepthAndOverlapOnlyOnceItIsEntered)
{
    struct Case {
        int frameType;
        QSpinBox* TBackgroundPage::*width;
        int depthAfter;
        int overlapAfter;
    };
    const Case cases[] = {
        {2, &TBackgroundPage::RaisedFrameWidth, 5, 10},
        {1, &TBackgroundPage::SolidFrameWidth, 6, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameType);
        settings.RestoreDefaults();
        settings.FrameType = c.frameType;
        settings.FrameWidth = 16;
        settings.FrameDepth = 6;
        settings.FrameOverlap = 16;
        settings.Save();
        TSMConfigForm& dialog = Open();
        ShowPage(dialog.tabColors);
        QSpinBox* width = dialog.tabColors->*c.width;
        width->setFocus();
        width->selectAll();
        TypeText(width, "10");
        EXPECT_EQ(dialog.tabColors->RaisedFrameDepth->value(), 6);
        EXPECT_EQ(dialog.tabColors->OverlapBox->value(), 16);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(width, &enter);
        EXPECT_EQ(settings.FrameWidth, 10);
        EXPECT_EQ(settings.FrameDepth, c.depthAfter);
        EXPECT_EQ(dialog.tabColors->OverlapBox->value(), c.overlapAfter);
        EXPECT_EQ(settings.FrameOverlap, c.overlapAfter);
    }
}

TEST_F(ConfigDialog, AGradientTypeTheDialogDoesNotOfferGivesWayAtTheFirstColourChange)
{
    struct Case {
        int stored;
        int afterColourChange;
    };
    for (const Case test : {Case{5, 4}, Case{6, 4}, Case{2, 2}}) {
        SCOPED_TRACE(test.stored);
        settings.RestoreDefaults();
        settings.GradDir = test.stored;
        settings.Save();
        TSMConfigForm& dialog = Open();
        ShowPage(dialog.tabColors);
        EXPECT_EQ(settings.GradDir, test.stored);
        dialog.tabColors->cbColor->PickColor(0x445566);
        EXPECT_EQ(settings.GradDir, test.afterColourChange);
        EXPECT_EQ(dialog.tabColors->rgGradDir->checkedId(), test.afterColourChange);
    }
}

TEST_F(ConfigDialog, LayoutOptionsWriteTheirFieldsAndShowTheGrid)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabSize);
    dialog.tabSize->PRowBox->setValue(2);
    dialog.tabSize->PColBox->setValue(3);
    EXPECT_EQ(settings.MPRows, 2);
    EXPECT_EQ(settings.MPCols, 3);
    TKyvFXPictureList& cells = dialog.tabSize->SizePreview->GetPictureList();
    ASSERT_EQ(cells.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cells.GetPicture(i), dialog.Impl().sampleBitmaps[static_cast<std::size_t>(i % 2)]);
    dialog.tabSize->StretchSlider->setValue(40);
    EXPECT_EQ(settings.StretchPercent, 40);
    EXPECT_EQ(dialog.tabSize->StretchLabel->text(), "Stretch Percent = 40%");
    dialog.tabSize->rgStretchOpts->button(3)->click();
    dialog.tabSize->cbStretchMethod->setCurrentIndex(5);
    dialog.tabSize->picPosGroup->button(6)->click();
    EXPECT_EQ(settings.StretchType, 3);
    EXPECT_EQ(settings.StretchMethod, 5);
    EXPECT_EQ(settings.PicturePosition, 6);
}

TEST_F(ConfigDialog, TransitionTreeKeepsChecksAndBitsInStep)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabTransition);
    QTreeWidgetItem* category = dialog.tabTransition->tvEffects->topLevelItem(0);
    ASSERT_GT(category->childCount(), 1);
    EXPECT_LT(category->text(0), dialog.tabTransition->tvEffects->topLevelItem(1)->text(0));
    auto bit = [this](const QTreeWidgetItem* node) {
        return settings.GetTransBit(node->data(0, Qt::UserRole).toInt() - 1);
    };

    dialog.tabTransition->tvEffectsClick(category->child(0));
    EXPECT_EQ(category->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(bit(category->child(0)));
    EXPECT_TRUE(dialog.tabTransition->cbTransition->isChecked());
    EXPECT_TRUE(settings.UseTransitions);
    // A partly checked category clicked becomes unchecked with all of its transitions.
    dialog.tabTransition->tvEffectsClick(category);
    EXPECT_EQ(category->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(bit(category->child(0)));
    dialog.tabTransition->tvEffectsClick(category);
    for (int t = 0; t < category->childCount(); ++t)
        EXPECT_TRUE(bit(category->child(t)));
    EXPECT_EQ(category->checkState(0), Qt::Checked);
    dialog.tabTransition->tvEffectsClick(category->child(1));
    EXPECT_EQ(category->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(dialog.tabTransition->cbTransition->isChecked());

    dialog.tabTransition->CmdSelNoTrans->click();
    EXPECT_EQ(settings.TransBits, (std::array<std::uint8_t, 32>{}));
    EXPECT_FALSE(settings.UseTransitions);
    dialog.tabTransition->CmdSelAllTrans->click();
    EXPECT_TRUE(settings.UseTransitions);
    for (int n = 1; n <= 202; ++n)
        ASSERT_TRUE(settings.GetTransBit(n - 1)) << n;
    EXPECT_FALSE(settings.GetTransBit(202));

    dialog.tabTransition->TransSpeedBar->setValue(9);
    EXPECT_EQ(settings.TransSpeed, 9);
    EXPECT_EQ(dialog.tabTransition->FXPreview->GetTransSpeed(), 9);
}

TEST_F(ConfigDialog, OnlyADoubleClickOnATransitionsTextPreviewsIt)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabTransition);
    dialog.tabTransition->TransSpeedBar->setValue(10);
    QTreeWidget* tree = dialog.tabTransition->tvEffects;
    QTreeWidgetItem* transition = tree->topLevelItem(0)->child(0);
    tree->expandItem(tree->topLevelItem(0));
    QApplication::processEvents();
    QStyleOptionViewItem item;
    item.initFrom(tree->viewport());
    item.rect = tree->visualItemRect(transition);
    item.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    item.text = transition->text(0);
    item.checkState = transition->checkState(0);
    const QPoint checkMark
        = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, tree).center();
    const QPoint text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, tree).center();
    auto doubleClick = [tree](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &event);
        }
    };
    struct Case {
        const char* where;
        QPoint at;
        int sampleIndexAfter;
    };
    for (const Case& test : {Case{"check mark", checkMark, 0}, Case{"text", text, 1}}) {
        SCOPED_TRACE(test.where);
        doubleClick(test.at);
        EXPECT_EQ(dialog.tabTransition->SampleIndex(), test.sampleIndexAfter);
    }
}

TEST_F(ConfigDialog, TransitionTreeShowsTheStoredBits)
{
    settings.SetTransBit(0, true);
    settings.Save();
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabTransition);
    int checked = 0;
    for (int c = 0; c < dialog.tabTransition->tvEffects->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = dialog.tabTransition->tvEffects->topLevelItem(c);
        for (int t = 0; t < category->childCount(); ++t)
            if (category->child(t)->checkState(0) == Qt::Checked) {
                ++checked;
                EXPECT_EQ(category->child(t)->data(0, Qt::UserRole).toInt(), 1);
                EXPECT_EQ(category->checkState(0), category->childCount() == 1 ? Qt::Checked : Qt::PartiallyChecked);
            }
    }
    EXPECT_EQ(checked, 1);
}

TEST_F(ConfigDialog, FavouriteFoldersAreListedOnceAndRemovedByRow)
{
    TSMConfigForm& dialog = Open();
    const int fixedItems = dialog.tabImages->Browser().FavDirMenu->actions().size();
    for (const char* folder : {"/photos/a", "/photos/b", "/photos/a"}) {
        browsedFolder = folder;
        dialog.tabImages->Browser().AddDirItem->trigger();
    }
    ASSERT_EQ(dialog.tabImages->Browser().FavDirMenu->actions().size(), fixedItems + 2);
    dialogScript = [](QDialog& dialog) {
        auto* rows = dialog.findChild<QListWidget*>();
        rows->item(1)->setSelected(true);
        return static_cast<int>(QDialog::Accepted);
    };
    dialog.tabImages->Browser().DelDirItem->trigger();
    EXPECT_EQ(pictureList.FavDirCount(), 1u);
    EXPECT_EQ(pictureList.GetFavDir(0), "/photos/a");
    EXPECT_EQ(dialog.tabImages->Browser().FavDirMenu->actions().last()->text(), "/photos/a");

    browsedFolder = "/photos/start";
    dialog.tabImages->Browser().SetStartDir->trigger();
    EXPECT_EQ(settings.StartupDirectory, "/photos/start");

    // An ampersand in a path is shown as it stands, not taken as a hotkey, and the entry still leads there.
    testsupport::TempDir tree;
    const QString cartoons = QString::fromStdString(tree.write("Tom & Jerry/x.jpg", "x").parent_path().string());
    browsedFolder = cartoons;
    dialog.tabImages->Browser().AddDirItem->trigger();
    QAction* entry = dialog.tabImages->Browser().FavDirMenu->actions().last();
    EXPECT_EQ(entry->iconText(), cartoons);
    entry->trigger();
    EXPECT_EQ(dialog.tabImages->Browser().SelectedFolder(), cartoons);
}

struct FinderCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<int> batches;
};

void PrintTo(const FinderCase& test, std::ostream* out)
{
    *out << test.name;
}

class FileFinder : public ::testing::TestWithParam<FinderCase> {};

std::vector<QStringList> RunFinder(const QString& root, const QString& masks)
{
    TFileFind finder(root, masks, 5);
    std::vector<QStringList> batches;
    QObject::connect(&finder, &TFileFind::Found, [&batches](const QStringList& paths) { batches.push_back(paths); });
    finder.start();
    finder.wait();
    QApplication::processEvents();
    return batches;
}

TEST_P(FileFinder, HandsOverWhenAFolderEndsWithABatchWaitingAndTheRestAtTheEnd)
{
    testsupport::TempDir tree;
    for (const std::string& file : GetParam().files)
        tree.write(file, "x");
    tree.write("notes.txt", "x");
    const std::vector<QStringList> batches = RunFinder(QString::fromStdString(tree.str()), "*.JPG;*.PNG");
    std::vector<int> sizes;
    int total = 0;
    for (const QStringList& batch : batches) {
        sizes.push_back(static_cast<int>(batch.size()));
        total += static_cast<int>(batch.size());
        for (const QString& path : batch)
            EXPECT_TRUE(path.startsWith(QString::fromStdString(tree.str()) + "/"));
    }
    EXPECT_EQ(sizes, GetParam().batches);
    EXPECT_EQ(total, static_cast<int>(GetParam().files.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FileFinder,
    ::testing::Values(FinderCase{"three_in_the_root", {"a.jpg", "b.png", "c.JPG"}, {3}},
                      FinderCase{"seven_in_a_subfolder",
                                 {"sub/1.jpg", "sub/2.jpg", "sub/3.jpg", "sub/4.jpg", "sub/5.jpg", "sub/6.jpg",
                                  "sub/7.jpg", "z.png"},
                                 {7, 1}},
                      FinderCase{"nothing", {}, {}}),
    [](const ::testing::TestParamInfo<FinderCase>& info) { return std::string(info.param.name); });

TEST(FileFinderMasks, SplitsTheMaskTextAndFindsNothingInAMissingFolder)
{
    TFileFind finder("/no/such/folder", "*.JPG;*.PNG, *.gif", 5);
    EXPECT_EQ(finder.Masks(), QStringList({"*.JPG", "*.PNG", "*.gif"}));
    EXPECT_TRUE(RunFinder("/no/such/folder", "*.*").empty());
}

TEST_F(ConfigDialog, SearchFillsTheFoundListAndEnds)
{
    testsupport::TempDir tree;
    tree.write("deep/one.png", "x");
    tree.write("two.jpg", "x");
    tree.write("three.wav", "x");
    TSMConfigForm& dialog = Open();
    dialog.tabImages->Browser().SetSelectedFolder(QString::fromStdString(tree.str()));
    dialog.tabImages->Browser().BrowserPages->setCurrentIndex(1);
    dialog.UpdateActions();
    ASSERT_TRUE(dialog.tabImages->Browser().ActSearch->isEnabled());
    dialog.tabImages->Browser().ActSearch->trigger();
    EXPECT_TRUE(dialog.SearchAnim->isVisible());
    for (QDeadlineTimer patience(20000); !patience.hasExpired() && dialog.Impl().fileFinder;) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(dialog.Impl().fileFinder, nullptr);
    EXPECT_FALSE(dialog.SearchAnim->isVisible());
    QStringList names;
    for (const QString& row : Rows(dialog.tabImages->Browser().FoundFilesBox))
        names << row.mid(row.lastIndexOf('/') + 1);
    EXPECT_EQ(names, QStringList({"one.png", "two.jpg"}));

    // Walking the found files with the keys previews each, as clicking does.
    dialog.tabImages->cbPreview->setChecked(true);
    dialog.tabImages->Browser().FoundFilesBox->setCurrentRow(0);
    EXPECT_EQ(dialog.tabImages->Preview().PreviewedFile(), dialog.tabImages->Browser().FoundFilesBox->item(0)->text().toStdString());

    // Found files are added to the group shown.
    dialog.tabImages->Browser().FoundFilesBox->item(1)->setSelected(true);
    dialog.UpdateActions();
    dialog.tabImages->ActAdd->trigger();
    EXPECT_EQ(GroupPictures(0).back(), tree.str() + "/two.jpg");
}

} // namespace
