// The settings dialog's pages as a user meets them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ConfigDialogFixture.h"
#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"
#include "components/KyvFXImage.h"
#include "platform/Registry.h"
#include "saver/SMConfigWidgets.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"

#include <cstdlib>

namespace {

using namespace configtest;

// Whether the colour is near the given one, as the screen shows it.
bool Near(QRgb pixel, QColor colour)
{
    // Sums the absolute differences of the three channels and accepts up to 60: (230,20,10)
    // against red gives 25+20+10 = 55, which counts as near.
    const QColor c = QColor::fromRgb(pixel);
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
        + std::abs(c.blue() - colour.blue()) <= 60;
}

TEST_F(ConfigDialog, TheBackgroundPreviewShowsTheChosenGradientAroundTheFramedPicture)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabColors);
    // For frame types 0 to 3, direction button 1 is chosen, colour 0 is set to red and colour 1 to
    // blue, and the preview must then run red at its left edge and blue at its right.
    for (const int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(frame);
        dialog.tabColors->FrameTypeBox->setCurrentIndex(frame);
        dialog.tabColors->rgGradDir->button(1)->click();
        dialog.tabColors->ColPickBox->setCurrentRow(0);
        dialog.tabColors->cbColor->PickColor(platform::clRed);
        // A second colour is added only on the first pass; later passes reuse it.
        if (dialog.tabColors->ColPickBox->count() < 2)
            dialog.tabColors->BtnAddColor->click();
        dialog.tabColors->ColPickBox->setCurrentRow(1);
        dialog.tabColors->cbColor->PickColor(platform::clBlue);
        QApplication::processEvents();
        const QImage shown = dialog.tabColors->ColorPreview->grab().toImage();
        // Samples the middle row at x = 1 and at width - 2, one pixel in from each edge.
        const int middle = shown.height() / 2;
        EXPECT_TRUE(Near(shown.pixel(1, middle), Qt::red)) << QColor(shown.pixel(1, middle)).name().toStdString();
        EXPECT_TRUE(Near(shown.pixel(shown.width() - 2, middle), Qt::blue))
            << QColor(shown.pixel(shown.width() - 2, middle)).name().toStdString();
        // A frame is seen around a picture in the middle.
        EXPECT_EQ(dialog.tabColors->ColorPreview->GetPicture().isNull(), frame == 0);
    }
}

TEST_F(ConfigDialog, TheDescriptionSampleShowsTheTextAndTheClockWhole)
{
    // The settings are changed before Open so the dialog reads them when it fills its pages.
    settings.FontName = "DejaVu Sans";
    settings.FontStyle = 1;
    settings.ShowDescription = true;
    settings.ShowClock = true;
    TSMConfigForm& dialog = Open();
    dialog.resize(960, 600);
    ShowPage(dialog.tabDescription);
    // An autosized label with the sample caption serves as the size the slide show would give the
    // text.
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
    const Case cases[] = {
        {12, true, &TDescriptionsPage::sbDescLeft, &TDescriptionsPage::sbClockRight},
        {36, true, &TDescriptionsPage::sbDescCenter, &TDescriptionsPage::sbClockCenter},
        {36, false, &TDescriptionsPage::sbDescRight, &TDescriptionsPage::sbClockLeft},
        {72, true, &TDescriptionsPage::sbDescRight, &TDescriptionsPage::sbClockRight},
        {72, false, &TDescriptionsPage::sbDescCenter, &TDescriptionsPage::sbClockCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        dialog.tabDescription->sbFontSize->setValue(c.size);
        // The two stand at opposite edges.
        (c.descAtTop ? dialog.tabDescription->sbDescTop : dialog.tabDescription->sbDescBottom)->click();
        (c.descAtTop ? dialog.tabDescription->sbClockBottom : dialog.tabDescription->sbClockTop)->click();
        (dialog.tabDescription->*c.descPlace)->click();
        (dialog.tabDescription->*c.clockPlace)->click();
        QApplication::processEvents();
        // Each label must be visible within SampleBack and lie wholly inside its rect, and the two
        // labels must not overlap.
        const QRect area = dialog.tabDescription->SampleBack->rect();
        for (const TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(dialog.tabDescription->FontSample),
                 static_cast<TKyvCustom3DLabel*>(dialog.tabDescription->ClockSample)}) {
            EXPECT_TRUE(label->isVisibleTo(dialog.tabDescription->SampleBack));
            EXPECT_TRUE(area.contains(label->geometry())) << label->geometry().x() << "," << label->geometry().y()
                                                          << " " << label->width() << "x" << label->height();
        }
        EXPECT_FALSE(dialog.tabDescription->FontSample->geometry().intersects(dialog.tabDescription->ClockSample->geometry()));
        // Text that fits is shown at the size the slide show gives it.
        ApplyLabelLooks(LooksOf(settings), &sizedAsOnScreen, nullptr);
        if (c.size <= 36) {
            EXPECT_EQ(dialog.tabDescription->FontSample->size(), sizedAsOnScreen.size());
        }
    }
}

