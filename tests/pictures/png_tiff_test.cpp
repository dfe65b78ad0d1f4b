#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "pictures/PictureReaders.h"
#include "address_space.h"
#include "support/BlockAverage.h"
#include "support/LargePictures.h"

// The PNG and TIFF layouts other programs write, each checked pixel by pixel against what a reference
// decoder (ImageMagick, Pillow) made of the same file: see fixtures/pictures/make_png_tiff_fixtures.py.
namespace {

using pictures::LoadPicture;
using pictures::LoadPictureData;
using pictures::PictureLoadError;
using testsupport::BlockAverage;

const std::string kPictures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";
const std::string kLayouts = kPictures + "png_tiff/";

QByteArray ReadBytes(const std::string& path)
{
    QFile in(QString::fromStdString(path));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path;
    return in.readAll();
}

std::string ExtensionOf(const std::string& file) { return file.substr(file.find_last_of('.') + 1); }

std::string ErrorOf(const QByteArray& bytes, const std::string& name, QSize target = QSize())
{
    try {
        LoadPictureData(bytes, ExtensionOf(name), name, target);
    } catch (const PictureLoadError& error) {
        return error.what();
    }
    return "no error";
}

QImage Reference(const std::string& file)
{
    QImage reference(QString::fromStdString(kLayouts + "reference/" + file + ".png"));
    EXPECT_FALSE(reference.isNull()) << file;
    return reference.convertToFormat(QImage::Format_ARGB32);
}

// Colours are compared premultiplied, so a nearly transparent pixel's colour counts as little as it shows.
int Difference(QRgb a, QRgb b)
{
    const QRgb pa = qPremultiply(a), pb = qPremultiply(b);
    return std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                     std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(a) - qAlpha(b))});
}

void ExpectSamePicture(const QImage& actual, const QImage& expected, int tolerance, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const int difference = Difference(actual.pixel(x, y), expected.pixel(x, y));
            if (difference > worst) {
                worst = difference;
                worstAt = QPoint(x, y);
            }
        }
    EXPECT_LE(worst, tolerance) << what << " at " << worstAt.x() << "," << worstAt.y() << ": "
                                << std::hex << actual.pixel(worstAt) << " expected " << expected.pixel(worstAt);
}

struct LayoutCase {
    const char* file;
    int tolerance;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.file; }

std::string CaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

const LayoutCase kLayoutCases[] = {
    // PNG: colour keys in 16 and 8 bits, low and high grey depths, palette transparency, interlacing.
    {"rgb16_colour_key.png", 1},
    {"grey_key.png", 0},
    {"grey_2bit.png", 0},
    {"grey16.png", 0},
    {"grey_alpha.png", 0},
    {"palette_transparent.png", 0},
    {"interlaced.png", 0},
    {"rgba16.png", 1},
    // TIFF: planes, tiles, sample kinds, colour models, alpha kinds, compressions.
    {"planar16.tif", 1},
    {"planar16_tiled.tif", 1},
    {"one_tile.tif", 0},
    {"depth12.tif", 1},
    {"uint32.tif", 1},
    {"float32.tif", 1},
    {"float16.tif", 1},
    {"cmyk16.tif", 1},
    {"grey_alpha.tif", 1},
    {"rgba_associated.tif", 2},
    {"palette4.tif", 0},
    {"ycbcr_jpeg.tif", 3},
    {"old_jpeg.tif", 3},
    {"orientation1.tif", 0},
    {"orientation2.tif", 0},
    {"orientation3.tif", 0},
    {"orientation4.tif", 0},
    {"orientation5.tif", 0},
    {"orientation6.tif", 0},
    {"orientation7.tif", 0},
    {"orientation8.tif", 0},
};

class PngTiffLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngTiffLayouts, DecodeLikeTheReferenceDecoder)
{
    const LayoutCase& c = GetParam();
    const QImage expected = Reference(c.file);
    const QImage image = LoadPicture(kLayouts + c.file);
    ExpectSamePicture(image, expected, c.tolerance, c.file);

    bool transparent = false;
    for (int y = 0; y < expected.height() && !transparent; ++y)
        for (int x = 0; x < expected.width() && !transparent; ++x)
            transparent = qAlpha(expected.pixel(x, y)) < 255;
    EXPECT_EQ(image.format(), transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.file;
}

// Shrunk while they are read, by the largest whole factor that still covers the target, so the caller's
// resampling starts from a picture at least as large as the target.
TEST(PngTiffFitting, ShrinkByTheLargestWholeFactorThatCoversTheTarget)
{
    struct Case {
        const char* file;
        QSize target;
        int factor;
    };
    const Case cases[] = {
        {"one_tile.tif", QSize(), 1},          {"one_tile.tif", QSize(300, 300), 1},
        {"one_tile.tif", QSize(113, 74), 2},   {"one_tile.tif", QSize(114, 74), 1},
        {"one_tile.tif", QSize(20, 70), 2},    {"one_tile.tif", QSize(1, 1), 149},
        {"orientation6.tif", QSize(12, 8), 2}, {"orientation6.tif", QSize(8, 12), 1},
        {"orientation5.tif", QSize(7, 5), 3},  {"planar16_tiled.tif", QSize(5, 3), 4},
        {"interlaced.png", QSize(12, 5), 2},   {"grey_alpha.png", QSize(4, 4), 4},
        {"rgba_associated.tif", QSize(8, 5), 3},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.file) + " to " + std::to_string(c.target.width()) + "x"
                                 + std::to_string(c.target.height());
        const QImage image = LoadPictureData(ReadBytes(kLayouts + c.file), ExtensionOf(c.file), c.file, c.target);
        ExpectSamePicture(image, BlockAverage(Reference(c.file), c.factor), 2, what);
    }
}

