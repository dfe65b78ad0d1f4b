// The settings dialog's Pictures page: the view it opens on, the display options, the preview and the
// wallpaper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <string>

#include "components/KyvDropListBox.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXPictureCut.h"
#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/Sound.h"
#include "saver/SMConfig.h"
#include "support/EllipseMetafile.h"
#include "support/TempDir.h"

#include "ConfigDialogFixture.h"

namespace {

using namespace configtest;

// Tests here drive the settings dialog built by the ConfigDialog fixture's Open() and check its
// Pictures page: which list it opens on, how each display option reaches settings_ at once, how
// the preview loads pictures, metafiles and broken files, and when the wallpaper button works.
// Each test seeds the stores before calling Open(), through the registry key, WriteConfig or
// settings_.Save(), because the dialog reads them when it is built. This constant is a
// configuration with one group that is off and one picture folder.
const char* const fallbackLikeText = R"(<?xml version="1.0" ?>
<config>
<groups><group name="Default" on="false" /></groups>
<picfolders><picfolder pics="/home/me/Pictures" on="true" subdir_groups="no" /></picfolders>
</config>
)";

TEST_F(ConfigDialog, OpensOnThePicturesOfTheFirstGroupWithTheStoredSettings)
{
    {
        // The Registry object lives only in this block, so it is gone before Open() builds the
        // dialog that reads these values.
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("DisplayTime", 42);
        // The stored sequence 2 is the value this test expects to check CmdDOFromLast.
        registry.WriteInteger("DisplaySequence", 2);
    }
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TPicturesPage& picturesPage = *dialog.tabImages;
    EXPECT_EQ(dialog.windowTitle(), "Slidemere Settings");
    EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tabImages);
    EXPECT_EQ(lists.ListPanel->text(), "Pictures");
    // Two group tabs are expected, the second named Dogs, with the five rows of the first group in
    // the list.
    ASSERT_EQ(lists.tbImageGroups->count(), 2);
    EXPECT_EQ(lists.tbImageGroups->tabText(1), "Dogs");
    EXPECT_EQ(Rows(lists.lbImageList), QStringList({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}));
    EXPECT_EQ(picturesPage.sbTime->value(), 42);
    EXPECT_TRUE(picturesPage.CmdDOFromLast->isChecked());
    // The Copy menu holds two actions here; its first is expected disabled, while the second
    // action of the Move menu is expected enabled.
    EXPECT_EQ(lists.ItemCopy->actions().size(), 2);
    EXPECT_FALSE(lists.ItemCopy->actions()[0]->isEnabled());
    EXPECT_TRUE(lists.ItemMove->actions()[1]->isEnabled());
}

TEST_F(ConfigDialog, OneGroupThatIsOffWithAFolderOpensTheFolderView)
{
    // A single group that is off, plus a folder, makes the dialog open on the folder list: no
    // group tabs, folder options shown and picture options hidden.
    WriteConfig(fallbackLikeText);
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    EXPECT_EQ(lists.ListPanel->text(), "PicFolders");
    EXPECT_EQ(Rows(lists.lbImageList), QStringList({"/home/me/Pictures"}));
    EXPECT_EQ(lists.tbImageGroups->count(), 0);
    EXPECT_TRUE(lists.FolderOptsPanel->isVisible());
    EXPECT_FALSE(lists.OptPanel->isVisible());
}

