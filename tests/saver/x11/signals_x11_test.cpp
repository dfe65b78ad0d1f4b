// Both savers in a real X server, asked to end by a signal as kill, timeout and Ctrl+C ask: each ends
// through its close path, with the picture it showed last written down. Starts its own
// Xvfb; skips without one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "stub/SaverFiles.h"
#include "x11/X11TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WaitFor;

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
    testsupport::TempDir pictures;
};

TEST_P(SignalsX11, SlidemereEndsAndSavesItsPlace)
{
    QImage red(200, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((pictures.path() / "red.png").string())));
    const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
    fs::create_directories(config.parent_path());
    std::ofstream(config, std::ios::binary)
        << "<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n"
           "<display_options preview=\"false\" time=\"60\" sequence=\"1\" switch_groups=\"false\" group_time=\"0\" "
           "use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n</global_options>\r\n<groups>\r\n"
           "<group name=\"red\" on=\"true\">\r\n<pictures>\r\n<picture file=\""
        << (pictures.path() / "red.png").string() << "\" sound=\"\" />\r\n</pictures>\r\n</group>\r\n</groups>\r\n</config>\r\n";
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
    const fs::path saverFile = saverfiles::ExportSaver(pictures, "Red.scr", {{"red.png", Qt::red, "Red"}},
                                                       [](TSMExportSettings& block) {
                                                           block.StretchType = 3;
                                                           block.StretchPercent = 100;
                                                       },
                                                       OSTREL_PROGRAM);
    fs::permissions(saverFile, fs::perms::owner_all, fs::perm_options::add);
    QProcess saver;
    EndsWithin(saver, QString::fromStdString(saverFile.string()), GetParam());
    EXPECT_NE(saverfiles::ReadAll(pictures.path() / "Red.ini").find("LastDisplayed=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsX11, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
