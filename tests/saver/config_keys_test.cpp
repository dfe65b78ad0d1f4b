// The settings dialog by the keyboard alone: every action has a key or a Tab stop, no two controls share
// an Alt key, and the usual keys do their usual work. Keys go through Qt's test library, so shortcuts
// see them as they see a user's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <set>
#include <string>

#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"
#include "components/KyvListBox.h"
#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// The first letters of the group's pictures' file names, in group order.
std::string PictureLetters(TSMPictureList& list)
{
    std::string letters;
    for (const std::string& row : GroupPictures(list, 0))
        letters += row.substr(row.find_last_of('/') + 1, 1);
    return letters;
}

// The dialog open and active, as keys need it; questions are answered No.
class DialogKeys : public ConfigDialog {
protected:
    // Sets the answer to No before Open so that any question the dialog asks during a test is
    // declined. The window must be active because key clicks and shortcuts reach only the active
    // window, and the ASSERT stops the test before its body if activation never happens.
    void SetUp() override
    {
        ConfigDialog::SetUp();
        answer_ = QMessageBox::No;
        Open();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    // Puts the focus into the widget and presses the key there.
    static void Press(QWidget* widget, QKeyCombination key)
    {
        // Focus is set first so that shortcuts bound to the widget's context see the key.
        // processEvents lets queued handlers run before the caller checks the result.
        widget->setFocus();
        QTest::keyClick(widget, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }

    // The widgets Tab visits, starting from the widget, once round.
    static std::set<QWidget*> TabStops(QWidget* start)
    {
        // The walk stops on a null focus or on the first widget seen twice, where insert returns
        // false, so the set holds one loop. For example, A, B, C, A inserts A, B and C, then
        // breaks on A. The 300 steps bound a walk that never returns to a widget already seen.
        std::set<QWidget*> visited;
        start->setFocus();
        for (int i = 0; i < 300; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !visited.insert(focus).second)
                break;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return visited;
    }
};

// For each view, every mnemonic from a visible button, buddied label, group box or tab text is
// gathered, and each key must have exactly one owner. QKeySequence::mnemonic("&Add") gives Alt+A,
// and it gives an empty sequence when the text has no ampersand.
TEST_F(DialogKeys, NoTwoVisibleControlsShareAnAltKey)
{
    TPictureLists& lists = form_->tabImages->Lists();
    TSMConfigForm& dialog = *form_;
    struct View {
        const char* name;
        QWidget* page;
        QToolButton* listView; // Pictures page only
    };
    const View views[] = {
        {"pictures", dialog.tabImages, lists.CmdShowPics},
        {"sounds", dialog.tabImages, lists.CmdShowSounds},
        {"music", dialog.tabImages, lists.CmdShowMidi},
        {"folders", dialog.tabImages, lists.CmdShowFolders},
        {"descriptions", dialog.tabDescription, nullptr},
        {"background", dialog.tabColors, nullptr},
        {"layout", dialog.tabSize, nullptr},
        {"transitions", dialog.tabTransition, nullptr},
        {"groups", dialog.tabGroups, nullptr},
        {"about", dialog.tabAbout, nullptr},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        ShowPage(view.page);
        // Only the Pictures page has several lists, so the list switch is clicked to make that
        // list's widgets the visible ones.
        if (view.listView)
            view.listView->click();
        // Maps each Alt key to every text that claims it, so a clash lists all the texts involved.
        QMap<QKeySequence, QStringList> owners;
        const auto claim = [&owners](const QString& text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty())
                owners[key] << text;
        };
        // findChildren covers the whole form; the isVisible check narrows it to the shown page
        // plus the controls common to all pages.
        for (QWidget* widget : form_->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            // A QLabel counts only with a buddy, because only then does its mnemonic move the
            // focus anywhere. A tab bar claims every tab's text, including those of hidden pages,
            // because tab mnemonics work from any page.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                claim(button->text());
            else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                claim(label->text());
            else if (auto* box = qobject_cast<QGroupBox*>(widget))
                claim(box->title());
            else if (auto* tabs = qobject_cast<QTabBar*>(widget))
                for (int tab = 0; tab < tabs->count(); ++tab)
                    claim(tabs->tabText(tab));
        }
        // A count other than one fails, and the message prints the key with all of its owners
        // joined by " | ".
        for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner) {
            EXPECT_EQ(owner.value().size(), 1)
                << owner.key().toString().toStdString() << ": " << owner.value().join(" | ").toStdString();
        }
    }
}

