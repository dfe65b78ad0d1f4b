// The slide-show form without a screen: switching, groups, music, keys, mouse and closing, with a
// recording sound kit and a transition clock that the test drives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXImageLayout.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/EventLog.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/Sound.h"
#include "saver/SMSaver.h"
#include "support/LargePictures.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Opaque colours that fill the test pictures; tests compare sampled pixels of the picture box
// against them exactly.
const QRgb Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF, Yellow = 0xFFFFFF00;

// Records what the slide show asks of its players; music "plays" until it is stopped.
class FakeSound : public TSMSoundKit {
public:
    // The flag in force when PlayMidi runs is copied into notifyOnEnd, so it decides whether that
    // tune's end is announced, whatever is set afterwards.
    void SetMidiNotify(bool notify) override { midiNotify = notify; }
    void OpenMidi(const std::string& fileName) override { calls.push_back("open midi " + fileName); }
    void PlayMidi() override
    {
        notifyOnEnd = midiNotify;
        midiPlaying = true;
        calls.push_back("play midi");
    }
    // Stopping ends the tune through EndMidi, so a stopped tune posts the same notice as one that
    // ran out whenever notification was on at play time; the MIDI test checks that the form starts
    // no new tune from such a notice.
    void StopMidi() override
    {
        calls.push_back("stop midi");
        EndMidi();
    }
    void CloseMidi() override { calls.push_back("close midi"); }
    bool MidiPlaying() const override { return midiPlaying; }
    // The tune ends; the notice arrives through the event loop, as the system's does.
    void EndMidi()
    {
        // A notice is posted only for a tune still playing with notification taken at play time;
        // clearing midiPlaying below makes a second EndMidi post nothing.
        if (midiPlaying && notifyOnEnd)
            QTimer::singleShot(0, [this] {
                // The handler is looked up when the notice is delivered, not when it is posted, so
                // the handler set at that moment is the one called.
                if (OnMidiNotify)
                    OnMidiNotify();
            });
        midiPlaying = false;
    }

    void SetupMp3() override { calls.push_back("setup mp3"); }
    // The tests set mp3Usable directly; the form reads it through this override at switch time.
    bool Mp3Usable() const override { return mp3Usable; }
    void ReleaseMp3() override { calls.push_back("release mp3"); }
    void OpenMp3(const std::string& fileName) override { calls.push_back("open mp3 " + fileName); }
    void PlayMp3() override
    {
        mp3Playing = true;
        calls.push_back("play mp3");
    }
    void StopMp3() override
    {
        mp3Playing = false;
        calls.push_back("stop mp3");
    }
    // Closing an MP3 leaves no record, unlike CloseMidi, so no test can count it.
    void CloseMp3() override {}
    bool Mp3Playing() const override { return mp3Playing; }

    void PlaySound(const std::string& fileName) override { calls.push_back("sound " + fileName); }
    void StopSounds() override { calls.push_back("stop sounds"); }

    // Counts exact matches only; "open midi " calls carry the full path, so callers build the same
    // string with PathOf.
    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::vector<std::string> calls;
    bool mp3Usable = true;
    bool midiPlaying = false;
    bool mp3Playing = false;
    bool midiNotify = false;
    bool notifyOnEnd = false;
};

// A wipe from the left, eight columns a frame, standing in for every transition.
void TestWipe(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    // The strip widens by 8 columns each frame: an 80-pixel box takes 10 frames (8, 16, … 80),
    // while a 90-pixel box stops at 88, because 96 would pass the width. A cancelled run stops at
    // the next check.
    for (int x = 8; x <= run.Width() && !run.Cancelled(); x += 8) {
        run.DupCurrToWork(QRect(0, 0, x, run.Height()));
        run.Flip();
    }
}

// Registers itself as the process's event-log sink while it lives and clears the sink on
// destruction, so entries hold only what was logged in between; tests create it before Start when
// start-up reports count, or after the first switch to skip them.
class EventCapture : public platform::EventLogSink {
public:
    EventCapture() { platform::SetEventLogSink(this); }
    ~EventCapture() override { platform::SetEventLogSink(nullptr); }
    void write(const platform::EventLogEntry& entry) override { entries.push_back(entry); }
    std::vector<platform::EventLogEntry> entries;
};

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture()
    {
        // The store is static and shared, so each new capture empties it first.
        lines().clear();
        // Turns on the trace category that the handler below filters for; other categories pass to
        // no one while the capture lives.
        QLoggingCategory::setFilterRules(QStringLiteral("slidemere.trace=true"));
        // The handler lambda captures nothing so it can convert to a plain QtMessageHandler
        // pointer; that is why the lines live in a static store rather than a member.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (context.category && std::string(context.category) == "slidemere.trace")
                lines().push_back(text.toStdString());
        });
    }
    // Puts back whatever handler was installed before this capture.
    ~TraceCapture() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }
    int Count(const std::string& line) const
    {
        return static_cast<int>(std::count(lines().begin(), lines().end(), line));
    }

private:
    QtMessageHandler previous_;
};

// Inherits the form's constructors and makes two of its protected members reachable from tests;
// the mouse test sets mouseThreshold.
class TestForm : public TSMSaverForm {
public:
    using TSMSaverForm::TSMSaverForm;
    using TSMSaverForm::cursorReferencePoint;
    using TSMSaverForm::mouseThreshold;
};

// One group of the configuration written by Configure; descriptions may be shorter than pictures,
// and pictures without one get an empty description.
struct GroupConfig {
    std::string name;
    std::vector<std::string> pictures; // file names in the picture folder
    std::vector<std::string> music;
    std::vector<std::string> descriptions = {};
};

