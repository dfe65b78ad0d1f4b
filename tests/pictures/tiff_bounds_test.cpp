#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "address_space.h"
#include "bytes.h"
#include "pictures/PictureReaders.h"
#include "support/LargePictures.h"
#include "support/PictureLoadErrorOf.h"

// TIFF pages made here field by field: what the reader makes of samples beside the shown ones, of
// associated alpha that writers got wrong, of colour models it converts itself, of deflate strips whole,
// damaged or holding more than their rows, and of fields that promise far more than the file holds.
namespace {

using pictures::LoadPictureData;
using pictures_address_space::LoadWithinMemory;
using pictures_bytes::Little;

enum FieldType : std::uint16_t { kShort = 3, kLong = 4 };

struct Field {
    std::uint16_t tag;
    FieldType type;
    std::vector<std::uint32_t> values;
};

Field Short(std::uint16_t tag, std::vector<std::uint32_t> values) { return {tag, kShort, std::move(values)}; }
Field Long(std::uint16_t tag, std::vector<std::uint32_t> values) { return {tag, kLong, std::move(values)}; }

enum Tag : std::uint16_t {
    kWidth = 256,
    kHeight = 257,
    kBits = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamples = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanar = 284,
    kPredictor = 317,
    kColourMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kExtraSamples = 338,
    kSampleFormat = 339,
};

enum Compression : std::uint32_t { kNone = 1, kDeflate = 32946, kZstd = 50000 };

// A little-endian TIFF of one page: the blocks of data follow the header, then the values too long for
// their entry, then the directory. Part i (a strip or a tile) is block partBlocks[i], or block i when no
// list is given, so that many parts may share one block; their offsets and byte counts are added.
QByteArray Tiff(std::vector<Field> fields, const std::vector<QByteArray>& blocks, bool tiled = false,
                std::vector<std::size_t> partBlocks = {})
{
    std::string out = std::string("II*\0", 4) + Little(0, 4);
    std::vector<std::uint32_t> blockOffsets;
    for (const QByteArray& block : blocks) {
        blockOffsets.push_back(std::uint32_t(out.size()));
        out += block.toStdString();
        out.resize((out.size() + 1) / 2 * 2, '\0');
    }
    if (partBlocks.empty())
        for (std::size_t i = 0; i < blocks.size(); ++i)
            partBlocks.push_back(i);
    std::vector<std::uint32_t> offsets, counts;
    for (std::size_t block : partBlocks) {
        offsets.push_back(blockOffsets[block]);
        counts.push_back(std::uint32_t(blocks[block].size()));
    }
    fields.push_back(Long(tiled ? kTileOffsets : kStripOffsets, offsets));
    fields.push_back(Long(tiled ? kTileByteCounts : kStripByteCounts, counts));
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });

    auto valueBytes = [](const Field& field) {
        std::string bytes;
        for (std::uint32_t value : field.values)
            bytes += Little(value, field.type == kShort ? 2 : 4);
        return bytes;
    };
    std::vector<std::uint32_t> valueOffsets;
    for (const Field& field : fields) {
        const std::string bytes = valueBytes(field);
        valueOffsets.push_back(std::uint32_t(out.size()));
        if (bytes.size() > 4) {
            out += bytes;
            out.resize((out.size() + 1) / 2 * 2, '\0');
        }
    }
    out.replace(4, 4, Little(std::uint32_t(out.size()), 4));
    out += Little(std::uint32_t(fields.size()), 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string bytes = valueBytes(fields[i]);
        out += Little(fields[i].tag, 2) + Little(fields[i].type, 2) + Little(std::uint32_t(fields[i].values.size()), 4);
        out += bytes.size() > 4 ? Little(valueOffsets[i], 4) : bytes + std::string(4 - bytes.size(), '\0');
    }
    out += Little(0, 4);
    return QByteArray::fromStdString(out);
}

// A deflate stream (zlib's format) of the bytes.
QByteArray Deflated(const QByteArray& bytes) { return qCompress(bytes, 9).mid(4); }

std::vector<std::uint32_t> Repeated(std::uint32_t value, std::size_t count)
{
    return std::vector<std::uint32_t>(count, value);
}

