#include <QFile>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pictures/PictureReaders.h"
#include "support/BlockAverage.h"

// Picture variants that other programs write, each checked against what a reference decoder made of it
// (tests/fixtures/pictures/reference) or, where none here reads it, against the colours it was written with.
namespace {

using pictures::LoadPicture;
using pictures::LoadPictureData;
using pictures::PictureLoadError;

const std::string kFixtures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";

QByteArray ReadFixture(const std::string& file)
{
    QFile in(QString::fromStdString(kFixtures + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

std::string ErrorOf(const QByteArray& bytes, const std::string& extension)
{
    try {
        LoadPictureData(bytes, extension, "picture." + extension);
    } catch (const PictureLoadError& error) {
        return error.what();
    }
    return "no error";
}

std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

bool Near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

struct ReferenceCase {
    const char* fixture;
    int tolerance;
};

// Every pixel's transparency, and the colour of every pixel that shows, as the reference decoder has them.
TEST(PictureVariants, DecodeAsTheReferenceDecoderDoes)
{
    const ReferenceCase cases[] = {
        {"quad_alpha.psd", 0},           {"quad_alpha_cmyk.psd", 1},      {"quad_alpha_tagged_layers.psd", 0},
        {"quad_alpha_merged_transparency.psd", 0}, {"quad_bitmap.psd", 0},
        {"quad_saved_selection.psd", 0}, {"quad_57_channels.psd", 0},     {"quad_aggressive_rle.sgi", 0},
        {"quad_pad_past_end.cel", 0},    {"quad_2d.fax", 0},              {"soft_edge.rla", 2},
        {"soft_edge_10bit.rla", 2},      {"soft_edge_16bit.rla", 2},      {"soft_edge_float.rla", 2},
        {"soft_edge_gamma.rla", 2},      {"soft_edge_gamma_float.rla", 2},
    };
    for (const ReferenceCase& c : cases) {
        QImage image = LoadPicture(kFixtures + c.fixture);
        QImage reference = QImage(QString::fromStdString(kFixtures + "reference/" + c.fixture + ".png"))
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(reference.isNull()) << c.fixture;
        ASSERT_EQ(image.size(), reference.size()) << c.fixture;
        bool referenceTransparent = false;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                referenceTransparent |= qAlpha(reference.pixel(x, y)) != 255;
        EXPECT_EQ(image.hasAlphaChannel(), referenceTransparent) << c.fixture;
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QRgb pixel = image.pixel(x, y);
                QRgb expected = reference.pixel(x, y);
                bool alphaRight = std::abs(qAlpha(pixel) - qAlpha(expected)) <= c.tolerance;
                bool colourRight = qAlpha(expected) == 0 || Near(pixel, expected, c.tolerance);
                if ((!alphaRight || !colourRight) && ++wrong <= 3)
                    ADD_FAILURE() << c.fixture << " at " << x << "," << y << ": " << Hex(pixel) << " expected "
                                  << Hex(expected);
            }
        }
    }
}

// Written in Lab with transparency; ImageMagick takes Lab against another white, so the colours are the
// ones the file was written with.
TEST(PhotoshopPictures, KeepTheTransparencyOfLabDocuments)
{
    QImage image = LoadPicture(kFixtures + "quad_alpha_lab.psd");
    ASSERT_EQ(image.size(), QSize(32, 16));
    EXPECT_EQ(qAlpha(image.pixel(4, 2)), 0);
    const std::pair<QPoint, QRgb> opaque[] = {
        {{28, 2}, qRgb(0, 255, 0)}, {{4, 13}, qRgb(0, 0, 255)}, {{28, 13}, qRgb(255, 255, 255)}};
    for (const auto& [at, colour] : opaque) {
        EXPECT_EQ(qAlpha(image.pixel(at)), 255);
        EXPECT_TRUE(Near(image.pixel(at), colour, 12)) << Hex(image.pixel(at));
    }
}

// A raw document of one row whose merged image keeps its transparency (a negative layer count says so):
// each channel's samples of the pixels in turn, the last channel alpha, at 8 or 16 bits. 16-bit samples are
// given at 8 bits unless they are given as levels.
QByteArray TransparentPhotoshopRow(int mode, int depth, const std::vector<std::vector<int>>& channels,
                                   const std::string& palette = {}, bool levels = false)
{
    auto big = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    const int width = int(channels.front().size());
    std::string out = "8BPS" + big(1, 2) + std::string(6, '\0') + big(std::uint32_t(channels.size()), 2) + big(1, 4)
                      + big(std::uint32_t(width), 4) + big(std::uint32_t(depth), 2) + big(std::uint32_t(mode), 2);
    out += big(std::uint32_t(palette.size()), 4) + palette + big(0, 4); // no resources
    out += big(6, 4) + big(2, 4) + big(0xffff, 2);        // layer info of a count of -1
    out += big(0, 2);                                     // raw
    for (const std::vector<int>& samples : channels)
        for (int sample : samples)
            out += big(std::uint32_t(depth == 16 && !levels ? sample * 257 : sample), depth / 8);
    return QByteArray::fromStdString(out);
}

// Photoshop mattes the merged image's colours with white where it is transparent; they are un-matted, so
// half-transparent red is red, not pink: colour = (stored - (1 - alpha) * white) / alpha.
TEST(PhotoshopPictures, TransparentColoursAreUnmattedFromWhite)
{
    struct Case {
        const char* name;
        int mode;
        int depth;
        std::vector<std::vector<int>> channels;
        std::vector<QRgb> expected;
        std::string palette = {};
        bool levels = false;
    };
    // Index 1 red, index 2 pale red: palette entries are taken as they are, never un-matted.
    std::string palette(768, '\0');
    palette[1] = palette[2] = char(255);
    palette[256 + 2] = palette[512 + 2] = char(51);
    const Case cases[] = {
        // Red at alpha 204, dark blue at 102, anything at 0, green opaque.
        {"RGB", 3, 8, {{255, 153, 7, 0}, {51, 153, 99, 255}, {51, 193, 40, 0}, {204, 102, 0, 255}},
         {qRgba(255, 0, 0, 204), qRgba(0, 0, 100, 102), qRgba(0, 0, 0, 0), qRgb(0, 255, 0)}},
        {"16-bit RGB", 3, 16, {{255, 153}, {51, 153}, {51, 193}, {204, 102}},
         {qRgba(255, 0, 0, 204), qRgba(0, 0, 100, 102)}},
        // Faint at 16 bits: cut to 8 bits before un-matting, its colour would be far off (255, 0, 85).
        {"16-bit RGB, faint", 3, 16, {{65319}, {64692}, {65006}, {1000}}, {qRgba(200, 40, 120, 3)}, {}, true},
        {"greyscale", 1, 8, {{177, 20}, {128, 255}}, {qRgba(100, 100, 100, 128), qRgb(20, 20, 20)}},
        {"indexed", 2, 8, {{1, 2}, {204, 204}}, {qRgba(255, 0, 0, 204), qRgba(255, 51, 51, 204)}, palette},
    };
    for (const Case& c : cases) {
        const QImage image
            = LoadPictureData(TransparentPhotoshopRow(c.mode, c.depth, c.channels, c.palette, c.levels), "psd",
                              "row.psd");
        ASSERT_EQ(image.size(), QSize(int(c.expected.size()), 1)) << c.name;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = c.expected[std::size_t(x)];
            const bool right = qAlpha(expected) == 0 ? qAlpha(image.pixel(x, 0)) == 0
                                                     : Near(image.pixel(x, 0), expected, 1)
                                                           && qAlpha(image.pixel(x, 0)) == qAlpha(expected);
            EXPECT_TRUE(right) << c.name << " at " << x << ": " << Hex(image.pixel(x, 0)) << " expected "
                               << Hex(expected);
        }
    }
}

// Shown small, a document is shrunk by whole blocks as it is read: each colour mode, depth, packing and
// kind of transparency comes out as the block average of the document at its own size.
TEST(PhotoshopPictures, ShownSmallAreShrunkByWholeBlocks)
{
    struct Case {
        const char* fixture;
        QSize target;
        int factor;
    };
    const Case cases[] = {
        {"quad_rle.psd", QSize(10, 5), 3},         {"quad_raw.psd", QSize(16, 8), 2},
        {"quad_16bit.psd", QSize(6, 3), 5},        {"quad_float.psd", QSize(10, 5), 3},
        {"quad_grey.psd", QSize(3, 3), 5},         {"quad_indexed.psd", QSize(10, 5), 3},
        {"quad_lab.psd", QSize(10, 5), 3},         {"quad_cmyk.pdd", QSize(8, 4), 4},
        {"quad_bitmap.psd", QSize(10, 5), 3},      {"quad_multichannel.psd", QSize(10, 5), 3},
        {"quad_alpha.psd", QSize(10, 5), 3},       {"quad_alpha_cmyk.psd", QSize(7, 3), 4},
        {"quad_alpha_lab.psd", QSize(10, 5), 3},   {"quad_alpha_merged_transparency.psd", QSize(10, 5), 3},
        {"quad_saved_selection.psd", QSize(10, 5), 3},
    };
    for (const Case& c : cases) {
        const QImage expected = testsupport::BlockAverage(LoadPicture(kFixtures + c.fixture), c.factor);
        const QImage image = LoadPicture(kFixtures + c.fixture, c.target);
        ASSERT_EQ(image.size(), expected.size()) << c.fixture;
        EXPECT_EQ(image.hasAlphaChannel(), LoadPicture(kFixtures + c.fixture).hasAlphaChannel()) << c.fixture;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y), wanted = expected.pixel(x, y);
                const bool alphaRight = std::abs(qAlpha(pixel) - qAlpha(wanted)) <= 1;
                EXPECT_TRUE(alphaRight && (qAlpha(wanted) == 0 || Near(pixel, wanted, 1)))
                    << c.fixture << " at " << x << "," << y << ": " << Hex(pixel) << " expected " << Hex(wanted);
            }
    }
}

