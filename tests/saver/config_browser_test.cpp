// The settings dialog's file browser as a user meets it: the folder tree stays where the user left it, it
// starts in the user's pictures, a folder without sub-folders offers nothing to expand, the file list shows
// the files of the list kind, the favourite folders, and the file finder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/KyvDropListBox.h"
#include "components/KyvListBox.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saver/FolderTree.h"
#include "saver/SMConfig.h"
#include "saver/mtFileFind.h"
#include "support/TempDir.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Runs the event loop for a while, so that whatever the models still list arrives.
void Settle()
{
    // About 25 rounds of event processing with 4 ms sleeps, roughly a tenth of a second plus
    // handling time.
    for (int i = 0; i < 25; ++i) {
        QApplication::processEvents();
        QThread::msleep(4);
    }
}

// This fixture builds 80 sibling folders, "folder 100" to "folder 179", each holding an "inside"
// sub-folder, and writes "folder 175" as the startup folder before the dialog opens.
class FolderTree : public ConfigDialog {
protected:
    void SetUp() override
    {
        ConfigDialog::SetUp();
        // Three-digit numbers keep the names' alphabetical order the same as their numeric order.
        for (int i = 0; i < 80; ++i)
            fs::create_directories(tree_.path() / ("folder " + std::to_string(100 + i)) / "inside");
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteString("StartupDirectory", (tree_.path() / "folder 175").string());
    }

    // Current reads the tree view's current index, which can differ from what SelectedFolder
    // reports; the tests check the two separately.
    QString Current() const
    {
        const TFileBrowser& browser = form_->tabImages->Browser();
        return browser.folderModel->filePath(browser.tvDirectory->currentIndex());
    }

    testsupport::TempDir tree_;
};

// The path of a folder of the test's tree.
QString Folder(const testsupport::TempDir& tree, int number)
{
    return QString::fromStdString((tree.path() / ("folder " + std::to_string(number))).string());
}

TEST_F(FolderTree, StaysWhereTheUserLeftIt)
{
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TFileBrowser& browser = dialog.tabImages->Browser();
    TPicturesPage& picturesPage = *dialog.tabImages;
    auto* folders = browser.tvDirectory;
    const QModelIndex parent = folders->currentIndex().parent();
    // The folder model lists folders asynchronously, so the test waits until all 80 siblings of
    // the startup folder are present before measuring rows.
    ASSERT_TRUE(WaitUntil([&] { return browser.folderModel->rowCount(parent) == 80; }));
    Settle();

    // The user scrolls up and clicks a folder there.
    folders->setFocus();
    // A persistent index follows the row while other rows come and go, and becomes invalid once
    // folder 130 itself is deleted.
    const QPersistentModelIndex chosen = browser.folderModel->index(Folder(tree_, 130));
    // Folder 130 lies above the startup folder 175, so the view is scrolled up one step at a time,
    // at most 200 steps, until its row is inside the viewport.
    for (int i = 0; i < 200 && !folders->viewport()->rect().contains(folders->visualRect(chosen)); ++i)
        folders->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(chosen).center());
    ASSERT_EQ(Current(), Folder(tree_, 130));
    ASSERT_EQ(browser.SelectedFolder(), Folder(tree_, 130));
    Settle();
    // The row's top in the viewport after the click is the position every later step must keep.
    const int chosenAt = folders->visualRect(chosen).top();

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Each step is something the user does afterwards, or a change on disk; after each one the row
    // must stand where it was and the selection must be kept.
    const Step steps[] = {
        {"Folders", [&] { lists.CmdShowFolders->click(); }},
        {"Add", [&] { picturesPage.ActAdd->trigger(); }},
        {"Pictures", [&] { lists.CmdShowPics->click(); }},
        {"Music", [&] { lists.CmdShowMidi->click(); }},
        {"Sounds", [&] { lists.CmdShowSounds->click(); }},
        {"Pictures again", [&] { lists.CmdShowPics->click(); }},
        // Folders above the ones in view go while the dialog is open: the rows in view stay.
        {"folders removed above",
         [&] {
             // Deleting folders 100 to 109 leaves 70 rows; the wait's result is not checked, and
             // the row checks after the step show whether the view held.
             for (int i = 100; i < 110; ++i)
                 fs::remove_all(tree_.path() / ("folder " + std::to_string(i)));
             WaitUntil([&] { return browser.folderModel->rowCount(parent) == 70; });
         }},
        // The folder the user chose goes: the dialog does not make its parent the chosen folder instead.
        {"chosen folder removed",
         [&] {
             // Deleting the chosen folder leaves 69 rows and invalidates the persistent index,
             // which sends the checks into the else branch.
             fs::remove_all(tree_.path() / "folder 130");
             WaitUntil([&] { return browser.folderModel->rowCount(parent) == 69; });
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
            EXPECT_EQ(Current(), Folder(tree_, 130));
        } else {
            // Once the chosen folder is gone the tree has no current folder, yet SelectedFolder
            // below still reports folder 130.
            EXPECT_TRUE(WaitUntil([&] { return Current().isEmpty(); })) << "no other folder takes its place";
        }
        EXPECT_EQ(browser.SelectedFolder(), Folder(tree_, 130));
    }
}