// Samples of 8 or 16 bits, little-endian, one after another.
QByteArray Samples(const std::vector<int>& values, int bits)
{
    std::string out;
    for (int value : values)
        out += Little(std::uint32_t(value), bits / 8);
    return QByteArray::fromStdString(out);
}

std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

bool Near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 1 && std::abs(qGreen(actual) - qGreen(expected)) <= 1
           && std::abs(qBlue(actual) - qBlue(expected)) <= 1 && qAlpha(actual) == qAlpha(expected);
}

// ---- samples beside the shown ones

struct SampleLayout {
    const char* name;
    int bits;
    bool separate;
    bool tiled;
};

// A 2x1 page of RGB, straight alpha and one more sample of no stated use, which must not be taken for any
// of them: the left pixel red at alpha 128, the right one blue-green at full alpha.
QByteArray FiveSamplePage(const SampleLayout& layout)
{
    const int top = layout.bits == 8 ? 255 : 65535;
    const int half = layout.bits == 8 ? 128 : 32896;
    const std::vector<std::vector<int>> pixels = {{top, 0, 0, half, top}, {0, top, top, top, top}};
    std::vector<QByteArray> blocks;
    // Tiles are 16x16: the two pixels lead the first row, the rest is padding.
    const int rowPixels = layout.tiled ? 16 : 2;
    const int rows = layout.tiled ? 16 : 1;
    auto padded = [&](std::vector<int> row) {
        row.resize(std::size_t(rowPixels * rows) * row.size() / 2, 0);
        return row;
    };
    if (layout.separate) {
        for (int s = 0; s < 5; ++s)
            blocks.push_back(Samples(padded({pixels[0][std::size_t(s)], pixels[1][std::size_t(s)]}), layout.bits));
    } else {
        std::vector<int> row = pixels[0];
        row.insert(row.end(), pixels[1].begin(), pixels[1].end());
        blocks.push_back(Samples(padded(row), layout.bits));
    }
    std::vector<Field> fields = {Long(kWidth, {2}),           Long(kHeight, {1}),
                                 Short(kBits, Repeated(std::uint32_t(layout.bits), 5)),
                                 Short(kCompression, {kNone}), Short(kPhotometric, {2}),
                                 Short(kSamples, {5}),         Short(kPlanar, {layout.separate ? 2u : 1u}),
                                 Short(kExtraSamples, {2, 0})};
    if (layout.tiled) {
        fields.push_back(Long(kTileWidth, {16}));
        fields.push_back(Long(kTileLength, {16}));
    } else {
        fields.push_back(Long(kRowsPerStrip, {1}));
    }
    return Tiff(fields, blocks, layout.tiled);
}

TEST(TiffSamples, ColoursAndAlphaAreFoundAmongMoreSamplesInEveryLayout)
{
    const SampleLayout layouts[] = {
        {"8-bit pixels", 8, false, false},         {"16-bit pixels", 16, false, false},
        {"8-bit planes", 8, true, false},          {"16-bit planes", 16, true, false},
        {"16-bit tiled planes", 16, true, true},   {"16-bit tiled pixels", 16, false, true},
    };
    for (const SampleLayout& layout : layouts) {
        const QImage image = LoadPictureData(FiveSamplePage(layout), "tif", "five.tif");
        ASSERT_EQ(image.size(), QSize(2, 1)) << layout.name;
        EXPECT_TRUE(Near(image.pixel(0, 0), qRgba(255, 0, 0, 128))) << layout.name << ": " << Hex(image.pixel(0, 0));
        EXPECT_TRUE(Near(image.pixel(1, 0), qRgba(0, 255, 255, 255))) << layout.name << ": " << Hex(image.pixel(1, 0));
    }
}

// ---- associated alpha whose colours exceed it

struct AlphaCase {
    const char* name;
    int bits;
    bool separate;
    QSize target;
};

