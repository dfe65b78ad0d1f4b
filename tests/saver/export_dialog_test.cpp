// Exporting from the settings dialog without a user: the export dialog is answered by a script, the
// saver files it makes are read back with the stub's own loader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTimer>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "components/KyvCheckListBox.h"
#include "components/KyvUserInformation.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saver/ExporterForm.h"
#include "saver/SMConfig.h"
#include "saver/mtExporter.h"
#include "stub/Loader.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The question the form asks when it is left while an export runs; the scripted user below tells
// it apart from every other box by this exact text.
const QString exitQuestion = QStringLiteral("Export in progress. Are you sure you want to exit?");

// Row numbers follow the order of the groups written by WriteConfig. The one picture of "Gone"
// points into a folder that is never created, so that group has nothing to export.
enum GroupRow { rowHoliday = 0, rowGone = 1, rowDayNight = 2 };
// Row numbers follow the order of the picfolder entries in WriteConfig. "Empty" holds a picture
// only in its subfolder, and the tests expect it to count as a folder without pictures. The third
// row names the Summer folder again, with a trailing slash.
enum FolderRow { rowSummer = 0, rowEmpty = 1, rowSummerWithSlash = 2 };

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns bare file names in directory_iterator order, which is not fixed, so callers compare only
// against empty or one-element lists. It throws if the folder does not exist.
std::vector<fs::path> FolderContents(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

// Stops the exporter after its first picture until the test lets it go on, or the export is given up,
// so that an export is seen running for certain.
class ExportGate : public QObject {
public:
    // Watches the form's child events, because the exporter shows up as a new child of the form
    // when an export starts.
    explicit ExportGate(QObject* form) { form->installEventFilter(this); }
    // Opens the gate on destruction so that an exporter thread still blocked in the lambda is not
    // left waiting on a semaphore that is about to be destroyed.
    ~ExportGate() override { Open(); }

    // One thousand permits let every later Progress through without blocking, for as many pictures
    // as any test here exports.
    void Open() { gate_.release(1000); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // DirectConnection makes the lambda run on the exporter's own thread when it emits
        // Progress. The exporter stalls there, after its first picture, while the GUI thread keeps
        // running.
        if (event->type() == QEvent::ChildAdded)
            if (auto* exporter = watched->findChild<TExporter*>())
                QObject::connect(exporter, &TExporter::Progress, exporter, [this] {
                    // Polls in 5 ms slices instead of blocking in acquire(), so an interruption
                    // request from the form ends the wait even when the test never opens the gate.
                    while (!gate_.tryAcquire(1, 5))
                        if (QThread::currentThread()->isInterruptionRequested())
                            return;
                }, Qt::DirectConnection);
        // Returns false so the form still receives every event it is sent.
        return false;
    }

private:
    // Starts with no permits, so the first Progress blocks until Open is called.
    QSemaphore gate_;
};

// Each test gets a fresh temporary tree of pictures, a stub in a support folder and a written
// configuration. The form's prompts are replaced so that message texts are recorded and the export
// dialog is answered by script_.
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Exception boxes are collected instead of shown. TearDown puts back the default by
        // passing an empty function.
        SetExceptionBoxForTesting([this](const QString& message) { exceptions_ << message; });
        support_ = files_.path() / "support";
        fs::create_directories(support_);
        // The stub's content matches stubBytes in exporter_test.cpp. The dialog tests only need
        // the file to exist, and compare it byte for byte when it must stay untouched.
        std::ofstream(support_ / "ostrel", std::ios::binary) << "#stub program\n";
        WritePicture("holiday/beach.png", Qt::yellow);
        WritePicture("holiday/hill.png", Qt::green);
        WritePicture("Summer/sun.png", Qt::red);
        WritePicture("Summer/sea.png", Qt::blue);
        WritePicture("Summer/later/rain.png", Qt::gray);
        // Empty gets no picture of its own at the top level; its one picture sits in sub/.
        fs::create_directories(files_.path() / "Empty/sub");
        WritePicture("Empty/sub/only.png", Qt::white);
        WriteConfig();
    }

    void TearDown() override
    {
        // The form is destroyed before the exception hook is cleared, so anything it reports while
        // closing still lands in exceptions_.
        form_.reset();
        SetExceptionBoxForTesting({});
    }

    void WritePicture(const std::string& relative, Qt::GlobalColor color) const
    {
        const fs::path path = files_.path() / relative;
        fs::create_directories(path.parent_path());
        // A 24×16 solid image. The round-trip test reads pixel (3,3) back to tell the pictures
        // apart by colour.
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(color);
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    }

    // Holiday and Day/Night both use hill.png. The Summer folder is listed twice, once with
    // subfolder groups and once, with a trailing slash, without them.
    void WriteConfig() const
    {
        const std::string root = files_.str();
        const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary)
            << "<?xml version=\"1.0\" ?>\n<config>\n<groups>\n"
            << "<group name=\"Holiday\" on=\"true\"><pictures count=\"2\">"
            << "<picture file=\"" << root << "/holiday/beach.png\" sound=\"\">Beach</picture>"
            << "<picture file=\"" << root << "/holiday/hill.png\" sound=\"\">Hill</picture>"
            << "</pictures></group>\n"
            << "<group name=\"Gone\" on=\"true\"><pictures count=\"1\">"
            << "<picture file=\"" << root << "/nowhere/lost.png\" sound=\"\">Lost</picture>"
            << "</pictures></group>\n"
            << "<group name=\"Day/Night\" on=\"true\"><pictures count=\"1\">"
            << "<picture file=\"" << root << "/holiday/hill.png\" sound=\"\">Hill</picture>"
            << "</pictures></group>\n</groups>\n<picfolders>\n"
            << "<picfolder pics=\"" << root << "/Summer\" on=\"true\" subdir_groups=\"yes\" />\n"
            << "<picfolder pics=\"" << root << "/Empty\" on=\"true\" subdir_groups=\"yes\" />\n"
            << "<picfolder pics=\"" << root << "/Summer/\" on=\"true\" subdir_groups=\"no\" />\n"
            << "</picfolders>\n</config>\n";
    }

    // The original prompts are saved before Ask and ExecDialog are replaced, so that a test can
    // put the real message boxes back. Ask records each text and answers with answer_. ExecDialog
    // counts every dialog and runs script_ only for an export dialog; any other dialog, or no
    // script, counts as Rejected.
    TSMConfigForm& Open()
    {
        form_ = std::make_unique<TSMConfigForm>(settings_, pictureList_);
        realPrompts_ = form_->Prompts;
        form_->Prompts.Ask = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages_ << text;
            return answer_;
        };
        form_->Prompts.ExecDialog = [this](QDialog& dialog) {
            ++dialogsShown_;
            auto* params = dynamic_cast<TExportParams*>(&dialog);
            return params && script_ ? script_(*params) : int(QDialog::Rejected);
        };
        form_->show();
        QApplication::processEvents();
        // SupportDir is set only after the form is shown, with a trailing slash;
        // StubIsFoundInTheSupportFolder shows that both spellings lead to the stub.
        settings_.SupportDir = support_.string() + "/";
        // The Export To Saver button lives on the groups tab, so that tab is made current before
        // any test clicks it.
        form_->pcMain->setCurrentWidget(form_->tabGroups);
        QApplication::processEvents();
        return *form_;
    }

    // Clicks "Export To Saver" with the row of the list in focus, as the user's click leaves it.
    void ExportRow(TKyvCheckListBox* list, int row)
    {
        list->setCurrentRow(row);
        list->setFocus();
        // The button is forced on, so the click reaches the handler whatever enabling rules the
        // form applies.
        form_->tabGroups->CmdExport->setEnabled(true);
        form_->tabGroups->CmdExport->click();
    }

    // Accepts the export dialog with the output file and description given.
    void AcceptWith(const fs::path& output, const QString& description = QString())
    {
        // Captures by value, because the script runs later, inside the click, after AcceptWith has
        // returned.
        script_ = [output, description](TExportParams& params) {
            params.FileBox->setText(QString::fromStdString(output.string()));
            if (!description.isEmpty())
                params.DescBox->setText(description);
            return int(QDialog::Accepted);
        };
    }

    // Pumps events in 20 ms slices for up to 30 s until the form drops its exporter. One more
    // processEvents delivers signals queued at the very end. Returns false if the export is still
    // running when time runs out.
    bool WaitForExportEnd()
    {
        QElapsedTimer clock;
        clock.start();
        while (form_->Impl().exporter && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        return !form_->Impl().exporter;
    }

    // folders_ is declared first, so it is built before files_ and everything else and torn down
    // after them.
    testsupport::ScopedUserFolders folders_;
    testsupport::TempDir files_;
    fs::path support_;
    TSMRegistry settings_;
    TSMPictureList pictureList_;
    std::unique_ptr<TSMConfigForm> form_;
    QStringList messages_;
    QStringList exceptions_;
    // Ok unless a test sets it; the tests that leave the form during an export use it to confirm
    // or decline the exit question.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    // The dialog's own message boxes, for a test that answers them as a user does.
    TSMConfigPrompts realPrompts_;
    // Left empty, the export dialog is rejected and no export starts.
    std::function<int(TExportParams&)> script_;
    // Shows whether the export dialog was reached at all, for example 0 when the stub is missing.
    int dialogsShown_ = 0;
};