class SlideShowTest : public ::testing::Test {
protected:
    // Five 16 x 12 one-colour pictures, one file that is not a picture, and three sound files
    // whose paths the configuration can name; the recording kit only keeps those names.
    void SetUp() override
    {
        Picture("red.png", Red);
        Picture("green.png", Green);
        Picture("blue.png", Blue);
        Picture("white.png", White);
        Picture("yellow.png", Yellow);
        pictures_.write("broken.png", "this is no picture");
        pictures_.write("tune.mid", "MThd");
        pictures_.write("song.mp3", "ID3");
        pictures_.write("ding.wav", "RIFF");
    }
    // Destroys the form at the end of each test body, while the settings, folders and picture
    // files it used still exist.
    void TearDown() override { form_.reset(); }

    void Picture(const std::string& name, QRgb colour)
    {
        // QImage::save picks the file format from the name's suffix, so every picture here is
        // written as PNG.
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString((pictures_.path() / name).string())));
    }
    std::string PathOf(const std::string& name) const { return (pictures_.path() / name).string(); }

    // Names, descriptions and the sound attribute go into the XML as given, so callers pass
    // escaped text such as "&lt;Random&gt;" or "Sea &amp; sky"; the caption test expects the
    // unescaped "Sea & sky" back. Every test calls this before Start.
    void Configure(const std::vector<GroupConfig>& groups)
    {
        std::string xml = "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups>\r\n";
        for (const GroupConfig& group : groups) {
            xml += "<group name=\"" + group.name + "\" on=\"true\">\r\n<pictures>\r\n";
            for (std::size_t i = 0; i < group.pictures.size(); ++i) {
                // A picture past the end of descriptions gets empty element text.
                const std::string description = i < group.descriptions.size() ? group.descriptions[i] : "";
                // Every picture carries the same sound attribute, taken from sound_, which is
                // empty unless a test sets it.
                xml += "<picture file=\"" + PathOf(group.pictures[i]) + "\" sound=\"" + sound_ + "\">" +
                       description + "</picture>\r\n";
            }
            xml += "</pictures>\r\n<sounds>";
            // ding.wav is the group's only sound, so a "<Random>" picture sound can only resolve
            // to it.
            if (withSounds_)
                xml += "<soundfile file=\"" + PathOf("ding.wav") + "\"/>";
            xml += "</sounds>\r\n<music>";
            for (const std::string& music : group.music)
                xml += "<musicfile file=\"" + PathOf(music) + "\"/>";
            xml += "</music>\r\n</group>\r\n";
        }
        xml += "</groups>\r\n</config>\r\n";
        // The configuration goes under the application data folder as
        // platform::ApplicationDataFolder reports it, in a Slidemere subfolder made on demand.
        const fs::path file = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(file.parent_path());
        // Binary mode keeps the CRLF line ends exactly as built, on any platform.
        std::ofstream(file, std::ios::binary) << xml;
    }

    // Makes the form with a small picture box, a transition clock that moves 10 ms a reading and a plain wipe.
    TestForm& Start(int width = 80, int height = 60)
    {
        // The form takes ownership of the kit; fake_ keeps a raw pointer into it that stays valid
        // only while this form lives.
        auto kit = std::make_unique<FakeSound>();
        fake_ = kit.get();
        // The new form is built before the assignment destroys any form from an earlier Start, so
        // loops that call Start repeatedly briefly hold two forms.
        form_ = std::make_unique<TestForm>(settings_, pictureList_, nullptr, std::move(kit));
        // Each reading adds 10 ms to clock_, so transitions see time pass at once; clock_ is never
        // reset, and forms made later in the same test go on from the last reading.
        form_->PictureBox->Host().Clock = [this] { return clock_ += 10; };
        // Sleeps return at once, so no transition waits in real time.
        form_->PictureBox->Host().Sleep = [](std::uint32_t) {};
        // Every transition id resolves to TestWipe, so the effect the settings choose never
        // changes what is drawn.
        form_->PictureBox->SetRoutineLookup([](TFXRoutineId) { return &TestWipe; });
        form_->PictureBox->Resize(width, height);
        return *form_;
    }

    QRgb CellColour(int cell) const
    {
        const TKyvFXImage& box = *form_->PictureBox;
        // Samples the centre of the cell's rectangle in the work image, using the box's own row
        // and column counts and size, so the result follows the grid the form set up.
        const QRect r = CellRect(cell, box.GetPictureRows(), box.GetPictureCols(), box.Width(), box.Height());
        return box.Work().pixel(r.center());
    }
    // With a single-cell layout, cell 0 covers the whole box.
    QRgb ShownColour() const { return CellColour(0); }
    // The colour shown after each of so many switches.
    std::vector<QRgb> ShownOverSwitches(TestForm& f, int switches)
    {
        std::vector<QRgb> shown;
        for (int i = 0; i < switches; ++i) {
            f.multiSwitchTimer();
            shown.push_back(ShownColour());
        }
        return shown;
    }

    // Closes the message box that the form may open, keeping its text.
    void AnswerMessageBoxes()
    {
        // The zero timer fires inside the event loop that a modal message box runs, records the
        // box's text and accepts it; it fires once, so at most one box is answered, and it does
        // nothing if no modal widget is active then.
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages_.push_back(box->text().toStdString());
                box->accept();
            }
        });
    }

    // Fixture fields are destroyed in reverse order, so form_ goes before the picture folder and
    // the user folders.
    testsupport::ScopedUserFolders folders_;
    testsupport::TempDir pictures_;
    // Tests set these settings before Start; the show reads them when the form is built.
    TSMRegistry settings_;
    TSMPictureList pictureList_;
    std::unique_ptr<TestForm> form_;
    FakeSound* fake_ = nullptr;
    std::uint32_t clock_ = 0;
    std::string sound_;
    // When set, every group gets ding.wav as its single sound file.
    bool withSounds_ = false;
    // Texts of message boxes closed through AnswerMessageBoxes.
    std::vector<std::string> messages_;
};