// A 2x2 page of associated alpha 100 (of 255) in every pixel: colours (250, 150, 50) stored above it, as
// some writers store them, and (50, 25, 0) within it.
QByteArray AssociatedAlphaPage(const AlphaCase& c)
{
    const int scale = c.bits == 8 ? 1 : 257;
    const std::vector<std::vector<int>> pixels = {{250, 150, 50, 100}, {50, 25, 0, 100}};
    std::vector<QByteArray> blocks;
    if (c.separate) {
        for (std::size_t s = 0; s < 4; ++s) {
            std::vector<int> plane;
            for (int i = 0; i < 4; ++i)
                plane.push_back(pixels[std::size_t(i % 2)][s] * scale);
            blocks.push_back(Samples(plane, c.bits));
        }
    } else {
        std::vector<int> all;
        for (int i = 0; i < 4; ++i)
            for (int value : pixels[std::size_t(i % 2)])
                all.push_back(value * scale);
        blocks.push_back(Samples(all, c.bits));
    }
    return Tiff({Long(kWidth, {2}), Long(kHeight, {2}), Short(kBits, Repeated(std::uint32_t(c.bits), 4)),
                 Short(kCompression, {kNone}), Short(kPhotometric, {2}), Short(kSamples, {4}),
                 Long(kRowsPerStrip, {2}), Short(kPlanar, {c.separate ? 2u : 1u}), Short(kExtraSamples, {1})},
                blocks);
}

// Colour above alpha is clamped to it, so it shows as full colour (white where all three exceed it)
// instead of wrapping round to a dark one; colour within alpha keeps its value.
TEST(TiffAlpha, AssociatedColourAboveItsAlphaIsClampedNotWrapped)
{
    const AlphaCase cases[] = {
        {"8-bit pixels", 8, false, QSize()},
        {"16-bit pixels", 16, false, QSize()},
        {"8-bit planes", 8, true, QSize()},
        {"8-bit pixels shrunk by 2", 8, false, QSize(1, 1)},
    };
    for (const AlphaCase& c : cases) {
        const QImage image = LoadPictureData(AssociatedAlphaPage(c), "tif", "alpha.tif", c.target);
        if (c.target.isValid()) {
            ASSERT_EQ(image.size(), QSize(1, 1)) << c.name;
            // Each block averages one clamped pixel (100, 100, 50) and one (50, 25, 0): (75, 62.5, 25) by alpha 100.
            EXPECT_TRUE(Near(image.pixel(0, 0), qRgba(191, 161, 64, 100))) << c.name << ": " << Hex(image.pixel(0, 0));
            continue;
        }
        ASSERT_EQ(image.size(), QSize(2, 2)) << c.name;
        EXPECT_TRUE(Near(image.pixel(0, 0), qRgba(255, 255, 128, 100))) << c.name << ": " << Hex(image.pixel(0, 0));
        EXPECT_TRUE(Near(image.pixel(1, 0), qRgba(128, 64, 0, 100))) << c.name << ": " << Hex(image.pixel(1, 0));
    }
}

// A faint pixel (alpha 1000 of 65535) of 16-bit associated alpha keeps its colour: its colour levels are
// divided by its alpha before they are cut to 8 bits, which would leave a few levels (191, 64, 128; grey 64).
TEST(TiffAlpha, DeepAssociatedColourIsDividedBeforeItIsCut)
{
    const struct {
        const char* name;
        std::uint32_t photometric;
        std::vector<int> samples; // colours premultiplied, then alpha
        QRgb expected;
    } cases[] = {
        {"RGB", 2, {784, 157, 471, 1000}, qRgba(200, 40, 120, 4)},
        {"grey", 1, {353, 1000}, qRgba(90, 90, 90, 4)},
    };
    for (const auto& c : cases) {
        const auto samples = std::uint32_t(c.samples.size());
        const QByteArray bytes = Tiff({Long(kWidth, {1}), Long(kHeight, {1}), Short(kBits, Repeated(16, samples)),
                                       Short(kCompression, {kNone}), Short(kPhotometric, {c.photometric}),
                                       Short(kSamples, {samples}), Long(kRowsPerStrip, {1}), Short(kPlanar, {1}),
                                       Short(kExtraSamples, {1})},
                                      {Samples(c.samples, 16)});
        const QImage image = LoadPictureData(bytes, "tif", "faint.tif");
        ASSERT_EQ(image.size(), QSize(1, 1)) << c.name;
        EXPECT_TRUE(Near(image.pixel(0, 0), c.expected) && qAlpha(image.pixel(0, 0)) == qAlpha(c.expected))
            << c.name << ": " << Hex(image.pixel(0, 0));
    }
}