TEST_F(ConfigDialog, DisplayOptionsWriteTheirFieldsAtOnce)
{
    // The transition values are saved before Open() so the checks further down can show that
    // changing the other options leaves them as stored.
    settings_.UseTransitions = true;
    settings_.TransSpeed = 8;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TPicturePreview& preview = dialog.tabImages->Preview();
    TPicturesPage& picturesPage = *dialog.tabImages;
    // No OK is pressed: each value is read back from settings_ right after its widget changes, so
    // the page writes into the shared settings on every change.
    picturesPage.sbTime->setValue(120);
    picturesPage.SwitchGroupsBox->setChecked(true);
    picturesPage.SwitchGroupsTime->setValue(15);
    picturesPage.SetLastBox->setChecked(true);
    // The random button gives sequence 3, just as stored sequence 2 checked CmdDOFromLast in the
    // first test.
    picturesPage.CmdDOFromRand->click();
    picturesPage.SoundOnBox->setChecked(true);
    EXPECT_EQ(settings_.DisplayTime, 120);
    EXPECT_TRUE(settings_.SwitchGroups);
    EXPECT_EQ(settings_.GroupSwitchTime, 15);
    EXPECT_TRUE(settings_.LastAsWP);
    EXPECT_EQ(settings_.DisplaySequence, 3);
    EXPECT_TRUE(settings_.SoundEnabled);
    // The transition options keep their stored values.
    EXPECT_TRUE(settings_.UseTransitions);
    EXPECT_EQ(settings_.TransSpeed, 8);

    // Switching the preview off forgets what it showed.
    picturesPage.cbPreview->setChecked(true);
    // The preview is switched on first so PreviewFile really loads; quad.png is 32 by 16 and its
    // label reads "32 X 16".
    preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(preview.lblSize->text(), "32 X 16");
    // After unchecking, PreviewedFile is empty, so the preview no longer counts quad.png as
    // already shown.
    picturesPage.cbPreview->setChecked(false);
    EXPECT_FALSE(settings_.Preview);
    EXPECT_EQ(preview.lblSize->text(), "");
    EXPECT_EQ(preview.PreviewedFile(), "");
}

// Opening the dialog readies its players but opens no audio output: a machine without a sound card would
// report its missing card at every start. Ctest runs every test in a process of its own.
TEST_F(ConfigDialog, OpeningTheDialogWithSoundOffLeavesTheAudioOutputClosed)
{
    // The test is skipped rather than failed when the output is already open, since that state
    // lasts for the process and the check below would prove nothing.
    if (platform::AudioOutputOpen())
        GTEST_SKIP() << "an earlier test of this process opened the audio output";
    settings_.SoundEnabled = false;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    // Showing the sound list readies its players; the output must still stay closed because sound
    // is off.
    dialog.tabImages->Lists().CmdShowSounds->click();
    EXPECT_FALSE(dialog.tabImages->SoundOnBox->isChecked());
    EXPECT_FALSE(platform::AudioOutputOpen());
}

TEST_F(ConfigDialog, ANumberOutsideItsRangeIsCorrectedWithTheRangeShown)
{
    // typed is the text entered, value what both the spin box and settings_ must hold afterwards,
    // hint whether the range tooltip must be visible.
    struct Case {
        const char* typed;
        int value;
        bool hint;
    };
    // Cases run in order on one dialog: 0 is raised to 1, 999 lowered to 300, 42 is taken without
    // a tip, and x keeps the 42 left by the case before while still showing the range.
    const Case cases[] = {
        {"0", 1, true},
        {"999", 300, true},
        {"42", 42, false},
        {"x", 42, true},
    };
    TSMConfigForm& dialog = Open();
    TPicturesPage& picturesPage = *dialog.tabImages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // QToolTip::hideText() lets the tip fade out later; each case starts without one.
        for (QWidget* tip : QApplication::topLevelWidgets())
            if (tip->inherits("QTipLabel"))
                tip->hide();
        // Focus and select-all make the typed text replace the current value instead of adding to
        // it.
        picturesPage.sbTime->setFocus();
        picturesPage.sbTime->selectAll();
        TypeText(picturesPage.sbTime, c.typed);
        // Return commits the text; this is when the spin box corrects an out-of-range or
        // unreadable entry and shows the tip.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(picturesPage.sbTime, &enter);
        EXPECT_EQ(picturesPage.sbTime->value(), c.value);
        EXPECT_EQ(settings_.DisplayTime, c.value);
        EXPECT_EQ(QToolTip::isVisible(), c.hint);
        if (c.hint) {
            EXPECT_EQ(QToolTip::text(), "Enter a number from 1 to 300.");
        }
    }
}

TEST_F(ConfigDialog, ThePreviewsSizeGoesWithThePictureItDescribes)
{
    settings_.Preview = true;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TPicturePreview& preview = dialog.tabImages->Preview();
    // Showing the sound list clears the size label, so the label never describes a picture that is
    // no longer in view.
    preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(preview.lblSize->text(), "32 X 16");
    lists.CmdShowSounds->click();
    EXPECT_EQ(preview.lblSize->text(), "");
}