// Five pictures in a 2 x 2 grid shown in order: the first switch fills cells with pictures 0 to 3,
// the second carries on at 4 and wraps to 0, 1, 2, so the last index shown is 2.
TEST_F(SlideShowTest, InOrderGridShowsConsecutivePicturesAndGoesOnAfterTheLastCell)
{
    Configure({{"colours", {"red.png", "green.png", "blue.png", "white.png", "yellow.png"}, {}}});
    settings_.DisplaySequence = 1;
    settings_.MPRows = 2;
    settings_.MPCols = 2;
    settings_.ShowDescription = true;
    settings_.ShowClock = true;
    TestForm& f = Start();
    EXPECT_FALSE(f.ShowsCaption()) << "a grid shows no caption";
    // Showing a grid suppresses the caption without writing ShowDescription back into the loaded
    // settings.
    EXPECT_TRUE(settings_.ShowDescription) << "the show leaves the settings as they were loaded";

    f.multiSwitchTimer();
    EXPECT_EQ(f.CellIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(CellColour(0), Red);
    EXPECT_EQ(CellColour(1), Green);
    EXPECT_EQ(CellColour(2), Blue);
    EXPECT_EQ(CellColour(3), White);
    EXPECT_FALSE(f.lblFilename->isVisibleTo(&f));
    EXPECT_TRUE(f.ClockLabel->isVisibleTo(&f));

    f.multiSwitchTimer();
    EXPECT_EQ(f.CellIndices(), (std::vector<int>{4, 0, 1, 2}));
    EXPECT_EQ(CellColour(0), Yellow);
    EXPECT_EQ(f.LastPictureIndex(), 2);
}

// Four switches of a 1 x 2 grid meet the broken file several times, yet only one log entry appears
// and only red or green is drawn.
TEST_F(SlideShowTest, BrokenPictureIsReportedOnceAndNeverShown)
{
    EventCapture events;
    Configure({{"colours", {"red.png", "broken.png", "green.png"}, {}}});
    settings_.DisplaySequence = 1;
    settings_.MPRows = 1;
    settings_.MPCols = 2;
    TestForm& f = Start();
    std::vector<QRgb> shown;
    for (int i = 0; i < 4; ++i) {
        f.multiSwitchTimer();
        shown.push_back(CellColour(0));
        shown.push_back(CellColour(1));
    }
    ASSERT_EQ(events.entries.size(), 1u);
    EXPECT_EQ(events.entries[0].eventId, SMEventErrorReadingFile);
    EXPECT_EQ(events.entries[0].insertion, PathOf("broken.png"));
    EXPECT_EQ(events.entries[0].source, "Slidemere");
    for (QRgb colour : shown)
        EXPECT_TRUE(colour == Red || colour == Green) << std::hex << colour;
    // A failed load must not leave the picture list stuck in its updating state.
    EXPECT_FALSE(f.PictureBox->GetPictureList().Updating());
}

// The capture exists before Start, so this entry was logged while the form was being built, before
// any switch; in order, the second switch lands on green because the missing file was already
// dropped.
TEST_F(SlideShowTest, MissingPictureIsReportedAtTheStartAndLeftOut)
{
    EventCapture events;
    Configure({{"colours", {"red.png", "gone.png", "green.png"}, {}}});
    settings_.DisplaySequence = 1;
    TestForm& f = Start();
    ASSERT_EQ(events.entries.size(), 1u);
    EXPECT_EQ(events.entries[0].eventId, SMEventFileNotFound);
    EXPECT_EQ(events.entries[0].insertion, PathOf("gone.png"));
    f.multiSwitchTimer();
    f.multiSwitchTimer();
    EXPECT_EQ(ShownColour(), Green);
    EXPECT_EQ(events.entries.size(), 1u);
}

// Each round moves to the next group before switching; the failing group is met but only blue is
// ever drawn, and its single failure is logged once.
TEST_F(SlideShowTest, GroupWhosePicturesAllFailGivesWayToTheOthers)
{
    EventCapture events;
    Configure({{"bad", {"broken.png"}, {}}, {"good", {"blue.png"}, {}}});
    settings_.DisplaySequence = 1;
    TestForm& f = Start();
    // The groups take turns, so the bad one comes up whichever group the show starts with.
    for (int i = 0; i < 4; ++i) {
        f.NextGroup();
        f.multiSwitchTimer();
        EXPECT_EQ(ShownColour(), Blue);
        EXPECT_FALSE(f.PictureBox->GetPictureList().Updating());
    }
    EXPECT_EQ(events.entries.size(), 1u);
    EXPECT_TRUE(f.GroupsUsable());
}

// With only an unloadable group, activation leaves the switch timer off and the form armed, so
// input can still close it; a later switch logs nothing new.
TEST_F(SlideShowTest, NothingLoadableShowsNoPicturesConfigured)
{
    EventCapture events;
    Configure({{"bad", {"broken.png"}, {}}});
    settings_.DisplaySequence = 1;
    TestForm& f = Start();
    f.FormActivate();
    EXPECT_FALSE(f.GroupsUsable());
    EXPECT_EQ(f.LoadingCap->text(), "No Pictures Configured");
    EXPECT_FALSE(f.tmSwitch->isActive());
    EXPECT_TRUE(f.Armed());
    EXPECT_FALSE(f.PictureBox->GetPictureList().Updating());
    f.multiSwitchTimer();
    EXPECT_EQ(events.entries.size(), 1u);
}

// The first switch shows red with caption and clock; during the second switch both labels are
// already hidden when the event loop runs, and both return with the new caption afterwards.
TEST_F(SlideShowTest, TheCaptionAndTheClockGoWhenTheSwitchBeginsNotOnlyWithItsTransition)
{
    Configure({{"colours", {"red.png", "green.png"}, {}, {"Red", "Green"}}});
    settings_.DisplaySequence = 1;
    settings_.ShowDescription = true;
    settings_.ShowClock = true;
    TestForm& f = Start();
    f.multiSwitchTimer();
    EXPECT_TRUE(f.lblFilename->isVisibleTo(&f));
    EXPECT_TRUE(f.ClockLabel->isVisibleTo(&f));
    // The switch lets the event loop run while it loads the next picture: the labels are gone by then.
    bool captionWhileLoading = true, clockWhileLoading = true;
    // Posted before the switch and delivered by the event loop the switch runs; the form as
    // context drops it if the form is gone.
    QTimer::singleShot(0, &f, [&] {
        captionWhileLoading = f.lblFilename->isVisibleTo(&f);
        clockWhileLoading = f.ClockLabel->isVisibleTo(&f);
    });
    f.multiSwitchTimer();
    EXPECT_FALSE(captionWhileLoading);
    EXPECT_FALSE(clockWhileLoading);
    EXPECT_EQ(f.lblFilename->Caption(), "Green");
    EXPECT_TRUE(f.lblFilename->isVisibleTo(&f));
    EXPECT_TRUE(f.ClockLabel->isVisibleTo(&f));
}

// An empty configuration yields group -1 and an armed form at once; the switch only puts up the
// no-pictures text.
TEST_F(SlideShowTest, NoGroupAtAllArmsAtOnce)
{
    Configure({});
    TestForm& f = Start();
    EXPECT_EQ(f.CurrentGroup(), -1);
    EXPECT_TRUE(f.Armed());
    f.multiSwitchTimer();
    EXPECT_EQ(f.LoadingCap->text(), "No Pictures Configured");
}

// The posted switch arrives inside the first one and is turned away with the "in progress" trace,
// so only one switch traces its normal exit and the index stays 0.
TEST_F(SlideShowTest, NoSwitchRunsInsideAnotherOrAfterTheClose)
{
    TraceCapture traces;
    Configure({{"colours", {"red.png", "green.png", "blue.png"}, {}}});
    settings_.DisplaySequence = 1;
    TestForm& f = Start();
    // Arrives while the first switch processes messages after its first cell.
    QTimer::singleShot(0, &f, [&] { f.multiSwitchTimer(); });
    f.multiSwitchTimer();
    EXPECT_EQ(traces.Count("TSMSaverForm::multiSwitchTimer - Exiting"), 1);
    EXPECT_EQ(traces.Count("TSMSaverForm::multiSwitchTimer: exiting - trans or close in progress"), 1);
    EXPECT_EQ(f.LastPictureIndex(), 0);

    // After close every switch is refused: the picture stays red, the index stays 0, and the
    // refusal trace count rises to 2.
    f.close();
    f.multiSwitchTimer();
    EXPECT_EQ(f.LastPictureIndex(), 0);
    EXPECT_EQ(ShownColour(), Red);
    EXPECT_EQ(traces.Count("TSMSaverForm::multiSwitchTimer: exiting - trans or close in progress"), 2);
}

// A close delivered in the middle of a switch still lets that switch trace both its entry and its
// exit once.
TEST_F(SlideShowTest, SwitchCutShortByTheCloseStillTracesItsExit)
{
    TraceCapture traces;
    Configure({{"colours", {"red.png", "green.png"}, {}}});
    settings_.MPCols = 2;
    TestForm& f = Start();
    // Arrives while the switch processes messages after its first cell.
    QTimer::singleShot(0, &f, [&] { f.close(); });
    f.multiSwitchTimer();
    EXPECT_TRUE(f.Closing());
    EXPECT_EQ(traces.Count("TSMSaverForm::multiSwitchTimer - Entering"), 1);
    EXPECT_EQ(traces.Count("TSMSaverForm::multiSwitchTimer - Exiting"), 1);
}

// DisplayTime is in seconds and GroupSwitchTime in minutes: 300 s gives 300000 ms and 2 minutes
// give 120000. 2147483 s gives 2147483000 and 35791 minutes give 2147460000, both still below
// INT_MAX; larger values clamp to INT_MAX, negatives give 0, and a 0 interval leaves its timer
// stopped.
TEST_F(SlideShowTest, TimersNeverRunWithoutAnInterval)
{
    struct Case {
        int displayTime;
        int groupTime;
        bool switchGroups;
        int switchInterval;
        int groupInterval;
    };
    const Case cases[] = {
        {1, 0, true, 1000, 0},
        {300, 2, true, 300000, 120000},
        {2147483, 35791, true, 2147483000, 2147460000},
        {5, 3, false, 5000, 180000},
        {INT_MAX, INT_MAX, true, INT_MAX, INT_MAX},
        {-5, -1, true, 0, 0},
    };
    Configure({{"colours", {"red.png", "green.png"}, {}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayTime);
        settings_.DisplayTime = c.displayTime;
        settings_.GroupSwitchTime = c.groupTime;
        settings_.SwitchGroups = c.switchGroups;
        // Each case gets a fresh form, so the intervals come from that case's settings alone.
        TestForm& f = Start();
        f.FormActivate();
        EXPECT_EQ(f.tmSwitch->interval(), c.switchInterval);
        EXPECT_EQ(f.GroupTimer->interval(), c.groupInterval);
        EXPECT_EQ(f.tmSwitch->isActive(), c.switchInterval > 0);
        EXPECT_EQ(f.GroupTimer->isActive(), c.switchGroups && c.groupInterval > 0);
        f.FormKeyHandler(Qt::Key_PageDown); // turns the group timer on whatever the settings say
        // PageDown can only start a group timer that has a positive interval, as in the case with
        // SwitchGroups off and 180000 ms.
        EXPECT_EQ(f.GroupTimer->isActive(), c.groupInterval > 0);
    }
}

// Space stops the timer; Right while paused steps one picture and restarts it; the second Space
// also switches, giving index 2. Right and Down each step once more, ending at yellow, index 4.
TEST_F(SlideShowTest, KeysPauseSwitchAndClose)
{
    Configure({{"colours", {"red.png", "green.png", "blue.png", "white.png", "yellow.png"}, {}}});
    settings_.DisplaySequence = 1;
    TestForm& f = Start();
    f.FormActivate();
    EXPECT_EQ(f.LastPictureIndex(), 0);

    f.FormKeyHandler(Qt::Key_Space);
    EXPECT_TRUE(f.Paused());
    EXPECT_FALSE(f.tmSwitch->isActive());
    EXPECT_EQ(f.LastPictureIndex(), 0);
    f.FormKeyHandler(Qt::Key_Right);
    EXPECT_EQ(f.LastPictureIndex(), 1) << "a step while paused";
    EXPECT_TRUE(f.tmSwitch->isActive()) << "the step sets the show going again";
    f.FormKeyHandler(Qt::Key_Space);
    EXPECT_FALSE(f.Paused());
    EXPECT_TRUE(f.tmSwitch->isActive());
    EXPECT_EQ(f.LastPictureIndex(), 2);

    for (int key : {Qt::Key_Right, Qt::Key_Down}) {
        const int before = f.LastPictureIndex();
        f.FormKeyHandler(key);
        EXPECT_EQ(f.LastPictureIndex(), before + 1);
        EXPECT_TRUE(f.tmSwitch->isActive());
    }
    EXPECT_EQ(ShownColour(), Yellow);

    // Any other key closes the show, stopping the timer and saving the last picture and group to
    // the registry.
    f.FormKeyHandler(Qt::Key_A);
    EXPECT_FALSE(f.tmSwitch->isActive());
    EXPECT_TRUE(f.Closing());
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), 4);
    EXPECT_EQ(registry.ReadInteger("LastGroup"), 0);
}