TEST_F(FolderTree, AFolderExpandedAboveLeavesTheRowsWhereTheyStand)
{
    // Folder 172 gets 30 new sub-folders beside its "inside" one, so it lists 31 children once
    // expanded.
    for (int i = 0; i < 30; ++i)
        fs::create_directories(tree_.path() / "folder 172" / ("sub " + std::to_string(i)));
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    auto* folders = browser.tvDirectory;
    const QModelIndex parent = folders->currentIndex().parent();
    ASSERT_TRUE(WaitUntil([&] { return browser.folderModel->rowCount(parent) == 80; }));
    Settle();
    // Folder 172 stands above the current folder 175, so expanding it would push rows downward if
    // the view did not hold them.
    const QPersistentModelIndex above = browser.folderModel->index(Folder(tree_, 172));
    const QRect row = folders->visualRect(above);
    ASSERT_TRUE(folders->viewport()->rect().contains(row));

    // The user opens the folder by its arrow, left of its name.
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, QPoint(row.left() - folders->indentation() / 2,
                                                                        row.center().y()));
    // Expansion lists children asynchronously; the wait ends once all 31 are in the model.
    ASSERT_TRUE(WaitUntil([&] { return browser.folderModel->rowCount(above) == 31; }));
    Settle();
    EXPECT_TRUE(folders->isExpanded(above));
    // The clicked row must stay at its old top, and the current folder must remain 175: expanding
    // another folder does not move the selection.
    EXPECT_TRUE(WaitUntil([&] { return folders->visualRect(above).top() == row.top(); }))
        << "the row the user clicked moved to " << folders->visualRect(above).top();
    EXPECT_EQ(Current(), Folder(tree_, 175));
}

