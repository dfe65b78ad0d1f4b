// The settings dialog without a user: the questions it asks are answered by a script, and the pages are
// driven through their handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <fstream>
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
#include "saver/ExceptionBox.h"
#include "saver/SMConfig.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SMPictureListInstance.h"
#include "saver/SortOptions.h"
#include "saver/mtFileFind.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const char* const configText = R"(<?xml version="1.0" ?>
<config>
<groups>
<group name="Cats" on="true">
<pictures count="5">
<picture file="/p/a.jpg" sound="">a</picture>
<picture file="/p/b.jpg" sound="">b</picture>
<picture file="/p/c.jpg" sound="">c</picture>
<picture file="/p/d.jpg" sound="">d</picture>
<picture file="/p/e.jpg" sound="">e</picture>
</pictures>
<sounds count="1"><soundfile file="/s/meow.wav" /></sounds>
</group>
<group name="Dogs" on="false">
<pictures count="1"><picture file="/p/a.jpg" sound="">dog</picture></pictures>
</group>
</groups>
<picfolders>
<picfolder pics="/photos/one" on="true" subdir_groups="no" />
<picfolder pics="/photos/two" on="false" subdir_groups="yes" />
</picfolders>
</config>
)";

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

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

QList<int> SelectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

void Select(QListWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
    if (rows.size() > 0)
        list->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
}

// Keys as the user types them, so that the edit counts the change as the user's.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