// The move counts as the sum of the absolute x and y offsets from the point taken at FormShow: (3,
// 2) and (5, 0) sum to 5 and stay, while (3, 3) and (-6, 0) sum to 6 and pass the threshold of 5.
TEST_F(SlideShowTest, MouseMovesCloseOnlyWhenArmedAndBeyondTheThreshold)
{
    struct Case {
        QPoint move;
        bool closes;
    };
    const Case cases[] = {{{3, 2}, false}, {{5, 0}, false}, {{0, -5}, false}, {{3, 3}, true}, {{-6, 0}, true}};
    Configure({{"colours", {"red.png"}, {}}});
    const QPoint origin(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move.x()) + "," + std::to_string(c.move.y()));
        TestForm& f = Start();
        f.mouseThreshold = 5;
        QCursor::setPos(origin);
        // The reference point is the cursor position at show time; the earlier large move does not
        // replace it, or (3, 2) from the origin would close the form too.
        f.FormShow();
        QCursor::setPos(origin + QPoint(50, 50));
        f.FormMouseMove();
        EXPECT_FALSE(f.Closing()) << "nothing closes before the first picture has loaded";
        f.multiSwitchTimer();
        QCursor::setPos(origin + c.move);
        f.FormMouseMove();
        EXPECT_EQ(f.Closing(), c.closes);
    }
}