TEST_F(FolderTree, OnlyFoldersThatHoldFoldersOfferToExpand)
{
    fs::create_directories(tree_.path() / "empty");
    tree_.write("files only/picture.jpg", "x");
    fs::create_directories(tree_.path() / "hidden only" / ".inside");
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    struct Case {
        QString folder;
        bool expandable;
    };
    // Only folder 100, which holds the "inside" folder, is expandable; an empty folder, one
    // holding only a file, and one holding only a dot-prefixed folder are not.
    const Case cases[] = {
        {Folder(tree_, 100), true},
        {QString::fromStdString((tree_.path() / "empty").string()), false},
        {QString::fromStdString((tree_.path() / "files only").string()), false},
        {QString::fromStdString((tree_.path() / "hidden only").string()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QModelIndex node = browser.folderModel->index(c.folder);
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(browser.folderModel->hasChildren(node), c.expandable);
        // Once listed, the answer stays.
        browser.tvDirectory->expand(node);
        WaitUntil([&] { return !browser.folderModel->canFetchMore(node); });
        Settle();
        EXPECT_EQ(browser.folderModel->hasChildren(node), c.expandable);
    }
}

TEST_F(ConfigDialog, WithoutAStartupFolderTheBrowserStartsInThePicturesFolder)
{
    const fs::path pictures = fs::path(platform::MyPicturesFolder());
    // The pictures folder is created first so that there is a real folder for the browser to start
    // in.
    fs::create_directories(pictures);
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    EXPECT_EQ(browser.SelectedFolder(), QString::fromStdString(pictures.string()));
    // The favourite-folder button leaves the browser in the pictures folder.
    browser.CmdFavoriteDir->click();
    EXPECT_EQ(browser.SelectedFolder(), QString::fromStdString(pictures.string()));
    // Pressing OK stores the folder in use under StartupDirectory in the registry.
    dialog.CmdOk->click();
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadString("StartupDirectory"), pictures.string());
}

TEST_F(ConfigDialog, TheFileBrowserShowsTheFilesOfTheViewAndAddsTheSelectedOnes)
{
    testsupport::TempDir tree;
    // Of these four files, the picture list shows two (extension case does not matter: "b.PNG"
    // counts), and the folder view shows three, dropping the text file.
    for (const char* file : {"b.PNG", "a.jpg", "tune.mid", "notes.txt"})
        tree.write(file, "x");
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TFileBrowser& browser = dialog.tabImages->Browser();
    TPicturesPage& picturesPage = *dialog.tabImages;
    browser.SetSelectedFolder(QString::fromStdString(tree.str()));
    // The helper waits for the expected count but returns the real one, so a failed assertion
    // shows what was listed.
    auto shownFiles = [&dialog](int expected) {
        WaitUntil([&] { return ShownFiles(dialog).size() == expected; });
        return static_cast<int>(ShownFiles(dialog).size());
    };
    ASSERT_EQ(shownFiles(2), 2);
    browser.ActFileSelectAll->trigger();
    dialog.UpdateActions();
    picturesPage.ActAdd->trigger();
    const std::vector<std::string> pictures = GroupPictures(0);
    // Group 0 is expected to reach seven entries after the two files are added; the add order of
    // the two is not checked, so only the last two are compared, sorted.
    ASSERT_EQ(pictures.size(), 7u);
    std::vector<std::string> added(pictures.end() - 2, pictures.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{tree.str() + "/a.jpg", tree.str() + "/b.PNG"}));

    // The folder view shows pictures, sounds and music together.
    lists.CmdShowFolders->click();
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
    TPictureLists& lists = dialog.tabImages->Lists();
    TFileBrowser& browser = dialog.tabImages->Browser();
    TPicturesPage& picturesPage = *dialog.tabImages;
    const std::vector<std::string> before = GroupPictures(0);

    // Up to the parent by the tree, and by "Change to selected item's folder" in the folder view.
    for (const bool goToFolder : {false, true}) {
        SCOPED_TRACE(goToFolder ? "go to folder" : "tree");
        if (goToFolder) {
            // In the folder view "big" is added as a picture folder, then the view is switched to
            // pictures and back so the folder list shows it as its last row.
            lists.CmdShowFolders->click();
            pictureList_.AddPicFolder(big.toStdString());
            lists.CmdShowPics->click();
            lists.CmdShowFolders->click();
        }
        browser.SetSelectedFolder(big);
        ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog) == QStringList({"inner.jpg"}); }));
        if (goToFolder) {
            lists.lbImageList->setCurrentRow(lists.lbImageList->count() - 1);
            lists.CmdGotoClick(lists.ActGotoDirectory);
        } else {
            browser.SetSelectedFolder(top);
        }
        ASSERT_EQ(browser.SelectedFolder(), top);
        // The last file of the folder comes after the folder's own name, so both have been listed by then.
        ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog).contains("zz.jpg"); }));
        // The listing of the parent must hold its two pictures only, never the "big" folder just
        // left.
        EXPECT_EQ(ShownFiles(dialog), QStringList({"top.jpg", "zz.jpg"}));
    }

    // Selecting everything and adding it adds the files only.
    lists.CmdShowPics->click();
    browser.ActFileSelectAll->trigger();
    dialog.UpdateActions();
    picturesPage.ActAdd->trigger();
    std::vector<std::string> expected = before;
    expected.push_back(tree.str() + "/top.jpg");
    expected.push_back(tree.str() + "/zz.jpg");
    std::vector<std::string> added = GroupPictures(0);
    // Only the newly added tail is sorted, since the order among added files is not checked.
    std::sort(added.begin() + static_cast<std::ptrdiff_t>(before.size()), added.end());
    EXPECT_EQ(added, expected);

    // A folder never becomes an entry of a group's list, however it arrives.
    lists.AddFileToList(big);
    lists.lbImageList->WMDropFiles({big});
    lists.CmdShowSounds->click();
    lists.AddFileToList(big);
    EXPECT_EQ(GroupPictures(0), expected);
    EXPECT_EQ(pictureList_.GetGroup(0).Count(ltSounds), 1u);
}

