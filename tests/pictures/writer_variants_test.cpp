#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "pixels.h"
#include "pictures/PictureReaders.h"

// Layouts that common writers use and that are easy to get wrong: each made here byte by byte, in the
// smallest picture that shows it.
namespace {

using pictures::LoadPictureData;
using pictures_bytes::Big;
using pictures_bytes::Little;

using pictures_pixels::Expected;
using pictures_pixels::ExpectPixels;
using pictures_pixels::Hex;

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0);

// ---- Paintbrush

// A Paintbrush header of the given layout with encoding byte 0: every row stored as it is.
std::string UncompressedPcxHeader(int width, int height, int bits, int planes, int bytesPerLine)
{
    std::string header = std::string{0x0A, 5, 0, char(bits)} + Little(0, 2) + Little(0, 2)
                         + Little(std::uint32_t(width - 1), 2) + Little(std::uint32_t(height - 1), 2) + Little(72, 2)
                         + Little(72, 2) + std::string(48, '\0') + std::string{0, char(planes)}
                         + Little(std::uint32_t(bytesPerLine), 2) + Little(1, 2);
    header.resize(128, '\0');
    return header;
}

// Bytes that a run-length reader would take for runs (0xC0 and above) must be read as they stand.
TEST(WriterVariants, UncompressedPaintbrushPicturesAreRead)
{
    std::string palette = "\x0C";
    for (QRgb colour : {kRed, kGreen, kBlue, kWhite})
        palette += std::string{char(qRed(colour)), char(qGreen(colour)), char(qBlue(colour))};
    palette.resize(769, '\0');
    const std::string eightBit = UncompressedPcxHeader(2, 2, 8, 1, 2) + std::string{0, 1} + std::string{2, 3} + palette;
    const std::string trueColour = UncompressedPcxHeader(2, 1, 8, 3, 2) + std::string{char(0xff), 0}
                                   + std::string{0, char(0xff)} + std::string{char(0xc8), char(0xc8)};
    const std::string bilevel = UncompressedPcxHeader(10, 1, 1, 1, 2) + std::string{char(0xc1), char(0x40)};
    const struct {
        const char* name;
        std::string bytes;
        QSize size;
        std::vector<Expected> pixels;
    } cases[] = {
        {"8-bit", eightBit, QSize(2, 2), {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}}},
        {"24-bit", trueColour, QSize(2, 1), {{{0, 0}, qRgb(255, 0, 200)}, {{1, 0}, qRgb(0, 255, 200)}}},
        {"1-bit", bilevel, QSize(10, 1),
         {{{0, 0}, kWhite}, {{1, 0}, kWhite}, {{2, 0}, kBlack}, {{7, 0}, kWhite}, {{8, 0}, kBlack}, {{9, 0}, kWhite}}},
    };
    for (const auto& c : cases)
        ExpectPixels(LoadPictureData(QByteArray::fromStdString(c.bytes), "pcx", "plain.pcx"), c.size, c.pixels, c.name);
}

// ---- Targa

std::string TargaHeader(int mapType, int imageType, int mapLength, int mapBits, int width, int height, int bits,
                        int descriptor)
{
    return std::string{0, char(mapType), char(imageType)} + Little(0, 2) + Little(std::uint32_t(mapLength), 2)
           + std::string(1, char(mapBits)) + Little(0, 2) + Little(0, 2) + Little(std::uint32_t(width), 2)
           + Little(std::uint32_t(height), 2) + std::string{char(bits), char(descriptor)};
}