// ---- Headers that promise more than the file holds

std::string BigEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

// A 10000x10000 Photoshop file whose packed rows are each too short for a picture row.
QByteArray PhotoshopWithShortRows()
{
    std::string file = "8BPS" + BigEndian(1, 2) + std::string(6, '\0') + BigEndian(3, 2) + BigEndian(10000, 4)
                       + BigEndian(10000, 4) + BigEndian(8, 2) + BigEndian(3, 2) + std::string(12, '\0')
                       + BigEndian(1, 2);
    for (int row = 0; row < 3 * 10000; ++row)
        file += BigEndian(2, 2);
    return QByteArray::fromStdString(file + std::string(64, '\0'));
}

QByteArray PaintShopProWithoutLayers()
{
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    signature.resize(32, '\0');
    std::string attributes = LittleEndian(10000, 4) + LittleEndian(10000, 4) + std::string(8 + 1, '\0')
                             + LittleEndian(0, 2) + LittleEndian(24, 2) + std::string(2 + 4 + 1, '\0');
    std::string chunk = LittleEndian(std::uint32_t(attributes.size() + 4), 4) + attributes;
    auto block = [](int id, const std::string& body) {
        return std::string("~BK\0", 4) + LittleEndian(std::uint32_t(id), 2) + LittleEndian(std::uint32_t(body.size()), 4)
               + body;
    };
    return QByteArray::fromStdString(signature + LittleEndian(6, 2) + LittleEndian(0, 2) + block(0, chunk)
                                     + block(3, ""));
}

