// The settings dialog's Groups page: adding, copying, renaming, deleting, moving and switching groups and
// picture folders.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include "components/KyvCheckListBox.h"
#include "piclib/SMLPicList.h"
#include "saver/SMConfig.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

TEST_F(ConfigDialog, GroupsPageAddsCopiesRenamesDeletesAndMovesGroups)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TGroupsPage& groupsPage = *dialog.tabGroups;
    ShowPage(dialog.tabGroups);
    TSMPictureList& list = pictureList_;
    TKyvCheckListBox* groups = groupsPage.GroupOptList;
    ASSERT_EQ(Rows(groups), QStringList({"Cats", "Dogs"}));
    EXPECT_TRUE(groups->Checked(0));
    EXPECT_FALSE(groups->Checked(1));
    EXPECT_EQ(Rows(groupsPage.FoldersOptList), QStringList({"/photos/one", "/photos/two"}));

    // Add twice with the preset name: the second is refused.
    inputs_ = {"New Group", "New Group"};
    groupsPage.CmdAddGroup->click();
    groupsPage.CmdAddGroup->click();
    EXPECT_EQ(titles_, QStringList({"Add Blank Group", "Add Blank Group"}));
    EXPECT_EQ(messages_, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(Rows(groups), QStringList({"Cats", "Dogs", "New Group"}));
    EXPECT_TRUE(groups->Checked(2));
    EXPECT_EQ(dialog.Impl().groupIndex, 2);

    // A copy of a group that is off is off, with the same pictures.
    groups->setCurrentRow(1);
    inputs_ = {"Puppies"};
    groupsPage.CmdCopyGroup->click();
    ASSERT_EQ(list.GroupCount(), 4u);
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");
    EXPECT_FALSE(groups->Checked(3));
    EXPECT_EQ(GroupPictures(3), GroupPictures(1));

    // Renames: the same name and an empty one do nothing, another group's name warns, a case change renames.
    messages_.clear();
    groups->setCurrentRow(0);
    inputs_ = {"Cats", "", "Dogs", "cats"};
    for (int i = 0; i < 4; ++i)
        groupsPage.CmdRenameGroup->click();
    EXPECT_EQ(messages_, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    EXPECT_EQ(groups->item(0)->text(), "cats");
    EXPECT_TRUE(groups->Checked(0));

    // Moves: the first row up and the last row down stay; a move carries the check box along.
    groups->setCurrentRow(0);
    groupsPage.CmdMoveGroupUp->click();
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    groupsPage.CmdMoveGroupDown->click();
    EXPECT_EQ(Rows(groups), QStringList({"Dogs", "cats", "New Group", "Puppies"}));
    EXPECT_EQ(groups->currentRow(), 1);
    EXPECT_TRUE(groups->Checked(1));
    EXPECT_EQ(lists.tbImageGroups->tabText(0), "Dogs");
    groups->setCurrentRow(3);
    groupsPage.CmdMoveGroupDown->click();
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");

    // Switching a group on and off.
    groups->SetChecked(0, true);
    groups->setCurrentRow(0);
    groupsPage.GroupOptListClickCheck(groups);
    EXPECT_TRUE(list.GetGroup(0).IsOn());

    // Deleting asks first; "No" keeps the group.
    messages_.clear();
    answer_ = QMessageBox::No;
    groups->setCurrentRow(3);
    groupsPage.CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 4u);
    answer_ = QMessageBox::Yes;
    dialog.Impl().groupIndex = 3;
    groupsPage.CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 3u);
    EXPECT_EQ(dialog.Impl().groupIndex, 2);
    EXPECT_EQ(groups->currentRow(), 2);
    EXPECT_EQ(messages_.size(), 2);

    // The Pictures page catches up with the groups when it is shown again.
    ShowPage(dialog.tabImages);
    EXPECT_EQ(lists.tbImageGroups->tabText(1), "cats");
    EXPECT_EQ(lists.tbImageGroups->count(), 3);
    EXPECT_EQ(lists.ItemMove->actions().size(), 3);
}

TEST_F(ConfigDialog, TheLastGroupCannotBeDeletedAndAFolderRowDisablesTheGroupButtons)
{
    TSMConfigForm& dialog = Open();
    TGroupsPage& groupsPage = *dialog.tabGroups;
    ShowPage(dialog.tabGroups);
    groupsPage.GroupOptList->setCurrentRow(1);
    groupsPage.CmdDeleteGroup->click();
    groupsPage.GroupOptList->setCurrentRow(0);
    groupsPage.CmdDeleteGroup->click();
    EXPECT_EQ(messages_, QStringList({"Are you sure you want to delete the selected group?",
                                      "At least one picture group is required. Operation aborted."}));
    EXPECT_EQ(pictureList_.GroupCount(), 1u);

    // Walking the folder rows with the keys counts as clicking them.
    groupsPage.FoldersOptList->setCurrentRow(0);
    EXPECT_FALSE(groupsPage.CmdRenameGroup->isEnabled());
    EXPECT_TRUE(groupsPage.CmdExport->isEnabled());
    groupsPage.GroupOptListClick(groupsPage.GroupOptList);
    EXPECT_TRUE(groupsPage.CmdRenameGroup->isEnabled());
    groupsPage.FoldersOptList->SetChecked(1, true);
    groupsPage.FoldersOptList->setCurrentRow(1);
    groupsPage.FoldersOptListClickCheck(groupsPage.FoldersOptList);
    EXPECT_TRUE(pictureList_.GetPicFolder(1).IsOn());
}

TEST_F(ConfigDialog, ANewGroupIsTheChosenOne)
{
    TSMConfigForm& dialog = Open();
    TGroupsPage& groupsPage = *dialog.tabGroups;
    ShowPage(dialog.tabGroups);
    for (QPushButton* TGroupsPage::*button : {&TGroupsPage::CmdAddGroup, &TGroupsPage::CmdCopyGroup}) {
        inputs_.push_back(button == &TGroupsPage::CmdAddGroup ? "Trips" : "Trips too");
        (groupsPage.*button)->click();
        const int last = groupsPage.GroupOptList->count() - 1;
        EXPECT_EQ(groupsPage.GroupOptList->currentRow(), last);
        EXPECT_TRUE(groupsPage.GroupOptList->item(last)->isSelected());
        EXPECT_TRUE(groupsPage.CmdRenameGroup->isEnabled());
        EXPECT_TRUE(groupsPage.CmdDeleteGroup->isEnabled());
    }
    // The copy was made of the group just added.
    EXPECT_EQ(pictureList_.GetGroup(3).GetName(), "Trips too");
    EXPECT_EQ(pictureList_.GetGroup(3).Count(ltPictures), 0u);
}

} // namespace