// One bit a pixel, 1 white, each row starting on a byte, bottom row first.
TEST(WriterVariants, OneBitGreyTargaIsRead)
{
    const std::string bytes = TargaHeader(0, 3, 0, 0, 10, 2, 1, 0) + std::string{char(0x80), char(0x40)}
                              + std::string{0x7f, char(0x80)};
    ExpectPixels(LoadPictureData(QByteArray::fromStdString(bytes), "tga", "bilevel.tga"), QSize(10, 2),
                 {{{0, 1}, kWhite}, {{1, 1}, kBlack}, {{9, 1}, kWhite}, {{8, 1}, kBlack},
                  {{0, 0}, kBlack}, {{1, 0}, kWhite}, {{7, 0}, kWhite}, {{8, 0}, kWhite}, {{9, 0}, kBlack}},
                 "1-bit grey");
}

TEST(WriterVariants, ThirtyTwoBitTargaColourMapsKeepTheirAlpha)
{
    const std::string map = std::string{0, 0, char(0xff), char(0xff)} + std::string{0, char(0xff), 0, char(0x80)}
                            + std::string{char(0xff), 0, 0, 0};
    const std::string bytes = TargaHeader(1, 1, 3, 32, 3, 1, 8, 0x20) + map + std::string{0, 1, 2};
    ExpectPixels(LoadPictureData(QByteArray::fromStdString(bytes), "tga", "mapped.tga"), QSize(3, 1),
                 {{{0, 0}, kRed}, {{1, 0}, qRgba(0, 255, 0, 0x80)}, {{2, 0}, qRgba(0, 0, 0, 0)}}, "32-bit map");
}

// ---- Windows bitmaps

std::string InfoHeader(int width, int height, int bits, std::uint32_t compression, std::uint32_t colours)
{
    return Little(40, 4) + Little(std::uint32_t(width), 4) + Little(std::uint32_t(height), 4) + Little(1, 2)
           + Little(std::uint32_t(bits), 2) + Little(compression, 4) + Little(0, 4) + Little(2835, 4)
           + Little(2835, 4) + Little(colours, 4) + Little(0, 4);
}

QByteArray Bitmap(const std::string& body, std::uint32_t pixelOffset)
{
    return QByteArray::fromStdString("BM" + Little(std::uint32_t(14 + body.size()), 4) + Little(0, 4)
                                     + Little(pixelOffset, 4) + body);
}

// The header counts colours it has no table of, as a palette to suggest for small displays; the pixel offset
// says the pixels follow the header, and so they do.
TEST(WriterVariants, DirectColourBitmapsNeedNoTableTheHeaderCounts)
{
    auto bgr = [](QRgb c) { return std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c))}; };
    const std::string pixels = bgr(kBlue) + bgr(kWhite) + std::string(2, '\0') + bgr(kRed) + bgr(kGreen) + std::string(2, '\0');
    const QImage image = LoadPictureData(Bitmap(InfoHeader(2, 2, 24, 0, 256) + pixels, 54), "bmp", "phantom.bmp");
    ExpectPixels(image, QSize(2, 2), {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}},
                 "24-bit with 256 colours declared");
}

std::string BgrTable(const std::vector<QRgb>& colours)
{
    std::string out;
    for (QRgb colour : colours)
        out += std::string{char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), '\0'};
    return out;
}

// A negative height stores the rows top first, run-length coded or not.
TEST(WriterVariants, RunLengthBitmapsMayBeStoredTopDown)
{
    const std::string rle8 = std::string{2, 0, 2, 1, 0, 0} + std::string{2, 2, 2, 3, 0, 1};
    const std::string rle4 = std::string{2, 0x00, 2, 0x11, 0, 0} + std::string{2, 0x22, 2, 0x33, 0, 1};
    const std::string table = BgrTable({kRed, kGreen, kBlue, kWhite});
    const std::vector<Expected> quad = {{{0, 0}, kRed}, {{3, 0}, kGreen}, {{0, 1}, kBlue}, {{3, 1}, kWhite}};
    const std::pair<const char*, std::string> cases[] = {
        {"RLE8", InfoHeader(4, -2, 8, 1, 4) + table + rle8},
        {"RLE4", InfoHeader(4, -2, 4, 2, 4) + table + rle4},
    };
    for (const auto& [name, body] : cases)
        ExpectPixels(LoadPictureData(Bitmap(body, 14 + 40 + 16), "bmp", "topdown.bmp"), QSize(4, 2), quad, name);
}