// Runs a whole export of the Holiday group through the dialog, checks what the dialog proposes,
// then loads the saver with the stub's loader to check its pictures and settings block.
TEST_F(ExportDialog, AGroupBecomesASaverThatTheStubReadsBack)
{
    TSMConfigForm& dialog = Open();
    const fs::path output = files_.path() / "out/Holiday.scr";
    fs::create_directories(output.parent_path());
    script_ = [&](TExportParams& params) {
        EXPECT_EQ(params.windowTitle(), "Create Standalone ScreenSaver");
        EXPECT_EQ(params.DescBox->text(), "The Holiday Screen Saver");
        EXPECT_EQ(params.FileBox->text(), "Holiday.scr");
        EXPECT_EQ(params.CreatorBox->text(), dialog.UserInfo->Username());
        EXPECT_EQ(params.DescType->currentText(), "Descriptions");
        EXPECT_FALSE(params.UserChangeClock->isEnabled());
        EXPECT_FALSE(params.UserChangeDesc->isEnabled());

        // "Allow user to change" ticked and its display box unticked again: disabled, still exported.
        params.DispClock->click();
        // Ticking DispClock enables its UserChangeClock box. UserChangeClock is then ticked, and
        // DispClock is unticked again.
        EXPECT_TRUE(params.UserChangeClock->isEnabled());
        params.UserChangeClock->click();
        params.DispClock->click();
        EXPECT_FALSE(params.UserChangeClock->isEnabled());
        // DispDesc is ticked while UserChangeDesc stays unticked; the block below expects DispDesc
        // 1 and UserChangeDesc 0.
        params.DispDesc->click();

        params.FileBox->setText(QString::fromStdString(output.string()));
        params.DescBox->setText("Our holiday");
        params.CreatorBox->setText("Ann");
        // Sequential naming is why the loader later reports "Picture 0" and "Picture 1" instead of
        // the captions.
        params.DescType->setCurrentIndex(nmSequential);
        return int(QDialog::Accepted);
    };
    ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
    // ExecDialog runs synchronously inside the click, so the count is final as soon as ExportRow
    // returns.
    ASSERT_EQ(dialogsShown_, 1);
    ASSERT_TRUE(WaitForExportEnd());
    // Exactly one box: the saved notice, with the full output path.
    EXPECT_EQ(messages_, QStringList({"The screen saver has been saved as " + QString::fromStdString(output.string()) + "."}));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(output.string())).permission(QFile::ExeUser));
    // Only the finished saver is left in its folder; no partial or temporary file stays beside it.
    EXPECT_EQ(FolderContents(output.parent_path()), std::vector<fs::path>({"Holiday.scr"}));
    EXPECT_FALSE(dialog.SearchAnim->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    TLoader loader;
    loader.Load(output.string());
    ASSERT_EQ(loader.Count(), 2);
    EXPECT_EQ(loader.GetDescription(), "Our holiday");
    EXPECT_EQ(loader.GetCreator(), "Ann");
    QStringList names;
    loader.GetNames(names);
    EXPECT_EQ(names, QStringList({"Picture 0", "Picture 1"}));
    // Group order is kept: beach.png was filled yellow and hill.png green.
    EXPECT_EQ(loader.LoadPictureImage(0).pixelColor(3, 3), QColor(Qt::yellow));
    EXPECT_EQ(loader.LoadPictureImage(1).pixelColor(3, 3), QColor(Qt::green));
    const TSMExportSettings& block = loader.Settings();
    // DispClock was clicked twice and so ends at 0. UserChangeClock was clicked once and ends at
    // 1, although it was disabled again.
    EXPECT_EQ(block.DispClock, 0);
    EXPECT_EQ(block.UserChangeClock, 1);
    EXPECT_EQ(block.DispDesc, 1);
    EXPECT_EQ(block.UserChangeDesc, 0);
    // The display values come from the form's settings, not from the dialog.
    EXPECT_EQ(block.MPRows, settings_.MPRows);
    EXPECT_EQ(block.FontSize, settings_.FontSize);
}