std::vector<std::string> GroupPictures(unsigned group)
{
    TStrList rows;
    GetPictureList().GetGroup(group).FillStrings(&rows, ltPictures);
    return rows;
}

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetRegistry()->RestoreDefaults();
        SetExceptionBoxForTesting([this](const QString& message) { exceptions << message; });
        WriteConfig(configText);
    }

    void TearDown() override
    {
        form.reset();
        SetExceptionBoxForTesting({});
    }

    void WriteConfig(const char* text)
    {
        fs::create_directories(ConfigPath().parent_path());
        std::ofstream(ConfigPath(), std::ios::binary) << text;
    }

    static fs::path ConfigPath() { return fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml"; }

    TSMConfigForm& Open()
    {
        form = std::make_unique<TSMConfigForm>();
        form->Prompts.InputQuery = [this](const QString& title, const QString&, QString& value) {
            titles << title;
            if (inputs.empty())
                return false;
            value = inputs.front();
            inputs.pop_front();
            return true;
        };
        form->Prompts.Ask = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        };
        form->Prompts.BrowseFolder = [this](const QString&, QString& folder) {
            folder = browsedFolder;
            return !folder.isEmpty();
        };
        form->Prompts.ExecDialog = [this](QDialog& dialog) { return dialogScript ? dialogScript(dialog) : 0; };
        form->show();
        QApplication::processEvents();
        return *form;
    }

    void ShowPage(QWidget* page)
    {
        form->pcMain->setCurrentWidget(page);
        QApplication::processEvents();
    }

    testsupport::ScopedUserFolders folders;
    std::unique_ptr<TSMConfigForm> form;
    std::deque<QString> inputs;
    QStringList titles;
    QStringList messages;
    QStringList exceptions;
    QString browsedFolder;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<int(QDialog&)> dialogScript;
};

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
    EXPECT_EQ(dialog.ListPanel->text(), "Pictures");
    ASSERT_EQ(dialog.tbImageGroups->count(), 2);
    EXPECT_EQ(dialog.tbImageGroups->tabText(1), "Dogs");
    EXPECT_EQ(Rows(dialog.lbImageList), QStringList({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(dialog.sbTime->value(), 42);
    EXPECT_TRUE(dialog.CmdDOFromLast->isChecked());
    EXPECT_EQ(dialog.ItemCopy->actions().size(), 2);
    EXPECT_FALSE(dialog.ItemCopy->actions()[0]->isEnabled());
    EXPECT_TRUE(dialog.ItemMove->actions()[1]->isEnabled());
}

TEST_F(ConfigDialog, OneGroupThatIsOffWithAFolderOpensTheFolderView)
{
    WriteConfig(fallbackLikeText);
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(dialog.ListPanel->text(), "PicFolders");
    EXPECT_EQ(Rows(dialog.lbImageList), QStringList({"/home/me/Pictures"}));
    EXPECT_EQ(dialog.tbImageGroups->count(), 0);
    EXPECT_TRUE(dialog.FolderOptsPanel->isVisible());
    EXPECT_FALSE(dialog.OptPanel->isVisible());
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
        GetRegistry()->RestoreDefaults();
        TSMConfigForm& dialog = Open();
        dialog.sbTime->setValue(77);
        ShowPage(dialog.tabGroups);
        inputs = {"Birds"};
        dialog.CmdAddGroup->click();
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
    dialog.sbTime->setValue(55);
    fs::remove_all(ConfigPath().parent_path());
    std::ofstream(ConfigPath().parent_path()) << "a file where the folder was";
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions.size(), 1);
    EXPECT_FALSE(dialog.Closed());
    platform::Registry registry;
    EXPECT_FALSE(registry.OpenKey(SMRegistryKey, false) && registry.ValueExists("DisplayTime"));
}

TEST_F(ConfigDialog, HelpFollowsThePageOnceThePageChanged)
{
    TSMConfigForm& dialog = Open();
    int opened = 0;
    dialog.Prompts.ShowHelp = [&opened](const QString& file, int context) {
        EXPECT_TRUE(file.endsWith("Slidemere.chm"));
        opened = context;
    };
    dialog.CmdHelp->click();
    EXPECT_EQ(opened, 10);
    ShowPage(dialog.tabSize);
    dialog.CmdHelp->click();
    EXPECT_EQ(opened, 400);
}

TEST_F(ConfigDialog, GroupsPageAddsCopiesRenamesDeletesAndMovesGroups)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabGroups);
    TSMPictureList& list = GetPictureList();
    TKyvCheckListBox* groups = dialog.GroupOptList;
    ASSERT_EQ(Rows(groups), QStringList({"Cats", "Dogs"}));
    EXPECT_TRUE(groups->Checked(0));
    EXPECT_FALSE(groups->Checked(1));
    EXPECT_EQ(Rows(dialog.FoldersOptList), QStringList({"/photos/one", "/photos/two"}));

    // Add twice with the preset name: the second is refused.
    inputs = {"New Group", "New Group"};
    dialog.CmdAddGroup->click();
    dialog.CmdAddGroup->click();
    EXPECT_EQ(titles, QStringList({"Add Blank Group", "Add Blank Group"}));
    EXPECT_EQ(messages, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(Rows(groups), QStringList({"Cats", "Dogs", "New Group"}));
    EXPECT_TRUE(groups->Checked(2));
    EXPECT_EQ(dialog.Impl().groupIndex, 2);

    // A copy of a group that is off is off, with the same pictures.
    groups->setCurrentRow(1);
    inputs = {"Puppies"};
    dialog.CmdCopyGroup->click();
    ASSERT_EQ(list.GroupCount(), 4u);
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");
    EXPECT_FALSE(groups->Checked(3));
    EXPECT_EQ(GroupPictures(3), GroupPictures(1));

    // Renames: the same name and an empty one do nothing, another group's name warns, a case change renames.
    messages.clear();
    groups->setCurrentRow(0);
    inputs = {"Cats", "", "Dogs", "cats"};
    for (int i = 0; i < 4; ++i)
        dialog.CmdRenameGroup->click();
    EXPECT_EQ(messages, QStringList({"A group by that name already exists. Please try again"}));
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    EXPECT_EQ(groups->item(0)->text(), "cats");
    EXPECT_TRUE(groups->Checked(0));

    // Moves: the first row up and the last row down stay; a move carries the check box along.
    groups->setCurrentRow(0);
    dialog.CmdMoveGroupUp->click();
    EXPECT_EQ(list.GetGroup(0).GetName(), "cats");
    dialog.CmdMoveGroupDown->click();
    EXPECT_EQ(Rows(groups), QStringList({"Dogs", "cats", "New Group", "Puppies"}));
    EXPECT_EQ(groups->currentRow(), 1);
    EXPECT_TRUE(groups->Checked(1));
    EXPECT_EQ(dialog.tbImageGroups->tabText(0), "Dogs");
    groups->setCurrentRow(3);
    dialog.CmdMoveGroupDown->click();
    EXPECT_EQ(list.GetGroup(3).GetName(), "Puppies");

    // Switching a group on and off.
    groups->SetChecked(0, true);
    groups->setCurrentRow(0);
    dialog.GroupOptListClickCheck(groups);
    EXPECT_TRUE(list.GetGroup(0).IsOn());

    // Deleting asks first; "No" keeps the group.
    messages.clear();
    answer = QMessageBox::No;
    groups->setCurrentRow(3);
    dialog.CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 4u);
    answer = QMessageBox::Yes;
    dialog.Impl().groupIndex = 3;
    dialog.CmdDeleteGroup->click();
    EXPECT_EQ(list.GroupCount(), 3u);
    EXPECT_EQ(dialog.Impl().groupIndex, 2);
    EXPECT_EQ(groups->currentRow(), 2);
    EXPECT_EQ(messages.size(), 2);

    // The Pictures page catches up with the groups when it is shown again.
    ShowPage(dialog.tabImages);
    EXPECT_EQ(dialog.tbImageGroups->tabText(1), "cats");
    EXPECT_EQ(dialog.tbImageGroups->count(), 3);
    EXPECT_EQ(dialog.ItemMove->actions().size(), 3);
}

