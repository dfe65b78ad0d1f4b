// The settings dialog's Background page: the gradient's colours and type, the frame and its limits, and the
// preview of both.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdlib>

#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saver/SMConfig.h"
#include "saver/SMConfigWidgets.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Whether the colour is near the given one, as the screen shows it.
bool Near(QRgb pixel, QColor colour)
{
    const QColor c = QColor::fromRgb(pixel);
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
        + std::abs(c.blue() - colour.blue()) <= 60;
}

TEST_F(ConfigDialog, BackgroundColoursAndFrameLimits)
{
    settings_.GradientCount = 3;
    // Eight colour slots are stored, but only the first GradientCount (three) of them count, so
    // the colour box should list three rows.
    settings_.GradientColors = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0};
    // The dialog loads the settings from the registry; these reach it through there.
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TBackgroundPage& backgroundPage = *dialog.tabColors;
    ShowPage(dialog.tabColors);
    ASSERT_EQ(backgroundPage.ColPickBox->count(), 3);

    backgroundPage.ColPickBox->setCurrentRow(0);
    // Removing row 0 shifts the remaining colours down one slot, so 0x22 and 0x33 become slots 0
    // and 1 and the count drops from 3 to 2.
    backgroundPage.ActDelColorExecute(backgroundPage.ActDelColor);
    EXPECT_EQ(settings_.GradientCount, 2);
    EXPECT_EQ(settings_.GradientColors[0], 0x22);
    EXPECT_EQ(settings_.GradientColors[1], 0x33);
    EXPECT_EQ(backgroundPage.ColPickBox->count(), 2);
    // The added colour repeats the last one (0x33), and the new third row is labelled with its
    // zero-based index, "Gradient Color 2".
    backgroundPage.ActAddColorExecute(backgroundPage.ActAddColor);
    EXPECT_EQ(backgroundPage.cbColor->Color(), 0x33);
    EXPECT_EQ(backgroundPage.ColPickBox->item(2)->text(), "Gradient Color 2");
    // The list starts these ten tries at three colours and should grow to eight and no further;
    // the surplus adds leave both the rows and GradientCount at eight.
    for (int i = 0; i < 10; ++i)
        backgroundPage.ActAddColorExecute(backgroundPage.ActAddColor);
    EXPECT_EQ(backgroundPage.ColPickBox->count(), 8);
    EXPECT_EQ(settings_.GradientCount, 8);
    // The picked colour is expected in slot 7, so the row added last is the current one that
    // PickColor writes to.
    backgroundPage.cbColor->PickColor(0x123456);
    EXPECT_EQ(settings_.GradientColors[7], 0x123456);

    // Frame type index 2 must switch the frame options stack to the raised-frame page.
    backgroundPage.FrameTypeBox->setCurrentIndex(2);
    EXPECT_EQ(settings_.FrameType, 2);
    EXPECT_EQ(backgroundPage.FrameOptPages->currentWidget(), backgroundPage.RaisedFramePage);
    backgroundPage.RaisedFrameWidth->setValue(20);
    backgroundPage.RaisedFrameDepth->setValue(9);
    backgroundPage.OverlapBox->setValue(16);
    // Width 20, depth 9 and overlap 16 are set first; shrinking the width to 10 must then pull the
    // depth down to 5 and the overlap down to 10.
    backgroundPage.RaisedFrameWidth->setValue(10);
    EXPECT_EQ(settings_.FrameWidth, 10);
    EXPECT_EQ(settings_.FrameDepth, 5);
    EXPECT_EQ(settings_.FrameOverlap, 10);
    EXPECT_TRUE(backgroundPage.ColorPreview->PictureLoaded());
    // With frame type 0 the preview holds no picture and the frame options are hidden.
    backgroundPage.FrameTypeBox->setCurrentIndex(0);
    EXPECT_FALSE(backgroundPage.ColorPreview->PictureLoaded());
    EXPECT_FALSE(backgroundPage.FrameOptPages->isVisible());
}

TEST_F(ConfigDialog, AddingColoursStopsAtTheLimitAndRemovingOneAllowsAnother)
{
    TSMConfigForm& dialog = Open();
    TBackgroundPage& backgroundPage = *dialog.tabColors;
    ShowPage(dialog.tabColors);
    // UpdateActions is called before every check because the Add button's enabled state is read
    // only after it runs.
    while (backgroundPage.ColPickBox->count() < smsettings::MaxGradientColors) {
        dialog.UpdateActions();
        ASSERT_TRUE(backgroundPage.BtnAddColor->isEnabled());
        backgroundPage.BtnAddColor->click();
    }
    dialog.UpdateActions();
    // At MaxGradientColors rows Add is disabled, and removing one row enables it again.
    EXPECT_FALSE(backgroundPage.BtnAddColor->isEnabled());
    backgroundPage.BtnRemoveColor->click();
    dialog.UpdateActions();
    EXPECT_TRUE(backgroundPage.BtnAddColor->isEnabled());
}

