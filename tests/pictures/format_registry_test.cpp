#include <filesystem>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include "pictures/PictureReaders.h"

#include "support/PictureLoadErrorOf.h"

namespace {

using pictures::CanLoadExtension;
using pictures::LoadPicture;
using pictures::LoadPictureData;
using pictures::PictureExtensions;
using testsupport::PictureLoadErrorOf;

const std::string kFixtures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";

TEST(PictureFormatList, HoldsEveryExtensionInTheMaskOrder)
{
    const std::vector<std::string> expected{
        "bmp", "ico", "wmf", "emf", "jfif", "jpg", "jpe", "jpeg", "rle", "dib", "win", "vst", "vda",
        "tga", "icb", "tiff", "tif", "fax", "eps", "pcx", "pcc", "scr", "rpf", "rla", "sgi", "rgba",
        "rgb", "bw", "psd", "pdd", "ppm", "pgm", "pbm", "cel", "pic", "pcd", "cut", "psp", "png"};
    EXPECT_EQ(PictureExtensions(), expected);
}

TEST(PictureFormatList, MatchesExtensionsInAnyLetterCase)
{
    EXPECT_TRUE(CanLoadExtension("JPG"));
    EXPECT_TRUE(CanLoadExtension("Tiff"));
    EXPECT_TRUE(CanLoadExtension("eps"));
    EXPECT_FALSE(CanLoadExtension("gif"));
    EXPECT_FALSE(CanLoadExtension(""));
    EXPECT_FALSE(CanLoadExtension("jpgx"));
}

TEST(PictureLoading, ChoosesTheReaderByTheExtensionInAnyLetterCase)
{
    QFile in(QString::fromStdString(kFixtures + "quad.png"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QImage image = LoadPictureData(in.readAll(), "PNG", "QUAD.PNG");
    EXPECT_EQ(image.size(), QSize(32, 16));
}

QByteArray ReadFixture(const std::string& file)
{
    QFile in(QString::fromStdString(kFixtures + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

TEST(PictureLoading, APictureUnderAnotherFormatsExtensionLoadsByItsContent)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {{"quad.png", "jpg"}, {"quad_baseline.jpg", "bmp"}, {"quad_24.bmp", "pcx"},
                          {"quad_lzw.tif", "tga"}, {"quad_rle.psd", "png"}, {"quad.emf", "wmf"},
                          {"quad.wmf", "emf"}};
    for (const Case& c : cases) {
        QImage image = LoadPictureData(ReadFixture(c.fixture), c.extension, c.fixture);
        EXPECT_FALSE(image.isNull()) << c.fixture << " as " << c.extension;
    }
    std::string message = PictureLoadErrorOf([] { LoadPictureData(ReadFixture("quad_24.pcx"), "jpg", "quad.jpg"); });
    EXPECT_EQ(message.rfind("quad.jpg: cannot read: Not a JPEG file", 0), 0u) << message;
}

TEST(PictureLoading, RefusalsNameTheFileAndTheReason)
{
    struct Case {
        std::function<void()> load;
        std::string expected;
    };
    const std::string missing = kFixtures + "no_such_picture.png";
    const std::string gif = kFixtures + "quad.gif";
    const Case cases[] = {
        {[&] { LoadPicture(missing); }, missing + ": cannot read: "},
        {[&] { LoadPicture(gif); }, gif + ": cannot read: no picture reader for the extension \"gif\""},
        {[] { LoadPictureData("%!PS-Adobe-3.0 EPSF-3.0\n", "eps", "a.eps"); },
         "a.eps: cannot read: EPS pictures are not supported"},
        {[] { LoadPictureData({}, "png", "empty.png"); }, "empty.png: cannot read: the file is empty"},
        {[] { LoadPictureData("data", "", "noext"); }, "noext: cannot read: no picture reader"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureLoadErrorOf(c.load).rfind(c.expected, 0), 0u) << PictureLoadErrorOf(c.load);
}

TEST(PictureLoading, EveryReaderRefusesAnEmptyOrOneByteFile)
{
    for (const std::string& extension : PictureExtensions()) {
        for (const QByteArray& bytes : {QByteArray(), QByteArray(1, '\xff')}) {
            std::string message = PictureLoadErrorOf([&] { LoadPictureData(bytes, extension, "x." + extension); });
            EXPECT_EQ(message.rfind("x." + extension + ": cannot read: ", 0), 0u) << message;
        }
    }
}

TEST(PictureLoading, EveryDamagedFixtureIsRefusedWithAReason)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures + "damaged")) {
        std::string path = entry.path().string();
        std::string message = PictureLoadErrorOf([&] { LoadPicture(path); });
        EXPECT_EQ(message.rfind(path + ": cannot read: ", 0), 0u) << path << ": " << message;
        EXPECT_GT(message.size(), path.size() + 16) << message;
        // Pictures above the pixel limit are refused before anything is allocated for them.
        if (entry.path().stem() == "huge_dimensions") {
            EXPECT_NE(message.find("too large"), std::string::npos) << message;
        }
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Cut in half, a picture either shows what the first half held, at the picture's size, or is refused with a
// reason; cut to its first bytes, nothing of it is left to show.
TEST(PictureLoading, EveryFixtureCutInHalfShowsItsSizeOrIsRefusedAndCutToItsFirstBytesIsRefused)
{
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || !CanLoadExtension(extension.empty() ? "" : extension.substr(1)))
            continue;
        QFile in(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        std::string message = PictureLoadErrorOf([&] { LoadPictureData(bytes.left(10), extension.substr(1), name); });
        EXPECT_EQ(message.rfind(name + ": cannot read: ", 0), 0u) << name << " cut to 10 bytes";
        QImage half;
        message = PictureLoadErrorOf([&] { half = LoadPictureData(bytes.left(bytes.size() / 2), extension.substr(1), name); });
        if (message == "no error")
            EXPECT_EQ(half.size(), LoadPictureData(bytes, extension.substr(1), name).size()) << name << " cut in half";
        else
            EXPECT_EQ(message.rfind(name + ": cannot read: ", 0), 0u) << name << " cut in half";
    }
}

// A 64x48 photograph-like JPEG: a colour ramp, so scaled decoding keeps recognisable colours.
QByteArray MakeJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 95);
    return bytes;
}

// A picture still twice the target or more at an eighth is shrunk further by whole blocks, as PNG is.
TEST(JpegScaling, DecodesAtTheSmallestEighthThatCoversTheTarget)
{
    struct Case {
        QSize target;
        QSize expected;
    };
    const Case cases[] = {
        {QSize(), QSize(64, 48)},         {QSize(16, 12), QSize(16, 12)}, {QSize(17, 12), QSize(24, 18)},
        {QSize(8, 40), QSize(56, 42)},    {QSize(4, 3), QSize(4, 3)},     {QSize(64, 1), QSize(64, 48)},
        {QSize(100, 100), QSize(64, 48)}, {QSize(0, 0), QSize(64, 48)},
    };
    QByteArray jpeg = MakeJpeg(64, 48);
    for (const Case& c : cases) {
        QImage image = LoadPictureData(jpeg, "jpg", "ramp.jpg", c.target);
        EXPECT_EQ(image.size(), c.expected) << c.target.width() << "x" << c.target.height();
        QRgb topLeft = image.pixel(image.width() / 8, image.height() / 8);
        EXPECT_GT(qRed(topLeft), 200);
        EXPECT_LT(qBlue(topLeft), 60);
    }
}

} // namespace