// The first switch shows red with no transition effect and plays the group's only sound once; the
// second runs the wipe, with the caption emptied and the clock hidden when it starts.
TEST_F(SlideShowTest, CaptionAppearsAfterTheTransitionAndSoundPlays)
{
    withSounds_ = true;
    sound_ = "&lt;Random&gt;";
    Configure({{"colours", {"red.png", "green.png"}, {}, {"Sea &amp; sky", ""}}});
    settings_.DisplaySequence = 1;
    settings_.ShowDescription = true;
    settings_.ShowClock = true;
    settings_.SoundEnabled = true;
    settings_.UseTransitions = true;
    settings_.SetTransBit(0, true);
    TestForm& f = Start();
    QString captionAtStart = "unset";
    bool clockAtStart = true;
    // Replaces the box's start hook, so it calls the form's own handler first and then samples the
    // labels it left.
    f.PictureBox->OnTransitionStart = [&](TKyvFXImageCore&) {
        f.PictureBoxTransitionStart();
        captionAtStart = f.lblFilename->Caption();
        clockAtStart = f.ClockLabel->isVisibleTo(&f);
    };

    f.multiSwitchTimer();
    EXPECT_EQ(f.lblFilename->Caption(), "Sea & sky");
    EXPECT_TRUE(f.lblFilename->isVisibleTo(&f));
    EXPECT_TRUE(f.ClockLabel->isVisibleTo(&f));
    EXPECT_EQ(f.PictureBox->GetTransEffect(), fxtNone);
    EXPECT_EQ(ShownColour(), Red);
    EXPECT_EQ(fake_->Count("sound " + PathOf("ding.wav")), 1);

    f.multiSwitchTimer();
    EXPECT_EQ(captionAtStart, "");
    EXPECT_FALSE(clockAtStart);
    EXPECT_EQ(ShownColour(), Green);
    EXPECT_FALSE(f.lblFilename->isVisibleTo(&f)) << "an empty description hides the caption";
    EXPECT_TRUE(f.ClockLabel->isVisibleTo(&f));
}