// ---- colour models converted here

struct LabCase {
    const char* name;
    int bits;
    std::uint32_t photometric; // 8: CIE L*a*b*, colour differences signed; 9: ICC L*a*b*, offset by half
    bool floating = false;     // 32-bit floating-point samples: the numbers themselves
};

// White, a neutral grey, black and sRGB's red, as (lightness 0 to 100, a, b) relative to the D50 white.
const double kLabPixels[4][3] = {{100, 0, 0}, {50, 0, 0}, {0, 0, 0}, {54.29, 80.8, 69.89}};

QByteArray LabPage(const LabCase& c)
{
    if (c.floating) {
        std::string samples;
        for (const auto& pixel : kLabPixels) {
            for (double number : pixel) {
                const float value = float(number);
                std::uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                samples += Little(bits, 4);
            }
        }
        return Tiff({Long(kWidth, {4}), Long(kHeight, {1}), Short(kBits, Repeated(32, 3)), Short(kCompression, {kNone}),
                     Short(kPhotometric, {8}), Short(kSamples, {3}), Long(kRowsPerStrip, {1}), Short(kPlanar, {1}),
                     Short(kSampleFormat, Repeated(3, 3))},
                    {QByteArray::fromStdString(samples)});
    }
    const double top = c.bits == 8 ? 255 : 65535, unit = c.bits == 8 ? 1 : 256, half = c.bits == 8 ? 128 : 32768;
    std::vector<int> samples;
    for (const auto& pixel : kLabPixels) {
        samples.push_back(int(std::lround(pixel[0] * top / 100)));
        for (int k = 1; k < 3; ++k) {
            const int difference = int(std::lround(pixel[k] * unit));
            const int offset = c.photometric == 9 ? int(half) : difference < 0 ? 2 * int(half) : 0;
            samples.push_back(difference + offset);
        }
    }
    return Tiff({Long(kWidth, {4}), Long(kHeight, {1}), Short(kBits, Repeated(std::uint32_t(c.bits), 3)),
                 Short(kCompression, {kNone}), Short(kPhotometric, {c.photometric}), Short(kSamples, {3}),
                 Long(kRowsPerStrip, {1}), Short(kPlanar, {1})},
                {Samples(samples, c.bits)});
}

// Lab is relative to the D50 white: white comes out white and greys neutral, not with libtiff's warm cast.
TEST(TiffColour, LabComesOutNeutralFromTheD50White)
{
    const LabCase cases[] = {
        {"8-bit CIE Lab", 8, 8}, {"16-bit CIE Lab", 16, 8}, {"8-bit ICC Lab", 8, 9}, {"float CIE Lab", 32, 8, true}};
    for (const LabCase& c : cases) {
        const QImage image = LoadPictureData(LabPage(c), "tif", "lab.tif");
        ASSERT_EQ(image.size(), QSize(4, 1)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << c.name << ": " << Hex(image.pixel(0, 0));
        const QRgb grey = image.pixel(1, 0);
        EXPECT_TRUE(Near(grey, qRgb(qGreen(grey), qGreen(grey), qGreen(grey))) && Near(grey, qRgb(119, 119, 119)))
            << c.name << ": " << Hex(grey);
        EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0)) << c.name << ": " << Hex(image.pixel(2, 0));
        const QRgb red = image.pixel(3, 0);
        EXPECT_TRUE(qRed(red) >= 250 && qGreen(red) <= 12 && qBlue(red) <= 12) << c.name << ": " << Hex(red);
    }
}

// A palette picture with an unassociated alpha sample beside its indices keeps its transparency.
TEST(TiffColour, APaletteKeepsTheAlphaBesideIt)
{
    std::vector<std::uint32_t> colours(3 * 256, 0);
    colours[1] = 65535;           // entry 1 red
    colours[2 * 256 + 2] = 65535; // entry 2 blue
    const QByteArray bytes = Tiff({Long(kWidth, {2}), Long(kHeight, {1}), Short(kBits, {8, 8}),
                                   Short(kCompression, {kNone}), Short(kPhotometric, {3}), Short(kSamples, {2}),
                                   Long(kRowsPerStrip, {1}), Short(kPlanar, {1}), Short(kColourMap, colours),
                                   Short(kExtraSamples, {2})},
                                  {Samples({1, 128, 2, 255}, 8)});
    const QImage image = LoadPictureData(bytes, "tif", "palette.tif");
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 128)) << Hex(image.pixel(0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 255, 255)) << Hex(image.pixel(1, 0));
}