TEST_F(ExportDialog, TheTransitionChoiceDecidesTheBlocksTransitionBytes)
{
    // useByte is the expected UseTransitions byte of the block. allBits means all 32 TransBits
    // bytes are expected to be 0xFF instead of the settings' own pattern.
    struct Case {
        bool settingsUseTransitions;
        int chosen; // -1 keeps the proposal
        int proposed;
        std::uint8_t useByte;
        bool allBits;
    };
    const Case cases[] = {
        {true, -1, tsEnabled, 1, false},
        {false, -1, tsDisabled, 0, false},
        {false, tsAll, tsDisabled, 1, true},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        // A number per case, for example -1 * 10 + 1 = -9 for the first case.
        SCOPED_TRACE(c.chosen * 10 + c.settingsUseTransitions);
        settings_.UseTransitions = c.settingsUseTransitions;
        // Only bytes 0 and 25 are set, so byte 31 stays 0 unless the choice replaces the whole
        // pattern.
        settings_.TransBits.fill(0);
        settings_.TransBits[0] = 0x05;
        settings_.TransBits[25] = 0x02;
        const fs::path output = files_.path() / "out.scr";
        // Captures c and output by reference. That is safe because the script runs inside
        // ExportRow, within the same loop pass.
        script_ = [&](TExportParams& params) {
            EXPECT_EQ(params.TransSelection->currentIndex(), c.proposed);
            if (c.chosen >= 0)
                params.TransSelection->setCurrentIndex(c.chosen);
            params.FileBox->setText(QString::fromStdString(output.string()));
            return int(QDialog::Accepted);
        };
        ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
        // Each case writes the same out.scr, and each must finish before the next one starts.
        ASSERT_TRUE(WaitForExportEnd());
        TLoader loader;
        loader.Load(output.string());
        ASSERT_EQ(loader.Count(), 2);
        const TSMExportSettings& block = loader.Settings();
        EXPECT_EQ(block.UseTransitions, c.useByte);
        EXPECT_EQ(block.TransBits[0], c.allBits ? 0xFF : 0x05);
        EXPECT_EQ(block.TransBits[25], c.allBits ? 0xFF : 0x02);
        EXPECT_EQ(block.TransBits[31], c.allBits ? 0xFF : 0x00);
    }
}