// Centring halves the spare width and rounds down: 10 and 11 give 5, -10 gives -5 and -11 gives
// -6, not the -5 that truncation toward zero would give.
TEST_F(SlideShowTest, CentredLabelsRoundDownAlsoWhenWiderThanTheForm)
{
    struct Case {
        int spare; // form width minus label width
        int left;
    };
    const Case cases[] = {{10, 5}, {11, 5}, {-10, -5}, {-11, -6}};
    Configure({{"colours", {"red.png"}, {}, {"Sea"}}});
    settings_.ShowDescription = true;
    settings_.DescHorz = 1;
    TestForm& f = Start();
    f.multiSwitchTimer();
    const int captionWidth = f.lblFilename->width();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spare);
        f.resize(captionWidth + c.spare, f.height());
        f.multiSwitchTimer();
        if (c.spare >= 0) {
            EXPECT_EQ(f.lblFilename->x(), c.left);
        } else {
            // A caption wider than the form is broken inside it instead.
            EXPECT_GE(f.lblFilename->x(), 0);
            EXPECT_LE(f.lblFilename->geometry().right(), f.width() - 1);
        }
        f.resize(f.ClockLabel->width() + c.spare, f.height());
        // The clock label is placed directly with centred horizontal alignment, so it shows the
        // plain rounding even when wider than the form.
        f.ShowLabel(f.ClockLabel, {true, 1});
        EXPECT_EQ(f.ClockLabel->x(), c.left);
    }
}

// "<Random>" with no sound files in the group resolves to an empty sound, and nothing starting
// with "sound " reaches the kit.
TEST_F(SlideShowTest, RandomSoundWithoutGroupSoundsPlaysNothing)
{
    sound_ = "&lt;Random&gt;";
    Configure({{"colours", {"red.png"}, {}}});
    settings_.SoundEnabled = true;
    TestForm& f = Start();
    f.multiSwitchTimer();
    EXPECT_EQ(f.PictureSound(), "");
    for (const std::string& call : fake_->calls)
        EXPECT_NE(call.rfind("sound ", 0), 0u) << call;
}

// GroupSwitchTime 1 gives a one-minute group timer, but the test fires its handler directly.
TEST_F(SlideShowTest, MidiMusicFollowsGroupsAndPageDownStopsItWithoutANewTune)
{
    Configure({{"one", {"red.png"}, {"tune.mid"}}, {"two", {"green.png"}, {"tune.mid"}}});
    settings_.SoundEnabled = true;
    settings_.GroupSwitchTime = 1;
    TestForm& f = Start();
    f.multiSwitchTimer();
    EXPECT_EQ(fake_->Count("open midi " + PathOf("tune.mid")), 1);
    EXPECT_TRUE(fake_->midiPlaying);

    // The group timer waits for the tune to end; the end then changes the group.
    const int group = f.CurrentGroup();
    // While the tune plays, the timer's firing only marks the switch as waiting and stops the
    // timer until the tune ends.
    f.GroupTimerTimer();
    EXPECT_TRUE(f.GroupSwitchWaiting());
    EXPECT_FALSE(f.GroupTimer->isActive());
    fake_->EndMidi();
    QCoreApplication::processEvents();
    EXPECT_NE(f.CurrentGroup(), group);
    EXPECT_TRUE(f.GroupTimer->isActive());
    // The group change does not start the new group's tune; that waits for the next picture
    // switch, which raises the count to 2.
    EXPECT_EQ(fake_->Count("play midi"), 1);

    f.multiSwitchTimer();
    EXPECT_EQ(fake_->Count("play midi"), 2);
    f.FormKeyHandler(Qt::Key_PageDown);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake_->Count("stop midi"), 1);
    // The new group's music starts with that same switch, and the stopped tune's notice started none.
    EXPECT_EQ(fake_->Count("play midi"), 3);
}

// mp3Usable is changed after Start, so the check that suppresses both MIDI and MP3 music happens
// at switch time, and lifting it lets exactly one tune start.
TEST_F(SlideShowTest, NoMusicAtAllWithoutTheMp3Decoder)
{
    Configure({{"one", {"red.png"}, {"tune.mid", "song.mp3"}}});
    settings_.SoundEnabled = true;
    auto& f = Start();
    fake_->mp3Usable = false;
    f.multiSwitchTimer();
    EXPECT_EQ(fake_->Count("play midi") + fake_->Count("play mp3"), 0);
    fake_->mp3Usable = true;
    f.multiSwitchTimer();
    EXPECT_EQ(fake_->Count("play midi") + fake_->Count("play mp3"), 1);
}

