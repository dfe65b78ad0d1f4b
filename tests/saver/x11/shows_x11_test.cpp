// Both slide shows as the user sees them on the screen of a virtual X server: the caption and the clock
// go with the picture they belong to, a display order outside the list plays in order, and a caption wider
// than the screen is wrapped inside it. Starts its own Xvfb; skips without one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ShellFolders.h"
#include "stub/Loader.h"
#include "stub/SaverFiles.h"
#include "x11/X11TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WaitFor;
using testsupport::WritePicture;

// How long a step may take before it counts as never happening: generous for a loaded machine and a
// sanitizer build. No step waits for it when all goes well.
constexpr int kPatience = 20000;

// The labels are drawn in pure green, which no picture and no background of these tests holds.
constexpr int kLabelColour = 0x00FF00;
const char* const kLongCaption
    = "A long description to see whether it gets cut off at the edge of the screen or wrapped onto more lines";
// One word wider than the screen: broken where it reaches the edge.
const char* const kLongWordCaption
    = "Panorama_WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW at dusk";

QImage GrabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool Near(QColor c, int r, int g, int b)
{
    return std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) <= 48;
}

// The pure colour the centre of the screen is closest to: R, G or B; '.' for anything else.
char CentreColour(const QImage& screen)
{
    const QColor c = screen.pixelColor(screen.width() / 2, screen.height() / 2);
    return Near(c, 255, 0, 0) ? 'R' : Near(c, 0, 255, 0) ? 'G' : Near(c, 0, 0, 255) ? 'B' : '.';
}

// The rows of the area that hold label pixels: first and last, or -1 and -2 when none does.
std::pair<int, int> LabelRows(const QImage& screen, QRect area)
{
    int first = -1, last = -2;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.pixel(x, y) == 0xFF00FF00u) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

bool HasLabelPixels(const QImage& screen, QRect area)
{
    return LabelRows(screen, area).first >= 0;
}

// Label pixels in the outermost columns: a label cut off by the screen's edge.
bool LabelAtTheSides(const QImage& screen, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (const int x : {0, 1, screen.width() - 2, screen.width() - 1})
            if (screen.pixel(x, y) == 0xFF00FF00u)
                return true;
    return false;
}

QRect LowerHalf(const QImage& screen)
{
    return QRect(0, screen.height() / 2, screen.width(), screen.height() - screen.height() / 2);
}

class ShowsX11 : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (saver_ && saver_->state() != QProcess::NotRunning) {
            saver_->kill();
            saver_->waitForFinished(kPatience);
        }
    }

    void Start(const fs::path& program, const QStringList& arguments)
    {
        saver_ = std::make_unique<QProcess>();
        saver_->setProcessChannelMode(QProcess::ForwardedChannels);
        saver_->start(QString::fromStdString(program.string()), arguments);
        ASSERT_TRUE(saver_->waitForStarted(kPatience));
    }

    // An exported saver of the pictures, the caption at the bottom and the clock at the top, both in the
    // label colour, over a grey background; its options file holds the given lines.
    fs::path ExportOstrel(const std::vector<saverfiles::Picture>& pictures, bool labels, const std::string& options)
    {
        const fs::path file = saverfiles::ExportSaver(
            folder_, "Test Saver.scr", pictures,
            [labels](TSMExportSettings& block) {
                block = DefaultExportSettings();
                std::strcpy(block.FontName, "DejaVu Sans");
                block.FontSize = 24;
                block.FontColor = kLabelColour;
                block.FontStyle = 8; // transparent labels
                block.FontPos = 0;
                block.ClockPos = 1;
                block.DispDesc = labels;
                block.DispClock = labels;
                block.StretchType = 3;
            },
            OSTREL_PROGRAM);
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
        std::ofstream(folder_.path() / "Test Saver.ini") << "[Settings]\nDisplayTime=1\n" << options;
        return file;
    }

    // Slidemere's configuration: one group of the pictures with their descriptions, shown with the given
    // order, the caption at the bottom and the clock at the top in the label colour.
    void ConfigureSlidemere(const std::vector<std::pair<std::string, std::string>>& pictures, bool labels, int order)
    {
        std::string xml = "<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n"
                          "<display_options preview=\"false\" time=\"1\" sequence=\""
            + std::to_string(order)
            + "\" switch_groups=\"false\" group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n"
              "<captions show=\""
            + (labels ? "true" : "false") + "\" vpos=\"false\" hpos=\"1\" />\r\n<clock show=\""
            + (labels ? "true" : "false")
            + "\" vpos=\"true\" hpos=\"1\" />\r\n"
              "<font name=\"DejaVu Sans\" size=\"24\" color=\""
            + std::to_string(kLabelColour)
            + "\" style=\"8\" shadow=\"0\" shadow_color=\"0\" shadow_size=\"0\" shadow_type=\"0\" />\r\n"
              "</global_options>\r\n<groups>\r\n<group name=\"colours\" on=\"true\">\r\n<pictures>\r\n";
        for (const auto& [name, description] : pictures)
            xml += "<picture file=\"" + (folder_.path() / name).string() + "\" sound=\"\">" + description
                + "</picture>\r\n";
        xml += "</pictures>\r\n</group>\r\n</groups>\r\n</config>\r\n";
        const fs::path config = fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml";
        fs::create_directories(config.parent_path());
        std::ofstream(config, std::ios::binary) << xml;
    }

    // The centre's colours as they change, until there are the given number or the saver ends.
    std::string ColoursShown(std::size_t count)
    {
        std::string shown;
        WaitFor(
            [&] {
                const char colour = CentreColour(GrabScreen());
                if (colour != '.' && (shown.empty() || shown.back() != colour))
                    shown += colour;
                return shown.size() >= count || saver_->state() != QProcess::Running;
            },
            kPatience * 2);
        return shown;
    }

    testsupport::TempDir folder_;
    std::unique_ptr<QProcess> saver_;
};