struct PromiseCase {
    const char* name;
    QByteArray bytes;
    const char* extension;
};

// The refusal must come before an allocation of the promised size: the load runs in a child process whose
// address space has room for the file and little more.
TEST(PictureLimits, HeadersThatPromiseMoreThanTheFileHoldsAreRefusedBeforeAllocating)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    const PromiseCase cases[] = {
        {"Photoshop row table", ReadFixture("damaged/row_table_beyond_file.psd"), "psd"},
        {"Photoshop packed rows", PhotoshopWithShortRows(), "psd"},
        {"binary pixmap", QByteArray("P6\n10000 10000\n255\n") + QByteArray(64, '\x7f'), "ppm"},
        {"plain greymap", QByteArray("P2\n10000 10000\n255\n") + QByteArray(64, '1'), "pgm"},
        {"Targa", QByteArray::fromStdString(std::string("\0\0\2", 3) + std::string(9, '\0') + LittleEndian(10000, 2)
                                            + LittleEndian(10000, 2) + "\x18\x20" + std::string(64, '\0')),
         "tga"},
        {"Animator picture", QByteArray::fromStdString(LittleEndian(0x9119, 2) + LittleEndian(10000, 2)
                                                       + LittleEndian(10000, 2) + std::string(4, '\0') + "\x08"
                                                       + std::string(21 + 768 + 64, '\0')),
         "pic"},
        {"SGI run-length", QByteArray::fromStdString(BigEndian(474, 2) + "\x01\x01" + BigEndian(3, 2)
                                                     + BigEndian(10000, 2) + BigEndian(10000, 2) + BigEndian(3, 2)
                                                     + std::string(512 - 12 + 64, '\0')),
         "sgi"},
        {"Paint Shop Pro", PaintShopProWithoutLayers(), "psp"},
    };
    struct rlimit limit{};
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    ASSERT_GT(pages, 0u);
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(48) << 20);
    for (const PromiseCase& c : cases) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setrlimit(RLIMIT_AS, &limit);
            std::string message = ErrorOf(c.bytes, c.extension);
            bool refused = message.rfind("picture.", 0) == 0 && message.find("out of memory") == std::string::npos;
            _exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
}

