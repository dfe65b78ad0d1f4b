#include <QBuffer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "pixels.h"
#include "pictures/PictureReaders.h"

// Bitmaps, icons and Paintbrush pictures that writers get slightly wrong in ways every other decoder reads
// past, each made here byte by byte.
namespace {

using pictures::LoadPictureData;
using pictures_bytes::Little;

using pictures_pixels::Expected;
using pictures_pixels::ExpectPixels;
using pictures_pixels::Hex;

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255);

// ---- Windows bitmaps

// The info header of a bitmap of the given depth, with the number of table colours it declares.
std::string InfoHeader(int width, int height, int bits, std::uint32_t colours)
{
    return Little(40, 4) + Little(std::uint32_t(width), 4) + Little(std::uint32_t(height), 4) + Little(1, 2)
           + Little(std::uint32_t(bits), 2) + Little(0, 4) + Little(0, 4) + Little(2835, 4) + Little(2835, 4)
           + Little(colours, 4) + Little(0, 4);
}

std::string Table(const std::vector<QRgb>& colours)
{
    std::string out;
    for (QRgb colour : colours)
        out += std::string{char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), '\0'};
    return out;
}

// A 4x2 bitmap of 8-bit indices (bottom row red and green, top row blue and white) after a table of four
// colours, with the given pixel offset and the given bytes between table and pixels.
QByteArray EightBitBitmap(std::uint32_t pixelOffset, const std::string& gap)
{
    const std::string body = InfoHeader(4, 2, 8, 4) + Table({kRed, kGreen, kBlue, kWhite}) + gap
                             + std::string{0, 0, 1, 1} + std::string{2, 2, 3, 3};
    return QByteArray::fromStdString("BM" + Little(std::uint32_t(14 + body.size()), 4) + Little(0, 4)
                                     + Little(pixelOffset, 4) + body);
}

// An offset no further than the headers' end leaves the colour table out of its count, as writers that
// forget it write it: the pixels follow the table. One beyond the table still counts, gap and all.
TEST(LenientBitmaps, PixelsFollowTheColourTableWhenTheOffsetLeavesItOut)
{
    const std::vector<Expected> quad = {{{0, 1}, kRed}, {{3, 1}, kGreen}, {{0, 0}, kBlue}, {{3, 0}, kWhite}};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"offset at the headers' end", EightBitBitmap(54, "")},
        {"offset 0", EightBitBitmap(0, "")},
        {"offset inside the info header", EightBitBitmap(30, "")},
        {"offset past the table and a gap", EightBitBitmap(54 + 16 + 6, "gapgap")},
    };
    for (const auto& c : cases)
        ExpectPixels(LoadPictureData(c.bytes, "bmp", "offset.bmp"), QSize(4, 2), quad, c.name);
}

// The 4-pixel rows need no padding; a 3-pixel row of 8 bits needs one byte, which some writers leave off the
// file's last row. Without a pixel of it, the row is not whole: the file shows only the row before it.
TEST(LenientBitmaps, TheLastRowsPaddingMayBeMissing)
{
    const std::string body = InfoHeader(3, 2, 8, 2) + Table({kRed, kGreen}) + std::string{0, 1, 0, 0}
                             + std::string{1, 0, 1};
    const QByteArray bytes = QByteArray::fromStdString("BM" + Little(std::uint32_t(14 + body.size()), 4) + Little(0, 4)
                                                       + Little(14 + 40 + 8, 4) + body);
    ExpectPixels(LoadPictureData(bytes, "bmp", "short.bmp"), QSize(3, 2),
                 {{{0, 1}, kRed}, {{1, 1}, kGreen}, {{0, 0}, kGreen}, {{1, 0}, kRed}, {{2, 0}, kGreen}},
                 "last row without padding");
    ExpectPixels(LoadPictureData(bytes.left(bytes.size() - 1), "bmp", "short.bmp"), QSize(3, 2),
                 {{{0, 1}, kRed}, {{1, 1}, kGreen}, {{0, 0}, qRgb(0, 0, 0)}, {{2, 0}, qRgb(0, 0, 0)}},
                 "last pixel missing");
}

// ---- Icons