TEST_F(ConfigDialog, TheLastGroupCannotBeDeletedAndAFolderRowDisablesTheGroupButtons)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabGroups);
    dialog.GroupOptList->setCurrentRow(1);
    dialog.CmdDeleteGroup->click();
    dialog.GroupOptList->setCurrentRow(0);
    dialog.CmdDeleteGroup->click();
    EXPECT_EQ(messages, QStringList({"Are you sure you want to delete the selected group?",
                                     "At least one picture group is required. Operation aborted."}));
    EXPECT_EQ(GetPictureList().GroupCount(), 1u);

    dialog.FoldersOptList->setCurrentRow(0);
    dialog.FoldersOptListClick(dialog.FoldersOptList);
    EXPECT_FALSE(dialog.CmdRenameGroup->isEnabled());
    EXPECT_TRUE(dialog.CmdExport->isEnabled());
    dialog.GroupOptListClick(dialog.GroupOptList);
    EXPECT_TRUE(dialog.CmdRenameGroup->isEnabled());
    dialog.FoldersOptList->SetChecked(1, true);
    dialog.FoldersOptList->setCurrentRow(1);
    dialog.FoldersOptListClickCheck(dialog.FoldersOptList);
    EXPECT_TRUE(GetPictureList().GetPicFolder(1).IsOn());
}

TEST_F(ConfigDialog, MoveActionsKeepTheRowsAndTheGroupInStep)
{
    struct Case {
        std::initializer_list<int> selected;
        QAction* TSMConfigForm::*action;
        QStringList expected;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {{0, 2}, &TSMConfigForm::ActMoveUp, {"a", "c", "b", "d", "e"}, {0, 1}},
        {{2, 4}, &TSMConfigForm::ActMoveToTop, {"c", "e", "a", "b", "d"}, {0, 1}},
        {{2, 4}, &TSMConfigForm::ActMoveToBottom, {"a", "b", "d", "c", "e"}, {3, 4}},
        {{3, 4}, &TSMConfigForm::ActMoveDown, {"a", "b", "c", "d", "e"}, {3, 4}},
        {{1}, &TSMConfigForm::ActMoveDown, {"a", "c", "b", "d", "e"}, {2}},
    };
    for (const Case& test : cases) {
        WriteConfig(configText);
        TSMConfigForm& dialog = Open();
        Select(dialog.lbImageList, test.selected);
        dialog.UpdateActions();
        (dialog.*test.action)->trigger();
        QStringList model;
        for (const std::string& path : GroupPictures(0))
            model << QString::fromStdString(path).mid(3, 1);
        QStringList shown;
        for (const QString& row : Rows(dialog.lbImageList))
            shown << row.mid(3, 1);
        EXPECT_EQ(model, test.expected) << (dialog.*test.action)->toolTip().toStdString();
        EXPECT_EQ(shown, test.expected);
        EXPECT_EQ(SelectedRows(dialog.lbImageList), test.selectedAfter);
    }
}

TEST_F(ConfigDialog, SelectionActionsSelectAllNoneAndTheInverse)
{
    TSMConfigForm& dialog = Open();
    Select(dialog.lbImageList, {1, 3});
    dialog.ActListSelectInv->trigger();
    EXPECT_EQ(SelectedRows(dialog.lbImageList), QList<int>({0, 2, 4}));
    EXPECT_TRUE(dialog.edDisplayText->isEnabled());
    dialog.ActListSelectNone->trigger();
    EXPECT_TRUE(SelectedRows(dialog.lbImageList).isEmpty());
    EXPECT_FALSE(dialog.edDisplayText->isEnabled());
    dialog.ActListSelectAll->trigger();
    EXPECT_EQ(SelectedRows(dialog.lbImageList).size(), 5);
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.ActRemove->isEnabled());
}

