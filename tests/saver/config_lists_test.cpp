// The settings dialog's lists of pictures, sounds, music and picture folders: the view switch, the group
// tabs and menus, the toolbar, the edits under the list, adding, removing, sorting and moving entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "components/KyvDropListBox.h"
#include "piclib/SMLPicList.h"
#include "saver/SMConfig.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SortOptions.h"
#include "support/TempDir.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Which entries of "Copy To Group" and "Move To Group" can be chosen, in group order.
std::vector<bool> GroupEntriesEnabled(const TPictureLists& lists)
{
    // Collects the enabled state of each Copy To Group entry, in order, and checks that the Move
    // To Group entry at the same index matches it. This relies on the Move menu having at least as
    // many entries as Copy.
    std::vector<bool> enabled;
    for (QAction* entry : lists.ItemCopy->actions()) {
        enabled.push_back(entry->isEnabled());
        EXPECT_EQ(lists.ItemMove->actions()[static_cast<int>(enabled.size()) - 1]->isEnabled(), entry->isEnabled());
    }
    return enabled;
}

// With two groups, only the entry for the group on show is disabled: {false,true} while group 0 is
// shown, and {true,false} after switching to tab 1.
TEST_F(ConfigDialog, TheShownGroupsOwnCopyAndMoveEntriesStayDisabledAfterTheFolderView)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    EXPECT_EQ(GroupEntriesEnabled(lists), std::vector<bool>({false, true}));
    lists.tbImageGroups->setCurrentIndex(1);
    EXPECT_EQ(GroupEntriesEnabled(lists), std::vector<bool>({true, false}));

    // Back from the folder view, directly and after the page was left meanwhile.
    for (const bool leavePage : {false, true}) {
        SCOPED_TRACE(leavePage ? "page left in the folder view" : "folder view only");
        lists.CmdShowFolders->click();
        if (leavePage) {
            ShowPage(dialog.tabGroups);
            ShowPage(dialog.tabImages);
        }
        lists.CmdShowPics->click();
        // The expected states are built from whichever group tab is current, so the check holds no
        // matter which tab the folder view left selected.
        const int shown = lists.tbImageGroups->currentIndex();
        ASSERT_GE(shown, 0);
        // For example, shown = 0 gives {false,true}.
        std::vector<bool> expected(2, true);
        expected[static_cast<std::size_t>(shown)] = false;
        EXPECT_EQ(GroupEntriesEnabled(lists), expected);
    }
}

TEST_F(ConfigDialog, MoveActionsKeepTheRowsAndTheGroupInStep)
{
    struct Case {
        std::initializer_list<int> selected;
        QAction* TPictureLists::*action;
        QStringList expected;
        QList<int> selectedAfter;
    };
    // Each case reloads the config and reopens the dialog, so it starts from a..e. Moving {2,4} to
    // the bottom gives a b d c e, with rows {3,4} selected. Move down on {3,4}, which are already
    // last, changes nothing. Move down on {1} swaps b and c.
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
        TPictureLists& lists = dialog.tabImages->Lists();
        Select(lists.lbImageList, test.selected);
        dialog.UpdateActions();
        (lists.*test.action)->trigger();
        QStringList model;
        // mid(3,1) takes the letter after "/p/": "/p/c.jpg" gives "c". Both the group and the rows
        // are checked, so the list box and the model must agree.
        for (const std::string& path : GroupPictures(0))
            model << QString::fromStdString(path).mid(3, 1);
        QStringList shown;
        for (const QString& row : Rows(lists.lbImageList))
            shown << row.mid(3, 1);
        EXPECT_EQ(model, test.expected) << (lists.*test.action)->toolTip().toStdString();
        EXPECT_EQ(shown, test.expected);
        EXPECT_EQ(SelectedRows(lists.lbImageList), test.selectedAfter);
    }
}

// Inverting {1,3} gives {0,2,4}. The description edit is enabled only while rows are selected, and
// Remove is enabled by UpdateActions once all five rows are selected.
TEST_F(ConfigDialog, SelectionActionsSelectAllNoneAndTheInverse)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    Select(lists.lbImageList, {1, 3});
    lists.ActListSelectInv->trigger();
    EXPECT_EQ(SelectedRows(lists.lbImageList), QList<int>({0, 2, 4}));
    EXPECT_TRUE(lists.edDisplayText->isEnabled());
    lists.ActListSelectNone->trigger();
    EXPECT_TRUE(SelectedRows(lists.lbImageList).isEmpty());
    EXPECT_FALSE(lists.edDisplayText->isEnabled());
    lists.ActListSelectAll->trigger();
    EXPECT_EQ(SelectedRows(lists.lbImageList).size(), 5);
    dialog.UpdateActions();
    EXPECT_TRUE(lists.ActRemove->isEnabled());
}

