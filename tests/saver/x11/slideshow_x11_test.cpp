// The slide show of a user's configuration in a real X server: pictures in order on the screen, a broken
// one and things that are no pictures at all left out, a key that ends the show with its place saved, and
// a wallpaper that cannot be set keeping nobody waiting. Starts its own Xvfb; skips without one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "support/LargePictures.h"
#include "support/TempDir.h"
#include "x11/X11TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::WaitFor;
using testsupport::WritePicture;

// How long a step may take before it counts as never happening: generous, as the machine may be loaded
// and the program built with sanitizers. No step waits for it when all goes well.
constexpr int kPatience = 20000;

// The pure colour a pixel is closest to, or 'other'.
char ColourName(QColor c)
{
    const auto near = [&](int r, int g, int b) {
        return std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) <= 48;
    };
    if (near(255, 0, 0))
        return 'R';
    if (near(0, 255, 0))
        return 'G';
    if (near(0, 0, 255))
        return 'B';
    return '.';
}

class SlideShowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePicture(pictures_.path() / "1 red.png", Qt::red);
        pictures_.write("2 broken.png", "not a picture at all");
        // Named like pictures, but a FIFO would block a reader, /dev/zero never ends and /dev/null is a device.
        ASSERT_EQ(::mkfifo((pictures_.path() / "2 pipe.jpg").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", pictures_.path() / "2 zero.png");
        fs::create_symlink("/dev/null", pictures_.path() / "2 null.bmp");
        WritePicture(pictures_.path() / "3 green.bmp", Qt::green);
        WritePicture(pictures_.path() / "4 blue.png", Qt::blue);
        WriteConfig(
            {"1 red.png", "2 broken.png", "2 pipe.jpg", "2 zero.png", "2 null.bmp", "3 green.bmp", "4 blue.png"});
    }

    // One group of the named pictures, shown in order a second each; layout is the layout element, if any.
    void WriteConfig(const std::vector<std::string>& names, const std::string& layout = "", bool wallpaper = false)
    {
        std::string xml = std::string("<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n"
                                      "<display_options preview=\"false\" time=\"1\" sequence=\"1\" "
                                      "switch_groups=\"false\" group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"")
                          + (wallpaper ? "true" : "false") + "\" />\r\n" + layout
                          + "</global_options>\r\n<groups>\r\n<group name=\"colours\" on=\"true\">\r\n<pictures>\r\n";
        for (const std::string& name : names)
            xml += "<picture file=\"" + (pictures_.path() / name).string() + "\" sound=\"\" />\r\n";
        xml += "</pictures>\r\n</group>\r\n</groups>\r\n</config>\r\n";
        const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary) << xml;
    }

    testsupport::TempDir pictures_;
};

void StartShow(QProcess& saver)
{
    saver.setProcessChannelMode(QProcess::ForwardedChannels);
    saver.start(SLIDEMERE_PROGRAM, {"/s"});
    ASSERT_TRUE(saver.waitForStarted(kPatience));
}

// The colour at the centre of the screen, one letter per picture as it changes, until so many have shown
// or the program has ended.
std::string ShownInTurn(const QProcess& saver, std::size_t count)
{
    std::string shown;
    WaitFor(
        [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const char colour = ColourName(screen.pixelColor(screen.width() / 2, screen.height() / 2));
            if (colour != '.' && (shown.empty() || shown.back() != colour))
                shown += colour;
            return shown.size() >= count || saver.state() != QProcess::Running;
        },
        kPatience);
    return shown;
}