// With sound off the show's own players, not a recording kit, must leave the audio output closed from
// start to end, however much music and sound the groups hold. Ctest runs every test in a process of its own.
TEST_F(SlideShowTest, WithSoundOffTheShowLeavesTheAudioOutputClosed)
{
    // Once open, the output cannot be checked as closed, so the test can only skip.
    if (platform::AudioOutputOpen())
        GTEST_SKIP() << "an earlier test of this process opened the audio output";
    withSounds_ = true;
    sound_ = "&lt;Random&gt;";
    Configure({{"one", {"red.png", "green.png"}, {"tune.mid", "song.mp3"}}});
    settings_.SoundEnabled = false;
    settings_.UseTransitions = false;
    settings_.DisplaySequence = 1;
    {
        // A null kit leaves the form to make its own players.
        TestForm form(settings_, pictureList_, nullptr, nullptr);
        form.PictureBox->Resize(80, 60);
        form.multiSwitchTimer();
        form.multiSwitchTimer();
        // Pixel (40, 30) is the centre of the 80 x 60 box, where the second picture, green, must
        // show.
        EXPECT_EQ(form.PictureBox->Work().pixel(40, 30), Green);
    }
    EXPECT_FALSE(platform::AudioOutputOpen());
}

// With speed 1 the second switch runs the wipe; the close on the fourth frame cuts it short, yet
// the wallpaper must be the whole green picture held in Curr, not the partly wiped work image.
TEST_F(SlideShowTest, WallpaperIsTheWholePictureEvenWhenClosedMidTransition)
{
    Configure({{"colours", {"red.png", "green.png"}, {}}});
    settings_.DisplaySequence = 1;
    settings_.LastAsWP = true;
    settings_.UseTransitions = true;
    settings_.SetTransBit(0, true);
    settings_.TransSpeed = 1;
    TestForm& f = Start();
    f.multiSwitchTimer();
    // Made after the first switch, so only entries from the second switch and the close are
    // counted.
    EventCapture events;
    int frames = 0;
    f.PictureBox->Host().ShowFrame = [&](const QImage&) {
        if (++frames == 4) {
            // A box the close opened would keep the saver on the screen until answered.
            AnswerMessageBoxes();
            f.close();
        }
    };
    f.multiSwitchTimer();
    ASSERT_GE(frames, 4);
    const QImage saved(QString::fromStdString(TSMSaverForm::WallpaperPath()));
    ASSERT_FALSE(saved.isNull());
    const QImage expected = f.PictureBox->Curr();
    EXPECT_EQ(saved.size(), expected.size());
    for (const QPoint p : {QPoint(40, 30), QPoint(33, 25), QPoint(46, 35), QPoint(2, 2)})
        EXPECT_EQ(saved.pixel(p) & 0xFFFFFF, expected.pixel(p) & 0xFFFFFF) << p.x() << "," << p.y();
    EXPECT_EQ(saved.pixel(40, 30) & 0xFFFFFF, Green & 0xFFFFFF);
    // Without a desktop to take it the wallpaper cannot be set: the log says so, and no box holds up the end.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    ASSERT_EQ(events.entries.size(), 1u);
    EXPECT_EQ(events.entries[0].source, "Slidemere");
    EXPECT_EQ(events.entries[0].text.rfind("Unable to set the picture as your wallpaper: ", 0), 0u)
        << events.entries[0].text;
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(SMRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), 1);
}