// ---- Paint Shop Pro

std::string PspBlock(int kind, const std::string& body)
{
    return std::string("~BK\0", 4) + Little(std::uint32_t(kind), 2) + Little(std::uint32_t(body.size()), 4) + body;
}

std::string PspChunk(const std::string& fields) { return Little(std::uint32_t(fields.size() + 4), 4) + fields; }

// Uncompressed red, green and blue channels of a 2x1 bitmap.
std::string PspChannels(const char (&samples)[3][2])
{
    std::string channels;
    for (int colour = 1; colour <= 3; ++colour)
        channels += PspBlock(5, PspChunk(Little(2, 4) + Little(2, 4) + Little(0, 2) + Little(std::uint32_t(colour), 2))
                                    + std::string(samples[colour - 1], 2));
    return channels;
}

const char kRedGreen[3][2] = {{char(0xff), 0}, {0, char(0xff)}, {0, 0}};
const char kBlackBlack[3][2] = {{0, 0}, {0, 0}, {0, 0}};

// A 2x1 document of file format 10, its main blocks after the image attributes given, then one
// uncompressed layer of the colours given, whose layer block keeps an extension block between its
// information and its bitmap.
QByteArray PaintShopPro2x1(const std::string& blocks, const char (&layerSamples)[3][2])
{
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    signature.resize(32, '\0');
    const std::string attributes = Little(2, 4) + Little(1, 4) + std::string(8, '\0') + "\x01" + Little(0, 2)
                                   + Little(24, 2) + Little(1, 2) + Little(1 << 24, 4) + std::string(1, '\0')
                                   + Little(0, 4) + Little(0, 4) + Little(1, 2) + Little(1, 4);
    const std::string rect = Little(0, 4) + Little(0, 4) + Little(2, 4) + Little(1, 4);
    const std::string info = Little(4, 2) + "quad" + "\x01" + rect + rect + std::string{char(0xff), 0, 1, 0, 0}
                             + std::string(16 + 16 + 3, '\0');
    const std::string extension = PspBlock(33, PspChunk(Little(0, 4)) + std::string(12, '\x07'));
    const std::string layer = PspBlock(
        4, PspChunk(info) + extension + PspChunk(Little(1, 2) + Little(3, 2)) + PspChannels(layerSamples));
    return QByteArray::fromStdString(signature + Little(10, 2) + Little(0, 2) + PspBlock(0, PspChunk(attributes))
                                     + blocks + PspBlock(3, layer));
}

TEST(WriterVariants, PaintShopProLayersMayCarryExtensionBlocks)
{
    ExpectPixels(LoadPictureData(PaintShopPro2x1("", kRedGreen), "psp", "extension.psp"), QSize(2, 1),
                 {{{0, 0}, kRed}, {{1, 0}, kGreen}}, "format 10 layer");
}

