// The settings dialog of the built program in a real X server, driven by the keyboard as a user drives it.
// Starts its own Xvfb; skips without one or without xdotool to press the keys.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ShellFolders.h"
#include "saverbase/SaverFileFormat.h"
#include "support/ElfSections.h"
#include "support/TempDir.h"
#include "x11/X11TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::WaitFor;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs xdotool and returns what it printed; empty when it failed or took too long.
QString Xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return tool.exitCode() == 0 ? QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed() : QString();
}

// The first window whose title matches, once it has been mapped; empty when none appeared. The search is
// asked again until one shows: a window that goes while the tool looks at it ends that search with an error.
QString WaitForWindow(const QString& titlePattern)
{
    QString found;
    WaitFor([&] {
        found = Xdotool({"search", "--onlyvisible", "--name", titlePattern}).section('\n', 0, 0);
        return !found.isEmpty();
    }, 30000);
    return found;
}

// Gives the window the keyboard and types the keys into it.
void PressKeys(const QString& window, const QStringList& keys)
{
    Xdotool({"windowfocus", "--sync", window});
    for (const QString& key : keys)
        Xdotool({"key", "--clearmodifiers", key});
}

class ConfigX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no key can be pressed";
        const fs::path picture = pictures_.write("beach.png", ReadBytes(SLIDEMERE_PICTURE));
        const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary)
            << "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups>\r\n<group name=\"Holiday\" on=\"true\">\r\n"
            << "<pictures>\r\n<picture file=\"" << picture.string() << "\" sound=\"\">Beach</picture>\r\n"
            << "</pictures>\r\n</group>\r\n</groups>\r\n</config>\r\n";
    }

    void TearDown() override
    {
        if (dialog_.state() != QProcess::NotRunning) {
            dialog_.kill();
            dialog_.waitForFinished(3000);
        }
    }

    testsupport::TempDir pictures_;
    testsupport::TempDir workingFolder_;
    QProcess dialog_;
};

// Nothing but the build itself tells the program where the stub is: no support folder is configured.
TEST_F(ConfigX11, ExportToSaverFindsTheBuiltStubAndWritesASaver)
{
    dialog_.setWorkingDirectory(QString::fromStdString(workingFolder_.str()));
    dialog_.setProcessChannelMode(QProcess::ForwardedChannels);
    dialog_.start(SLIDEMERE_PROGRAM, {"/c"});
    ASSERT_TRUE(dialog_.waitForStarted(5000));
    const QString settings = WaitForWindow("^Slidemere Settings");
    ASSERT_FALSE(settings.isEmpty());

    // The Groups page, its group list, then "Export To Saver".
    PressKeys(settings, {"alt+g", "alt+r", "alt+e"});
    const QString exportDialog = WaitForWindow("^Create Standalone ScreenSaver");
    ASSERT_FALSE(exportDialog.isEmpty());
    // The proposed file is Holiday.scr in the current folder.
    PressKeys(exportDialog, {"Return"});

    const fs::path saver = workingFolder_.path() / "Holiday.scr";
    const QString outcome = WaitForWindow("^Slidemere$");
    ASSERT_FALSE(outcome.isEmpty());
    ASSERT_TRUE(fs::exists(saver));
    const std::string stub = ReadBytes(OSTREL_BESIDE_SLIDEMERE);
    const std::string written = ReadBytes(saver);
    ASSERT_GT(written.size(), stub.size() + sizeof(TSMExportTrailer));
    EXPECT_TRUE(written.compare(0, stub.size(), stub) == 0);
    // The saver carries the stub's program, not its debugging data.
    const auto sections = testsupport::ElfSectionNames(written.substr(0, stub.size()));
    ASSERT_TRUE(sections.has_value());
    EXPECT_EQ(testsupport::DebuggingSections(*sections), std::vector<std::string>{});
    TSMExportTrailer trailer{};
    std::memcpy(&trailer, written.data() + written.size() - sizeof trailer, sizeof trailer);
    EXPECT_EQ(std::memcmp(trailer.Magic, SMExportMagic, sizeof trailer.Magic), 0);
    EXPECT_EQ(trailer.DataStart, stub.size());
    EXPECT_EQ(trailer.Count, 1u);

    PressKeys(outcome, {"Return"});
    PressKeys(settings, {"Escape"});
    EXPECT_TRUE(WaitFor([this] { return dialog_.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(dialog_.exitCode(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