// Clicking row 0 loads its description "a" into the edit. Typing over it while rows 1, 2 and 4 are
// selected changes those three rows, and row 3 keeps "d". The random sound button likewise sets
// only the selected rows, so row 0 keeps an empty sound.
TEST_F(ConfigDialog, EditsApplyToEverySelectedPicture)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TSMGroup& cats = pictureList_.GetGroup(0);
    Select(lists.lbImageList, {0});
    lists.lbImageListClick(lists.lbImageList);
    EXPECT_EQ(lists.edDisplayText->text(), "a");
    EXPECT_EQ(cats.GetPicture(0).GetDescription(), "a");

    Select(lists.lbImageList, {1, 2, 4});
    lists.edDisplayText->selectAll();
    TypeText(lists.edDisplayText, "Hi");
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetDescription(), "Hi");
    EXPECT_EQ(cats.GetPicture(3).GetDescription(), "d");

    lists.CmdRandSound->click();
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetSound(), SMRandomSound);
    EXPECT_EQ(cats.GetPicture(0).GetSound(), "");

    // A name put in by the browse dialog counts as the user's change.
    lists.SoundFileBoxAfterDialog(lists.SoundFileBox->lineEdit());
    lists.SoundFileBox->setEditText("/s/meow.wav");
    EXPECT_EQ(cats.GetPicture(2).GetSound(), "/s/meow.wav");
    EXPECT_EQ(TagOf(lists.SoundFileBox->lineEdit()), 1);

    // "<Random>" waits in the box's history list; choosing it there counts as the user's change.
    ASSERT_EQ(lists.SoundFileBox->count(), 1);
    EXPECT_EQ(lists.SoundFileBox->itemText(0), QString::fromStdString(SMRandomSound));
    Select(lists.lbImageList, {2, 3});
    QTest::keyClick(lists.SoundFileBox, Qt::Key_Down);
    EXPECT_EQ(lists.SoundFileBox->currentText(), QString::fromStdString(SMRandomSound));
    for (unsigned i : {2u, 3u})
        EXPECT_EQ(cats.GetPicture(i).GetSound(), SMRandomSound);
}

// The group starts with five pictures. "/photos/Beach.jpg" is added with the description "Beach"
// and the random sound, while "/p/a.jpg" is already in the group and is not added again, which
// leaves six.
TEST_F(ConfigDialog, AddedFilesGetTheirNameAsDescriptionAndAreNotDoubled)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TFileBrowser& browser = dialog.tabImages->Browser();
    TPicturesPage& picturesPage = *dialog.tabImages;
    lists.AddFileToList("/photos/Beach.jpg");
    lists.AddFileToList("/p/a.jpg");
    TSMGroup& cats = pictureList_.GetGroup(0);
    ASSERT_EQ(cats.Count(ltPictures), 6u);
    EXPECT_EQ(cats.GetPicture(5).GetDescription(), "Beach");
    EXPECT_EQ(cats.GetPicture(5).GetSound(), SMRandomSound);
    EXPECT_EQ(lists.lbImageList->count(), 6);

    // A dropped file goes to the list of the view shown, and the list box adds no row by itself.
    EXPECT_FALSE(picturesPage.CmdPlay->isVisible());
    lists.CmdShowSounds->click();
    EXPECT_EQ(lists.ListPanel->text(), "Sounds");
    EXPECT_TRUE(picturesPage.CmdPlay->isVisible());
    // Of the two dropped files, only bark.wav joins the sound list, next to the meow.wav it
    // already held, so the group holds two sounds and the rows match that list.
    lists.lbImageList->WMDropFiles({"/s/bark.wav", "/s/tune.mid"});
    EXPECT_EQ(Rows(lists.lbImageList), QStringList({"/s/meow.wav", "/s/bark.wav"}));
    EXPECT_EQ(cats.Count(ltSounds), 2u);

    // The folder view adds the tree's folder once.
    testsupport::TempDir tree;
    lists.CmdShowFolders->click();
    browser.SetSelectedFolder(QString::fromStdString(tree.str()));
    dialog.UpdateActions();
    picturesPage.ActAdd->trigger();
    picturesPage.ActAdd->trigger();
    // The same folder is added twice but appears once: two folders plus one makes three.
    EXPECT_EQ(pictureList_.PicFolderCount(), 3u);
    EXPECT_EQ(lists.lbImageList->count(), 3);
}