// A bitmap as icons store it: the info header with twice the height, the colours, then the mask.
std::string IconBitmap(int width, int height, int bits, const std::vector<QRgb>& table, const std::string& colours,
                       const std::string& mask)
{
    return InfoHeader(width, height * 2, bits, std::uint32_t(table.size())) + Table(table) + colours + mask;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

struct IconEntry {
    int directoryWidth, directoryHeight, directoryBits; // as the directory gives them, which may be wrong
    std::string data;
};

QByteArray Icon(const std::vector<IconEntry>& entries)
{
    std::string directory = Little(0, 2) + Little(1, 2) + Little(std::uint32_t(entries.size()), 2);
    std::string data;
    std::size_t offset = 6 + 16 * entries.size();
    for (const IconEntry& e : entries) {
        directory += std::string{char(e.directoryWidth), char(e.directoryHeight), 0, 0} + Little(1, 2)
                     + Little(std::uint32_t(e.directoryBits), 2) + Little(std::uint32_t(e.data.size()), 4)
                     + Little(std::uint32_t(offset + data.size()), 4);
        data += e.data;
    }
    return QByteArray::fromStdString(directory + data);
}

// 4x2 pictures whose mask (rows of four bytes, bottom row first) lets the background through the right
// half of the bottom row: blue and white on top, red and (masked) green below.
const std::string kMask = std::string{0x30, 0, 0, 0} + std::string(4, '\0');
const std::vector<Expected> kMaskedQuad = {
    {{0, 1}, kRed}, {{3, 1}, qRgba(0, 0, 0, 0)}, {{2, 1}, qRgba(0, 0, 0, 0)}, {{0, 0}, kBlue}, {{3, 0}, kWhite}};

std::string Bgr(QRgb colour, int bytes)
{
    std::string out{char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
    if (bytes == 4)
        out += char(qAlpha(colour));
    return out;
}

std::string DirectRows(int bytes, QRgb alphaOf)
{
    auto row = [&](QRgb left, QRgb right) {
        std::string out;
        for (QRgb c : {left, left, right, right})
            out += Bgr((c & 0xffffff) | (alphaOf & 0xff000000), bytes);
        return out;
    };
    return row(kRed, kGreen) + row(kBlue, kWhite);
}

TEST(LenientIcons, TheMaskMakesTransparentWhatTheColoursCannot)
{
    const struct {
        const char* name;
        std::string bitmap;
    } cases[] = {
        {"24-bit colours", IconBitmap(4, 2, 24, {}, DirectRows(3, 0), kMask)},
        {"8-bit colours",
         IconBitmap(4, 2, 8, {kRed, kGreen, kBlue, kWhite}, std::string{0, 0, 1, 1, 2, 2, 3, 3}, kMask)},
        // A 32-bit picture whose alpha is all zero has none: the mask decides.
        {"32-bit colours without alpha", IconBitmap(4, 2, 32, {}, DirectRows(4, 0), kMask)},
    };
    for (const auto& c : cases)
        ExpectPixels(LoadPictureData(Icon({{4, 2, 24, c.bitmap}}), "ico", "mask.ico"), QSize(4, 2), kMaskedQuad, c.name);

    // Alpha of its own outranks the mask.
    const QImage alpha = LoadPictureData(Icon({{4, 2, 32, IconBitmap(4, 2, 32, {}, DirectRows(4, 0x80000000), kMask)}}),
                                         "ico", "alpha.ico");
    ExpectPixels(alpha, QSize(4, 2), {{{3, 1}, qRgba(0, 255, 0, 128)}, {{0, 0}, qRgba(0, 0, 255, 128)}}, "32-bit alpha");

    // No mask bit set: an opaque picture.
    const QImage opaque = LoadPictureData(Icon({{4, 2, 24, IconBitmap(4, 2, 24, {}, DirectRows(3, 0), std::string(8, '\0'))}}),
                                          "ico", "opaque.ico");
    EXPECT_FALSE(opaque.hasAlphaChannel());
}

// The pictures say their own size and depth; the directory's figures only locate them.
TEST(LenientIcons, ThePicturesOwnHeadersRankThemNotTheDirectory)
{
    QImage greenPng(16, 8, QImage::Format_RGB32);
    greenPng.fill(kGreen);
    const std::string png = Png(greenPng).toStdString();
    const std::string bitmap = IconBitmap(4, 2, 24, {}, DirectRows(3, 0), kMask);

    ExpectPixels(LoadPictureData(Icon({{16, 8, 500, png}}), "ico", "depth.ico"), QSize(16, 8), {{{3, 3}, kGreen}},
                 "a PNG the directory gives 500 bits a pixel");
    ExpectPixels(LoadPictureData(Icon({{0, 0, 32, bitmap}, {1, 1, 1, png}}), "ico", "rank.ico"), QSize(16, 8),
                 {{{3, 3}, kGreen}}, "a PNG the directory calls 1x1 beside a bitmap it calls 256x256");
    const std::string blackBitmap = IconBitmap(16, 8, 32, {}, std::string(16 * 8 * 4, '\0'), std::string(32, '\0'));
    ExpectPixels(LoadPictureData(Icon({{16, 8, 32, png}, {1, 1, 1, blackBitmap}}), "ico", "deeper.ico"), QSize(16, 8),
                 {{{3, 3}, qRgb(0, 0, 0)}}, "of two equal sizes, the 32-bit bitmap over the 24-bit PNG");
}

// ---- Paintbrush pictures

// Runs of at most 63 bytes, as Paintbrush packs a row.
std::string PcxRuns(const std::string& row)
{
    std::string out;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 63)
            ++run;
        if (run > 1 || std::uint8_t(row[i]) >= 0xC0)
            out += char(0xC0 | run);
        out += row[i];
        i += run;
    }
    return out;
}