// With subdir_groups on, the Summer row exports only the pictures directly in Summer, not
// later/rain.png.
TEST_F(ExportDialog, APictureFolderExportsOnlyItsOwnGroup)
{
    TSMConfigForm& dialog = Open();
    const fs::path output = files_.path() / "summer.scr";
    script_ = [&](TExportParams& params) {
        EXPECT_EQ(params.DescBox->text(), "The Summer Screen Saver");
        EXPECT_EQ(params.FileBox->text(), "Summer.scr");
        params.FileBox->setText(QString::fromStdString(output.string()));
        params.DescType->setCurrentIndex(nmDescriptions);
        return int(QDialog::Accepted);
    };
    ExportRow(dialog.tabGroups->FoldersOptList, rowSummer);
    ASSERT_TRUE(WaitForExportEnd());
    TLoader loader;
    loader.Load(output.string());
    QStringList names;
    loader.GetNames(names);
    // Sorted, because the order of pictures found in a folder is not fixed.
    names.sort();
    EXPECT_EQ(names, QStringList({"sea", "sun"}));
}

TEST_F(ExportDialog, TheProposedNamesComeFromTheSourceAndStayInTheCurrentFolder)
{
    struct Case {
        // A pointer to a member of TGroupsPage picks the list for each case.
        TKyvCheckListBox* TGroupsPage::*list; // null: neither list has had the focus yet
        int row;
        bool tabbedToTheButton;
        QString description;
        QString fileName;
    };
    // Day/Night becomes Day-Night.scr in the file name only. The folder listed with a trailing
    // slash still proposes the Summer names. Every proposed file name is bare, with no folder.
    const Case cases[] = {
        {nullptr, rowHoliday, false, "The Holiday Screen Saver", "Holiday.scr"},
        {&TGroupsPage::GroupOptList, rowDayNight, false, "The Day/Night Screen Saver", "Day-Night.scr"},
        {&TGroupsPage::FoldersOptList, rowSummerWithSlash, false, "The Summer Screen Saver", "Summer.scr"},
        {&TGroupsPage::GroupOptList, rowHoliday, true, "The Holiday Screen Saver", "Holiday.scr"},
        {&TGroupsPage::FoldersOptList, rowSummer, true, "The Summer Screen Saver", "Summer.scr"},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        QString description;
        QString fileName;
        script_ = [&](TExportParams& params) {
            description = params.DescBox->text();
            fileName = params.FileBox->text();
            // Rejected, so the case only reads the proposal and no export runs.
            return int(QDialog::Rejected);
        };
        // The list had the focus last, then the focus moves to the button itself, as tabbing does;
        // the proposal must still come from that list.
        if (c.tabbedToTheButton) {
            (dialog.tabGroups->*c.list)->setCurrentRow(c.row);
            (dialog.tabGroups->*c.list)->setFocus();
            dialog.tabGroups->CmdExport->setEnabled(true);
            dialog.tabGroups->CmdExport->setFocus();
            ASSERT_TRUE(dialog.tabGroups->CmdExport->hasFocus());
            dialog.tabGroups->CmdExport->click();
        } else if (c.list) {
            ExportRow(dialog.tabGroups->*c.list, c.row);
        } else {
            // No list has had the focus yet; the focus sits on another button, and the test
            // expects the group list's current row to be used.
            dialog.tabGroups->GroupOptList->setCurrentRow(c.row);
            dialog.tabGroups->CmdAddGroup->setFocus();
            dialog.tabGroups->CmdExport->click();
        }
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(fileName, c.fileName);
    }
    // Every dialog was rejected, so no exporter was started and nothing was said.
    EXPECT_EQ(dialog.Impl().exporter, nullptr);
    EXPECT_TRUE(messages_.isEmpty());
}

