// The settings dialog's file browser as a user meets it: the folder tree stays where the user left it, it
// starts in the user's pictures, and a folder without sub-folders offers nothing to expand.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <string>

#include "ConfigDialogFixture.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saver/FolderTree.h"

namespace {

using namespace configtest;

// Runs the event loop for a while, so that whatever the models still list arrives.
void Settle()
{
    for (int i = 0; i < 25; ++i) {
        QApplication::processEvents();
        QThread::msleep(4);
    }
}

class FolderTree : public ConfigDialog {
protected:
    void SetUp() override
    {
        ConfigDialog::SetUp();
        for (int i = 0; i < 80; ++i)
            fs::create_directories(tree.path() / ("folder " + std::to_string(100 + i)) / "inside");
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteString("StartupDirectory", (tree.path() / "folder 175").string());
    }

    QString Current() const { return form->tabImages->Browser().folderModel->filePath(form->tabImages->Browser().tvDirectory->currentIndex()); }

    testsupport::TempDir tree;
};

// The path of a folder of the test's tree.
QString Folder(const testsupport::TempDir& tree, int number)
{
    return QString::fromStdString((tree.path() / ("folder " + std::to_string(number))).string());
}

TEST_F(FolderTree, StaysWhereTheUserLeftIt)
{
    TSMConfigForm& dialog = Open();
    auto* folders = dialog.tabImages->Browser().tvDirectory;
    const QModelIndex parent = folders->currentIndex().parent();
    ASSERT_TRUE(WaitUntil([&] { return dialog.tabImages->Browser().folderModel->rowCount(parent) == 80; }));
    Settle();

    // The user scrolls up and clicks a folder there.
    folders->setFocus();
    const QPersistentModelIndex chosen = dialog.tabImages->Browser().folderModel->index(Folder(tree, 130));
    for (int i = 0; i < 200 && !folders->viewport()->rect().contains(folders->visualRect(chosen)); ++i)
        folders->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(chosen).center());
    ASSERT_EQ(Current(), Folder(tree, 130));
    ASSERT_EQ(dialog.tabImages->Browser().SelectedFolder(), Folder(tree, 130));
    Settle();
    const int chosenAt = folders->visualRect(chosen).top();

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"Folders", [&] { dialog.tabImages->Lists().CmdShowFolders->click(); }},
        {"Add", [&] { dialog.tabImages->ActAdd->trigger(); }},
        {"Pictures", [&] { dialog.tabImages->Lists().CmdShowPics->click(); }},
        {"Music", [&] { dialog.tabImages->Lists().CmdShowMidi->click(); }},
        {"Sounds", [&] { dialog.tabImages->Lists().CmdShowSounds->click(); }},
        {"Pictures again", [&] { dialog.tabImages->Lists().CmdShowPics->click(); }},
        // Folders above the ones in view go while the dialog is open: the rows in view stay.
        {"folders removed above",
         [&] {
             for (int i = 100; i < 110; ++i)
                 fs::remove_all(tree.path() / ("folder " + std::to_string(i)));
             WaitUntil([&] { return dialog.tabImages->Browser().folderModel->rowCount(parent) == 70; });
         }},
        // The folder the user chose goes: the dialog does not make its parent the chosen folder instead.
        {"chosen folder removed",
         [&] {
             fs::remove_all(tree.path() / "folder 130");
             WaitUntil([&] { return dialog.tabImages->Browser().folderModel->rowCount(parent) == 69; });
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        Settle();
        // Other programs' folders come and go beside the test's own meanwhile; the rows in view stay.
        if (chosen.isValid()) {
            EXPECT_TRUE(WaitUntil([&] { return folders->visualRect(chosen).top() == chosenAt; }))
                << folders->visualRect(chosen).top() << " instead of " << chosenAt;
            EXPECT_EQ(Current(), Folder(tree, 130));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return Current().isEmpty(); })) << "no other folder takes its place";
        }
        EXPECT_EQ(dialog.tabImages->Browser().SelectedFolder(), Folder(tree, 130));
    }
}