// A Paintbrush picture of the given rows (every plane of a row after another, each bytesPerLine long).
QByteArray Pcx(int width, int bits, int planes, int bytesPerLine, const std::vector<std::string>& rows,
               const std::string& after = "")
{
    std::string header = std::string{0x0A, 5, 1, char(bits)} + Little(0, 2) + Little(0, 2)
                         + Little(std::uint32_t(width - 1), 2) + Little(std::uint32_t(rows.size() - 1), 2)
                         + Little(72, 2) + Little(72, 2) + std::string(48, '\0') + std::string{0, char(planes)}
                         + Little(std::uint32_t(bytesPerLine), 2) + Little(1, 2);
    header.resize(128, '\0');
    std::string data;
    for (const std::string& row : rows)
        data += PcxRuns(row);
    return QByteArray::fromStdString(header + data + after);
}

std::string GreyPalette()
{
    std::string palette = "\x0C";
    for (int i = 0; i < 256; ++i)
        palette += std::string(3, char(i));
    return palette;
}

// Rows padded by more than the two bytes that even lengths need: a one-bit picture 10 wide in rows of 6
// bytes, an 8-bit one 5 wide in rows of 9, and a 24-bit one 3 wide in planes of 8.
TEST(LenientPaintbrush, RowsPaddedBeyondTheirNeedAreRead)
{
    const std::string pad4(4, '\x55');
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
        std::vector<Expected> pixels;
    } cases[] = {
        {"1-bit", Pcx(10, 1, 1, 6, {std::string{char(0xff), char(0x00)} + pad4, std::string{0x00, char(0xff)} + pad4}),
         QSize(10, 2),
         {{{0, 0}, kWhite}, {{7, 0}, kWhite}, {{8, 0}, qRgb(0, 0, 0)}, {{0, 1}, qRgb(0, 0, 0)}, {{9, 1}, kWhite}}},
        {"8-bit", Pcx(5, 8, 1, 9, {std::string{10, 20, 30, 40, 50} + pad4, std::string(5, char(200)) + pad4}, GreyPalette()),
         QSize(5, 2),
         {{{0, 0}, qRgb(10, 10, 10)}, {{4, 0}, qRgb(50, 50, 50)}, {{2, 1}, qRgb(200, 200, 200)}}},
        {"24-bit", Pcx(3, 8, 3, 8, {std::string{char(255), 0, 0} + std::string(5, '\x11') + std::string{0, char(255), 0}
                                        + std::string(5, '\x22') + std::string{0, 0, char(255)} + std::string(5, '\x33')}),
         QSize(3, 1),
         {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{2, 0}, kBlue}}},
    };
    for (const auto& c : cases)
        ExpectPixels(LoadPictureData(c.bytes, "pcx", "padded.pcx"), c.size, c.pixels, c.name);
}

} // namespace