TEST_F(ConfigDialog, TheStartupFolderIsSelectedAndScrolledIntoView)
{
    testsupport::TempDir tree;
    // Eighty sibling folders push the startup folder, 175, far down its parent's listing.
    for (int i = 0; i < 80; ++i)
        fs::create_directories(tree.path() / ("folder " + std::to_string(100 + i)));
    const fs::path startup = tree.path() / "folder 175";
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteString("StartupDirectory", startup.string());
    }
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    QTreeView* folders = browser.tvDirectory;
    ASSERT_EQ(browser.folderModel->filePath(folders->currentIndex()), QString::fromStdString(startup.string()));
    // Once its siblings are listed the folder stands far down in its parent; it must still be in view.
    const QModelIndex parent = folders->currentIndex().parent();
    // The check must hold both at once: all 80 siblings listed and the current row visible in the
    // viewport.
    const auto listedAndInView = [&] {
        return browser.folderModel->rowCount(parent) == 80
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
    TFileBrowser& browser = dialog.tabImages->Browser();
    const QString folder = QString::fromStdString(tree.str()) + "/inside";
    browser.SetSelectedFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return ShownFiles(dialog) == QStringList({"picture.jpg"}); }));
    const QModelIndex file = browser.lvFileList->model()->index(0, 0, browser.lvFileList->rootIndex());
    const QModelIndex node = browser.tvDirectory->currentIndex();
    ASSERT_EQ(browser.folderModel->filePath(node), folder);
    // Both the file row and the folder node must carry an icon, and the file list uses 16 by 16
    // icons.
    for (const QModelIndex& index : {file, node})
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull()) << index.data().toString().toStdString();
    EXPECT_EQ(browser.lvFileList->iconSize(), QSize(16, 16));
}

TEST_F(ConfigDialog, FavouriteFoldersAreListedOnceAndRemovedByRow)
{
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    // The menu's own entries are counted first, so that only the added favourites are compared
    // after.
    const int fixedItems = browser.FavDirMenu->actions().size();
    // "/photos/a" is offered twice; a duplicate adds no menu entry, so only two entries are added.
    for (const char* folder : {"/photos/a", "/photos/b", "/photos/a"}) {
        browsedFolder_ = folder;
        browser.AddDirItem->trigger();
    }
    ASSERT_EQ(browser.FavDirMenu->actions().size(), fixedItems + 2);
    // The scripted delete dialog selects row 1, "/photos/b", and accepts, leaving "/photos/a" as
    // the one favourite.
    dialogScript_ = [](QDialog& dialog) {
        auto* rows = dialog.findChild<QListWidget*>();
        rows->item(1)->setSelected(true);
        return static_cast<int>(QDialog::Accepted);
    };
    browser.DelDirItem->trigger();
    EXPECT_EQ(pictureList_.FavDirCount(), 1u);
    EXPECT_EQ(pictureList_.GetFavDir(0), "/photos/a");
    EXPECT_EQ(browser.FavDirMenu->actions().last()->text(), "/photos/a");

    // SetStartDir stores the folder being browsed as StartupDirectory.
    browsedFolder_ = "/photos/start";
    browser.SetStartDir->trigger();
    EXPECT_EQ(settings_.StartupDirectory, "/photos/start");

    // An ampersand in a path is shown as it stands, not taken as a hotkey, and the entry still leads there.
    testsupport::TempDir tree;
    // "Tom & Jerry" contains an ampersand; the entry's text must show the path unchanged, and
    // triggering it must browse there.
    const QString cartoons = QString::fromStdString(tree.write("Tom & Jerry/x.jpg", "x").parent_path().string());
    browsedFolder_ = cartoons;
    browser.AddDirItem->trigger();
    QAction* entry = browser.FavDirMenu->actions().last();
    EXPECT_EQ(entry->iconText(), cartoons);
    entry->trigger();
    EXPECT_EQ(browser.SelectedFolder(), cartoons);
}