TEST_F(ConfigDialog, RemovingCopyingAndMovingBetweenGroups)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TSMPictureList& list = pictureList_;
    Select(lists.lbImageList, {0, 1});
    // Entry 1 of the Copy menu is the second group. Copying leaves group 0 with all five pictures.
    lists.ItemCopy->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.GetGroup(0).Count(ltPictures), 5u);

    // The destination holds a.jpg already: the move still takes it from here.
    Select(lists.lbImageList, {0, 2});
    lists.ItemMove->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(Rows(lists.lbImageList), QStringList({"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));

    // Rows 0 and 2 are now b.jpg and e.jpg, so removing them leaves only d.jpg.
    Select(lists.lbImageList, {0, 2});
    dialog.UpdateActions();
    lists.ActRemove->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/d.jpg"}));

    // Selecting all in the folder view and removing empties the folder list.
    lists.CmdShowFolders->click();
    lists.ActListSelectAll->trigger();
    dialog.UpdateActions();
    lists.ActRemove->trigger();
    EXPECT_EQ(list.PicFolderCount(), 0u);
}

TEST_F(ConfigDialog, SortOffersTheKeysOfTheListAndSortsTheGroup)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    bool descriptionOffered = true;
    // dialogScript_ runs in place of the sort dialog. It records whether the description key is
    // shown, chooses descending order and accepts, so e.jpg sorts first. In the Sounds list the
    // description key is hidden.
    dialogScript_ = [&descriptionOffered](QDialog& dialog) {
        auto& sort = static_cast<TSortOptsForm&>(dialog);
        descriptionOffered = !sort.ByDescription->isHidden();
        sort.Descend->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    };
    lists.ActSortList->trigger();
    EXPECT_TRUE(descriptionOffered);
    EXPECT_EQ(Rows(lists.lbImageList).first(), "/p/e.jpg");
    EXPECT_EQ(GroupPictures(0).front(), "/p/e.jpg");
    lists.CmdShowSounds->click();
    lists.ActSortList->trigger();
    EXPECT_FALSE(descriptionOffered);
}

TEST_F(ConfigDialog, FolderViewEditsTheSelectedFolders)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    lists.CmdShowFolders->click();
    // Folder row 1 starts with SubfolderGroups checked, and clicking it clears that flag on folder
    // 1. The browse button stores browsedFolder_ on the selected folder only, so folder 0 keeps an
    // empty music folder.
    Select(lists.lbImageList, {1});
    lists.lbImageListClick(lists.lbImageList);
    EXPECT_TRUE(lists.SubfolderGroups->isChecked());
    EXPECT_TRUE(lists.SoundFolderBox->isEnabled());
    lists.SubfolderGroups->click();
    EXPECT_FALSE(pictureList_.GetPicFolder(1).GetSubdirGroups());
    browsedFolder_ = "/music/jazz";
    lists.MusicFolderBrowse->click();
    EXPECT_EQ(pictureList_.GetPicFolder(1).GetMusicFolder(), "/music/jazz");
    EXPECT_EQ(pictureList_.GetPicFolder(0).GetMusicFolder(), "");
}

TEST_F(ConfigDialog, TheEditsUnderTheListShowNothingOnceNothingIsSelected)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    struct Step {
        const char* name;
        std::function<void()> choose; // one row chosen: its values fill the edits
        std::function<void()> leave;  // nothing chosen any more
    };
    // Selects row 0 and runs the click handler, which fills the edits from that row.
    const auto chooseFirst = [&] {
        Select(lists.lbImageList, {0});
        lists.lbImageListClick(lists.lbImageList);
    };
    const Step steps[] = {
        {"clear the selection", chooseFirst, [&] { lists.ActListSelectNone->trigger(); }},
        {"click the last selected row away",
         chooseFirst,
         [&] {
             lists.lbImageList->clearSelection();
             lists.lbImageListClick(lists.lbImageList);
         }},
        {"another group", chooseFirst, [&] { lists.tbImageGroups->setCurrentIndex(1); }},
        {"another list", chooseFirst, [&] { lists.CmdShowSounds->click(); }},
    };
    // Every step starts from the Pictures view on group 0, whatever view or group the previous
    // step left behind.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        lists.CmdShowPics->click();
        lists.tbImageGroups->setCurrentIndex(0);
        step.choose();
        ASSERT_TRUE(lists.edDisplayText->isEnabled());
        ASSERT_EQ(lists.edDisplayText->text(), "a");
        // Puts text in the sound box so the check after leaving proves the box was emptied. The
        // model check after the loop shows that the entry's sound was left as it was.
        lists.SoundFileBox->setEditText(QStringLiteral("<Random>"));
        step.leave();
        EXPECT_FALSE(lists.edDisplayText->isEnabled());
        EXPECT_EQ(lists.edDisplayText->text(), QString());
        EXPECT_EQ(lists.SoundFileBox->currentText(), QString());
    }
    // Emptying the edits changed no entry.
    EXPECT_EQ(pictureList_.GetGroup(0).GetPicture(0).GetDescription(), "a");
    EXPECT_EQ(pictureList_.GetGroup(0).GetPicture(0).GetSound(), "");

    lists.CmdShowFolders->click();
    // The sound folder is set on the model directly, and clicking the row shows it. Clearing the
    // selection disables and empties the box but leaves the folder's value.
    pictureList_.GetPicFolder(0).SetSoundFolder("/sounds");
    Select(lists.lbImageList, {0});
    lists.lbImageListClick(lists.lbImageList);
    ASSERT_EQ(lists.SoundFolderBox->text(), "/sounds");
    lists.ActListSelectNone->trigger();
    EXPECT_FALSE(lists.SoundFolderBox->isEnabled());
    EXPECT_EQ(lists.SoundFolderBox->text(), QString());
    EXPECT_EQ(pictureList_.GetPicFolder(0).GetSoundFolder(), "/sounds");
}

} // namespace
