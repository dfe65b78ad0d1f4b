// The demo a new user gets: pictures the savers read, in the colours meant, and a configuration that shows
// them; and no demo over an old configuration still waiting to be converted.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pictures/PictureReaders.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class Demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("convert").isEmpty())
            GTEST_SKIP() << "ImageMagick is not installed: the demo pictures cannot be made";
    }

    // Runs the script with the sandbox's data folder; its exit code.
    int MakeDemo()
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(data().string()));
        script.setProcessEnvironment(environment);
        script.start(SLIDEMERE_SCRIPTS "/make-demo",
                     {QString::fromStdString(config().string()), QString::fromStdString(pictures().string())});
        EXPECT_TRUE(script.waitForFinished(240000));
        errors_ = script.readAllStandardError().toStdString();
        return script.exitCode();
    }

    fs::path data() const { return sandbox_.path() / "data"; }
    fs::path config() const { return sandbox_.path() / "config" / "Slidemere.xml"; }
    fs::path pictures() const { return sandbox_.path() / "demo"; }

    testsupport::TempDir sandbox_;
    std::string errors_;
};

TEST_F(Demo, ItsPicturesLoadAndTheBoardIsGreen)
{
    ASSERT_EQ(MakeDemo(), 0) << errors_;
    std::ifstream in(config(), std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(xml.find("<picfolder pics=\"" + pictures().string() + "\" on=\"true\""), std::string::npos) << xml;

    int count = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(pictures())) {
        SCOPED_TRACE(file.path().string());
        EXPECT_FALSE(pictures::LoadPicture(file.path().string()).isNull());
        ++count;
    }
    EXPECT_EQ(count, 6);

    // Half the squares green, the rest a light colour; none of the pattern's own greys left.
    const QImage board = pictures::LoadPicture((pictures() / "Board.tga").string());
    int green = 0, grey = 0;
    for (int y = 0; y < board.height(); y += 7)
        for (int x = 0; x < board.width(); x += 7) {
            const QColor c = board.pixelColor(x, y);
            green += c == QColor(0x06, 0xd6, 0xa0);
            grey += c.red() == c.green() && c.green() == c.blue();
        }
    const int samples = ((board.width() + 6) / 7) * ((board.height() + 6) / 7);
    EXPECT_GT(green, samples / 3);
    EXPECT_EQ(grey, 0);
}

TEST_F(Demo, AnOldConfigurationWaitingToBeConvertedGetsNoDemo)
{
    fs::create_directories(data());
    std::ofstream(data() / "Slidemere.cfg") << "[Groups]\r\n";
    EXPECT_EQ(MakeDemo(), 0);
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_FALSE(fs::exists(pictures()));
    EXPECT_NE(errors_.find((data() / "Slidemere.cfg").string()), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("converter/ravelin"), std::string::npos) << errors_;
}

} // namespace
