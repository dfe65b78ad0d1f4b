// The settings dialog's pages as a user meets them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QListWidget>
#include <QToolButton>

#include "ConfigDialogFixture.h"
#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "saver/SMConfigWidgets.h"

#include <cstdlib>

namespace {

using namespace configtest;

// Whether the colour is near the given one, as the screen shows it.
bool Near(QRgb pixel, QColor colour)
{
    const QColor c = QColor::fromRgb(pixel);
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
        + std::abs(c.blue() - colour.blue()) <= 60;
}

TEST_F(ConfigDialog, TheBackgroundPreviewShowsTheChosenGradientAroundTheFramedPicture)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabColors);
    for (const int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(frame);
        dialog.FrameTypeBox->setCurrentIndex(frame);
        dialog.rgGradDir->button(1)->click();
        dialog.ColPickBox->setCurrentRow(0);
        dialog.cbColor->PickColor(platform::clRed);
        if (dialog.ColPickBox->count() < 2)
            dialog.BtnAddColor->click();
        dialog.ColPickBox->setCurrentRow(1);
        dialog.cbColor->PickColor(platform::clBlue);
        QApplication::processEvents();
        const QImage shown = dialog.ColorPreview->grab().toImage();
        const int middle = shown.height() / 2;
        EXPECT_TRUE(Near(shown.pixel(1, middle), Qt::red)) << QColor(shown.pixel(1, middle)).name().toStdString();
        EXPECT_TRUE(Near(shown.pixel(shown.width() - 2, middle), Qt::blue))
            << QColor(shown.pixel(shown.width() - 2, middle)).name().toStdString();
        // A frame is seen around a picture in the middle.
        EXPECT_EQ(dialog.ColorPreview->GetPicture().isNull(), frame == 0);
    }
}

TEST_F(ConfigDialog, TheDescriptionSampleShowsTheTextAndTheClockWhole)
{
    TSMRegistry& settings = *GetRegistry();
    settings.FontName = "DejaVu Sans";
    settings.FontStyle = 1;
    settings.ShowDescription = true;
    settings.ShowClock = true;
    TSMConfigForm& dialog = Open();
    dialog.resize(960, 600);
    ShowPage(dialog.tabDescription);
    TKyv3DLabel sizedAsOnScreen;
    sizedAsOnScreen.SetAutoSize(true);
    sizedAsOnScreen.SetCaption(QStringLiteral("Sample Text"));
    using Button = QToolButton* TSMConfigForm::*;
    struct Case {
        int size;
        bool descAtTop;
        Button descPlace;
        Button clockPlace;
    };
    const Case cases[] = {
        {12, true, &TSMConfigForm::sbDescLeft, &TSMConfigForm::sbClockRight},
        {36, true, &TSMConfigForm::sbDescCenter, &TSMConfigForm::sbClockCenter},
        {36, false, &TSMConfigForm::sbDescRight, &TSMConfigForm::sbClockLeft},
        {72, true, &TSMConfigForm::sbDescRight, &TSMConfigForm::sbClockRight},
        {72, false, &TSMConfigForm::sbDescCenter, &TSMConfigForm::sbClockCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        dialog.sbFontSize->setValue(c.size);
        // The two stand at opposite edges.
        (c.descAtTop ? dialog.sbDescTop : dialog.sbDescBottom)->click();
        (c.descAtTop ? dialog.sbClockBottom : dialog.sbClockTop)->click();
        (dialog.*c.descPlace)->click();
        (dialog.*c.clockPlace)->click();
        QApplication::processEvents();
        const QRect area = dialog.SampleBack->rect();
        for (const TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(dialog.FontSample),
                 static_cast<TKyvCustom3DLabel*>(dialog.ClockSample)}) {
            EXPECT_TRUE(label->isVisibleTo(dialog.SampleBack));
            EXPECT_TRUE(area.contains(label->geometry())) << label->geometry().x() << "," << label->geometry().y()
                                                          << " " << label->width() << "x" << label->height();
        }
        EXPECT_FALSE(dialog.FontSample->geometry().intersects(dialog.ClockSample->geometry()));
        // Text that fits is shown at the size the slide show gives it.
        settings.ApplyLabelStyle(&sizedAsOnScreen, nullptr);
        if (c.size <= 36) {
            EXPECT_EQ(dialog.FontSample->size(), sizedAsOnScreen.size());
        }
    }
}

} // namespace