TEST_F(ShowsX11, TheExportedSaverHidesTheCaptionAndTheClockOverAnEmptyCell)
{
    const fs::path file = ExportOstrel({{"a.png", Qt::red, "Red"}, {"broken.png", QColor(), "Broken"}}, true,
                                       "DisplayOrder=1\n");
    Start(file, {"/s"});
    QImage withPicture;
    ASSERT_TRUE(WaitFor(
        [&] {
            withPicture = GrabScreen();
            return CentreColour(withPicture) == 'R' && HasLabelPixels(withPicture, withPicture.rect());
        },
        kPatience))
        << "the picture never showed with its caption and the clock";
    // The cell of the picture that cannot be decoded shows the background alone.
    QImage empty;
    ASSERT_TRUE(WaitFor(
        [&] {
            empty = GrabScreen();
            return CentreColour(empty) == '.';
        },
        kPatience))
        << "the empty cell never showed";
    EXPECT_FALSE(HasLabelPixels(empty, empty.rect())) << "a caption or a clock stayed over the empty cell";
}

TEST_F(ShowsX11, AStoredOrderOutsideTheListShowsThePicturesInOrder)
{
    for (const bool exported : {true, false}) {
        SCOPED_TRACE(exported ? "exported saver" : "Slidemere");
        if (exported) {
            Start(ExportOstrel({{"1.png", Qt::red, ""}, {"2.png", Qt::green, ""}, {"3.png", Qt::blue, ""}}, false,
                               "DisplayOrder=4\n"),
                  {"/s"});
        } else {
            WritePicture(folder_.path() / "1.png", Qt::red);
            WritePicture(folder_.path() / "2.png", Qt::green);
            WritePicture(folder_.path() / "3.png", Qt::blue);
            ConfigureSlidemere({{"1.png", ""}, {"2.png", ""}, {"3.png", ""}}, false, 4);
            Start(SLIDEMERE_PROGRAM, {"/s"});
        }
        EXPECT_EQ(ColoursShown(6), "RGBRGB");
        saver_->kill();
        saver_->waitForFinished(kPatience);
    }
}

TEST_F(ShowsX11, ACaptionWiderThanTheScreenIsWrappedInsideIt)
{
    for (const char* caption : {kLongCaption, kLongWordCaption})
    for (const bool exported : {true, false}) {
        SCOPED_TRACE(std::string(exported ? "exported saver: " : "Slidemere: ") + caption);
        if (exported) {
            Start(ExportOstrel({{"a.png", Qt::red, caption}}, true, "DisplayOrder=1\n"), {"/s"});
        } else {
            WritePicture(folder_.path() / "a.png", Qt::red);
            ConfigureSlidemere({{"a.png", caption}}, true, 1);
            Start(SLIDEMERE_PROGRAM, {"/s"});
        }
        QImage screen;
        ASSERT_TRUE(WaitFor(
            [&] {
                screen = GrabScreen();
                return CentreColour(screen) == 'R' && HasLabelPixels(screen, LowerHalf(screen));
            },
            kPatience))
            << "the caption never showed";
        EXPECT_FALSE(LabelAtTheSides(screen, LowerHalf(screen))) << "the caption runs off the screen";
        // One line of this font is some 30 pixels high; the caption takes more than one.
        const auto [first, last] = LabelRows(screen, LowerHalf(screen));
        EXPECT_GT(last - first, 45);
        EXPECT_LT(last, screen.height() - 1) << "the caption runs off the bottom";
        saver_->kill();
        saver_->waitForFinished(kPatience);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