TEST_F(ConfigDialog, ATypedFrameWidthBoundsDepthAndOverlapOnlyOnceItIsEntered)
{
    // Each case names the frame type, the width spin box shown for it (as a pointer to member),
    // and the depth and overlap expected once width 10 is entered.
    struct Case {
        int frameType;
        QSpinBox* TBackgroundPage::*width;
        int depthAfter;
        int overlapAfter;
    };
    // For the raised frame, width 10 limits depth 6 to 5; for the solid frame, depth stays 6. In
    // both cases overlap 16 is cut to 10.
    const Case cases[] = {
        {2, &TBackgroundPage::RaisedFrameWidth, 5, 10},
        {1, &TBackgroundPage::SolidFrameWidth, 6, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameType);
        // Defaults are restored each pass so the first case's saved frame settings do not carry
        // into the second.
        settings_.RestoreDefaults();
        settings_.FrameType = c.frameType;
        settings_.FrameWidth = 16;
        settings_.FrameDepth = 6;
        settings_.FrameOverlap = 16;
        settings_.Save();
        TSMConfigForm& dialog = Open();
        TBackgroundPage& backgroundPage = *dialog.tabColors;
        ShowPage(dialog.tabColors);
        QSpinBox* width = backgroundPage.*c.width;
        width->setFocus();
        width->selectAll();
        // Typing alone must not yet clamp the other boxes: depth keeps 6 and overlap keeps 16
        // until the entry is confirmed.
        TypeText(width, "10");
        EXPECT_EQ(backgroundPage.RaisedFrameDepth->value(), 6);
        EXPECT_EQ(backgroundPage.OverlapBox->value(), 16);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return confirms the typed width; only now are FrameWidth, FrameDepth and FrameOverlap
        // rewritten.
        QApplication::sendEvent(width, &enter);
        EXPECT_EQ(settings_.FrameWidth, 10);
        EXPECT_EQ(settings_.FrameDepth, c.depthAfter);
        EXPECT_EQ(backgroundPage.OverlapBox->value(), c.overlapAfter);
        EXPECT_EQ(settings_.FrameOverlap, c.overlapAfter);
    }
}

TEST_F(ConfigDialog, AGradientTypeTheDialogDoesNotOfferStaysUntilTheUserChoosesAType)
{
    // Stored types 5 and 6 have no button (the highest id checked is 4), while 2 does; checkedId
    // is expected to be min(stored, 4), so 5 and 6 show button 4.
    for (const int stored : {5, 6, 2}) {
        SCOPED_TRACE(stored);
        settings_.RestoreDefaults();
        settings_.GradDir = stored;
        settings_.Save();
        TSMConfigForm& dialog = Open();
        TBackgroundPage& backgroundPage = *dialog.tabColors;
        ShowPage(dialog.tabColors);
        // Changing an unrelated option (a colour) must keep the stored type, even one the buttons
        // cannot show.
        backgroundPage.cbColor->PickColor(0x445566);
        EXPECT_EQ(settings_.GradDir, stored);
        const int shown = backgroundPage.rgGradDir->checkedId();
        EXPECT_EQ(shown, std::min(stored, 4));
        // Only an explicit click writes the shown id back to GradDir.
        backgroundPage.rgGradDir->button(shown)->click();
        EXPECT_EQ(settings_.GradDir, shown);
    }
}

TEST_F(ConfigDialog, TheBackgroundPreviewShowsTheChosenGradientAroundTheFramedPicture)
{
    TSMConfigForm& dialog = Open();
    TBackgroundPage& backgroundPage = *dialog.tabColors;
    ShowPage(dialog.tabColors);
    // Each frame type is tried with the same two-colour gradient of type 1, red first and blue
    // second.
    for (const int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(frame);
        backgroundPage.FrameTypeBox->setCurrentIndex(frame);
        backgroundPage.rgGradDir->button(1)->click();
        backgroundPage.ColPickBox->setCurrentRow(0);
        backgroundPage.cbColor->PickColor(platform::clRed);
        // Only the first pass may have a single colour; later passes reuse the second row added
        // earlier.
        if (backgroundPage.ColPickBox->count() < 2)
            backgroundPage.BtnAddColor->click();
        backgroundPage.ColPickBox->setCurrentRow(1);
        backgroundPage.cbColor->PickColor(platform::clBlue);
        // Processing events lets the preview repaint with the new colours before it is grabbed.
        QApplication::processEvents();
        const QImage shown = backgroundPage.ColorPreview->grab().toImage();
        // Sampling the middle row one pixel in from each side expects gradient type 1 to run from
        // the first colour at the left to the second at the right.
        const int middle = shown.height() / 2;
        EXPECT_TRUE(Near(shown.pixel(1, middle), Qt::red)) << QColor(shown.pixel(1, middle)).name().toStdString();
        EXPECT_TRUE(Near(shown.pixel(shown.width() - 2, middle), Qt::blue))
            << QColor(shown.pixel(shown.width() - 2, middle)).name().toStdString();
        // A frame is seen around a picture in the middle.
        EXPECT_EQ(backgroundPage.ColorPreview->GetPicture().isNull(), frame == 0);
    }
}

} // namespace