// Closing on every frame and flushing deferred deletions at once must not destroy the form under
// the running transition; it stays alive at the transition's stop and through the switch, and the
// flush after the switch deletes it.
TEST_F(SlideShowTest, FormClosedMidTransitionGoesOnlyOnceTheSwitchHasEnded)
{
    Configure({{"colours", {"red.png", "green.png"}, {}}});
    settings_.UseTransitions = true;
    settings_.SetTransBit(0, true);
    Start();
    // Releasing the form from form_ leaves its deletion to WA_DeleteOnClose, so TearDown does not
    // delete it a second time.
    QPointer<TestForm> f = form_.release();
    f->setAttribute(Qt::WA_DeleteOnClose);
    bool aliveAtStop = false;
    f->PictureBox->Host().ShowFrame = [&](const QImage&) {
        f->close();
        // A deletion the close asked for would happen here, under the running transition.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    f->PictureBox->OnTransitionStop = [&](TKyvFXImageCore&) { aliveAtStop = !f.isNull(); };
    f->multiSwitchTimer();
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(aliveAtStop);
    EXPECT_TRUE(f->Closing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

// Each traced step appears exactly once; the form is destroyed inside the block so its destructor
// traces while the capture still listens.
TEST_F(SlideShowTest, TracesMarkTheFormsSteps)
{
    TraceCapture traces;
    Configure({{"colours", {"red.png"}, {}}});
    {
        TestForm& f = Start();
        f.FormShow();
        f.multiSwitchTimer();
        form_.reset();
    }
    for (const char* line :
         {"TSMSaverForm::TSMSaverForm: Entering", "TSMSaverForm::TSMSaverForm: Exiting",
          "TSMSaverForm::GetRegistryValues: Entering", "TSMSaverForm::GetRegistryValues: Exiting",
          "TSMSaverForm::FormShow: Entering", "TSMSaverForm::FormShow: Exiting",
          "TSMSaverForm::multiSwitchTimer - Entering", "TSMSaverForm::multiSwitchTimer - Exiting",
          "TSMSaverForm::PictureBoxTransitionStop: Entering", "TSMSaverForm::PictureBoxTransitionStop: Exiting",
          "TSMSaverForm::~TSMSaverForm: Entering", "TSMSaverForm::~TSMSaverForm: Exiting"})
        EXPECT_EQ(traces.Count(line), 1) << line;
}

// Named like pictures but no files to read: a FIFO would block the reader, /dev/zero never ends and
// /dev/null is a device. Each is reported once as a picture that cannot be read and leaves the group, and
// the show goes on with the others.
TEST_F(SlideShowTest, ThingsThatAreNoPictureFilesAreReportedOnceAndLeftOut)
{
    // A FIFO, a link to /dev/zero and a link to /dev/null each carry a picture suffix; four
    // switches showing red, green, red, green prove all three were dropped before any was drawn.
    ASSERT_EQ(::mkfifo(PathOf("pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", pictures_.path() / "zero.png");
    fs::create_symlink("/dev/null", pictures_.path() / "null.bmp");
    EventCapture events;
    Configure({{"colours", {"red.png", "pipe.jpg", "zero.png", "null.bmp", "green.png"}, {}}});
    settings_.DisplaySequence = 1;
    EXPECT_EQ(ShownOverSwitches(Start(), 4), (std::vector<QRgb>{Red, Green, Red, Green}));
    std::vector<std::string> reported;
    for (const platform::EventLogEntry& entry : events.entries) {
        EXPECT_EQ(entry.eventId, SMEventErrorReadingFile) << entry.insertion;
        reported.push_back(entry.insertion);
    }
    // The three are reported in the order the group lists them, one entry each.
    EXPECT_EQ(reported, (std::vector<std::string>{PathOf("pipe.jpg"), PathOf("zero.png"), PathOf("null.bmp")}));
}

// Photographs above 100 megapixels, from a phone and from a medium-format camera, are shown in the cell
// they are shrunk into like any other, between the others.
// A photograph far larger than the screen in a 3 x 3 grid of small pictures stays in its own cell wherever
// the stretch mode fits pictures into their cells. Shown at its own size (no stretch, or a stretch that
// only enlarges) it is larger than its cell, and nothing keeps it there: it covers the cell drawn before it
// and shows around the pictures drawn after it.
TEST_F(SlideShowTest, APictureLargerThanTheScreenStaysInItsCellWhereTheStretchFitsIt)
{
    // A 3000 x 2000 picture as cell 1 of a 3 x 3 grid in a 90 x 60 box.
    pictures_.write("large.jpg", testsupport::FlatJpeg(3000, 2000, 76, 85, 255)); // red
    Configure({{"grid",
                {"green.png", "large.jpg", "blue.png", "white.png", "yellow.png", "green.png", "blue.png",
                 "white.png", "yellow.png"},
                {}}});
    settings_.DisplaySequence = 1;
    settings_.MPRows = 3;
    settings_.MPCols = 3;
    // The small pictures keep their shape, so no cell is filled to its corners by its own picture.
    settings_.Proportional = true;
    struct Case {
        TKyvFXImageStretch stretch;
        bool keptInCell;
    };
    const Case cases[] = {
        {fxShrinkOnly, true}, {fxShrinkStretch, true}, {fxNone, false}, {fxStretchOnly, false}};
    const auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        settings_.StretchType = c.stretch;
        TestForm& f = Start(90, 60);
        f.multiSwitchTimer();
        EXPECT_TRUE(isRed(CellColour(1)));
        // When the picture is not kept in its cell, cell 0's centre shows the same colour as cell
        // 1's, because the large picture covers it.
        EXPECT_EQ(CellColour(0), c.keptInCell ? Green : CellColour(1)) << "the cell drawn before";
        EXPECT_EQ(CellColour(4), Yellow) << "a picture drawn after shows over it";
        // The corner of a cell whose own picture does not reach it.
        const QRgb corner = f.PictureBox->Work().pixel(30, 20);
        EXPECT_EQ(isRed(corner), !c.keptInCell) << std::hex << corner;
        form_.reset();
    }
}

// The sizes are past 100 megapixels: 12000 x 9000 is 108000000 and 11648 x 8736 is 101756928; with
// shrink-or-stretch each is drawn between the small green picture in order.
TEST_F(SlideShowTest, PhotographsAboveOneHundredMegapixelsShowWhenShrunkIntoTheirCell)
{
    pictures_.write("phone.jpg", testsupport::FlatJpeg(12000, 9000, 29, 255, 107)); // blue
    pictures_.write("medium format.jpg", testsupport::FlatJpeg(11648, 8736, 76, 85, 255)); // red
    EventCapture events;
    Configure({{"photographs", {"phone.jpg", "green.png", "medium format.jpg"}, {}}});
    settings_.DisplaySequence = 1;
    settings_.StretchType = fxShrinkStretch;
    const std::vector<QRgb> shown = ShownOverSwitches(Start(), 3);
    ASSERT_EQ(shown.size(), 3u);
    const QRgb expected[] = {Blue, Green, Red};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The sum of the three channel differences may be at most 6, since JPEG compression does
        // not keep the flat colour exact.
        EXPECT_LE(std::abs(qRed(shown[i]) - qRed(expected[i])) + std::abs(qGreen(shown[i]) - qGreen(expected[i]))
                      + std::abs(qBlue(shown[i]) - qBlue(expected[i])),
                  6)
            << i << ": " << std::hex << shown[i];
    }
    // No log entry may appear: neither large photograph may be treated as a picture that cannot be
    // read.
    EXPECT_TRUE(events.entries.empty());
}

} // namespace