// ---- deflate strips

struct DeflateCase {
    const char* name;
    int samples; // grey, grey and alpha, RGB, RGB and alpha, or those and one more sample
    bool predictor;
    std::uint32_t rowsPerStrip;
};

// Strips of three or four rows end in one of two or three: libtiff inflates a strip of one row otherwise.
constexpr int kDeflateWidth = 13, kDeflateHeight = 11;

// Sample s of pixel (x, y), different from pixel to pixel, so a sample from the wrong place shows.
int DeflateSample(int x, int y, int s) { return (x * 29 + y * 53 + s * 71 + x * y * 7) % 256; }

// Rows top to top + count of the page, each sample less the one a pixel before where the predictor is used.
QByteArray StripSamples(const DeflateCase& c, bool predicted, int top, int count)
{
    QByteArray out;
    for (int y = top; y < top + count; ++y)
        for (int x = 0; x < kDeflateWidth; ++x)
            for (int s = 0; s < c.samples; ++s)
                out += char((DeflateSample(x, y, s) - (predicted && x > 0 ? DeflateSample(x - 1, y, s) : 0)) & 0xff);
    return out;
}

// The page with its strips deflated (the last one, given extraRows, holding that many rows more than the
// page has), each deflated strip then changed by change; or, as the reference, stored uncompressed.
QByteArray DeflatePage(const DeflateCase& c, bool deflated, int extraRows = 0,
                       const std::function<void(int, QByteArray&)>& change = {})
{
    std::vector<QByteArray> strips;
    for (int top = 0; top < kDeflateHeight; top += int(c.rowsPerStrip)) {
        int rows = std::min(int(c.rowsPerStrip), kDeflateHeight - top);
        if (!deflated) {
            strips.push_back(StripSamples(c, false, top, rows));
            continue;
        }
        if (top + rows == kDeflateHeight)
            rows += extraRows;
        strips.push_back(Deflated(StripSamples(c, c.predictor, top, rows)));
        if (change)
            change(int(strips.size()) - 1, strips.back());
    }
    const std::vector<std::uint32_t> extra[] = {{}, {2}, {}, {2}, {2, 0}};
    std::vector<Field> fields = {Long(kWidth, {kDeflateWidth}), Long(kHeight, {kDeflateHeight}),
                                 Short(kBits, Repeated(8, std::size_t(c.samples))),
                                 Short(kCompression, {deflated ? kDeflate : kNone}),
                                 Short(kPhotometric, {c.samples >= 3 ? 2u : 1u}), Short(kSamples, {std::uint32_t(c.samples)}),
                                 Long(kRowsPerStrip, {c.rowsPerStrip}), Short(kPlanar, {1})};
    if (deflated)
        fields.push_back(Short(kPredictor, {c.predictor ? 2u : 1u}));
    if (!extra[c.samples - 1].empty())
        fields.push_back(Short(kExtraSamples, extra[c.samples - 1]));
    return Tiff(fields, strips);
}

const DeflateCase kDeflateCases[] = {
    {"grey", 1, true, 3},           {"grey and alpha", 2, true, 4}, {"RGB", 3, true, 3},
    {"RGB plain", 3, false, 3},     {"RGBA", 4, true, 3},           {"RGBA plain, one strip", 4, false, 11},
    {"RGB, one strip", 3, true, 11}, {"five samples", 5, true, 4},
};

// Every layout of 8-bit deflate strips, with the predictor or without, in strips of a few rows or one,
// comes out as the same page stored uncompressed; so does one whose last strip holds more rows than the
// page has, as some writers leave it.
TEST(TiffDeflate, StripsShowThePageStoredUncompressed)
{
    for (const DeflateCase& c : kDeflateCases) {
        const QImage reference = LoadPictureData(DeflatePage(c, false), "tif", "plain.tif");
        ASSERT_EQ(reference.size(), QSize(kDeflateWidth, kDeflateHeight)) << c.name;
        EXPECT_EQ(LoadPictureData(DeflatePage(c, true), "tif", "deflate.tif"), reference) << c.name;
        EXPECT_EQ(LoadPictureData(DeflatePage(c, true, 2), "tif", "longer.tif"), reference) << c.name;
        EXPECT_EQ(LoadPictureData(DeflatePage(c, true), "tif", "deflate.tif", QSize(5, 4)),
                  LoadPictureData(DeflatePage(c, false), "tif", "plain.tif", QSize(5, 4)))
            << c.name;
    }
}

