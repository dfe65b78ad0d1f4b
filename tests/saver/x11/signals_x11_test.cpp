// The three programs in a real X server, asked to end by a signal as kill, timeout and Ctrl+C ask. Held at
// each named step of their way (platform/StepGate.h), from the first line to the show, the scan, the cells
// and a transition, each ends at once when it has nothing to remember yet, and through its close path,
// with the picture it showed last written down and no box to wait on, once its show has started; a second
// signal ends each at once, whatever it is doing. Starts its own Xvfb; skips without one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "stub/SaverFiles.h"
#include "support/LargePictures.h"
#include "x11/X11TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GatedProgram;
using testsupport::WaitFor;

// How long a step may take before it counts as never happening: generous, as the machine may be loaded
// and the programs built with sanitizers. No step waits for it when all goes well.
constexpr int kPatience = 20000;

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

bool ScreenShowsRed()
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QColor centre = screen.pixelColor(screen.width() / 2, screen.height() / 2);
    return centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
}

// Starts the program, waits for its first picture, sends the signal and waits for the end.
void EndsWithin(QProcess& saver, const QString& program, int signalNumber)
{
    saver.setProcessChannelMode(QProcess::ForwardedChannels);
    saver.start(program, {"/s"});
    ASSERT_TRUE(saver.waitForStarted(5000));
    ASSERT_TRUE(WaitFor(ScreenShowsRed, 10000)) << "the first picture never showed";
    kill(static_cast<pid_t>(saver.processId()), signalNumber);
    // It ends at once; the bound only leaves room for a loaded machine, and a saver that ignored the signal
    // would never end.
    EXPECT_TRUE(saver.waitForFinished(5000)) << "still running after the signal";
    if (saver.state() != QProcess::NotRunning) {
        saver.kill();
        saver.waitForFinished(3000);
    }
    EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saver.exitCode(), 0);
}

class SignalsX11 : public ::testing::TestWithParam<int> {
protected:
    testsupport::TempDir pictures_;
};

TEST_P(SignalsX11, SlidemereEndsAndSavesItsPlace)
{
    QImage red(200, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((pictures_.path() / "red.png").string())));
    const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
    fs::create_directories(config.parent_path());
    std::ofstream(config, std::ios::binary)
        << "<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n"
           "<display_options preview=\"false\" time=\"60\" sequence=\"1\" switch_groups=\"false\" group_time=\"0\" "
           "use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n</global_options>\r\n<groups>\r\n"
           "<group name=\"red\" on=\"true\">\r\n<pictures>\r\n<picture file=\""
        << (pictures_.path() / "red.png").string() << "\" sound=\"\" />\r\n</pictures>\r\n</group>\r\n</groups>\r\n</config>\r\n";
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", true));
        registry.WriteInteger("LastDisplayed", -7);
    }

    QProcess saver;
    EndsWithin(saver, SLIDEMERE_PROGRAM, GetParam());
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", false));
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), 0);
}

