// The settings dialog's Descriptions page: the caption and clock options and their sample.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QSpinBox>
#include <QToolButton>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saver/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfig.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

TEST_F(ConfigDialog, CaptionOptionsWriteTheirFieldsAndMoveTheSample)
{
    TSMConfigForm& dialog = Open();
    TDescriptionsPage& descriptionsPage = *dialog.tabDescription;
    ShowPage(dialog.tabDescription);
    ASSERT_FALSE(descriptionsPage.cbDisplayFilename->isChecked());
    ASSERT_FALSE(descriptionsPage.cbDisplayClock->isChecked());

    // Changing a look while both captions are off turns the descriptions on.
    descriptionsPage.sbBold->click();
    EXPECT_TRUE(descriptionsPage.cbDisplayFilename->isChecked());
    EXPECT_TRUE(settings_.ShowDescription);
    EXPECT_EQ(settings_.FontStyle, 1);
    EXPECT_TRUE(descriptionsPage.FontSample->isVisible());
    // Unchecking the description clears ShowDescription again.
    descriptionsPage.cbDisplayFilename->setChecked(false);
    EXPECT_FALSE(settings_.ShowDescription);
    EXPECT_FALSE(descriptionsPage.cbDisplayFilename->isChecked());

    descriptionsPage.cbDisplayFilename->setChecked(true);
    // Right alignment stores DescHorz 2, bottom stores FontPos false, and transparent adds 8 to
    // FontStyle, giving 1 | 8 = 9.
    descriptionsPage.sbDescRight->click();
    descriptionsPage.sbDescBottom->click();
    descriptionsPage.sbTransparent->click();
    descriptionsPage.sbFontSize->setValue(20);
    EXPECT_EQ(settings_.DescHorz, 2);
    EXPECT_FALSE(settings_.FontPos);
    EXPECT_EQ(settings_.FontStyle, 1 | 8);
    EXPECT_EQ(settings_.FontSize, 20);
    // The sample then stands in the bottom-right corner of its background, 2 pixels in from the
    // right edge.
    EXPECT_EQ(descriptionsPage.FontSample->x(), descriptionsPage.SampleBack->width() - descriptionsPage.FontSample->width() - 2);
    EXPECT_EQ(descriptionsPage.FontSample->y(), descriptionsPage.SampleBack->height() - descriptionsPage.FontSample->height());

    // The shadow button with id 4 stores FontShadowPos 4, and the clock's left button stores
    // ClockHorz 0.
    descriptionsPage.shadowPosGroup->button(4)->click();
    EXPECT_EQ(settings_.FontShadowPos, 4);
    descriptionsPage.sbClockLeft->click();
    EXPECT_EQ(settings_.ClockHorz, 0);
}

TEST_F(ConfigDialog, TheDescriptionSampleShowsTheTextAndTheClockWhole)
{
    settings_.FontName = "DejaVu Sans";
    settings_.FontStyle = 1;
    settings_.ShowDescription = true;
    settings_.ShowClock = true;
    TSMConfigForm& dialog = Open();
    TDescriptionsPage& descriptionsPage = *dialog.tabDescription;
    // The dialog is resized to a fixed 960 by 600, giving every case the same room for the sample
    // area.
    dialog.resize(960, 600);
    ShowPage(dialog.tabDescription);
    // This auto-sized label receives the same looks as the slide show's caption, so its size is
    // the reference for the sample's size.
    TKyv3DLabel sizedAsOnScreen;
    sizedAsOnScreen.SetAutoSize(true);
    sizedAsOnScreen.SetCaption(QStringLiteral("Sample Text"));
    using Button = QToolButton* TDescriptionsPage::*;
    struct Case {
        int size;
        bool descAtTop;
        Button descPlace;
        Button clockPlace;
    };
    // Font sizes 12, 36 and 72 are tried with different alignments, the description and the clock
    // always at opposite edges.
    const Case cases[] = {
        {12, true, &TDescriptionsPage::sbDescLeft, &TDescriptionsPage::sbClockRight},
        {36, true, &TDescriptionsPage::sbDescCenter, &TDescriptionsPage::sbClockCenter},
        {36, false, &TDescriptionsPage::sbDescRight, &TDescriptionsPage::sbClockLeft},
        {72, true, &TDescriptionsPage::sbDescRight, &TDescriptionsPage::sbClockRight},
        {72, false, &TDescriptionsPage::sbDescCenter, &TDescriptionsPage::sbClockCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        descriptionsPage.sbFontSize->setValue(c.size);
        // The two stand at opposite edges.
        (c.descAtTop ? descriptionsPage.sbDescTop : descriptionsPage.sbDescBottom)->click();
        (c.descAtTop ? descriptionsPage.sbClockBottom : descriptionsPage.sbClockTop)->click();
        (descriptionsPage.*c.descPlace)->click();
        (descriptionsPage.*c.clockPlace)->click();
        QApplication::processEvents();
        const QRect area = descriptionsPage.SampleBack->rect();
        // Both samples must be visible and lie wholly inside the sample area, and they must not
        // overlap.
        for (const TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(descriptionsPage.FontSample),
                 static_cast<TKyvCustom3DLabel*>(descriptionsPage.ClockSample)}) {
            EXPECT_TRUE(label->isVisibleTo(descriptionsPage.SampleBack));
            EXPECT_TRUE(area.contains(label->geometry())) << label->geometry().x() << "," << label->geometry().y()
                                                          << " " << label->width() << "x" << label->height();
        }
        EXPECT_FALSE(descriptionsPage.FontSample->geometry().intersects(descriptionsPage.ClockSample->geometry()));
        // Text that fits is shown at the size the slide show gives it.
        ApplyLabelLooks(LooksOf(settings_), &sizedAsOnScreen, nullptr);
        // The size is compared only up to 36; the 72 cases check placement alone.
        if (c.size <= 36) {
            EXPECT_EQ(descriptionsPage.FontSample->size(), sizedAsOnScreen.size());
        }
    }
}

} // namespace