// A strip whose data ends halfway ends the picture there: the rows of the strips before it are shown, and
// the last rows are blank.
TEST(TiffDeflate, AStripWhoseDataEndsEarlyEndsThePicture)
{
    for (const DeflateCase& c : kDeflateCases) {
        if (c.rowsPerStrip >= std::uint32_t(kDeflateHeight))
            continue;
        const QImage reference = LoadPictureData(DeflatePage(c, false), "tif", "plain.tif");
        const QByteArray cut = DeflatePage(c, true, 0, [](int strip, QByteArray& bytes) {
            if (strip == 1)
                bytes.truncate(bytes.size() / 2);
        });
        const QImage image = LoadPictureData(cut, "tif", "cut.tif");
        ASSERT_EQ(image.size(), reference.size()) << c.name;
        EXPECT_EQ(image.copy(0, 0, kDeflateWidth, int(c.rowsPerStrip)), reference.copy(0, 0, kDeflateWidth, int(c.rowsPerStrip)))
            << c.name;
        const QRgb blank = reference.hasAlphaChannel() ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        for (int x = 0; x < kDeflateWidth; ++x)
            EXPECT_EQ(image.pixel(x, kDeflateHeight - 1), blank) << c.name << " at " << x;
    }
}

// ---- fields that promise more than the file holds

struct PromiseCase {
    const char* name;
    QByteArray bytes;
    std::int64_t pixels; // of the picture the fields describe
    const char* outcome; // the picture's size, or "refused"
};

// 65535 samples a pixel in one strip of a few bytes, which no compression makes that many samples of.
QByteArray ManySamplesInAShortStrip(std::uint32_t compression)
{
    return Tiff({Long(kWidth, {65535}), Long(kHeight, {900}), Short(kBits, {8}), Short(kCompression, {compression}),
                 Short(kPhotometric, {1}), Short(kSamples, {65535}), Long(kRowsPerStrip, {900}), Short(kPlanar, {1})},
                {Deflated(QByteArray(64, '\0'))});
}

// Four-bit palette indices among 65535 samples a pixel, stored uncompressed in a strip of 192 bytes.
QByteArray ManyPaletteSamples()
{
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 48; ++i)
        colours.push_back(std::uint32_t(i) * 1000);
    return Tiff({Long(kWidth, {65513}), Long(kHeight, {16}), Short(kBits, {4}), Short(kCompression, {kNone}),
                 Short(kPhotometric, {3}), Short(kSamples, {65535}), Long(kRowsPerStrip, {16}), Short(kPlanar, {1}),
                 Short(kColourMap, colours)},
                {QByteArray(192, '\x11')});
}

// A thousand pixels a row of 65535 grey samples each, in a compression that bounds nothing: a row alone
// would take 65 MB.
QByteArray ManySamplesInAnUnboundedCompression()
{
    return Tiff({Long(kWidth, {1000}), Long(kHeight, {16}), Short(kBits, {8}), Short(kCompression, {kZstd}),
                 Short(kPhotometric, {1}), Short(kSamples, {65535}), Long(kRowsPerStrip, {16}), Short(kPlanar, {1})},
                {QByteArray(100, '\x28')});
}

// A 16x16 picture in one 4096x4096 tile of a thousand 16-bit samples a pixel: 131 MB for its 16 rows.
QByteArray TileFarLargerThanThePicture()
{
    return Tiff({Long(kWidth, {16}), Long(kHeight, {16}), Short(kBits, {16}), Short(kCompression, {kZstd}),
                 Short(kPhotometric, {1}), Short(kSamples, {1000}), Short(kPlanar, {1}), Long(kTileWidth, {4096}),
                 Long(kTileLength, {4096})},
                {QByteArray(100, '\x28')}, true);
}

