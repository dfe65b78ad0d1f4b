/*
 * Tests the configuration dialog TConfigForm against a real saver file and an ini file that each
 * test writes. The fixture exports two pictures with a fixed settings block, and each test then
 * writes the ini before calling Form(), because the dialog shows what the two files held when it
 * was built. The tests cover four things: which controls the block hides and which values it
 * imposes over the file, how the display-order buttons go down and up, that OK rewrites only the
 * dialog's keys while Cancel writes nothing, and that the preview holds no more of a large picture
 * than it shows. A last test checks the About form's texts.
 */
#include "SaverFiles.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXPictureCut.h"
#include "components/KyvListBox.h"
#include "components/KyvURLLabel.h"
#include "saverbase/ExceptionBox.h"
#include "stub/About.h"
#include "stub/Config.h"
#include "support/MemoryCap.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace saverfiles;

class ConfigTest : public ::testing::Test {
protected:
    testsupport::ScopedUserFolders folders_;
    // Members are built in declaration order, so folders_ must come first for this reference to
    // bind, and saver_ and iniPath_ below depend on it in turn.
    const testsupport::TempDir& dir_ = folders_.root();
    // Exported before every test body, so the block is the same for every test and only the ini
    // file varies.
    fs::path saver_ = ExportSaver(dir_, "Saver.scr", {{"a.png", Qt::red, "A"}, {"b.png", Qt::green, "B"}},
                                 [](TSMExportSettings& block) {
                                     // Descriptions are forced on and locked, so their box is
                                     // hidden. The clock starts off but its box stays visible, and
                                     // transitions are allowed.
                                     block.DispDesc = 1;
                                     block.UserChangeDesc = 0;
                                     block.DispClock = 0;
                                     block.UserChangeClock = 1;
                                     block.UseTransitions = 1;
                                 });
    // Not created here: tests that need it write it before calling Form(), and some leave it
    // absent.
    fs::path iniPath_ = dir_.path() / "Saver.ini";

    std::unique_ptr<TConfigForm> Form()
    {
        // Both files are read while the dialog is built, so any change to the ini must come before
        // this call.
        return std::make_unique<TConfigForm>(nullptr, saver_.string(), QString::fromStdString(iniPath_.string()));
    }
};

QToolButton* OrderButton(const TConfigForm& form, int order)
{
    // A child without a Tag property gives an invalid QVariant whose toInt() is 0, so it would
    // match order 0; the first match in findChildren order is returned.
    for (QToolButton* button : form.DisplayOrderBox->findChildren<QToolButton*>())
        if (button->property("Tag").toInt() == order)
            return button;
    return nullptr;
}

TEST_F(ConfigTest, ShowsWhatTheSnapshotLetsTheUserChange)
{
    // The file asks for no description, a clock, order 2 and 500 seconds. The description comes
    // back on because the block locks it, and 500 comes back as 300 because the spin box caps it.
    WriteAll(iniPath_, "[Settings]\nDisplayDescription=0\nDisplayClock=1\nDisplayOrder=2\nDisplayTime=500\n");
    auto form = Form();
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->PListBox->count(), 2);
    EXPECT_EQ(form->PListBox->item(1)->text(), "B");
    EXPECT_TRUE(form->DescDisplayBox->isHidden());
    EXPECT_TRUE(form->DescDisplayBox->isChecked());
    EXPECT_TRUE(form->Options().DisplayDescription) << "the snapshot wins over the file";
    EXPECT_FALSE(form->ClockDisplayBox->isHidden());
    EXPECT_TRUE(form->ClockDisplayBox->isChecked());
    EXPECT_TRUE(form->TransEnableBox->isChecked());
    EXPECT_EQ(form->DisplayTimeBox->value(), 300);
    EXPECT_TRUE(OrderButton(*form, 2)->isChecked());
    EXPECT_FALSE(OrderButton(*form, 0)->isChecked());
}