// The preview holds a large picture no larger than it shows it, as the slide show holds a cell: shrunk into
// it, or only the part it shows at the picture's own size; the size shown is still the picture's own.
TEST_F(ConfigDialog, ThePreviewHoldsNoMoreOfAPictureThanItShows)
{
    // The 3000 by 2000 picture is written into a temporary folder at run time, so no large file
    // has to be kept with the fixtures.
    testsupport::TempDir dir;
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const QString file = QString::fromStdString((dir.path() / "large.png").string());
    ASSERT_TRUE(large.save(file));
    // Each pass saves its stretch value first and opens a new dialog, since the dialog takes
    // settings_ when Open() builds it.
    for (int stretch : {1, 0}) {
        settings_.Preview = true;
        settings_.StretchType = stretch;
        settings_.Save();
        TSMConfigForm& dialog = Open();
        TPicturePreview& preview = dialog.tabImages->Preview();
        preview.PreviewFile(file);
        EXPECT_EQ(preview.lblSize->text(), "3000 X 2000") << stretch;
        const TKyvFXPictureItem& item = preview.imgPreview->GetPictureList().Items(0);
        const QSize shown(preview.imgPreview->Width(), preview.imgPreview->Height());
        ASSERT_TRUE(item.Cut()) << stretch;
        // held adds up the pixels of every cut piece in 64-bit arithmetic, so the product of large
        // sides cannot overflow int; the sum must not exceed the preview's width times height.
        std::int64_t held = 0;
        for (const TFXCutPiece& piece : item.Cut()->Pieces)
            held += std::int64_t(piece.Pixels.width()) * piece.Pixels.height();
        EXPECT_LE(held, std::int64_t(shown.width()) * shown.height()) << stretch;
        // The button stays enabled, so holding less than the whole picture does not count as a
        // failed load.
        EXPECT_TRUE(preview.WallpaperBtn->isEnabled()) << stretch;
    }
}

// A metafile is drawn at the size the preview shows it at, as the slide show draws it into a cell: enlarged
// or shrunk by the stretch mode, its edges stay as sharp as at its own size; the size shown is its own.
TEST_F(ConfigDialog, ThePreviewDrawsAMetafileAtTheSizeItShowsIt)
{
    // The metafile comes from EllipseMetafile at run time; its own size, which the label must
    // show, is 24 by 12.
    testsupport::TempDir dir;
    const QString file =
        QString::fromStdString(dir.write("ellipse.emf", testsupport::EllipseMetafile().toStdString()).string());
    const struct {
        int stretch;
        QSize shown;
    } cases[] = {{3, QSize(200, 100)}, {2, QSize(200, 100)}, {1, QSize(24, 12)}};
    for (const auto& c : cases) {
        settings_.Preview = true;
        settings_.StretchType = c.stretch;
        settings_.Proportional = true;
        settings_.Save();
        TSMConfigForm& dialog = Open();
        TPicturePreview& preview = dialog.tabImages->Preview();
        preview.PreviewFile(file);
        EXPECT_EQ(preview.lblSize->text(), "24 X 12") << c.stretch;
        const TKyvFXPictureItem& item = preview.imgPreview->GetPictureList().Items(0);
        ASSERT_TRUE(item.Cut()) << c.stretch;
        // A metafile gives exactly one piece, whose pixels are the drawn picture, so their size is
        // the size it was drawn at.
        ASSERT_EQ(item.Cut()->Pieces.size(), 1u) << c.stretch;
        const QImage& shown = item.Cut()->Pieces.front().Pixels;
        // The edge bound below is four times the sum of the sides: 4 × (200 + 100) = 1200 pixels
        // in the enlarged cases, 4 × (24 + 12) = 144 at its own size.
        EXPECT_EQ(shown.size(), c.shown) << c.stretch;
        // At its own size the edge takes about 60 pixels; enlarged from there it would take about 4000.
        EXPECT_LT(testsupport::EllipseEdgePixels(shown, shown.rect()), 4 * (c.shown.width() + c.shown.height()))
            << c.stretch;
    }
}

