/*
 * Checks that the picture readers turn each fixture into the expected 32x16 quartered image, both
 * from a path through LoadPicture and from bytes through LoadPictureData. ExpectQuad compares four
 * sample points against the colour, grey or bi-level value a case names, within that case's
 * tolerance. QuadPictures runs ExpectQuad once per row of kQuadCases, under a test name made from
 * the fixture file. Separate tests cover readers with extra behaviour: a palette file beside the
 * picture, Photo CD packs that pick a stored resolution and may be stored turned, raw fax pages
 * with their run lengths and pixel limit, and metafiles drawn to a size.
 */
#include <QFile>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "pictures/PictureReaders.h"
#include "support/TempDir.h"

// Every fixture is the same 32x16 picture in another format: red, green / blue, white quarters.
namespace {

using pictures::LoadPicture;
using pictures::LoadPictureData;
using pictures::PictureLoadError;

// SLIDEMERE_FIXTURES is a macro that must expand to a string literal; every fixture path below is
// this prefix plus a bare file name.
const std::string kFixtures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";

// Chooses which of a Sample's three expected values a case is checked against.
enum class Tones { Colour, Grey, Bilevel };

// Tolerance is the largest difference allowed on each of red, green and blue separately.
// transparentTopLeft turns the check of the red sample at (4, 2) into a check for alpha 0.
struct QuadCase {
    const char* file;
    Tones tones;
    int tolerance;
    bool transparentTopLeft = false;
};

// A point well inside one quarter, with the value that point should have in a colour, grey or
// bi-level picture.
struct Sample {
    QPoint at;
    QRgb colour;
    QRgb grey;
    QRgb bilevel;
};

// Grey is the luma of each colour; bi-level pictures were thresholded at half brightness.
const Sample kSamples[] = {
    {{4, 2}, qRgb(255, 0, 0), qRgb(76, 76, 76), qRgb(0, 0, 0)},
    {{28, 2}, qRgb(0, 255, 0), qRgb(150, 150, 150), qRgb(255, 255, 255)},
    {{4, 13}, qRgb(0, 0, 255), qRgb(29, 29, 29), qRgb(0, 0, 0)},
    {{28, 13}, qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
};

// Colour is the fallback, so any Tones value not matched here is judged as colour.
QRgb Expected(const Sample& sample, Tones tones)
{
    switch (tones) {
    case Tones::Grey: return sample.grey;
    case Tones::Bilevel: return sample.bilevel;
    default: return sample.colour;
    }
}

// Alpha is not compared here; callers check it separately. With tolerance 24, a red read as (236,
// 20, 10) passes (differences 19, 20, 10), but (230, 0, 0) fails (difference 25).
bool Near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// Hex digits of the whole ARGB value, used only in failure messages; leading zeros are dropped.
std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

void ExpectQuad(const QImage& image, const QuadCase& c)
{
    // A wrong size stops the check here, because the sample points could otherwise fall outside
    // the image.
    ASSERT_EQ(image.size(), QSize(32, 16)) << c.file;
    // Only the two 32-bit formats pass, so an indexed or greyscale result fails even when its
    // pixels match.
    EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) << c.file;
    for (const Sample& sample : kSamples) {
        QRgb pixel = image.pixel(sample.at);
        // Only the top-left sample can be expected transparent; for it only alpha is checked, and
        // its colour is not compared.
        bool transparent = c.transparentTopLeft && sample.at == QPoint(4, 2);
        if (transparent) {
            EXPECT_EQ(qAlpha(pixel), 0) << c.file;
            continue;
        }
        // Every other sample must be fully opaque, also in cases whose fixture has transparency.
        EXPECT_EQ(qAlpha(pixel), 255) << c.file;
        QRgb expected = Expected(sample, c.tones);
        EXPECT_TRUE(Near(pixel, expected, c.tolerance))
            << c.file << " at " << sample.at.x() << "," << sample.at.y() << ": " << Hex(pixel) << " expected "
            << Hex(expected);
    }
}

QByteArray ReadFixture(const std::string& file)
{
    QFile in(QString::fromStdString(kFixtures + file));
    // EXPECT rather than ASSERT: a missing fixture is reported as a failure, and the caller goes
    // on with whatever readAll returns.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

class QuadPictures : public ::testing::TestWithParam<QuadCase> {};

TEST_P(QuadPictures, LoadToTheQuadFromFileAndFromMemory)
{
    const QuadCase& c = GetParam();
    ExpectQuad(LoadPicture(kFixtures + c.file), c);

    std::string file = c.file;
    // The extension is whatever follows the last dot, so quad_exif_turned.jpg gives "jpg" and
    // quad_fax3.fax gives "fax"; it is passed to LoadPictureData with the bare file name.
    std::string extension = file.substr(file.find_last_of('.') + 1);
    ExpectQuad(LoadPictureData(ReadFixture(file), extension, file), c);
}

// Lossy JPEG data (the .jpg files and quad_jpeg.tif) gets 24 per channel, the 565 bitmap 8, Lab
// 12, and most grey fixtures 2; the rest must match exactly. The six rows ending in true expect a
// transparent top-left quarter.
const QuadCase kQuadCases[] = {
    {"quad.png", Tones::Colour, 0},
    {"quad_palette.png", Tones::Colour, 0},
    {"quad_16bit.png", Tones::Colour, 0},
    {"quad_alpha.png", Tones::Colour, 0, true},
    {"quad_baseline.jpg", Tones::Colour, 24},
    {"quad_progressive.jpg", Tones::Colour, 24},
    {"quad_gray.jpg", Tones::Grey, 24},
    {"quad_cmyk.jpg", Tones::Colour, 24},
    {"quad_exif_turned.jpg", Tones::Colour, 24},
    {"quad_24.bmp", Tones::Colour, 0},
    {"quad_8.bmp", Tones::Colour, 0},
    {"quad_os2.bmp", Tones::Colour, 0},
    {"quad_packed.dib", Tones::Colour, 0},
    {"quad_topdown.bmp", Tones::Colour, 0},
    {"quad_4.bmp", Tones::Colour, 0},
    {"quad_565.bmp", Tones::Colour, 8},
    {"quad_alpha.bmp", Tones::Colour, 0, true},
    {"quad_rle8.bmp", Tones::Colour, 0},
    {"quad_rle4.bmp", Tones::Colour, 0},
    {"quad.ico", Tones::Colour, 0},
    {"quad.ppm", Tones::Colour, 0},
    {"quad_plain.ppm", Tones::Colour, 0},
    {"quad_16bit.ppm", Tones::Colour, 0},
    {"quad.pgm", Tones::Grey, 2},
    {"quad_plain.pgm", Tones::Grey, 2},
    {"quad.pbm", Tones::Bilevel, 0},
    {"quad_plain.pbm", Tones::Bilevel, 0},
    {"quad_none.tif", Tones::Colour, 0},
    {"quad_rle.tif", Tones::Colour, 0},
    {"quad_lzw.tif", Tones::Colour, 0},
    {"quad_zip.tif", Tones::Colour, 0},
    {"quad_jpeg.tif", Tones::Colour, 24},
    {"quad_fax3.fax", Tones::Bilevel, 0},
    {"quad_fax4.tif", Tones::Bilevel, 0},
    {"quad_24.tga", Tones::Colour, 0},
    {"quad_rle.tga", Tones::Colour, 0},
    {"quad_alpha.tga", Tones::Colour, 0, true},
    {"quad_mapped.tga", Tones::Colour, 0},
    {"quad_grey.tga", Tones::Grey, 2},
    {"quad_topdown.tga", Tones::Colour, 0},
    {"quad_24.pcx", Tones::Colour, 0},
    {"quad_8.pcx", Tones::Colour, 0},
    {"quad_1.pcx", Tones::Bilevel, 0},
    {"quad_ega.pcx", Tones::Colour, 0},
    {"quad_rle.sgi", Tones::Colour, 0},
    {"quad_verbatim.rgb", Tones::Colour, 0},
    {"quad_16bit.sgi", Tones::Colour, 0},
    {"quad_alpha.rgba", Tones::Colour, 0, true},
    {"quad_grey.bw", Tones::Grey, 2},
    {"quad_rle.psd", Tones::Colour, 0},
    {"quad_raw.psd", Tones::Colour, 0},
    {"quad_16bit.psd", Tones::Colour, 0},
    {"quad_grey.psd", Tones::Grey, 2},
    {"quad_indexed.psd", Tones::Colour, 0},
    {"quad_cmyk.pdd", Tones::Colour, 2},
    {"quad_float.psd", Tones::Colour, 0},
    {"quad_lab.psd", Tones::Colour, 12}, // 8-bit Lab steps are coarse next to black
    {"quad_multichannel.psd", Tones::Colour, 0},
    {"quad_grey_multichannel.psd", Tones::Grey, 0},
    {"quad.cel", Tones::Colour, 0},
    {"quad.pic", Tones::Colour, 0},
    {"quad_pro.pic", Tones::Colour, 0},
    {"quad_pro.cel", Tones::Colour, 0},
    {"quad_fli.cel", Tones::Colour, 0},
    {"quad.rla", Tones::Colour, 0},
    {"quad_matte.rpf", Tones::Colour, 0, true},
    {"quad_composite.psp", Tones::Colour, 0},
    {"quad_indexed.psp", Tones::Colour, 0},
    {"quad_layers.psp", Tones::Colour, 0, true},
};

// Found by googletest through argument-dependent lookup, so failures print the fixture name
// instead of the struct's raw bytes.
void PrintTo(const QuadCase& c, std::ostream* os)
{
    *os << c.file;
}

// Each case is named after its fixture, so a failure names the file.
std::string QuadCaseName(const ::testing::TestParamInfo<QuadCase>& info)
{
    // Parameter names may hold only letters, digits and underscores, so every other character
    // becomes '_': quad_16bit.png becomes quad_16bit_png.
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, QuadPictures, ::testing::ValuesIn(kQuadCases), QuadCaseName);

// The palette lives in a file beside the picture, so only a picture loaded from its path has colours.
TEST(HaloPictures, TakeTheirColoursFromThePaletteFileBesideThem)
{
    // The colour file is allowed a difference of 1 per channel.
    ExpectQuad(LoadPicture(kFixtures + "quad.cut"), {"quad.cut", Tones::Colour, 1});

    QImage grey = LoadPicture(kFixtures + "quad_grey.cut");
    ASSERT_EQ(grey.size(), QSize(32, 16));
    // The grey file is expected as an even ramp in steps of 85 across the quarters, read exactly
    // rather than through Sample's values.
    const std::pair<QPoint, int> ramp[] = {{{4, 2}, 0}, {{28, 2}, 85}, {{4, 13}, 170}, {{28, 13}, 255}};
    for (const auto& [at, level] : ramp)
        EXPECT_EQ(grey.pixel(at), qRgb(level, level, level)) << at.x() << "," << at.y();

    // Loaded from memory there is no neighbouring file, and only the white quarter is checked; it
    // must still come out white.
    QImage fromMemory = LoadPictureData(ReadFixture("quad.cut"), "cut", "quad.cut");
    EXPECT_EQ(fromMemory.pixel(28, 13), qRgb(255, 255, 255));
}

// The pack holds Base/16, Base/4 and Base; the smallest one that covers the target is read.
TEST(PhotoCdPictures, ReadTheSmallestStoredResolutionThatCoversTheTarget)
{
    // The fixture is stored in Qt's qCompress framing. The size check catches a wrong or truncated
    // fixture before any decoding.
    QByteArray pack = qUncompress(ReadFixture("quad.pcd.z"));
    ASSERT_EQ(pack.size(), 788480);
    struct Case {
        QSize target;
        QSize expected;
    };
    // No target reads Base at 768x512; 100x60 is covered by 192x128; 300x60 is too wide for 192,
    // so 384x256 is read; no stored size covers 1920x1080, so the largest, 768x512, is used.
    const Case cases[] = {
        {QSize(), QSize(768, 512)},
        {QSize(100, 60), QSize(192, 128)},
        {QSize(300, 60), QSize(384, 256)},
        {QSize(1920, 1080), QSize(768, 512)},
    };
    for (const Case& c : cases) {
        QImage image = LoadPictureData(pack, "pcd", "quad.pcd", c.target);
        ASSERT_EQ(image.size(), c.expected);
        int w = image.width(), h = image.height();
        // Points sit one eighth in from each edge, the middle of each quarter at any of the sizes:
        // at 192x128 they are (24, 16), (168, 16), (24, 112) and (168, 112).
        const std::pair<QPoint, QRgb> quarters[] = {
            {{w / 8, h / 8}, qRgb(255, 0, 0)},
            {{w - w / 8, h / 8}, qRgb(0, 255, 0)},
            {{w / 8, h - h / 8}, qRgb(0, 0, 255)},
            {{w - w / 8, h - h / 8}, qRgb(255, 255, 255)},
        };
        for (const auto& [at, colour] : quarters)
            EXPECT_TRUE(Near(image.pixel(at), colour, 48)) << Hex(image.pixel(at)) << " at " << at.x() << "," << at.y();
    }
}

// Read at whichever resolution and however the pack is turned, a picture's own size is its Base's, upright;
// a pack stored turned stands upright as a turn of the unturned one.
TEST(PhotoCdPictures, TellTheirBaseSizeUprightAndStandUpright)
{
    const QByteArray pack = qUncompress(ReadFixture("quad.pcd.z"));
    const testsupport::TempDir folder;
    const QImage unturned = LoadPictureData(pack, "pcd", "quad.pcd");
    for (int quarterTurns = 0; quarterTurns < 4; ++quarterTurns) {
        // Each pass edits a fresh copy of the pack, so no turn carries into the next; only the low
        // two bits of that byte are replaced, with 0 to 3.
        QByteArray turned = pack;
        turned[0xE02] = char((turned[0xE02] & ~3) | quarterTurns);
        // The turned pack is written to a file so it can be loaded by path, with a target size and
        // a size out-parameter.
        const std::string path = folder.write("turned" + std::to_string(quarterTurns) + ".pcd", turned.toStdString()).string();
        QSize size;
        const QImage small = LoadPicture(path, QSize(100, 100), {}, &size);
        // Odd turns swap the reported Base size, giving 512x768; even turns keep 768x512.
        EXPECT_EQ(size, quarterTurns % 2 ? QSize(512, 768) : QSize(768, 512)) << quarterTurns;
        EXPECT_EQ(small.size(), quarterTurns % 2 ? QSize(128, 192) : QSize(192, 128)) << quarterTurns;
        QTransform turn;
        turn.rotate(-90.0 * quarterTurns);
        // At full size, the turned pack must equal the unturned picture rotated by -90 degrees per
        // quarter turn, compared pixel for pixel.
        EXPECT_EQ(LoadPicture(path), unturned.transformed(turn)) << quarterTurns;
    }
}

// Raw fax pages are 1728 pixels wide: the quad sits at the left of each page, the rest is white.
TEST(FaxPictures, ReadRawPagesInEitherBitOrderAndTiffWrappedOnes)
{
    // The two raw pages hold the same bits in opposite bit order and must read the same; the third
    // file is the plain 32x16 quad.
    const std::pair<const char*, QSize> cases[] = {
        {"quad_raw.fax", QSize(1728, 16)},
        {"quad_reversed.fax", QSize(1728, 16)},
        {"quad_fax3.fax", QSize(32, 16)},
    };
    for (const auto& [file, size] : cases) {
        QImage image = LoadPicture(kFixtures + file);
        ASSERT_EQ(image.size(), size) << file;
        for (const Sample& sample : kSamples)
            EXPECT_EQ(image.pixel(sample.at), sample.bilevel)
                << file << " at " << sample.at.x() << "," << sample.at.y();
        // The last column at row 8 must be white: page padding for the raw pages, and the white
        // quarter for the 32x16 one.
        EXPECT_EQ(image.pixel(size.width() - 1, 8), qRgb(255, 255, 255)) << file;
    }
}

// The runs each row of fax_runs.fax was made from: alternating, white first, the last one filling the row.
std::vector<int> FaxRuns(int y)
{
    constexpr int kWidth = 1728;
    std::vector<int> runs;
    // Row 0 gives runs 1 to 57 (1653 pixels). Row 1 starts with a white run of 0, so the same
    // lengths fall on the other colour. Row 2 gives 58 to 63 twice each (726). Rows 3 to 28 give
    // one run of 65, 130 and so on up to 1690. Row 29 gives 1728, row 30 is all black, and row 31
    // is 1 white then 1727 black.
    if (y == 0 || y == 1)
        for (int n = 1 - y; n < 58; ++n)
            runs.push_back(n);
    else if (y == 2)
        for (int n = 58; n < 64; ++n)
            runs.insert(runs.end(), {n, n});
    else if (y <= 29)
        runs.push_back(64 * (y - 2) + (y - 2 < 27 ? y - 2 : 0));
    else if (y == 30)
        runs = {0, kWidth};
    else
        runs = {1, kWidth - 1};
    int used = 0;
    for (int run : runs)
        used += run;
    // The closing run makes every row sum to 1728; it is 0 when the listed runs already fill the
    // row, as in rows 29 to 31.
    runs.push_back(kWidth - used);
    return runs;
}

TEST(FaxPictures, DecodeEveryRunLengthOfBothColours)
{
    QImage image = LoadPicture(kFixtures + "fax_runs.fax");
    ASSERT_EQ(image.size(), QSize(1728, 32));
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        bool black = false;
        for (int run : FaxRuns(y)) {
            // ASSERT ends the test at the first wrong pixel, instead of reporting every pixel of a
            // shifted row.
            for (int end = x + run; x < end; ++x)
                ASSERT_EQ(image.pixel(x, y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
            black = !black;
        }
    }
}

// A page taller than the pixel limit allows is refused while it is read, not after.
TEST(FaxPictures, RefuseAPageBeyondThePixelLimit)
{
    const std::string endOfLine = "000000000001";
    const std::string whiteRow = "010011011" "00110101"; // a white run of 1728, then one of 0
    std::string bits = endOfLine;
    // 100,000,000 / 1728 + 1 is 57871 rows, so the page holds 1728 x 57871 = 100,001,088 pixels,
    // one row past 100,000,000.
    for (int y = 0; y < 100'000'000 / 1728 + 1; ++y)
        bits += whiteRow + endOfLine;
    for (int i = 0; i < 5; ++i)
        bits += endOfLine;
    // Pads with zero bits to a whole number of bytes.
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    QByteArray page(qsizetype(bits.size() / 8), '\0');
    // Bits are packed most significant first: bit 11 lands in byte 1 under mask 0x80 >> 3 = 0x10.
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            page[qsizetype(i / 8)] = char(page[qsizetype(i / 8)] | (0x80 >> (i % 8)));
    std::string message;
    // If nothing is thrown, message stays empty and the check below fails.
    try {
        LoadPictureData(page, "fax", "tall.fax");
    } catch (const PictureLoadError& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
}

} // namespace

namespace {

// Metafiles are drawn, so their edges blend; the quarters' middles are exact. Each also writes "Hi" in
// black inside the blue quarter.
TEST(MetafilePictures, DrawTheirRecordsAtTheirOwnSizeOrJustCoveringTheTarget)
{
    struct Case {
        const char* file;
        QSize target;
        QSize expected;
    };
    // Without a target, each file draws at 96x48. A 48x10 target gets 48x24, the smallest 2:1 size
    // covering it. A 1000x1000 target still gets 96x48, so a metafile is not enlarged past its own
    // size.
    const Case cases[] = {
        {"quad.wmf", QSize(), QSize(96, 48)},      {"quad_window.wmf", QSize(), QSize(96, 48)},
        {"quad.emf", QSize(), QSize(96, 48)},      {"quad.wmf", QSize(48, 10), QSize(48, 24)},
        {"quad.emf", QSize(1000, 1000), QSize(96, 48)},
    };
    for (const Case& c : cases) {
        std::string file = c.file;
        // The last three characters give the extension, "wmf" or "emf".
        QImage image = LoadPictureData(ReadFixture(file), file.substr(file.size() - 3), file, c.target);
        ASSERT_EQ(image.size(), c.expected) << file;
        int w = image.width(), h = image.height();
        const std::pair<QPoint, QRgb> quarters[] = {
            {{w / 8, h / 8}, qRgb(255, 0, 0)},
            {{w - w / 8, h / 8}, qRgb(0, 255, 0)},
            {{w / 8, h - h / 8}, qRgb(0, 0, 255)},
            {{w - w / 8, h - h / 8}, qRgb(255, 255, 255)},
        };
        for (const auto& [at, colour] : quarters)
            EXPECT_TRUE(Near(image.pixel(at), colour, 8)) << file << " " << Hex(image.pixel(at)) << " at " << at.x() << "," << at.y();
        // Only pictures drawn at their own size are searched for text.
        if (c.target.isValid())
            continue;
        // Counts pixels in the bottom-left quarter with red and blue both under 60. The blue fill
        // has blue 255, so only the black text can match; more than 5 must.
        int dark = 0;
        for (int y = h / 2; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                dark += qRed(image.pixel(x, y)) < 60 && qBlue(image.pixel(x, y)) < 60;
        EXPECT_GT(dark, 5) << file << ": no text drawn";
    }
}

} // namespace