// ---- Metafiles: drawn at 96x48 over a transparent background

struct Sample {
    QPoint at;
    QRgb colour;
    int tolerance;
};

void ExpectSamples(const std::string& file, const std::vector<Sample>& samples)
{
    QImage image = LoadPicture(kFixtures + file);
    ASSERT_EQ(image.size(), QSize(96, 48)) << file;
    for (const Sample& s : samples) {
        QRgb pixel = image.pixel(s.at);
        EXPECT_EQ(qAlpha(pixel), qAlpha(s.colour)) << file << " at " << s.at.x() << "," << s.at.y();
        if (qAlpha(s.colour) != 0) {
            EXPECT_TRUE(Near(pixel, s.colour, s.tolerance))
                << file << " at " << s.at.x() << "," << s.at.y() << ": " << Hex(pixel) << " expected " << Hex(s.colour);
        }
    }
}

// Colour tables that a count of 0 leaves to the room before the pixels (two colours of an 8-bit bitmap,
// sixteen beside 24-bit colours), and pixels that are a whole PNG or JPEG picture.
TEST(MetafilePictures, DrawTheirBitmapsWhateverTheirColourTablesAndCompression)
{
    const std::vector<Sample> tables = {{{3, 24}, qRgb(255, 0, 0), 2},
                                        {{45, 24}, qRgb(0, 255, 0), 2},
                                        {{51, 24}, qRgb(0, 0, 255), 2},
                                        {{93, 24}, qRgb(255, 255, 255), 2}};
    ExpectSamples("bitmap_colour_tables.emf", tables);
    ExpectSamples("bitmap_colour_tables.wmf", tables);
    // The PNG quad fills the top left quarter, the JPEG one the bottom right; nothing is drawn elsewhere.
    ExpectSamples("compressed_bitmaps.emf", {{{6, 3}, qRgb(255, 0, 0), 2},
                                             {{42, 3}, qRgb(0, 255, 0), 2},
                                             {{6, 21}, qRgb(0, 0, 255), 2},
                                             {{42, 21}, qRgb(255, 255, 255), 2},
                                             {{54, 27}, qRgb(255, 0, 0), 40},
                                             {{90, 27}, qRgb(0, 255, 0), 40},
                                             {{54, 45}, qRgb(0, 0, 255), 40},
                                             {{90, 45}, qRgb(255, 255, 255), 40},
                                             {{72, 12}, qRgba(0, 0, 0, 0), 0},
                                             {{24, 36}, qRgba(0, 0, 0, 0), 0}});
}

// Rectangles blend across or downwards between their two corners' colours, triangles between their three.
TEST(MetafilePictures, DrawGradientFills)
{
    ExpectSamples("gradients.emf", {{{0, 12}, qRgb(255, 0, 0), 8},
                                    {{47, 12}, qRgb(0, 0, 255), 8},
                                    {{24, 12}, qRgb(128, 0, 128), 8},
                                    {{4, 44}, qRgb(218, 255, 218), 12},
                                    {{44, 28}, qRgb(48, 255, 48), 12},
                                    {{49, 0}, qRgb(255, 0, 0), 12},
                                    {{95, 0}, qRgb(0, 255, 0), 12},
                                    {{72, 46}, qRgb(0, 0, 255), 12},
                                    {{72, 16}, qRgb(85, 85, 85), 8},
                                    {{52, 44}, qRgba(0, 0, 0, 0), 0}});
}