// An interlaced picture is shrunk from its seven passes without ever being whole, and comes out exactly as
// its plain twin: the same blocks, the same averages, transparency weighed alike, for sizes where passes are
// empty or partial and for factors whose sums need more than 16 bits.
TEST(PngInterlacing, ShrinksExactlyAsItsPlainTwin)
{
    auto colour = [](int x, int y) {
        const std::uint32_t alpha = (x * 37 + y * 11) % 5 == 0 ? 0u : std::uint32_t(255 - (x * 7 + y * 3) % 200);
        return (alpha << 24) | std::uint32_t(((x * 29) % 256) << 16) | std::uint32_t(((y * 41) % 256) << 8)
               | std::uint32_t((x * y * 13) % 256);
    };
    const QSize sizes[] = {{1, 1}, {3, 2}, {7, 5}, {9, 17}, {33, 20}, {40, 40}};
    const QSize targets[] = {QSize(), {20, 20}, {11, 6}, {3, 3}, {2, 2}, {1, 1}};
    for (const QSize size : sizes) {
        const QByteArray plain = QByteArray::fromStdString(
            testsupport::RgbaPng(size.width(), size.height(), false, colour));
        const QByteArray interlaced = QByteArray::fromStdString(
            testsupport::RgbaPng(size.width(), size.height(), true, colour));
        for (const QSize target : targets) {
            const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " to "
                                     + std::to_string(target.width()) + "x" + std::to_string(target.height());
            const QImage expected = LoadPictureData(plain, "png", "plain.png", target);
            const QImage image = LoadPictureData(interlaced, "png", "interlaced.png", target);
            ASSERT_EQ(image.size(), expected.size()) << what;
            EXPECT_EQ(image.format(), expected.format()) << what;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << what << " at " << x << "," << y;
        }
    }
}

// What a picture cut short shows: each pixel the whole picture's or blank (transparent where the picture has
// transparency, else black), some of each.
bool PartHeldRestBlank(const QImage& image, const QImage& whole, int tolerance)
{
    if (image.size() != whole.size())
        return false;
    int held = 0, blank = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool same = Difference(pixel, whole.pixel(x, y)) <= tolerance;
            const bool empty = image.hasAlphaChannel() ? qAlpha(pixel) == 0 : pixel == qRgb(0, 0, 0);
            if (!same && !empty)
                return false;
            held += same && !empty;
            blank += empty && !same;
        }
    return held > 0 && blank > 0;
}

// A file cut short is refused, or shows the whole picture where all it lost is what the picture does not
// need (trailing chunks, descriptive tags), or, where it is stored in rows (PNG not interlaced, TIFF strips),
// the rows its data holds, the rest blank.
TEST(PngTiffDamage, EveryLayoutCutShortIsRefusedOrWholeOrItsRows)
{
    const std::set<std::string> showingRows = {"grey_2bit.png", "grey_key.png", "rgb16_colour_key.png", "rgba16.png"};
    for (const LayoutCase& c : kLayoutCases) {
        const QByteArray bytes = ReadBytes(kLayouts + c.file);
        int partial = 0;
        for (int percent : {2, 25, 50, 75, 90}) {
            const std::string what = std::string(c.file) + " cut to " + std::to_string(percent) + "%";
            const QByteArray cut = bytes.left(bytes.size() * percent / 100);
            QImage image;
            try {
                image = LoadPictureData(cut, ExtensionOf(c.file), c.file);
            } catch (const PictureLoadError& error) {
                EXPECT_EQ(std::string(error.what()).rfind(std::string(c.file) + ": cannot read: ", 0), 0u) << what;
                continue;
            }
            if (PartHeldRestBlank(image, Reference(c.file), c.tolerance))
                ++partial;
            else
                ExpectSamePicture(image, Reference(c.file), c.tolerance, what);
        }
        EXPECT_EQ(partial > 0, showingRows.count(c.file) > 0) << c.file << " shows a part " << partial << " times";
    }
}