TEST_P(SignalsX11, ExportedSaverEndsAndSavesItsPlace)
{
    const fs::path saverFile = saverfiles::ExportSaver(pictures_, "Red.scr", {{"red.png", Qt::red, "Red"}},
                                                        [](TSMExportSettings& block) {
                                                            block.StretchType = 3;
                                                            block.StretchPercent = 100;
                                                        },
                                                        OSTREL_PROGRAM);
    fs::permissions(saverFile, fs::perms::owner_all, fs::perm_options::add);
    QProcess saver;
    EndsWithin(saver, QString::fromStdString(saverFile.string()), GetParam());
    EXPECT_NE(saverfiles::ReadAll(pictures_.path() / "Red.ini").find("LastDisplayed=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsX11, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A step of a program's way and what a signal there leaves behind.
struct StepCase {
    const char* step;
    int occurrence;  // which time the program passes the step
    bool remembered; // the show had started: its place is written down
};

std::string RunAt(const StepCase& c)
{
    return std::string(c.step) + " #" + std::to_string(c.occurrence);
}

// Holds the program at the case's step, sends the signal there and lets it go: it must end with exit code 0,
// at once when it had nothing to remember, through its close path when it had.
void SignalAt(GatedProgram& program, const StepCase& c, int signalNumber)
{
    ASSERT_TRUE(program.HoldAt(c.step, c.occurrence, kPatience)) << "never reached; steps: " << program.StepList()
                                                                 << "\n" << program.StandardError();
    program.Signal(signalNumber);
    ASSERT_TRUE(program.EndsWithin(kPatience)) << "still running after the signal; steps: " << program.StepList();
    EXPECT_EQ(program.ExitCode(), 0) << program.StandardError();
    const std::vector<std::string>& steps = program.Steps();
    if (c.remembered) {
        const auto closing = std::find(steps.begin(), steps.end(), "closing");
        EXPECT_TRUE(closing != steps.end() && std::find(closing, steps.end(), "remembered") != steps.end()
                    && steps.back() == "end")
            << "no close path; steps: " << program.StepList();
    } else {
        EXPECT_EQ(steps.back(), c.step) << "went on after the signal; steps: " << program.StepList();
    }
}

class SlidemereStepsX11 : public ::testing::Test {
protected:
    // One group of a red picture, two picture folders to scan, in order with transitions, and the wallpaper
    // asked for on a machine that has no desktop to take one.
    void SetUp() override
    {
        QImage red(200, 150, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (const char* name : {"red.png", "first/red.png", "second/red.png"}) {
            fs::create_directories((pictures_.path() / name).parent_path());
            ASSERT_TRUE(red.save(QString::fromStdString((pictures_.path() / name).string())));
        }
        const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary)
            << "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups>\r\n<group name=\"red\" on=\"true\">\r\n<pictures>\r\n"
               "<picture file=\"" << (pictures_.path() / "red.png").string() << "\" sound=\"\" />\r\n</pictures>\r\n"
               "</group>\r\n</groups>\r\n<picfolders>\r\n"
               "<picfolder pics=\"" << (pictures_.path() / "first").string() << "\" on=\"true\" subdir_groups=\"no\" />\r\n"
               "<picfolder pics=\"" << (pictures_.path() / "second").string() << "\" on=\"true\" subdir_groups=\"no\" />\r\n"
               "</picfolders>\r\n</config>\r\n";
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", true));
        registry.WriteInteger("DisplayTime", 60);
        registry.WriteInteger("DisplaySequence", 1);
        registry.WriteBool("UseTransitions", true);
        std::uint8_t allTransitions[32];
        std::memset(allTransitions, 0xFF, sizeof allTransitions);
        registry.WriteBinaryData("TransBits", allTransitions, sizeof allTransitions);
        registry.WriteInteger("TransSpeed", 1);
        registry.WriteBool("LastAsWP", true);
        SetLastDisplayed(-7);
    }
    static void SetLastDisplayed(int value)
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", true));
        registry.WriteInteger("LastDisplayed", value);
    }
    static int LastDisplayed()
    {
        platform::Registry registry;
        EXPECT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", false));
        return registry.ReadInteger("LastDisplayed");
    }
    static std::map<std::string, std::string> NoDesktop() { return {{"XDG_CURRENT_DESKTOP", ""}}; }

    testsupport::ScopedUserFolders folders_;
    testsupport::TempDir pictures_;
};

TEST_F(SlidemereStepsX11, ASignalAtAnyStepEndsTheSaverAndOnlyAShowThatStartedIsRemembered)
{
    const StepCase cases[] = {
        {"start", 1, false},        {"locked", 1, false},        {"display", 1, false}, {"application", 1, false},
        {"form", 1, false},         {"configuration", 1, false}, {"scan", 1, false},    {"scan", 2, false},
        {"settings", 1, false},     {"shown", 1, false},         {"show started", 1, true},
        {"cells", 1, true},         {"loaded", 1, true},         {"transition", 1, true},
    };
    const std::string wallpaperLine = "Slidemere: Unable to set the picture as your wallpaper: ";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const StepCase& c = cases[i];
        const int signalNumber = kSignals[i % std::size(kSignals)];
        SCOPED_TRACE(RunAt(c) + ", signal " + std::to_string(signalNumber));
        SetLastDisplayed(-7);
        GatedProgram saver(SLIDEMERE_PROGRAM, {"/s"}, NoDesktop());
        SignalAt(saver, c, signalNumber);
        EXPECT_EQ(LastDisplayed(), c.remembered ? 0 : -7);
        // The wallpaper that cannot be set is reported, never asked about in a box the close would wait on.
        EXPECT_EQ(saver.StandardError().find(wallpaperLine) != std::string::npos, c.remembered)
            << saver.StandardError();
    }
}

// A second request ends the program at once wherever its close path stands: before the place is written,
// which is then left as it was, and after.
TEST_F(SlidemereStepsX11, ASecondSignalDuringTheCloseEndsTheProgramAtOnce)
{
    const StepCase cases[] = {{"closing", 1, false}, {"remembered", 1, true}};
    for (const StepCase& c : cases) {
        SCOPED_TRACE(RunAt(c));
        SetLastDisplayed(-7);
        GatedProgram saver(SLIDEMERE_PROGRAM, {"/s"}, NoDesktop());
        ASSERT_TRUE(saver.HoldAt("transition", 1, kPatience)) << saver.StepList();
        saver.Signal(SIGTERM);
        saver.Go();
        ASSERT_TRUE(saver.HoldAt(c.step, c.occurrence, kPatience)) << saver.StepList();
        saver.Signal(SIGINT);
        ASSERT_TRUE(saver.EndsWithin(kPatience)) << saver.StepList();
        EXPECT_EQ(saver.ExitCode(), 0);
        EXPECT_EQ(saver.Steps().back(), c.step) << "went on after the second signal; steps: " << saver.StepList();
        EXPECT_EQ(LastDisplayed(), c.remembered ? 0 : -7);
    }
}

// A desktop's saver daemon ends the saver when the user comes back, also while a large picture loads: the
// load stops between its rows, and the show closes through its close path with its place written down.
// The picture takes seconds to load whole; the bound only guards against a load that runs on to its end.
TEST_F(SlidemereStepsX11, ASignalDuringALongLoadStopsItAndTheShowClosesAsUsual)
{
    const fs::path huge = pictures_.path() / "huge.png";
    std::ofstream(huge, std::ios::binary) << testsupport::WhitePng(40000, 40000, false);
    const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
    std::ofstream(config, std::ios::binary)
        << "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups>\r\n<group name=\"huge\" on=\"true\">\r\n<pictures>\r\n"
           "<picture file=\"" << huge.string() << "\" sound=\"\" />\r\n</pictures>\r\n</group>\r\n</groups>\r\n"
           "</config>\r\n";
    GatedProgram saver(SLIDEMERE_PROGRAM, {"/s"}, NoDesktop());
    ASSERT_TRUE(saver.HoldAt("cells", 1, kPatience)) << saver.StepList() << "\n" << saver.StandardError();
    saver.Go();
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.EndsWithin(kPatience)) << "the load went on after the signal; steps: " << saver.StepList();
    EXPECT_EQ(saver.ExitCode(), 0) << saver.StandardError();
    const std::vector<std::string>& steps = saver.Steps();
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), "loaded") == steps.end()) << saver.StepList();
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), "remembered") != steps.end()) << saver.StepList();
    EXPECT_NE(LastDisplayed(), -7) << "the place was not written";
}

class ExportedSaverStepsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        saverFile_ = saverfiles::ExportSaver(folder_, "Red.scr", {{"red.png", Qt::red, "Red"}},
                                             [](TSMExportSettings& block) {
                                                 block.UseTransitions = 1;
                                                 std::memset(block.TransBits, 0xFF, sizeof block.TransBits);
                                             },
                                             OSTREL_PROGRAM);
        fs::permissions(saverFile_, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::path Options() const { return folder_.path() / "Red.ini"; }

    testsupport::ScopedUserFolders folders_;
    testsupport::TempDir folder_;
    fs::path saverFile_;
};

TEST_F(ExportedSaverStepsX11, ASignalAtAnyStepEndsTheSaverAndOnlyAShowThatStartedIsRemembered)
{
    const StepCase cases[] = {
        {"start", 1, false}, {"display", 1, false},      {"application", 1, false}, {"form", 1, false},
        {"options", 1, false}, {"shown", 1, false},      {"show started", 1, true}, {"loaded", 1, true},
        {"transition", 1, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const StepCase& c = cases[i];
        const int signalNumber = kSignals[i % std::size(kSignals)];
        SCOPED_TRACE(RunAt(c) + ", signal " + std::to_string(signalNumber));
        fs::remove(Options());
        GatedProgram saver(saverFile_.string(), {"/s"});
        SignalAt(saver, c, signalNumber);
        if (c.remembered)
            EXPECT_NE(saverfiles::ReadAll(Options()).find("LastDisplayed=0"), std::string::npos);
        else
            EXPECT_FALSE(fs::exists(Options()));
    }
}

// A second request ends the exported saver at once, also before its place is written.
TEST_F(ExportedSaverStepsX11, ASecondSignalDuringTheCloseEndsTheSaverAtOnce)
{
    GatedProgram saver(saverFile_.string(), {"/s"});
    ASSERT_TRUE(saver.HoldAt("transition", 1, kPatience)) << saver.StepList();
    saver.Signal(SIGTERM);
    saver.Go();
    ASSERT_TRUE(saver.HoldAt("closing", 1, kPatience)) << saver.StepList();
    saver.Signal(SIGHUP);
    ASSERT_TRUE(saver.EndsWithin(kPatience)) << saver.StepList();
    EXPECT_EQ(saver.ExitCode(), 0);
    EXPECT_EQ(saver.Steps().back(), "closing") << "went on after the second signal; steps: " << saver.StepList();
    EXPECT_FALSE(fs::exists(Options()));
}

// A pipe in the options file's place is not waited on: the show starts and ends on the signal, and the
// pipe stays as it was.
TEST_F(ExportedSaverStepsX11, AnOptionsFileThatIsAPipeHoldsNothingUp)
{
    ASSERT_EQ(::mkfifo(Options().c_str(), 0600), 0);
    GatedProgram saver(saverFile_.string(), {"/s"});
    SignalAt(saver, {"transition", 1, true}, SIGTERM);
    EXPECT_TRUE(fs::is_fifo(Options()));
}

// The converter has nothing to keep until the user starts the conversion: a signal ends it at once, and
// the old configuration is left where it was.
TEST(ConverterStepsX11, ASignalBeforeTheConversionEndsTheConverterAndChangesNothing)
{
    const StepCase cases[] = {{"start", 1, false}, {"display", 1, false}, {"application", 1, false}, {"form", 1, false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const StepCase& c = cases[i];
        const int signalNumber = kSignals[i % std::size(kSignals)];
        SCOPED_TRACE(RunAt(c) + ", signal " + std::to_string(signalNumber));
        testsupport::TempDir folders;
        folders.write("data/Slidemere.cfg", "[Groups]\r\n");
        fs::create_directories(folders.path() / "config");
        GatedProgram converter(RAVELIN_PROGRAM, {},
                               {{"XDG_DATA_HOME", (folders.path() / "data").string()},
                                {"XDG_CONFIG_HOME", (folders.path() / "config").string()}});
        SignalAt(converter, c, signalNumber);
        EXPECT_TRUE(fs::exists(folders.path() / "data/Slidemere.cfg"));
        EXPECT_FALSE(fs::exists(folders.path() / "config/Slidemere/Slidemere.xml"));
    }
}

// A request during the conversion waits for it; a second one does not: the converter ends at once, here
// before the conversion has touched anything.
TEST(ConverterStepsX11, ASecondSignalDuringTheConversionEndsTheConverterAtOnce)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed: no key can start the conversion";
    testsupport::TempDir folders;
    folders.write("data/Slidemere.cfg", "[Groups]\r\n");
    fs::create_directories(folders.path() / "config");
    GatedProgram converter(RAVELIN_PROGRAM, {},
                           {{"XDG_DATA_HOME", (folders.path() / "data").string()},
                            {"XDG_CONFIG_HOME", (folders.path() / "config").string()}});
    ASSERT_TRUE(converter.HoldAt("form", 1, kPatience)) << converter.StepList();
    converter.Go();
    // The dialog's one button has the keyboard: Return starts the conversion.
    ASSERT_TRUE(WaitFor([] {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", "Convert Previous Configuration"});
        search.waitForFinished(kPatience);
        const QString window = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        return !window.isEmpty()
            && QProcess::execute("xdotool", {"windowfocus", "--sync", window}) == 0
            && QProcess::execute("xdotool", {"key", "--clearmodifiers", "Return"}) == 0;
    }, kPatience)) << "the dialog never showed";
    ASSERT_TRUE(converter.HoldAt("converting", 1, kPatience)) << converter.StepList();
    converter.Signal(SIGTERM);
    converter.Signal(SIGINT);
    ASSERT_TRUE(converter.EndsWithin(kPatience)) << converter.StepList();
    EXPECT_EQ(converter.ExitCode(), 0);
    EXPECT_EQ(converter.Steps().back(), "converting") << "went on after the second signal; steps: "
                                                      << converter.StepList();
    EXPECT_TRUE(fs::exists(folders.path() / "data/Slidemere.cfg"));
    EXPECT_FALSE(fs::exists(folders.path() / "config/Slidemere/Slidemere.xml"));
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