// "Hi" in black on white, once in one-byte characters without a rectangle and once in two-byte ones with it.
TEST(MetafilePictures, DrawCompactTextRecords)
{
    QImage image = LoadPicture(kFixtures + "small_text.emf");
    ASSERT_EQ(image.size(), QSize(96, 48));
    for (int left : {0, 48}) {
        int dark = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = left; x < left + 48; ++x)
                dark += qGray(image.pixel(x, y)) < 64;
        EXPECT_GT(dark, 100) << "no text in the half from " << left;
    }
}

// quad.emf and quad.wmf, whole but for their end-of-file record (20 and 6 bytes), or cut inside a record.
TEST(MetafilePictures, RefuseATruncatedFile)
{
    QByteArray emf = ReadFixture("quad.emf");
    QByteArray wmf = ReadFixture("quad.wmf");
    const std::pair<QByteArray, const char*> cases[] = {
        {emf.left(emf.size() - 20), "emf"},
        {emf.left(emf.size() - 30), "emf"},
        {wmf.left(wmf.size() - 6), "wmf"},
        {wmf.left(wmf.size() - 9), "wmf"},
    };
    for (const auto& [bytes, extension] : cases) {
        std::string message = ErrorOf(bytes, extension);
        EXPECT_NE(message.find("truncated metafile"), std::string::npos) << message;
    }
}

std::string EmfRecord(std::uint32_t kind, const std::string& params)
{
    return LittleEndian(kind, 4) + LittleEndian(std::uint32_t(8 + params.size()), 4) + params;
}

// A 96x48 enhanced metafile with the given records, in pixels.
QByteArray Emf(const std::string& records)
{
    std::string header = LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(95, 4) + LittleEndian(47, 4);
    header += LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(2540, 4) + LittleEndian(1270, 4);
    header += LittleEndian(0x464D4520, 4) + LittleEndian(0x10000, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
    header += LittleEndian(4, 2) + LittleEndian(0, 2) + std::string(12, '\0');
    header += LittleEndian(1920, 4) + LittleEndian(1080, 4) + LittleEndian(508, 4) + LittleEndian(286, 4);
    return QByteArray::fromStdString(EmfRecord(1, header) + records + EmfRecord(14, std::string(12, '\0')));
}

std::string SolidBrush(int index, QRgb colour)
{
    std::uint32_t reference = std::uint32_t(qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16));
    return EmfRecord(39, LittleEndian(std::uint32_t(index), 4) + LittleEndian(0, 4) + LittleEndian(reference, 4)
                             + LittleEndian(0, 4))
           + EmfRecord(37, LittleEndian(std::uint32_t(index), 4));
}

std::string Rectangle(int left, int top, int right, int bottom)
{
    return EmfRecord(43, LittleEndian(std::uint32_t(left), 4) + LittleEndian(std::uint32_t(top), 4)
                             + LittleEndian(std::uint32_t(right), 4) + LittleEndian(std::uint32_t(bottom), 4));
}

std::string RestoreState(std::int32_t level) { return EmfRecord(34, LittleEndian(std::uint32_t(level), 4)); }

// Restoring a state that was never saved, at any level down to the lowest number there is, changes nothing;
// the last saved one is still there afterwards.
TEST(MetafilePictures, IgnoreRestoringAStateThatWasNeverSaved)
{
    std::string records = EmfRecord(37, LittleEndian(0x80000008, 4)) + SolidBrush(1, qRgb(255, 0, 0));
    records += EmfRecord(33, "") + SolidBrush(2, qRgb(0, 255, 0));
    for (std::int32_t level : {INT_MIN, -2, 2, INT_MAX})
        records += RestoreState(level);
    records += Rectangle(0, 0, 48, 48) + RestoreState(-1) + Rectangle(48, 0, 96, 48);
    QImage image = LoadPictureData(Emf(records), "emf", "restore.emf");
    EXPECT_EQ(image.pixel(24, 24), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(72, 24), qRgb(255, 0, 0));
}

} // namespace