TEST_F(ConfigDialog, EditsApplyToEverySelectedPicture)
{
    TSMConfigForm& dialog = Open();
    TSMGroup& cats = GetPictureList().GetGroup(0);
    Select(dialog.lbImageList, {0});
    dialog.lbImageListClick(dialog.lbImageList);
    EXPECT_EQ(dialog.edDisplayText->text(), "a");
    EXPECT_EQ(cats.GetPicture(0).GetDescription(), "a");

    Select(dialog.lbImageList, {1, 2, 4});
    dialog.edDisplayText->selectAll();
    TypeText(dialog.edDisplayText, "Hi");
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetDescription(), "Hi");
    EXPECT_EQ(cats.GetPicture(3).GetDescription(), "d");

    dialog.CmdRandSound->click();
    for (unsigned i : {1u, 2u, 4u})
        EXPECT_EQ(cats.GetPicture(i).GetSound(), SMRandomSound);
    EXPECT_EQ(cats.GetPicture(0).GetSound(), "");

    // A name put in by the browse dialog counts as the user's change.
    dialog.SoundFileBoxAfterDialog(dialog.SoundFileBox);
    dialog.SoundFileBox->setText("/s/meow.wav");
    EXPECT_EQ(cats.GetPicture(2).GetSound(), "/s/meow.wav");
    EXPECT_EQ(TagOf(dialog.SoundFileBox), 1);
}

TEST_F(ConfigDialog, AddedFilesGetTheirNameAsDescriptionAndAreNotDoubled)
{
    TSMConfigForm& dialog = Open();
    dialog.AddFileToList("/photos/Beach.jpg");
    dialog.AddFileToList("/p/a.jpg");
    TSMGroup& cats = GetPictureList().GetGroup(0);
    ASSERT_EQ(cats.Count(ltPictures), 6u);
    EXPECT_EQ(cats.GetPicture(5).GetDescription(), "Beach");
    EXPECT_EQ(cats.GetPicture(5).GetSound(), SMRandomSound);
    EXPECT_EQ(dialog.lbImageList->count(), 6);

    // A dropped file goes to the list of the view shown, and the list box adds no row by itself.
    dialog.CmdShowSounds->click();
    EXPECT_EQ(dialog.ListPanel->text(), "Sounds");
    dialog.lbImageList->WMDropFiles({"/s/bark.wav", "/s/tune.mid"});
    EXPECT_EQ(Rows(dialog.lbImageList), QStringList({"/s/meow.wav", "/s/bark.wav"}));
    EXPECT_EQ(cats.Count(ltSounds), 2u);

    // The folder view adds the tree's folder once.
    testsupport::TempDir tree;
    dialog.CmdShowFolders->click();
    dialog.SetSelectedFolder(QString::fromStdString(tree.str()));
    dialog.UpdateActions();
    dialog.ActAdd->trigger();
    dialog.ActAdd->trigger();
    EXPECT_EQ(GetPictureList().PicFolderCount(), 3u);
    EXPECT_EQ(dialog.lbImageList->count(), 3);
}

TEST_F(ConfigDialog, RemovingCopyingAndMovingBetweenGroups)
{
    TSMConfigForm& dialog = Open();
    TSMPictureList& list = GetPictureList();
    Select(dialog.lbImageList, {0, 1});
    dialog.ItemCopy->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(list.GetGroup(0).Count(ltPictures), 5u);

    // The destination holds a.jpg already: the move still takes it from here.
    Select(dialog.lbImageList, {0, 2});
    dialog.ItemMove->actions()[1]->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(Rows(dialog.lbImageList), QStringList({"/p/b.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(GroupPictures(1), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));

    Select(dialog.lbImageList, {0, 2});
    dialog.UpdateActions();
    dialog.ActRemove->trigger();
    EXPECT_EQ(GroupPictures(0), (std::vector<std::string>{"/p/d.jpg"}));

    dialog.CmdShowFolders->click();
    dialog.ActListSelectAll->trigger();
    dialog.UpdateActions();
    dialog.ActRemove->trigger();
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
    dialog.ActSortList->trigger();
    EXPECT_TRUE(descriptionOffered);
    EXPECT_EQ(Rows(dialog.lbImageList).first(), "/p/e.jpg");
    EXPECT_EQ(GroupPictures(0).front(), "/p/e.jpg");
    dialog.CmdShowSounds->click();
    dialog.ActSortList->trigger();
    EXPECT_FALSE(descriptionOffered);
}

TEST_F(ConfigDialog, FolderViewEditsTheSelectedFolders)
{
    TSMConfigForm& dialog = Open();
    dialog.CmdShowFolders->click();
    Select(dialog.lbImageList, {1});
    dialog.lbImageListClick(dialog.lbImageList);
    EXPECT_TRUE(dialog.SubfolderGroups->isChecked());
    EXPECT_TRUE(dialog.SoundFolderBox->isEnabled());
    dialog.SubfolderGroups->click();
    EXPECT_FALSE(GetPictureList().GetPicFolder(1).GetSubdirGroups());
    browsedFolder = "/music/jazz";
    dialog.MusicFolderBrowse->click();
    EXPECT_EQ(GetPictureList().GetPicFolder(1).GetMusicFolder(), "/music/jazz");
    EXPECT_EQ(GetPictureList().GetPicFolder(0).GetMusicFolder(), "");
}

} // namespace