// A source without pictures is refused only after the export dialog has been accepted: one
// message, no exporter and no output file.
TEST_F(ExportDialog, ASourceWithoutPicturesIsRefusedAfterTheDialog)
{
    struct Case {
        bool folder;
        int row;
        QString message;
    };
    const Case cases[] = {
        {true, rowEmpty, "Cannot export saver: no pictures in folder"},
        {false, rowGone, "Cannot export saver: no pictures in group"},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages_.clear();
        AcceptWith(files_.path() / "refused.scr");
        ExportRow(c.folder ? dialog.tabGroups->FoldersOptList : dialog.tabGroups->GroupOptList, c.row);
        EXPECT_EQ(messages_, QStringList({c.message}));
        EXPECT_EQ(dialog.Impl().exporter, nullptr);
        // The refusal comes before anything is written to the chosen path.
        EXPECT_FALSE(fs::exists(files_.path() / "refused.scr"));
    }
    // The missing picture is gone from the group itself, to be saved with the next OK.
    EXPECT_EQ(pictureList_.GetGroup(rowGone).Count(ltPictures), 0u);
}

// The stub is removed after the form has opened, so its absence is found when Export is clicked,
// before the export dialog is shown.
TEST_F(ExportDialog, AMissingStubIsReportedBeforeTheDialog)
{
    TSMConfigForm& dialog = Open();
    fs::remove(support_ / "ostrel");
    ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
    EXPECT_EQ(dialogsShown_, 0);
    ASSERT_EQ(messages_.size(), 1);
    // The message names the support folder where the stub was looked for and ends by saying the
    // export is aborted.
    EXPECT_TRUE(messages_[0].startsWith("Cannot find " + QString::fromStdString(support_.string())));
    EXPECT_TRUE(messages_[0].endsWith(". Aborting."));
}