TEST_F(ConfigDialog, PreviewShowsTheSizeOrTheErrorAndSkipsTheFileItShowsAlready)
{
    // The broken file is plain text under a .jpg name, so it is the loader's failure that must
    // bring up the error label.
    testsupport::TempDir dir;
    const QString broken = QString::fromStdString(dir.write("broken.jpg", "not a picture").string());
    settings_.Preview = true;
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteBool("Preview", true);
    }
    TSMConfigForm& dialog = Open();
    TPicturePreview& preview = dialog.tabImages->Preview();
    preview.PreviewFile(broken);
    EXPECT_EQ(preview.lblSize->text(), "Error loading picture");
    EXPECT_FALSE(preview.imgPreview->PictureLoaded());
    // Overwriting the label shows whether a second PreviewFile of the same file does anything: it
    // must leave the label alone.
    preview.lblSize->setText("unchanged");
    preview.PreviewFile(broken);
    EXPECT_EQ(preview.lblSize->text(), "unchanged");
    preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    EXPECT_EQ(preview.lblSize->text(), "32 X 16");
    EXPECT_TRUE(preview.imgPreview->PictureLoaded());
    // Once another file has been shown, the broken file counts as new again and the error returns.
    preview.PreviewFile(broken);
    EXPECT_EQ(preview.lblSize->text(), "Error loading picture");
}

TEST_F(ConfigDialog, WallpaperIsWrittenAndAFailureToSetItIsReported)
{
    // Without XDG_CURRENT_DESKTOP no desktop is known, so setting the wallpaper fails the same way
    // on every machine; the variable is put back right after the click, before an ASSERT can leave
    // the test early.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    settings_.Preview = true;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TPicturePreview& preview = dialog.tabImages->Preview();
    preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png");
    preview.WallpaperBtn->click();
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    // Exactly one message is expected: the failure headline, a blank line, then a reason that
    // names no known desktop.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("Unable to set the picture as your wallpaper\n\n"))
        << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains("no known desktop")) << "the reason follows";
    // The bitmap is still written to the folder WindowsFolder() gives, at the primary screen's
    // size, even though setting it as wallpaper failed.
    const QImage saved(QString::fromStdString(platform::JoinPath(platform::WindowsFolder(), "Slidemere Wallpaper.bmp")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QGuiApplication::primaryScreen()->size());
}

TEST_F(ConfigDialog, TheWallpaperButtonWorksOnlyWhileAPictureIsPreviewed)
{
    settings_.Preview = true;
    settings_.Save();
    TSMConfigForm& dialog = Open();
    TPictureLists& lists = dialog.tabImages->Lists();
    TPicturePreview& preview = dialog.tabImages->Preview();
    TPicturesPage& picturesPage = *dialog.tabImages;
    // This is the file the button writes; it must never appear after a click while the button is
    // disabled.
    const std::string wallpaper = platform::JoinPath(platform::WindowsFolder(), "Slidemere Wallpaper.bmp");
    struct Step {
        const char* name;
        std::function<void()> act;
        bool enabled;
    };
    // The steps run in order on one dialog, each with the button state expected after it: a
    // previewed picture enables it; a non-picture, a change of list or the preview switched off
    // disables it, and returning to the picture list alone does not enable it again.
    const Step steps[] = {
        {"nothing previewed yet", [] {}, false},
        {"a picture", [&] { preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png"); }, true},
        {"a file that is no picture",
         [&] { preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/make_fixtures.sh"); }, false},
        {"a picture again", [&] { preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad_24.bmp"); }, true},
        {"the sound list", [&] { lists.CmdShowSounds->click(); }, false},
        {"the picture list", [&] { lists.CmdShowPics->click(); }, false},
        {"a picture in the picture list", [&] { preview.PreviewFile(SLIDEMERE_FIXTURES "/pictures/quad.png"); }, true},
        {"the preview switched off", [&] { picturesPage.cbPreview->setChecked(false); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(preview.WallpaperBtn->isEnabled(), step.enabled);
        if (!step.enabled) {
            // Clicking the disabled button checks that it neither writes the wallpaper file nor
            // shows a message.
            preview.WallpaperBtn->click();
            EXPECT_FALSE(fs::exists(wallpaper)) << "an empty background became the wallpaper";
            EXPECT_EQ(messages_, QStringList());
        }
    }
}

} // namespace