// A composite's attributes block is followed by the block of its bitmap (its channels after a chunk of their
// counts) or by JPEG data; a thumbnail comes first. The composite is shown where it has channels (the layer
// is black), the layers where it has none (the layer is red and green).
TEST(WriterVariants, PaintShopProCompositesKeepTheirBitmapInTheBlockAfterTheirAttributes)
{
    auto attributes = [](int width, int height, int kind) {
        return PspBlock(17, PspChunk(Little(std::uint32_t(width), 4) + Little(std::uint32_t(height), 4) + Little(24, 2)
                                     + Little(0, 2) + Little(3, 2) + Little(1 << 24, 4)
                                     + Little(std::uint32_t(kind), 2)));
    };
    const std::string counts = PspChunk(Little(1, 2) + Little(3, 2));
    const char kBlue1x1[3][2] = {{0, 0}, {0, 0}, {char(0xff), 0}};
    const std::string thumbnail = attributes(1, 1, 1) + PspBlock(9, counts + PspChannels(kBlue1x1));
    const std::string bitmap = PspBlock(9, counts + PspChannels(kRedGreen));
    const std::string jpeg = PspBlock(18, PspChunk(Little(0, 4) + Little(0, 4) + Little(0, 2)));
    auto bank = [](const std::string& composites) { return PspBlock(16, PspChunk(Little(2, 4)) + composites); };
    const std::pair<const char*, QByteArray> cases[] = {
        {"bitmap", PaintShopPro2x1(bank(thumbnail + attributes(2, 1, 0) + bitmap), kBlackBlack)},
        {"JPEG", PaintShopPro2x1(bank(thumbnail + attributes(2, 1, 0) + jpeg), kRedGreen)},
    };
    for (const auto& [name, bytes] : cases)
        ExpectPixels(LoadPictureData(bytes, "psp", "composite.psp"), QSize(2, 1), {{{0, 0}, kRed}, {{1, 0}, kGreen}},
                     name);
}

// ---- Wavefront RLA

// A grey picture of floating-point samples in little-endian order, rows bottom first.
QByteArray LittleEndianFloatRla(const std::vector<std::vector<float>>& rowsBottomFirst)
{
    const int width = int(rowsBottomFirst.front().size()), height = int(rowsBottomFirst.size());
    std::string header(740, '\0');
    auto put = [&header](std::size_t at, const std::string& bytes) { header.replace(at, bytes.size(), bytes); };
    const std::string window = Big(0, 2) + Big(std::uint32_t(width - 1), 2) + Big(0, 2) + Big(std::uint32_t(height - 1), 2);
    put(0, window + window + Big(1, 2) + Big(4, 2) + Big(1, 2) + Big(0, 2) + Big(0, 2) + Big(0xfffe, 2));
    put(658, Big(32, 2));
    std::vector<std::string> rows;
    for (const std::vector<float>& samples : rowsBottomFirst) {
        std::string data;
        for (float sample : samples) {
            std::uint32_t bits;
            std::memcpy(&bits, &sample, sizeof bits);
            data += Little(bits, 4);
        }
        rows.push_back(Big(std::uint32_t(data.size()), 2) + data);
    }
    std::string table, body;
    std::uint32_t offset = 740 + 4 * std::uint32_t(height);
    for (const std::string& row : rows) {
        table += Big(offset, 4);
        offset += std::uint32_t(row.size());
        body += row;
    }
    return QByteArray::fromStdString(header + table + body);
}

// 0.0941 (0x3dc0c0c1) read in the other byte order is -24.09, a number as plausible on its own but no light;
// the rows of 0.5 settle the order for the whole file, and so does the sign in a picture of 0.0941 alone.
TEST(WriterVariants, FloatRlaSamplesTakeOneByteOrderForTheWholeFile)
{
    float ambiguous;
    const std::uint32_t bits = 0x3dc0c0c1;
    std::memcpy(&ambiguous, &bits, sizeof ambiguous);
    const QByteArray bytes = LittleEndianFloatRla({{0.5f, 0.5f}, {ambiguous, ambiguous}, {0.5f, 1.0f}});
    const QRgb grey = qRgb(24, 24, 24), half = qRgb(128, 128, 128);
    ExpectPixels(LoadPictureData(bytes, "rla", "float.rla"), QSize(2, 3),
                 {{{0, 2}, half}, {{0, 1}, grey}, {{1, 1}, grey}, {{0, 0}, half}, {{1, 0}, kWhite}}, "little-endian floats");
    const QByteArray flat = LittleEndianFloatRla({{ambiguous, ambiguous}, {ambiguous, ambiguous}});
    ExpectPixels(LoadPictureData(flat, "rla", "flat.rla"), QSize(2, 2), {{{0, 0}, grey}, {{1, 1}, grey}},
                 "one little-endian colour");
}

} // namespace