TEST_F(ConfigTest, TheStoredOrderPutsItsButtonDown)
{
    // Each case pairs an ini text with the one order whose button should be down. A file without
    // the key puts 0 down.
    const struct {
        const char* file;
        int down;
    } cases[] = {
        {"[Settings]\n", 0},
        {"[Settings]\nDisplayOrder=1\n", 1},
        {"[Settings]\nDisplayOrder=3\n", 3},
        {"[Settings]\nDisplayOrder=7\n", 1}, // no button of its own: every order but 0 is in order
    };
    for (const auto& c : cases) {
        WriteAll(iniPath_, c.file);
        auto form = Form();
        for (int order = 0; order < 4; ++order)
            EXPECT_EQ(OrderButton(*form, order)->isChecked(), order == c.down) << c.file << order;
    }
    // A click on the button already down raises it, leaving none down, while Options() still
    // reports order 0.
    WriteAll(iniPath_, "[Settings]\n");
    auto form = Form();
    OrderButton(*form, 0)->click();
    for (int order = 0; order < 4; ++order)
        EXPECT_FALSE(OrderButton(*form, order)->isChecked()) << "a click raises the button that was down";
    EXPECT_EQ(form->Options().DisplayOrder, 0);
}

TEST_F(ConfigTest, OkWritesTheDialogKeysAndCancelNothing)
{
    WriteAll(iniPath_, "[Settings]\nLastDisplayed=4\n");
    {
        auto form = Form();
        form->DisplayTimeBox->setValue(20);
        form->CmdCancel->click();
    }
    EXPECT_EQ(ReadAll(iniPath_), "[Settings]\nLastDisplayed=4\n");

    auto form = Form();
    form->DisplayTimeBox->setValue(0);
    // 0 lies below the spin box's range and is raised to 1.
    EXPECT_EQ(form->DisplayTimeBox->value(), 1);
    form->DisplayTimeBox->setValue(25);
    form->ClockDisplayBox->click();
    OrderButton(*form, 3)->click();
    form->CmdOk->click();
    // The file is parsed back with TSaverOptions. LastDisplayed is not a dialog key, yet it must
    // come through as 4; the text search after it checks that each of the five keys was written.
    TSaverOptions written(QString::fromStdString(iniPath_.string()));
    written.Load();
    EXPECT_EQ(written.DisplayTime, 25);
    EXPECT_EQ(written.DisplayOrder, 3);
    EXPECT_TRUE(written.DisplayClock) << "the snapshot left it off and the click turned it on";
    EXPECT_EQ(written.LastDisplayed, 4);
    const std::string text = ReadAll(iniPath_);
    for (const char* key : {"DisplayTime=", "DisplayDescription=", "DisplayClock=", "DisplayOrder=", "UseTransitions="})
        EXPECT_NE(text.find(key), std::string::npos) << key;
}

// OK changes the five keys of the dialog alone, in a file with a byte-order mark, a foreign section, a
// comment and a junk last line.
TEST_F(ConfigTest, OkKeepsEveryByteButTheDialogKeys)
{
    QStringList boxes;
    // Error boxes are collected into a list so that a failed write shows up as text in the
    // assertion. The handler is set back to empty before the checks.
    SetExceptionBoxForTesting([&](const QString& message) { boxes << message; });
    WriteAll(iniPath_, "\xEF\xBB\xBF; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n"
                       "[Settings]\r\nDisplayTime=12\r\nLastDisplayed=1\r\njunk");
    auto form = Form();
    EXPECT_EQ(form->DisplayTimeBox->value(), 12);
    form->DisplayTimeBox->setValue(25);
    form->CmdOk->click();
    SetExceptionBoxForTesting({});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // DisplayTime is rewritten where it stood. The four keys the file lacked are added after
    // LastDisplayed with the file's CRLF endings: 1 and 0 from the block, order 0, transitions 1.
    // The junk line without a line ending stays last.
    EXPECT_EQ(ReadAll(iniPath_), "\xEF\xBB\xBF; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n"
                                 "[Settings]\r\nDisplayTime=25\r\nLastDisplayed=1\r\nDisplayDescription=1\r\n"
                                 "DisplayClock=0\r\nDisplayOrder=0\r\nUseTransitions=1\r\njunk");
}

