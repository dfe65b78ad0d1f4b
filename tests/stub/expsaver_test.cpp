/*
 * Tests the window that an exported saver shows, TExpSaverForm, by driving it by hand. Each test
 * exports a saver with chosen settings through Export, writes the ini with Options, and builds the
 * form. It then calls SwitchTimerTimer directly to step the show instead of waiting on the timer.
 * The checks cover in-order stepping with captions, grid cells, storing the last picture on close
 * and resuming from it, the three conditions for transitions, a picture that cannot be decoded,
 * and a saver without pictures.
 */
#include "SaverFiles.h"
#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXPictureCut.h"
#include "stub/ExpSaver.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>

namespace {

using namespace saverfiles;
using testsupport::ScopedUserFolders;

// Three distinct colours, so Shown can tell which picture a cell holds.
const std::vector<Picture> threePictures = {{"a.png", Qt::red, "A"}, {"b.png", Qt::green, "B"}, {"c.png", Qt::blue, "C"}};

class ExpSaverTest : public ::testing::Test {
protected:
    ScopedUserFolders folders_;
    const testsupport::TempDir& dir_ = folders_.root();

    // Empty until Export runs or a test assigns a file directly.
    fs::path saver_;
    QString ini() const { return QString::fromStdString((dir_.path() / "Saver.ini").string()); }

    void Export(const std::function<void(TSMExportSettings&)>& fill, const std::vector<Picture>& pictures = threePictures)
    {
        saver_ = ExportSaver(dir_, "Saver.scr", pictures, fill);
    }
    // Overwrites the ini with a [Settings] section using LF line endings.
    void Options(const std::string& text) { WriteAll(dir_.path() / "Saver.ini", "[Settings]\n" + text); }
    std::unique_ptr<TExpSaverForm> Form()
    {
        return std::make_unique<TExpSaverForm>(nullptr, saver_.string(), ini(), 1765000000u);
    }
};

// What a cell keeps of its picture, which at the saver's own size and place is all of it; null for an
// empty cell.
QImage Shown(const TKyvFXPictureList& cells, int cell)
{
    // A cell counts as showing a picture only when its cut has exactly one piece. Otherwise the
    // null image returned here compares unequal to any MakePicture.
    const auto& cut = cells.Items(cell).Cut();
    return cut && cut->Pieces.size() == 1 ? cut->Pieces.front().Pixels : QImage();
}

void ShowDescriptions(TSMExportSettings& block)
{
    // Turning both on lets tests check when the caption and the clock are shown or hidden.
    block.DispDesc = 1;
    block.DispClock = 1;
}

TEST_F(ExpSaverTest, InOrderShowsConsecutivePicturesWithTheirCaptions)
{
    Export(ShowDescriptions);
    Options("DisplayOrder=1\nDisplayTime=7\n");
    auto form = Form();
    // The display time is in seconds: 7 gives a 7000 ms interval.
    EXPECT_EQ(form->SwitchTimer()->interval(), 7000);
    const char* captions[] = {"A", "B", "C", "A"};
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::red};
    // Four steps through three pictures: the index goes 0, 1, 2, then wraps back to 0 with red and
    // caption A.
    for (int i = 0; i < 4; ++i) {
        form->SwitchTimerTimer();
        EXPECT_EQ(form->CurrentIndex(), i % 3);
        EXPECT_EQ(form->DescLabel()->Caption(), captions[i]);
        EXPECT_FALSE(form->DescLabel()->isHidden());
        EXPECT_FALSE(form->ClockLabel()->isHidden());
        EXPECT_EQ(Shown(form->PicViewer()->GetPictureList(), 0), MakePicture(colors[i]));
    }
    EXPECT_TRUE(form->LoadLabel()->isHidden());
}

TEST_F(ExpSaverTest, GridCellsTakeConsecutivePicturesAndShowNoCaption)
{
    Export([](TSMExportSettings& block) {
        ShowDescriptions(block);
        block.MPRows = 2;
        block.MPCols = 2;
    });
    Options("DisplayOrder=1\n");
    auto form = Form();
    TKyvFXPictureList& cells = form->PicViewer()->GetPictureList();
    ASSERT_EQ(cells.Count(), 4);
    // With index 0 the cells take pictures 0, 1 and 2, so cell 2 is blue. At index 1, cell 0 takes
    // picture 1, which is green.
    form->SwitchTimerTimer();
    EXPECT_EQ(form->CurrentIndex(), 0);
    EXPECT_EQ(Shown(cells, 2), MakePicture(Qt::blue));
    form->SwitchTimerTimer();
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_EQ(Shown(cells, 0), MakePicture(Qt::green));
    // A grid shows no caption even though the block turns descriptions on.
    EXPECT_TRUE(form->DescLabel()->isHidden());
}