TEST_F(ConfigDialog, TheEditsUnderTheListShowNothingOnceNothingIsSelected)
{
    TSMConfigForm& dialog = Open();
    struct Step {
        const char* name;
        std::function<void()> choose; // one row chosen: its values fill the edits
        std::function<void()> leave;  // nothing chosen any more
    };
    // Selects row 0 and runs the click handler, so its description "a" fills the edit.
    const auto chooseFirst = [&] {
        Select(dialog.tabImages->Lists().lbImageList, {0});
        dialog.tabImages->Lists().lbImageListClick(dialog.tabImages->Lists().lbImageList);
    };
    const Step steps[] = {
        {"clear the selection", chooseFirst, [&] { dialog.tabImages->Lists().ActListSelectNone->trigger(); }},
        {"click the last selected row away",
         chooseFirst,
         [&] {
             dialog.tabImages->Lists().lbImageList->clearSelection();
             dialog.tabImages->Lists().lbImageListClick(dialog.tabImages->Lists().lbImageList);
         }},
        {"another group", chooseFirst, [&] { dialog.tabImages->Lists().tbImageGroups->setCurrentIndex(1); }},
        {"another list", chooseFirst, [&] { dialog.tabImages->Lists().CmdShowSounds->click(); }},
    };
    // Every step starts from the Pictures view on group 0, and after leaving the selection the
    // edits must be disabled and empty.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        dialog.tabImages->Lists().CmdShowPics->click();
        dialog.tabImages->Lists().tbImageGroups->setCurrentIndex(0);
        step.choose();
        ASSERT_TRUE(dialog.tabImages->Lists().edDisplayText->isEnabled());
        ASSERT_EQ(dialog.tabImages->Lists().edDisplayText->text(), "a");
        dialog.tabImages->Lists().SoundFileBox->setEditText(QStringLiteral("<Random>"));
        step.leave();
        EXPECT_FALSE(dialog.tabImages->Lists().edDisplayText->isEnabled());
        EXPECT_EQ(dialog.tabImages->Lists().edDisplayText->text(), QString());
        EXPECT_EQ(dialog.tabImages->Lists().SoundFileBox->currentText(), QString());
    }
    // Emptying the edits changed no entry.
    EXPECT_EQ(pictureList.GetGroup(0).GetPicture(0).GetDescription(), "a");
    EXPECT_EQ(pictureList.GetGroup(0).GetPicture(0).GetSound(), "");

    dialog.tabImages->Lists().CmdShowFolders->click();
    pictureList.GetPicFolder(0).SetSoundFolder("/sounds");
    Select(dialog.tabImages->Lists().lbImageList, {0});
    dialog.tabImages->Lists().lbImageListClick(dialog.tabImages->Lists().lbImageList);
    ASSERT_EQ(dialog.tabImages->Lists().SoundFolderBox->text(), "/sounds");
    dialog.tabImages->Lists().ActListSelectNone->trigger();
    EXPECT_FALSE(dialog.tabImages->Lists().SoundFolderBox->isEnabled());
    EXPECT_EQ(dialog.tabImages->Lists().SoundFolderBox->text(), QString());
    EXPECT_EQ(pictureList.GetPicFolder(0).GetSoundFolder(), "/sounds");
}

TEST_F(ConfigDialog, ANewGroupIsTheChosenOne)
{
    TSMConfigForm& dialog = Open();
    ShowPage(dialog.tabGroups);
    // inputs supplies the names the prompts will ask for: "Trips" for the new group and "Trips
    // too" for the copy. After each click the last row must be current and selected, with Rename
    // and Delete enabled.
    for (QPushButton* TGroupsPage::*button : {&TGroupsPage::CmdAddGroup, &TGroupsPage::CmdCopyGroup}) {
        inputs.push_back(button == &TGroupsPage::CmdAddGroup ? "Trips" : "Trips too");
        (dialog.tabGroups->*button)->click();
        const int last = dialog.tabGroups->GroupOptList->count() - 1;
        EXPECT_EQ(dialog.tabGroups->GroupOptList->currentRow(), last);
        EXPECT_TRUE(dialog.tabGroups->GroupOptList->item(last)->isSelected());
        EXPECT_TRUE(dialog.tabGroups->CmdRenameGroup->isEnabled());
        EXPECT_TRUE(dialog.tabGroups->CmdDeleteGroup->isEnabled());
    }
    // The copy was made of the group just added.
    EXPECT_EQ(pictureList.GetGroup(3).GetName(), "Trips too");
    EXPECT_EQ(pictureList.GetGroup(3).Count(ltPictures), 0u);
}

TEST_F(ConfigDialog, EveryPageHasItsAltKey)
{
    TSMConfigForm& dialog = Open();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (int page = 0; page < dialog.pcMain->count(); ++page) {
        const QString caption = dialog.pcMain->tabText(page);
        SCOPED_TRACE(caption.toStdString());
        const QKeySequence key = QKeySequence::mnemonic(caption);
        ASSERT_FALSE(key.isEmpty());
        // Another page is shown first (1 for page 0, otherwise 0), so the Alt key has to switch
        // the page to pass.
        dialog.pcMain->setCurrentIndex(page == 0 ? 1 : 0);
        QTest::keySequence(&dialog, key);
        EXPECT_EQ(dialog.pcMain->currentIndex(), page);
    }
}

TEST_F(ConfigDialog, WithoutAStartupFolderTheBrowserStartsInThePicturesFolder)
{
    // The pictures folder is created first so the browser has a folder to open when no startup
    // folder is set.
    const fs::path pictures = fs::path(platform::MyPicturesFolder());
    fs::create_directories(pictures);
    TSMConfigForm& dialog = Open();
    EXPECT_EQ(dialog.tabImages->Browser().SelectedFolder(), QString::fromStdString(pictures.string()));
    dialog.tabImages->Browser().CmdFavoriteDir->click();
    EXPECT_EQ(dialog.tabImages->Browser().SelectedFolder(), QString::fromStdString(pictures.string()));
    // Ok saves the settings; the startup folder is then read back from the registry key and must
    // be the pictures folder.
    dialog.CmdOk->click();
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadString("StartupDirectory"), pictures.string());
}

} // namespace