TEST_F(ConfigTest, ListSelectionPreviewsThePicture)
{
    auto form = Form();
    form->PListBox->setCurrentRow(1);
    // 24 by 16 is MakePicture's default size.
    EXPECT_EQ(form->PicPreview->GetPictureList().Items(0).Size(), QSize(24, 16));
    // At its own size in the top left corner, where the snapshot puts it.
    const QImage& shown = form->PicPreview->Work();
    // (12, 8) is the centre of a 24 by 16 picture placed at the origin, clear of the white mark at
    // (0, 0).
    EXPECT_EQ(shown.pixelColor(12, 8), QColor(Qt::green));
}

// Exports one picture file as it is, with the snapshot's stretch mode.
fs::path ExportPictureFile(const testsupport::TempDir& dir, const fs::path& picture, int stretch)
{
    TSMGroup group("g");
    group.AddPicture(TSMPicture(picture.string(), "Large", ""));
    // The stretch is part of the name, so each mode gets its own file.
    const fs::path output = dir.path() / ("Stretch" + std::to_string(stretch) + ".scr");
    TExporter exporter(output.string(), group, "", "", nmDescriptions, dir.write("support/ostrel", "#stub\n").string());
    {
        // The block is changed under the exporter's lock and before start(), the same order
        // ExportSaver keeps.
        QMutexLocker locked(&exporter.Lock());
        exporter.GetSettings()->StretchType = stretch;
    }
    exporter.start();
    exporter.wait();
    return output;
}

// The preview holds a large picture of the saver no larger than it shows it, as the slide show holds a cell:
// decoded shrunk where the stretch mode shrinks it, else only the part shown at its own size.
TEST_F(ConfigTest, ThePreviewHoldsNoMoreOfALargePictureThanItShows)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    QImage grey(6000, 4000, QImage::Format_Grayscale8);
    grey.fill(0x80);
    const fs::path picture = dir_.path() / "pictures" / "large.tif";
    fs::create_directories(picture.parent_path());
    ASSERT_TRUE(grey.save(QString::fromStdString(picture.string()), "tif"));
    // Frees the 6000 by 4000 buffer before any run under the memory cap.
    grey = QImage();
    QString shownError;
    SetExceptionBoxForTesting([&](const QString& message) { shownError = message; });
    for (int stretch : {fxNone, fxShrinkOnly, fxStretchOnly, fxShrinkStretch}) {
        // Replaced before Form(), so each dialog reads the one-picture saver for this stretch
        // mode.
        saver_ = ExportPictureFile(dir_, picture, stretch);
        auto form = Form();
        ASSERT_EQ(form->PListBox->count(), 1);
        // The lambda reports its outcome as text, so a failure names what went wrong.
        const std::string result = testsupport::RunWithinMemory(32, [&] {
            form->PListBox->setCurrentRow(0);
            // An error box raised during the selection becomes the result.
            if (!shownError.isEmpty())
                return shownError.toStdString();
            const TKyvFXPictureItem& item = form->PicPreview->GetPictureList().Items(0);
            if (!item.HasGraphic())
                return std::string("nothing shown");
            // Counts the pixels the item keeps, its picture plus every cut piece, in 64 bits. The
            // whole picture would be 24,000,000 against the limit of 280 × 210 = 58,800.
            std::int64_t held = std::int64_t(item.Picture().width()) * item.Picture().height();
            if (item.Cut())
                for (const TFXCutPiece& piece : item.Cut()->Pieces)
                    held += std::int64_t(piece.Pixels.width()) * piece.Pixels.height();
            return held <= 280 * 210 ? "held within the preview" : "held as " + std::to_string(held);
        });
        EXPECT_EQ(result, "held within the preview") << "stretch " << stretch;
    }
    SetExceptionBoxForTesting({});
}

TEST(AboutForm, NamesTheSaverItsDescriptionAndCreator)
{
    TAboutForm about(nullptr, "The Beach Saver", "Ann", "/home/u/Beach Walk.scr");
    // The title is built from the file's base name without its folder or extension.
    EXPECT_EQ(about.windowTitle(), "About Beach Walk...");
    EXPECT_EQ(about.DescLabel->text(), "The Beach Saver");
    EXPECT_EQ(about.ByLabel->text(), "Created by Ann");
    EXPECT_FALSE(about.LinkLabel->URL().isEmpty());
}

} // namespace