TEST_F(FolderTree, AFolderExpandedAboveLeavesTheRowsWhereTheyStand)
{
    for (int i = 0; i < 30; ++i)
        fs::create_directories(tree.path() / "folder 172" / ("sub " + std::to_string(i)));
    TSMConfigForm& dialog = Open();
    auto* folders = dialog.tabImages->Browser().tvDirectory;
    const QModelIndex parent = folders->currentIndex().parent();
    ASSERT_TRUE(WaitUntil([&] { return dialog.tabImages->Browser().folderModel->rowCount(parent) == 80; }));
    Settle();
    const QPersistentModelIndex above = dialog.tabImages->Browser().folderModel->index(Folder(tree, 172));
    const QRect row = folders->visualRect(above);
    ASSERT_TRUE(folders->viewport()->rect().contains(row));

    // The user opens the folder by its arrow, left of its name.
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, QPoint(row.left() - folders->indentation() / 2,
                                                                        row.center().y()));
    ASSERT_TRUE(WaitUntil([&] { return dialog.tabImages->Browser().folderModel->rowCount(above) == 31; }));
    Settle();
    EXPECT_TRUE(folders->isExpanded(above));
    EXPECT_TRUE(WaitUntil([&] { return folders->visualRect(above).top() == row.top(); }))
        << "the row the user clicked moved to " << folders->visualRect(above).top();
    EXPECT_EQ(Current(), Folder(tree, 175));
}

TEST_F(FolderTree, OnlyFoldersThatHoldFoldersOfferToExpand)
{
    fs::create_directories(tree.path() / "empty");
    tree.write("files only/picture.jpg", "x");
    fs::create_directories(tree.path() / "hidden only" / ".inside");
    TSMConfigForm& dialog = Open();
    struct Case {
        QString folder;
        bool expandable;
    };
    const Case cases[] = {
        {Folder(tree, 100), true},
        {QString::fromStdString((tree.path() / "empty").string()), false},
        {QString::fromStdString((tree.path() / "files only").string()), false},
        {QString::fromStdString((tree.path() / "hidden only").string()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QModelIndex node = dialog.tabImages->Browser().folderModel->index(c.folder);
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(dialog.tabImages->Browser().folderModel->hasChildren(node), c.expandable);
        // Once listed, the answer stays.
        dialog.tabImages->Browser().tvDirectory->expand(node);
        WaitUntil([&] { return !dialog.tabImages->Browser().folderModel->canFetchMore(node); });
        Settle();
        EXPECT_EQ(dialog.tabImages->Browser().folderModel->hasChildren(node), c.expandable);
    }
}

TEST_F(ConfigDialog, TheWallpaperButtonWorksOnlyWhileAPictureIsPreviewed)
{
    settings.Preview = true;
    settings.Save();
    TSMConfigForm& dialog = Open();
    const std::string wallpaper = platform::JoinPath(platform::WindowsFolder(), "Slidemere Wallpaper.bmp");
    struct Step {
        const char* name;
        std::function<void()> act;
        bool enabled;
    };
    const Step steps[] = {
        {"nothing previewed yet", [] {}, false},
        {"a picture", [&] { dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png"); }, true},
        {"a file that is no picture",
         [&] { dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/make_fixtures.sh"); }, false},
        {"a picture again", [&] { dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad_24.bmp"); }, true},
        {"the sound list", [&] { dialog.tabImages->Lists().CmdShowSounds->click(); }, false},
        {"the picture list", [&] { dialog.tabImages->Lists().CmdShowPics->click(); }, false},
        {"a picture in the picture list", [&] { dialog.tabImages->Preview().PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png"); }, true},
        {"the preview switched off", [&] { dialog.tabImages->cbPreview->setChecked(false); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(dialog.tabImages->Preview().WallpaperBtn->isEnabled(), step.enabled);
        if (!step.enabled) {
            dialog.tabImages->Preview().WallpaperBtn->click();
            EXPECT_FALSE(fs::exists(wallpaper)) << "an empty background became the wallpaper";
            EXPECT_EQ(messages, QStringList());
        }
    }
}

} // namespace