// A 100x100 RGB picture whose 65535 planes all share one small strip: the picture is three of them.
QByteArray ManyPlanesApart()
{
    const std::size_t planes = 65535;
    return Tiff({Long(kWidth, {100}), Long(kHeight, {100}), Short(kBits, {8}), Short(kCompression, {kDeflate}),
                 Short(kPhotometric, {2}), Short(kSamples, {65535}), Long(kRowsPerStrip, {100}), Short(kPlanar, {2})},
                {Deflated(QByteArray(100 * 100, '\x40'))}, false, std::vector<std::size_t>(planes, 0));
}

// CIE L*a*b* goes through libtiff's own conversion, which holds a whole strip: 32767 samples a pixel make
// this one 524 MB.
QByteArray LabWithManyExtraSamples()
{
    const std::uint32_t samples = 32767;
    return Tiff({Long(kWidth, {1000}), Long(kHeight, {16}), Short(kBits, {8}), Short(kCompression, {kZstd}),
                 Short(kPhotometric, {8}), Short(kSamples, {samples}), Long(kRowsPerStrip, {16}), Short(kPlanar, {1}),
                 Short(kExtraSamples, Repeated(0, samples - 3))},
                {QByteArray(100, '\x28')});
}

// A 4000x4000 RGB picture of 16-bit planes, each one strip: 32 MB a plane, deflated to a few kilobytes.
QByteArray LargePlanesInOneStripEach()
{
    return Tiff({Long(kWidth, {4000}), Long(kHeight, {4000}), Short(kBits, {16, 16, 16}),
                 Short(kCompression, {kDeflate}), Short(kPhotometric, {2}), Short(kSamples, {3}),
                 Long(kRowsPerStrip, {4000}), Short(kPlanar, {2})},
                {Deflated(QByteArray(4000 * 4000 * 2, '\x7f'))}, false, {0, 0, 0});
}

// A 2600x2600 page of 16-bit RGBA in one deflated tile, which rounds the picture up to 2608 pixels: the tile
// holds more than the 48 MB any picture may use for decoding, and no more than this picture may.
TEST(TiffMemory, APictureInOneLargeTileIsRead)
{
    const std::uint32_t side = 2600, tile = 2608;
    const QByteArray samples(qsizetype(tile) * tile * 8, '\x40');
    const QByteArray bytes = Tiff({Long(kWidth, {side}), Long(kHeight, {side}), Short(kBits, {16, 16, 16, 16}),
                                   Short(kCompression, {kDeflate}), Short(kPhotometric, {2}), Short(kSamples, {4}),
                                   Short(kPlanar, {1}), Short(kExtraSamples, {2}), Long(kTileWidth, {tile}),
                                   Long(kTileLength, {tile})},
                                  {Deflated(samples)}, true);
    const QImage image = LoadPictureData(bytes, "tif", "tile.tif");
    ASSERT_EQ(image.size(), QSize(int(side), int(side)));
    EXPECT_EQ(image.pixel(int(side) - 1, int(side) - 1), qRgba(0x40, 0x40, 0x40, 0x40));
}

// Each file is loaded where the address space may grow by the picture it describes and 64 MB more: a
// reader that allocates what the fields promise instead runs out of memory.
TEST(TiffMemory, FieldsThatPromiseMoreThanThePictureAreRefusedOrReadWithinThePicturesOwnRoom)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const PromiseCase cases[] = {
        {"65535 samples in a short deflated strip", ManySamplesInAShortStrip(kDeflate), 65535 * 900, "refused"},
        {"65535 samples in a short uncompressed strip", ManySamplesInAShortStrip(kNone), 65535 * 900, "refused"},
        {"65535 palette samples", ManyPaletteSamples(), 65513 * 16, "refused"},
        {"65535 samples in an unbounded compression", ManySamplesInAnUnboundedCompression(), 1000 * 16, "refused"},
        {"a tile far larger than the picture", TileFarLargerThanThePicture(), 16 * 16, "refused"},
        {"65535 planes apart", ManyPlanesApart(), 100 * 100, "100x100"},
        {"Lab with 32764 extra samples", LabWithManyExtraSamples(), 1000 * 16, "refused"},
        {"large planes in one strip each", LargePlanesInOneStripEach(), 4000 * 4000, "4000x4000"},
    };
    for (const PromiseCase& c : cases) {
        EXPECT_LT(c.bytes.size(), 1 << 20) << c.name;
        const long megabytes = long(c.pixels * 4 >> 20) + 64;
        const std::string result = LoadWithinMemory(c.bytes, "promise.tif", QSize(), megabytes);
        if (std::string(c.outcome) == "refused") {
            EXPECT_EQ(result.rfind("promise.tif: cannot read: ", 0), 0u) << c.name << ": " << result;
            EXPECT_EQ(result.find("out of memory"), std::string::npos) << c.name << ": " << result;
            EXPECT_EQ(result.find("emory allocation"), std::string::npos) << c.name << ": " << result;
        } else {
            EXPECT_EQ(result, c.outcome) << c.name;
        }
    }
}