TEST_F(ExpSaverTest, ClosingStoresTheLastPictureAndOrderTwoResumesThere)
{
    Export({});
    // The close changes its one key and keeps every other byte of the file.
    const std::string foreign = "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n";
    WriteAll(dir_.path() / "Saver.ini", foreign + "[Settings]\r\nDisplayOrder=1\r\n");
    {
        auto form = Form();
        form->SwitchTimerTimer();
        form->SwitchTimerTimer();
        // After two steps the index is 1. The key closes the show, which appends LastDisplayed=1
        // with the file's CRLF ending and leaves the rest untouched.
        form->FormKeyDown(Qt::Key_PageDown);
        EXPECT_EQ(ReadAll(dir_.path() / "Saver.ini"), foreign + "[Settings]\r\nDisplayOrder=1\r\nLastDisplayed=1\r\n");
    }
    Options("DisplayOrder=2\nLastDisplayed=1\n");
    auto form = Form();
    // With order 2 the first step shows the stored picture itself, index 1, not the one after it.
    form->SwitchTimerTimer();
    EXPECT_EQ(form->CurrentIndex(), 1);
}

TEST_F(ExpSaverTest, TransitionsNeedTheSnapshotTheOptionAndAnEnabledTransition)
{
    const struct {
        int allowed, bits;
        const char* option;
        bool expected;
    } cases[] = {
        {1, 0x04, "1", true},
        {0, 0x04, "1", false},
        {1, 0x00, "1", false},
        {1, 0x04, "0", false},
    };
    for (const auto& c : cases) {
        Export([&](TSMExportSettings& block) {
            block.UseTransitions = std::uint8_t(c.allowed);
            block.TransBits[0] = std::uint8_t(c.bits);
        });
        Options(std::string("UseTransitions=") + c.option + "\n");
        EXPECT_EQ(Form()->Options().UseTransitions, c.expected) << c.allowed << " " << c.bits << " " << c.option;
    }
}

TEST_F(ExpSaverTest, UndecodablePictureLeavesItsCellEmptyAndTheShowGoesOn)
{
    Export(ShowDescriptions, {{"a.png", Qt::red, "A"}, {"broken.png", QColor(), "B"}});
    Options("DisplayOrder=1\n");
    auto form = Form();
    const TKyvFXPictureList& cells = form->PicViewer()->GetPictureList();
    form->SwitchTimerTimer();
    EXPECT_TRUE(cells.Items(0).HasGraphic());
    EXPECT_FALSE(form->DescLabel()->isHidden());
    EXPECT_FALSE(form->ClockLabel()->isHidden());
    form->SwitchTimerTimer();
    EXPECT_EQ(form->CurrentIndex(), 1);
    // The broken picture leaves the cell empty, yet the index still moves to 1.
    EXPECT_FALSE(cells.Items(0).HasGraphic());
    // Nothing is shown, so neither is the caption of the picture before nor the clock over it.
    EXPECT_TRUE(form->DescLabel()->isHidden());
    EXPECT_TRUE(form->ClockLabel()->isHidden());
    form->SwitchTimerTimer();
    // The show goes on past the empty cell and wraps back to red with its caption.
    EXPECT_EQ(form->CurrentIndex(), 0);
    EXPECT_EQ(Shown(cells, 0), MakePicture(Qt::red));
    EXPECT_EQ(form->DescLabel()->Caption(), "A");
    EXPECT_FALSE(form->DescLabel()->isHidden());
    EXPECT_FALSE(form->ClockLabel()->isHidden());
}

TEST_F(ExpSaverTest, WithoutPicturesTheTimerNeverStarts)
{
    // The saver file is a bare stub with no data, so there are no pictures.
    saver_ = dir_.write("stub", "#stub\n");
    auto form = Form();
    form->FormActivate();
    form->FormKeyDown(Qt::Key_Right);
    EXPECT_FALSE(form->SwitchTimer()->isActive());
    EXPECT_FALSE(form->LoadLabel()->isHidden());
    // -1 marks that no picture was ever chosen.
    EXPECT_EQ(form->CurrentIndex(), -1);
}

} // namespace
