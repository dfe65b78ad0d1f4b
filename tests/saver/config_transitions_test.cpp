// The settings dialog's Transitions page: the tree of transitions and their bits, the options and the
// preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <array>
#include <cstdint>

#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saver/SMConfig.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

TEST_F(ConfigDialog, TheTransitionSpeedIsShownAsANumber)
{
    // Saved before Open, so the label must show the stored speed, not a default.
    settings_.TransSpeed = 4;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TTransitionsPage& transitionsPage = *dialog.tabTransition;
    ShowPage(dialog.tabTransition);
    EXPECT_EQ(transitionsPage.TransSpeedValue->text(), "4");
    transitionsPage.TransSpeedBar->setValue(7);
    // The label follows the slider as soon as it moves.
    EXPECT_EQ(transitionsPage.TransSpeedValue->text(), "7");
}

TEST_F(ConfigDialog, TransitionTreeKeepsChecksAndBitsInStep)
{
    TSMConfigForm& dialog = Open();
    TTransitionsPage& transitionsPage = *dialog.tabTransition;
    ShowPage(dialog.tabTransition);
    QTreeWidgetItem* category = transitionsPage.tvEffects->topLevelItem(0);
    // The categories are sorted by name; the first needs more than one transition so that one
    // click can leave it partly checked.
    ASSERT_GT(category->childCount(), 1);
    EXPECT_LT(category->text(0), transitionsPage.tvEffects->topLevelItem(1)->text(0));
    // An item's UserRole holds a 1-based transition number while GetTransBit takes a 0-based
    // index: number 1 is bit 0.
    auto bit = [this](const QTreeWidgetItem* node) {
        return settings_.GetTransBit(node->data(0, Qt::UserRole).toInt() - 1);
    };

    // Checking one transition marks its category partly checked, sets its bit and turns
    // transitions on, both in the check box and in the settings.
    transitionsPage.tvEffectsClick(category->child(0));
    EXPECT_EQ(category->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(bit(category->child(0)));
    EXPECT_TRUE(transitionsPage.cbTransition->isChecked());
    EXPECT_TRUE(settings_.UseTransitions);
    // A partly checked category clicked becomes unchecked with all of its transitions.
    transitionsPage.tvEffectsClick(category);
    EXPECT_EQ(category->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(bit(category->child(0)));
    // Clicking the now unchecked category checks every transition in it.
    transitionsPage.tvEffectsClick(category);
    for (int t = 0; t < category->childCount(); ++t)
        EXPECT_TRUE(bit(category->child(t)));
    EXPECT_EQ(category->checkState(0), Qt::Checked);
    // Unchecking one of them leaves the category partly checked and transitions still on.
    transitionsPage.tvEffectsClick(category->child(1));
    EXPECT_EQ(category->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(transitionsPage.cbTransition->isChecked());

    transitionsPage.CmdSelNoTrans->click();
    // Select none clears all 32 bytes, 256 bits, and turns transitions off.
    EXPECT_EQ(settings_.TransBits, (std::array<std::uint8_t, 32>{}));
    EXPECT_FALSE(settings_.UseTransitions);
    transitionsPage.CmdSelAllTrans->click();
    EXPECT_TRUE(settings_.UseTransitions);
    // Select all sets exactly the bits for numbers 1 to 202; bit 202, number 203, stays clear.
    for (int n = 1; n <= 202; ++n)
        ASSERT_TRUE(settings_.GetTransBit(n - 1)) << n;
    EXPECT_FALSE(settings_.GetTransBit(202));

    // One slider move updates both the settings and the preview.
    transitionsPage.TransSpeedBar->setValue(9);
    EXPECT_EQ(settings_.TransSpeed, 9);
    EXPECT_EQ(transitionsPage.FXPreview->GetTransSpeed(), 9);
}

TEST_F(ConfigDialog, OnlyADoubleClickOnATransitionsTextPreviewsIt)
{
    TSMConfigForm& dialog = Open();
    TTransitionsPage& transitionsPage = *dialog.tabTransition;
    ShowPage(dialog.tabTransition);
    transitionsPage.TransSpeedBar->setValue(10);
    QTreeWidget* tree = transitionsPage.tvEffects;
    QTreeWidgetItem* transition = tree->topLevelItem(0)->child(0);
    // The row must be expanded and laid out before it has a visible rectangle to click.
    tree->expandItem(tree->topLevelItem(0));
    QApplication::processEvents();
    // Builds the option the view would use for this row, so the style returns the rectangles of
    // its check mark and its text, whose centres are the click points.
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
            // Buttons count as held only on the press and the double click, as in a real double
            // click.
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
    // A double click on the check mark leaves SampleIndex at 0; one on the text moves it to 1.
    for (const Case& test : {Case{"check mark", checkMark, 0}, Case{"text", text, 1}}) {
        SCOPED_TRACE(test.where);
        doubleClick(test.at);
        EXPECT_EQ(transitionsPage.SampleIndex(), test.sampleIndexAfter);
    }
}

TEST_F(ConfigDialog, TransitionTreeShowsTheStoredBits)
{
    // Only bit 0 is set, that is, transition number 1.
    settings_.SetTransBit(0, true);
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TTransitionsPage& transitionsPage = *dialog.tabTransition;
    ShowPage(dialog.tabTransition);
    int checked = 0;
    for (int c = 0; c < transitionsPage.tvEffects->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = transitionsPage.tvEffects->topLevelItem(c);
        for (int t = 0; t < category->childCount(); ++t)
            if (category->child(t)->checkState(0) == Qt::Checked) {
                ++checked;
                EXPECT_EQ(category->child(t)->data(0, Qt::UserRole).toInt(), 1);
                // Its category is fully checked only when it has no other transition.
                EXPECT_EQ(category->checkState(0), category->childCount() == 1 ? Qt::Checked : Qt::PartiallyChecked);
            }
    }
    EXPECT_EQ(checked, 1);
}

} // namespace