TEST_F(DialogKeys, TabReachesEveryToolBarButtonAndAnExportSourceList)
{
    TPictureLists& lists = form_->tabImages->Lists();
    TFileBrowser& browser = form_->tabImages->Browser();
    TGroupsPage& groupsPage = *form_->tabGroups;
    // Every tool bar action enabled, as they are with a row chosen and the finder in front.
    Select(lists.lbImageList, {1});
    browser.BrowserPages->setCurrentIndex(1);
    // Recomputes the enabled states after the selection and page change. Qt gives focus to no
    // disabled widget, so a disabled button could never be a Tab stop.
    form_->UpdateActions();
    const std::set<QWidget*> stops = TabStops(lists.lbImageList);
    for (QToolBar* tools : form_->findChildren<QToolBar*>())
        for (QAction* action : tools->actions())
            if (!action->isSeparator()) {
                // widgetForAction returns the button the tool bar made for the action. A non-zero
                // count means Tab reached it, and the tooltip names the action on failure.
                // Separators are skipped because they have no button.
                EXPECT_TRUE(stops.count(tools->widgetForAction(action))) << action->toolTip().toStdString();
            }
    // These two buttons are checked by name.
    for (QToolButton* button : {browser.CmdFavoriteDir, lists.CmdRemovePic})
        EXPECT_TRUE(stops.count(button)) << button->text().toStdString();

    // The Groups page is a second Tab loop; starting at its group list, it must reach the export
    // source list and the export button.
    ShowPage(form_->tabGroups);
    const std::set<QWidget*> groupStops = TabStops(groupsPage.GroupOptList);
    EXPECT_TRUE(groupStops.count(static_cast<QWidget*>(groupsPage.FoldersOptList)));
    EXPECT_TRUE(groupStops.count(static_cast<QWidget*>(groupsPage.CmdExport)));
}