// An uncompressed 8-bit grey TIFF of 4x4, its directory first and each row a strip of its own: row y is 60 * y.
QByteArray GreyTiffOfOneRowStrips()
{
    auto u16 = [](int v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    auto u32 = [&](std::uint32_t v) { return u16(int(v & 0xffff)) + u16(int(v >> 16)); };
    auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
        return u16(tag) + u16(type) + u32(count) + (type == 3 && count == 1 ? u16(int(value)) + u16(0) : u32(value));
    };
    const std::uint32_t offsets = 8 + 2 + 9 * 12 + 4, counts = offsets + 16, pixels = counts + 16;
    std::string tiff = "II*" + std::string(1, '\0') + u32(8) + u16(9);
    tiff += entry(256, 3, 1, 4) + entry(257, 3, 1, 4) + entry(258, 3, 1, 8) + entry(259, 3, 1, 1) + entry(262, 3, 1, 1)
            + entry(273, 4, 4, offsets) + entry(277, 3, 1, 1) + entry(278, 3, 1, 1) + entry(279, 4, 4, counts);
    tiff += u32(0);
    for (std::uint32_t y = 0; y < 4; ++y)
        tiff += u32(pixels + 4 * y);
    for (int y = 0; y < 4; ++y)
        tiff += u32(4);
    for (int y = 0; y < 4; ++y)
        tiff += std::string(4, char(60 * y));
    return QByteArray::fromStdString(tiff);
}

// A picture that cannot be squeezed: its deflated rows span several IDAT chunks.
QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    return image;
}

// Cut or damaged inside their data, a PNG stored row by row and a TIFF of several strips show the rows
// before the cut or the damage, the rest black.
TEST(PngTiffDamage, RowsBeforeTheCutOrTheDamageAreShown)
{
    const QImage tiff = LoadPictureData(GreyTiffOfOneRowStrips().chopped(6), "tif", "strips.tif");
    ASSERT_EQ(tiff.size(), QSize(4, 4));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(tiff.pixel(x, 1), qRgb(60, 60, 60));
        EXPECT_EQ(tiff.pixel(x, 2), qRgb(0, 0, 0));
        EXPECT_EQ(tiff.pixel(x, 3), qRgb(0, 0, 0));
    }

    const QImage noise = Noise(64, 128);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    QImage cut;
    ASSERT_NO_THROW(cut = LoadPictureData(png.left(png.size() / 2), "png", "noise.png"));
    ASSERT_EQ(cut.size(), noise.size());
    EXPECT_EQ(cut.pixel(5, 0), noise.pixel(5, 0));
    EXPECT_EQ(cut.pixel(5, 127), qRgb(0, 0, 0));
    EXPECT_TRUE(PartHeldRestBlank(cut, noise.convertToFormat(QImage::Format_ARGB32), 0));

    // A byte changed halfway through: the rows decoded before libpng finds the damage are shown.
    QByteArray damaged = png;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    QImage shown;
    ASSERT_NO_THROW(shown = LoadPictureData(damaged, "png", "noise.png"));
    EXPECT_EQ(shown.pixel(5, 0), noise.pixel(5, 0));
    EXPECT_EQ(shown.pixel(5, 127), qRgb(0, 0, 0));
}

// The old-style JPEG file holds its directory first, so every cut falls inside the compressed data.
TEST(PngTiffDamage, OldStyleJpegCutInsideItsDataIsRefused)
{
    const QByteArray bytes = ReadBytes(kLayouts + "old_jpeg.tif");
    for (qsizetype length = 180; length < bytes.size(); length += 97) {
        const std::string message = ErrorOf(bytes.left(length), "old_jpeg.tif");
        EXPECT_EQ(message.rfind("old_jpeg.tif: cannot read: ", 0), 0u) << "cut to " << length << ": " << message;
    }
}

using pictures_address_space::LoadWithinMemory;

// A 10000x10000 picture is 400 MB at full size; fitted to 1000x1000 it must load in far less.
TEST(PngTiffMemory, ALargePictureFittedSmallIsNeverHeldAtFullSize)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    for (const char* file : {"bilevel_100mp.png", "bilevel_100mp.tif"}) {
        const QByteArray bytes = ReadBytes(kPictures + "large/" + file);
        EXPECT_EQ(LoadWithinMemory(bytes, file, QSize(1000, 1000), 120), "1000x1000") << file;
        // The limit is real: the same picture at full size does not fit in it.
        EXPECT_NE(LoadWithinMemory(bytes, file, QSize(), 120).find("out of memory"), std::string::npos) << file;
    }
}

// A file of a few bytes that announces a gigabyte of chunk is refused before anything is allocated for it.
TEST(PngTiffMemory, AChunkLongerThanTheFileIsRefusedWithoutAllocatingIt)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const std::string file = "chunk_of_a_gigabyte.png";
    const QByteArray bytes = ReadBytes(kPictures + "damaged/" + file);
    const std::string message = LoadWithinMemory(bytes, file, QSize(), 64);
    EXPECT_EQ(message.rfind(file + ": cannot read: ", 0), 0u) << message;
    EXPECT_EQ(message.find("out of memory"), std::string::npos) << message;
    EXPECT_EQ(message.find("Out of memory"), std::string::npos) << message;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryLayout, PngTiffLayouts, ::testing::ValuesIn(kLayoutCases), CaseName);