// A case gives its name, the files to create, and the sizes of the batches Found is expected to
// hand over, in order.
struct FinderCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<int> batches;
};

// gtest uses this to print a case by its name in failure output.
void PrintTo(const FinderCase& test, std::ostream* out)
{
    *out << test.name;
}

class FileFinder : public ::testing::TestWithParam<FinderCase> {};

// The lambda is connected with the finder as context object; once start and wait have run the
// search, processEvents delivers any Found emissions still waiting in the event queue.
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

// The tree also holds notes.txt, which neither mask matches, so the total must equal the case's
// file count and every path must start with the root.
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

// Three files in the root arrive as one batch of 3; seven in "sub" arrive as 7 when that folder
// ends, then "z.png" as 1 at the end; an empty tree yields no batch.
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
    // The mask text is split at both ';' and ',' with the space trimmed, giving three masks.
    TFileFind finder("/no/such/folder", "*.JPG;*.PNG, *.gif", 5);
    EXPECT_EQ(finder.Masks(), QStringList({"*.JPG", "*.PNG", "*.gif"}));
    // A folder that does not exist yields no batches at all.
    EXPECT_TRUE(RunFinder("/no/such/folder", "*.*").empty());
}

TEST_F(ConfigDialog, SearchFillsTheFoundListAndEnds)
{
    testsupport::TempDir tree;
    tree.write("deep/one.png", "x");
    tree.write("two.jpg", "x");
    // Only deep/one.png and two.jpg match the picture search; three.wav does not.
    tree.write("three.wav", "x");
    TSMConfigForm& dialog = Open();
    TFileBrowser& browser = dialog.tabImages->Browser();
    TPicturePreview& preview = dialog.tabImages->Preview();
    TPicturesPage& picturesPage = *dialog.tabImages;
    browser.SetSelectedFolder(QString::fromStdString(tree.str()));
    browser.BrowserPages->setCurrentIndex(1);
    dialog.UpdateActions();
    ASSERT_TRUE(browser.ActSearch->isEnabled());
    browser.ActSearch->trigger();
    EXPECT_TRUE(dialog.SearchAnim->isVisible());
    // The search counts as ended when the dialog drops its file finder; the loop polls for up to
    // 20 seconds, and the animation must be hidden afterwards.
    for (QDeadlineTimer patience(20000); !patience.hasExpired() && dialog.Impl().fileFinder;) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(dialog.Impl().fileFinder, nullptr);
    EXPECT_FALSE(dialog.SearchAnim->isVisible());
    QStringList names;
    // Rows hold full paths, so only the part after the last slash is compared; the file in the
    // "deep" folder is listed first.
    for (const QString& row : Rows(browser.FoundFilesBox))
        names << row.mid(row.lastIndexOf('/') + 1);
    EXPECT_EQ(names, QStringList({"one.png", "two.jpg"}));

    // Walking the found files with the keys previews each, as clicking does.
    picturesPage.cbPreview->setChecked(true);
    // With preview on, making a row current by itself previews that file.
    browser.FoundFilesBox->setCurrentRow(0);
    EXPECT_EQ(preview.PreviewedFile(), browser.FoundFilesBox->item(0)->text().toStdString());

    // Found files are added to the group shown.
    browser.FoundFilesBox->item(1)->setSelected(true);
    dialog.UpdateActions();
    picturesPage.ActAdd->trigger();
    EXPECT_EQ(GroupPictures(0).back(), tree.str() + "/two.jpg");
}

} // namespace