// YCbCr goes through libtiff's own conversion, which decodes a whole strip: a strip of 95 rows of 1966335
// pixels in a compression that bounds nothing takes 747 MB for the conversion alone.
QByteArray WideYCbCrStrip()
{
    return Tiff({Long(kWidth, {1966335}), Long(kHeight, {95}), Short(kBits, {8, 8, 8}), Short(kCompression, {kZstd}),
                 Short(kPhotometric, {6}), Short(kSamples, {3}), Long(kRowsPerStrip, {95}), Short(kPlanar, {1})},
                {QByteArray(3000, '\x28')});
}

// Files of a few kilobytes whose pictures are far wider than high, shown on a screen or in a small cell:
// read into little more than what is shown, or refused before their decoding takes hundreds of megabytes.
TEST(TiffMemory, SmallFilesOfFarWiderPicturesCostLittle)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const std::string wide = LoadWithinMemory(QByteArray::fromStdString(testsupport::WhiteTiff(1966335, 42)),
                                              "wide.tif", QSize(1920, 1080), 96);
    EXPECT_EQ(wide, "655445x14");
    const std::string strip = LoadWithinMemory(WideYCbCrStrip(), "strip.tif", QSize(7, 5), 64);
    EXPECT_EQ(strip, "strip.tif: cannot read: the picture has far more pixels than its file could cost");
}

} // namespace

namespace {

// The first strip of a larger picture, the others' offsets past the end of the file: shown at once for a
// screen, the rows it holds at the top and the rest blank, without a blank stored row being made for each
// row the header promises (that took seconds here, and tens of seconds at 100000x100000). A picture whose
// stored pixels far outnumber what its file could cost is refused before anything is decoded.
TEST(TiffTime, OneStripOfALargePictureShowsItsRowsAndTheRestBlank)
{
    auto oneStrip = [](std::uint32_t side) {
        const std::uint32_t stripRows = 16;
        return Tiff({Long(kWidth, {side}), Long(kHeight, {side}), Short(kBits, {8}), Short(kCompression, {kDeflate}),
                     Short(kPhotometric, {1}), Short(kSamples, {1}), Long(kRowsPerStrip, {stripRows})},
                    {Deflated(QByteArray(int(side * stripRows), '\xff'))});
    };
    const QImage image = LoadPictureData(oneStrip(11500), "tif", "one strip.tif", QSize(1920, 1080));
    ASSERT_EQ(image.size(), QSize(2300, 2300)); // reduced by 5, the most that still covers 1920 columns
    EXPECT_EQ(image.pixel(500, 2), qRgb(255, 255, 255)) << Hex(image.pixel(500, 2));
    EXPECT_EQ(image.pixel(500, 3), qRgb(51, 51, 51)) << Hex(image.pixel(500, 3)); // 1 white row of 5
    EXPECT_EQ(image.pixel(500, 4), qRgb(0, 0, 0)) << Hex(image.pixel(500, 4));
    EXPECT_EQ(image.pixel(2299, 2299), qRgb(0, 0, 0));
    EXPECT_EQ(testsupport::PictureLoadErrorOf([&] {
                  LoadPictureData(oneStrip(100000), "tif", "huge.tif", QSize(1920, 1080));
              }),
              "huge.tif: cannot read: the picture has far more pixels than its file could cost");
}

} // namespace