// The gate holds the export after its first picture, so the form is checked while the export is
// certainly running.
TEST_F(ExportDialog, WhileAnExportRunsOkAndCancelAskAndASecondExportIsRefused)
{
    TSMConfigForm& dialog = Open();
    ExportGate gate(&dialog);
    const fs::path output = files_.path() / "running.scr";
    AcceptWith(output);
    ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
    ASSERT_NE(dialog.Impl().exporter, nullptr);
    // While exporting, the form shows its search animation and a wait cursor.
    EXPECT_TRUE(dialog.SearchAnim->isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // With Cancel as the answer, OK and Cancel each ask the exit question and are declined, so the
    // form stays open. A second export is refused with its own message, without showing the dialog
    // again.
    answer_ = QMessageBox::Cancel;
    dialog.CmdOk->click();
    dialog.CmdCancel->click();
    ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
    EXPECT_EQ(messages_, QStringList({"Export in progress. Are you sure you want to exit?",
                                      "Export in progress. Are you sure you want to exit?",
                                      "An export is in progress. Please wait until it has finished."}));
    EXPECT_FALSE(dialog.Closed());
    EXPECT_EQ(dialogsShown_, 1);

    // Once the gate is open the export completes. After that, Cancel closes the form without
    // asking, and the saver is whole.
    gate.Open();
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(dialog.SearchAnim->isVisible());
    messages_.clear();
    dialog.CmdCancel->click();
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(dialog.Closed());
    TLoader loader;
    loader.Load(output.string());
    EXPECT_EQ(loader.Count(), 2);
}

// For each way of leaving, the running export is stopped and no file is left. Only OK saves the
// settings, which shows in the DisplayTime value.
TEST_F(ExportDialog, LeavingTheDialogDuringAnExportStopsItAndLeavesNoFile)
{
    struct Case {
        const char* how;
        std::function<void(TSMConfigForm&)> leave;
        bool saved;
    };
    const Case cases[] = {
        {"OK", [](TSMConfigForm& dialog) { dialog.CmdOk->click(); }, true},
        {"Cancel", [](TSMConfigForm& dialog) { dialog.CmdCancel->click(); }, false},
        {"close box", [](TSMConfigForm& dialog) { dialog.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        {
            // DisplayTime is deleted before each case, so its presence afterwards shows whether
            // that way of leaving saved the settings.
            platform::Registry registry;
            if (registry.OpenKey(SMRegistryKey, false))
                registry.DeleteValue("DisplayTime");
        }
        TSMConfigForm& dialog = Open();
        // A setting that only a save writes to the registry.
        settings_.DisplayTime = 77;
        // Held in a unique_ptr so the gate can be destroyed, and opened, before form_ is reset at
        // the end of each pass.
        auto gate = std::make_unique<ExportGate>(&dialog);
        const fs::path folder = files_.path() / c.how;
        fs::create_directories(folder);
        AcceptWith(folder / "left.scr");
        ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
        ASSERT_NE(dialog.Impl().exporter, nullptr);
        messages_.clear();
        // Ok confirms the exit question, so the form goes on and closes.
        answer_ = QMessageBox::Ok;
        c.leave(dialog);

        // Nothing runs on once the window is closed, nothing of the file is left, and nothing else is said.
        EXPECT_TRUE(dialog.Closed());
        EXPECT_EQ(dialog.Impl().exporter, nullptr);
        EXPECT_EQ(dialog.findChild<TExporter*>(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QApplication::processEvents();
        // The exit question is the only box shown, with no saved or failed notice after it.
        EXPECT_EQ(messages_, QStringList({exitQuestion}));
        EXPECT_TRUE(FolderContents(folder).empty());
        platform::Registry registry;
        EXPECT_EQ(registry.OpenKey(SMRegistryKey, false) && registry.ValueExists("DisplayTime"), c.saved);
        // The gate goes first, then the form it filters.
        gate.reset();
        form_.reset();
    }
}

// The real message boxes are used here. A timer plays the user: it lets the export finish while
// the exit question is open, and expects the question to be withdrawn before the outcome is shown.
TEST_F(ExportDialog, AnExportEndingUnderTheExitQuestionWithdrawsItAndOnlyTheOutcomeIsShown)
{
    TSMConfigForm& dialog = Open();
    settings_.DisplayTime = 66;
    dialog.Prompts.Ask = realPrompts_.Ask;
    dialog.Prompts.CloseQuestion = realPrompts_.CloseQuestion;
    ExportGate gate(&dialog);
    const fs::path output = files_.path() / "real.scr";
    AcceptWith(output);
    ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
    ASSERT_NE(dialog.Impl().exporter, nullptr);

    // Plays the user: reads each box that comes up, lets the export end under the question and
    // confirms the outcome.
    QStringList seen;
    // Counts the visible message boxes on each tick. A count of 1 at most shows that the question
    // and the outcome were never on screen together.
    int mostBoxesAtOnce = 0;
    QTimer user;
    // The timer fires inside the nested event loops of the modal boxes, which run while
    // CmdOk->click() has not yet returned.
    QObject::connect(&user, &QTimer::timeout, [&] {
        int boxes = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(window) && window->isVisible())
                ++boxes;
        mostBoxesAtOnce = std::max(mostBoxesAtOnce, boxes);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Read before the current text is added: true only when two texts have already been seen,
        // that is, after the outcome.
        const bool outcomeSeen = seen.size() > 1;
        if (!seen.contains(box->text()))
            seen << box->text();
        // Any box other than the question is confirmed. A question seen after the outcome is
        // answered Cancel. The first question opens the gate, so the export ends under it.
        if (box->text() != exitQuestion)
            box->button(QMessageBox::Ok)->click();
        else if (outcomeSeen)
            box->button(QMessageBox::Cancel)->click(); // still there after the outcome: stale
        else
            gate.Open();
    });
    user.start(5);
    // Returns only after every box has gone and the form has handled the OK.
    dialog.CmdOk->click();
    user.stop();

    EXPECT_EQ(seen, QStringList({exitQuestion,
                                 "The screen saver has been saved as " + QString::fromStdString(output.string()) + "."}));
    EXPECT_EQ(mostBoxesAtOnce, 1);
    // The OK the user pressed goes on once the question has gone.
    EXPECT_TRUE(dialog.Closed());
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    // 66 in the registry shows that the OK pressed before the question was carried out after it.
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 66);
    TLoader loader;
    loader.Load(output.string());
    EXPECT_EQ(loader.Count(), 2);
}

// Each case makes the output impossible to create. The exporter must report the path with "cannot
// create" and leave nothing behind.
TEST_F(ExportDialog, AFailedExportIsReportedAndLeavesNothing)
{
    struct Case {
        const char* what;
        fs::path folder;
        bool onlyWithoutRoot;
    };
    std::ofstream(files_.path() / "plain-file") << "not a folder";
    fs::create_directories(files_.path() / "locked");
    // Read and traverse only, so a file cannot be created in it unless the process runs as root.
    fs::permissions(files_.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const Case cases[] = {
        {"folder that does not exist", files_.path() / "missing", false},
        {"folder that is a file", files_.path() / "plain-file", false},
        {"folder without write permission", files_.path() / "locked", true},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The root user ignores the folder's permission bits, so that case is skipped there.
        if (c.onlyWithoutRoot && geteuid() == 0)
            continue;
        messages_.clear();
        AcceptWith(c.folder / "failed.scr");
        ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
        ASSERT_TRUE(WaitForExportEnd());
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_[0].startsWith("Cannot export saver: " +
                                            QString::fromStdString((c.folder / "failed.scr").string()) +
                                            ": cannot create: "))
            << messages_[0].toStdString();
        // The folder that is a plain file cannot be listed, so its contents are checked only when
        // it is a directory.
        if (fs::is_directory(c.folder)) {
            EXPECT_TRUE(FolderContents(c.folder).empty());
        }
        EXPECT_FALSE(fs::exists(c.folder / "failed.scr"));
    }
    // Write permission is restored so the temporary tree can be removed.
    fs::permissions(files_.path() / "locked", fs::perms::owner_all);
}

// Using one of the saver's pictures or the stub as the output is refused with a reason, and both
// files keep their bytes.
TEST_F(ExportDialog, ExportingOntoAPictureOrTheStubIsRefusedAndLeavesThemWhole)
{
    const fs::path beach = files_.path() / "holiday/beach.png";
    const fs::path stub = support_ / "ostrel";
    const std::string beachBytes = ReadBytes(beach);
    const std::string stubBytes = ReadBytes(stub);
    struct Case {
        fs::path output;
        QString reason;
    };
    const Case cases[] = {
        {beach, "this is one of the pictures of the saver"},
        {stub, "this is the stub program that every saver is made from"},
    };
    TSMConfigForm& dialog = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        messages_.clear();
        AcceptWith(c.output);
        ExportRow(dialog.tabGroups->GroupOptList, rowHoliday);
        ASSERT_TRUE(WaitForExportEnd());
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_[0].startsWith("Cannot export saver: " + QString::fromStdString(c.output.string()) + ": "
                                            + c.reason))
            << messages_[0].toStdString();
    }
    EXPECT_EQ(ReadBytes(beach), beachBytes);
    EXPECT_EQ(ReadBytes(stub), stubBytes);
    // No stray or temporary file appeared beside the stub.
    EXPECT_EQ(FolderContents(support_), std::vector<fs::path>({"ostrel"}));
}

// Tests the export dialog's file picker alone. A writable choice replaces the name. An empty
// choice, or a read-only file, keeps the proposed name, and only the read-only file is warned
// about.
TEST(ExportParams, ThePickerTakesAWritableFileAndRefusesAReadOnlyOne)
{
    testsupport::TempDir dir;
    const fs::path readOnly = dir.write("locked.scr", "old saver");
    // Owner read only, so the file is not writable except for root; that case is skipped under
    // root.
    fs::permissions(readOnly, fs::perms::owner_read);
    struct Case {
        QString chosen;
        QString expected;
        bool warned;
        bool onlyWithoutRoot;
    };
    const QString fresh = QString::fromStdString((dir.path() / "new.scr").string());
    const Case cases[] = {
        {fresh, fresh, false, false},
        {QString(), "Holiday.scr", false, false},
        {QString::fromStdString(readOnly.string()), "Holiday.scr", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        if (c.onlyWithoutRoot && geteuid() == 0)
            continue;
        TExportParams params(nullptr, "The Holiday Screen Saver", "Ann", "Holiday.scr", true);
        QString shownName;
        // ChooseFile stands in for the file dialog: it records the name it is offered and returns
        // the case's choice.
        params.ChooseFile = [&](const QString& current) {
            shownName = current;
            return c.chosen;
        };
        bool warned = false;
        params.Warn = [&](const QString&) { warned = true; };
        params.FileBoxButton->click();
        // The picker is offered the current text of the box, the proposed name.
        EXPECT_EQ(shownName, "Holiday.scr");
        EXPECT_EQ(params.FileBox->text(), c.expected);
        EXPECT_EQ(warned, c.warned);
    }
}

} // namespace
