// The settings dialog's Layout page: stretching, position and the picture grid.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saver/SMConfig.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Two rows by three columns make six preview cells, and cell i shows sample bitmap i%2, so cells
// 0, 2 and 4 share one bitmap and cells 1, 3 and 5 the other. The stretch slider's value is
// written to StretchPercent and shown in the label. Stretch button id 3, method index 5 and
// position id 6 reach their fields unchanged.
TEST_F(ConfigDialog, LayoutOptionsWriteTheirFieldsAndShowTheGrid)
{
    TSMConfigForm& dialog = Open();
    TLayoutPage& layoutPage = *dialog.tabSize;
    ShowPage(dialog.tabSize);
    layoutPage.PRowBox->setValue(2);
    layoutPage.PColBox->setValue(3);
    EXPECT_EQ(settings_.MPRows, 2);
    EXPECT_EQ(settings_.MPCols, 3);
    TKyvFXPictureList& cells = layoutPage.SizePreview->GetPictureList();
    ASSERT_EQ(cells.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cells.GetPicture(i), dialog.Impl().sampleBitmaps[static_cast<std::size_t>(i % 2)]);
    layoutPage.StretchSlider->setValue(40);
    EXPECT_EQ(settings_.StretchPercent, 40);
    EXPECT_EQ(layoutPage.StretchLabel->text(), "Stretch Percent = 40%");
    layoutPage.rgStretchOpts->button(3)->click();
    layoutPage.cbStretchMethod->setCurrentIndex(5);
    layoutPage.picPosGroup->button(6)->click();
    EXPECT_EQ(settings_.StretchType, 3);
    EXPECT_EQ(settings_.StretchMethod, 5);
    EXPECT_EQ(settings_.PicturePosition, 6);
}

} // namespace