// The most memory the process has held at any one time, from the kernel's account; -1 when unknown.
long PeakResidentKilobytes(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(SlideShowX11, ShowsThePicturesInOrderAndAKeyEndsTheShowWithItsPlaceSaved)
{
    QProcess saver;
    StartShow(saver);

    // Until the show has come round again.
    EXPECT_EQ(ShownInTurn(saver, 4), "RGBR");
    // Reading a picture takes memory in proportion to the file, never to what a device would give without end.
    const long peak = PeakResidentKilobytes(saver.processId());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 512 * 1024);

    if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
        saver.kill();
        saver.waitForFinished(kPatience);
        GTEST_SKIP() << "xdotool is not installed: no key can be pressed";
    }
    QProcess::execute("xdotool", {"key", "x"});
    EXPECT_TRUE(WaitFor([&] { return saver.state() == QProcess::NotRunning; }, kPatience));
    EXPECT_EQ(saver.exitCode(), 0);
    if (saver.state() != QProcess::NotRunning) {
        saver.kill();
        saver.waitForFinished(kPatience);
    }

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Corvane\\Slidemere", false));
    const int last = registry.ReadInteger("LastDisplayed");
    EXPECT_GE(last, 0);
    EXPECT_LE(last, 2);
    EXPECT_EQ(registry.ReadInteger("LastGroup"), 0);
}

// With the last picture asked for as the wallpaper on a machine whose desktop takes none, a key or a click
// ends the show all the same: the failure goes to the log, and no box waits over the show for an answer.
TEST_F(SlideShowX11, AWallpaperThatCannotBeSetIsLoggedAndTheShowEndsWithoutABox)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed: no key can be pressed";
    WriteConfig({"1 red.png"}, "", true);
    const QStringList closings[] = {{"key", "x"}, {"click", "1"}};
    for (const QStringList& closing : closings) {
        SCOPED_TRACE(closing.join(' ').toStdString());
        QProcess saver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_CURRENT_DESKTOP");
        saver.setProcessEnvironment(environment);
        saver.start(SLIDEMERE_PROGRAM, {"/s"});
        ASSERT_TRUE(saver.waitForStarted(kPatience));
        ASSERT_EQ(ShownInTurn(saver, 1), "R");
        QProcess::execute("xdotool", closing);
        EXPECT_TRUE(WaitFor([&] { return saver.state() == QProcess::NotRunning; }, kPatience))
            << "the show stays after the close";
        if (saver.state() != QProcess::NotRunning) {
            saver.kill();
            saver.waitForFinished(kPatience);
        }
        EXPECT_EQ(saver.exitCode(), 0);
        EXPECT_NE(saver.readAllStandardError().toStdString().find(
                      "Slidemere: Unable to set the picture as your wallpaper: "),
                  std::string::npos);
        EXPECT_TRUE(fs::exists(fs::path(platform::WindowsFolder()) / "Slidemere Wallpaper.bmp"));
    }
}

// A 12000x9000 photograph from a phone shows between the others and the program never holds it whole
// (432 MB): shrunk to fit the screen, or at its own size, as the settings show pictures unless told
// otherwise, and not stretched as it is larger than the screen, where only what the screen shows is read.
TEST_F(SlideShowX11, APhotographAboveOneHundredMegapixelsShowsWithoutBeingHeldWhole)
{
    pictures_.write("phone.jpg", testsupport::FlatJpeg(12000, 9000, 29, 255, 107)); // blue
    const char* layouts[] = {
        "<layout stretch_type=\"3\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" rows=\"1\" "
        "cols=\"1\" />\r\n",
        "<layout stretch_type=\"0\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" rows=\"1\" "
        "cols=\"1\" />\r\n",
        "<layout stretch_type=\"2\" proportional=\"true\" stretch_pct=\"100\" position=\"5\" rows=\"1\" "
        "cols=\"1\" />\r\n",
    };
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        WriteConfig({"phone.jpg", "3 green.bmp"}, layout);
        QProcess saver;
        StartShow(saver);

        EXPECT_EQ(ShownInTurn(saver, 3), "BGB");
        const long peak = PeakResidentKilobytes(saver.processId());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 12000L * 9000 * 4 / 1024);
        saver.kill();
        saver.waitForFinished(kPatience);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