TEST_F(DialogKeys, ListKeysMoveSelectAndRemoveTheRowsOfTheListInFocus)
{
    TPictureLists& lists = form_->tabImages->Lists();
    struct Case {
        std::initializer_list<int> selected;
        QKeyCombination key;
        std::string letters;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {{0, 2}, Qt::ALT | Qt::Key_Up, "acbde", {0, 1}},
        {{1, 3}, Qt::ALT | Qt::Key_Down, "acbed", {2, 4}},
        {{2, 4}, Qt::ALT | Qt::Key_Home, "ceabd", {0, 1}},
        {{0, 1}, Qt::ALT | Qt::Key_End, "cdeab", {3, 4}},
        {{1, 3}, Qt::CTRL | Qt::Key_I, "abcde", {0, 2, 4}},
        {{1, 3}, Qt::CTRL | Qt::SHIFT | Qt::Key_A, "abcde", {}},
        {{1}, Qt::CTRL | Qt::Key_A, "abcde", {0, 1, 2, 3, 4}},
        {{1, 3}, Qt::Key_Delete, "ace", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Group 0 is rebuilt to a..e for every case, so no case depends on the order an earlier
        // key left behind.
        TSMGroup& cats = pictureList_.GetGroup(0);
        while (cats.Count(ltPictures) > 0)
            cats.RemoveItem(0, ltPictures);
        for (const char* name : {"a", "b", "c", "d", "e"})
            cats.AddPicture(TSMPicture(std::string("/p/") + name + ".jpg", name, ""));
        // Switching to Sounds and back makes the list box show the group that was just rebuilt.
        lists.CmdShowSounds->click();
        lists.CmdShowPics->click();
        Select(lists.lbImageList, c.selected);
        // Refreshes the actions for the new selection; without this, the move and remove keys
        // would act on stale enabled states.
        form_->UpdateActions();
        Press(lists.lbImageList, c.key);
        EXPECT_EQ(PictureLetters(pictureList_), c.letters);
        // Collects the selected rows in row order so they can be compared with selectedAfter.
        QList<int> selected;
        for (int row = 0; row < lists.lbImageList->count(); ++row)
            if (lists.lbImageList->item(row)->isSelected())
                selected << row;
        EXPECT_EQ(selected, c.selectedAfter);
    }
}

TEST_F(DialogKeys, FileKeysSelectAddAndSearchInTheBrowser)
{
    TFileBrowser& browser = form_->tabImages->Browser();
    // A fresh folder with two picture files gives the browser exactly two rows.
    testsupport::TempDir tree;
    tree.write("x.jpg", "x");
    tree.write("y.png", "x");
    browser.SetSelectedFolder(QString::fromStdString(tree.str()));
    // The file list may fill in after the folder is set, so the test waits until it shows both
    // rows.
    ASSERT_TRUE(WaitUntil([&browser] { return browser.lvFileList->model()->rowCount(browser.lvFileList->rootIndex()) == 2; }));
    Press(browser.lvFileList, Qt::CTRL | Qt::Key_A);
    EXPECT_EQ(browser.SelectedFiles().size(), 2);
    form_->UpdateActions();
    Press(browser.lvFileList, Qt::Key_Insert);
    // The group starts with five pictures, and Insert adds the two selected files, which makes
    // seven.
    EXPECT_EQ(pictureList_.GetGroup(0).Count(ltPictures), 7u);

    // Page 1 of the browser is the finder. Ctrl+F starts a search, and the test waits for both the
    // finder to finish and its two results before selecting them with Ctrl+A.
    browser.BrowserPages->setCurrentIndex(1);
    form_->UpdateActions();
    Press(browser.FoundFilesBox, Qt::CTRL | Qt::Key_F);
    ASSERT_TRUE(WaitUntil([this, &browser] { return !form_->Impl().fileFinder && browser.FoundFilesBox->count() == 2; }));
    Press(browser.FoundFilesBox, Qt::CTRL | Qt::Key_A);
    EXPECT_EQ(browser.FoundFilesBox->selectedItems().size(), 2);
}

TEST_F(DialogKeys, SpaceTogglesTheCurrentTransitionAndDeleteRemovesAColourOrAGroup)
{
    TGroupsPage& groupsPage = *form_->tabGroups;
    TBackgroundPage& backgroundPage = *form_->tabColors;
    TTransitionsPage& transitionsPage = *form_->tabTransition;
    ShowPage(form_->tabTransition);
    QTreeWidgetItem* transition = transitionsPage.tvEffects->topLevelItem(0)->child(0);
    // The item's UserRole data is the bit number plus one, so data 1 names bit 0. Two presses of
    // Space must flip the bit and then restore it.
    const int bit = transition->data(0, Qt::UserRole).toInt() - 1;
    const bool before = settings_.GetTransBit(bit);
    transitionsPage.tvEffects->setCurrentItem(transition);
    Press(transitionsPage.tvEffects, Qt::Key_Space);
    EXPECT_NE(settings_.GetTransBit(bit), before);
    Press(transitionsPage.tvEffects, Qt::Key_Space);
    EXPECT_EQ(settings_.GetTransBit(bit), before);

    ShowPage(form_->tabColors);
    // Adding a colour makes two gradient colours, which gives Delete one to remove and brings the
    // count back to 1.
    backgroundPage.ActAddColor->trigger();
    ASSERT_EQ(settings_.GradientCount, 2);
    form_->UpdateActions();
    Press(backgroundPage.ColPickBox, Qt::Key_Delete);
    EXPECT_EQ(settings_.GradientCount, 1);

    // A group is deleted only once the user confirms it; here the answer is No.
    ShowPage(form_->tabGroups);
    groupsPage.GroupOptList->setCurrentRow(1);
    Press(groupsPage.GroupOptList, Qt::Key_Delete);
    // SetUp answered No, so the question is asked once and both groups remain.
    EXPECT_EQ(messages_, QStringList({"Are you sure you want to delete the selected group?"}));
    EXPECT_EQ(pictureList_.GroupCount(), 2u);
}

TEST_F(DialogKeys, AltDownOpensTheMenuOfAButtonWithADropDownPart)
{
    TPictureLists& lists = form_->tabImages->Lists();
    TFileBrowser& browser = form_->tabImages->Browser();
    // Each button's menu title names its case in the trace.
    for (QToolButton* button : {browser.CmdFavoriteDir, lists.CmdRemovePic}) {
        SCOPED_TRACE(button->menu()->title().toStdString());
        // Selecting a row and refreshing the actions enables the remove button, which otherwise
        // would not react to the key.
        Select(lists.lbImageList, {0});
        form_->UpdateActions();
        QMenu* menu = button->menu();
        bool opened = false;
        // When the menu is about to show, opened is set and a zero-delay close is queued, so a
        // menu that runs its own loop still returns. SingleShotConnection drops the link after the
        // first signal, so no later showing of this menu touches the local opened once this
        // iteration has ended.
        QObject::connect(
            menu, &QMenu::aboutToShow, menu,
            [menu, &opened] {
                opened = true;
                QTimer::singleShot(0, menu, &QMenu::close);
            },
            Qt::SingleShotConnection);
        Press(button, Qt::ALT | Qt::Key_Down);
        // Polls because the menu may show only after queued events run.
        EXPECT_TRUE(WaitUntil([&opened] { return opened; }));
    }
}

} // namespace
