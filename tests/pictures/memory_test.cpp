#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include <cctype>

#include <string>
#include <vector>

#include "address_space.h"
#include "bytes.h"
#include "support/LargePictures.h"
#include "support/TempDir.h"

// Files of less than a megabyte that describe a large picture the way their formats allow (rows that share
// their data, long runs, a frame that is all one colour, deflated channels): each reader must show the
// picture in little more room than the picture itself takes. Files are read in pieces: what a reader holds of
// its file does not grow with the file.
namespace {

using pictures_address_space::LoadWithinMemory;
using pictures_bytes::Little;
using pictures_bytes::Big;

// An 8000x8000 RGB picture whose run-length rows all share one row of grey runs.
QByteArray SgiOfSharedRows()
{
    const int side = 8000, channels = 3;
    std::string header = Big(474, 2) + "\x01\x01" + Big(3, 2) + Big(side, 2) + Big(side, 2) + Big(channels, 2);
    header.resize(512, '\0');
    std::string row;
    for (int left = side; left > 0; left -= 127)
        row += std::string{char(std::min(left, 127)), char(0x80)};
    row += '\0';
    const std::uint32_t rowAt = std::uint32_t(512 + side * channels * 8);
    std::string tables;
    for (int i = 0; i < side * channels; ++i)
        tables += Big(rowAt, 4);
    for (int i = 0; i < side * channels; ++i)
        tables += Big(std::uint32_t(row.size()), 4);
    return QByteArray::fromStdString(header + tables + row);
}

// A 5000x5000 run-length Targa of 32-bit pixels whose alpha is all zero (an opaque picture), in packets of
// 128 pixels.
QByteArray TargaOfLongRuns()
{
    const int side = 5000;
    std::string file = std::string{0, 0, 10} + std::string(9, '\0') + Little(side, 2) + Little(side, 2) + "\x20\x28";
    const std::string packet = std::string{char(0xff), 0x40, 0x40, 0x40, 0};
    for (int pixels = side * side; pixels > 0; pixels -= 128)
        file += packet;
    return QByteArray::fromStdString(file);
}

// A 10000x10000 Animator Pro cel whose only frame is a black one: a hundred bytes for a hundred megapixels.
QByteArray CelOfABlackFrame()
{
    const int side = 10000;
    std::string header = Little(0, 4) + Little(0xAF12, 2) + Little(1, 2) + Little(side, 2) + Little(side, 2)
                         + Little(8, 2);
    header.resize(128, '\0');
    const std::string black = Little(6, 4) + Little(13, 2);
    const std::string frameBody = Little(1, 2) + std::string(8, '\0') + black;
    const std::string frame = Little(std::uint32_t(6 + frameBody.size()), 4) + Little(0xF1FA, 2) + frameBody;
    return QByteArray::fromStdString(header + frame);
}

std::string PspBlock(int kind, const std::string& body)
{
    return std::string("~BK\0", 4) + Little(std::uint32_t(kind), 2) + Little(std::uint32_t(body.size()), 4) + body;
}

std::string PspChunk(const std::string& fields) { return Little(std::uint32_t(fields.size() + 4), 4) + fields; }

// A 5000x5000 Paint Shop Pro composite of deflated red, green and blue channels of 25 MB each.
QByteArray PaintShopProOfDeflatedChannels()
{
    const int side = 5000;
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    signature.resize(32, '\0');
    const std::string attributes = Little(side, 4) + Little(side, 4) + std::string(8, '\0') + "\x01" + Little(2, 2)
                                   + Little(24, 2) + Little(3, 2) + Little(1 << 24, 4) + std::string(1, '\0')
                                   + Little(0, 4) + Little(0, 4) + Little(1, 2) + Little(1, 4);
    const QByteArray plane(side * side, '\x60');
    const std::string deflated = qCompress(plane, 9).mid(4).toStdString();
    std::string channels;
    for (int colour = 1; colour <= 3; ++colour)
        channels += PspBlock(5, PspChunk(Little(std::uint32_t(deflated.size()), 4) + Little(std::uint32_t(plane.size()), 4)
                                         + Little(0, 2) + Little(std::uint32_t(colour), 2))
                                    + deflated);
    const std::string image = PspChunk(Little(side, 4) + Little(side, 4) + Little(24, 2) + Little(2, 2) + Little(3, 2)
                                       + Little(1 << 24, 4) + Little(0, 2));
    const std::string bank = PspBlock(16, PspChunk(Little(1, 4)) + PspBlock(17, image + channels));
    return QByteArray::fromStdString(signature + Little(6, 2) + Little(0, 2) + PspBlock(0, PspChunk(attributes)) + bank);
}

// A 1x1 document of count visible layers, each of three raw channels.
QByteArray PaintShopProOfLayers(int count)
{
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    signature.resize(32, '\0');
    const std::string attributes = Little(1, 4) + Little(1, 4) + std::string(8, '\0') + "\x01" + Little(0, 2)
                                   + Little(24, 2) + Little(3, 2) + Little(1 << 24, 4) + std::string(1, '\0')
                                   + Little(0, 4) + Little(0, 4) + Little(1, 2) + Little(1, 4);
    const std::string rect = Little(0, 4) + Little(0, 4) + Little(1, 4) + Little(1, 4);
    const std::string info = Little(1, 2) + "L" + "\x01" + rect + rect + std::string{char(0xff), 0, 1, 0, 0}
                             + std::string(16 + 16 + 3, '\0');
    std::string channels;
    for (int colour = 1; colour <= 3; ++colour)
        channels += PspBlock(5, PspChunk(Little(1, 4) + Little(1, 4) + Little(0, 2) + Little(std::uint32_t(colour), 2)) + "\x80");
    std::string layers;
    for (int i = 0; i < count; ++i)
        layers += PspBlock(4, PspChunk(info) + PspChunk(Little(1, 2) + Little(3, 2)) + channels);
    return QByteArray::fromStdString(signature + Little(6, 2) + Little(0, 2) + PspBlock(0, PspChunk(attributes))
                                     + PspBlock(3, layers));
}

// A 1x1 document of one visible layer 100000000 pixels wide, its three channels deflated: 300 KB whose rows
// take 300 MB, refused before they are unpacked.
TEST(PictureMemory, PaintShopProLayersOfRowsFarLongerThanTheirFileCanPayForAreRefused)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const int width = 100'000'000;
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    signature.resize(32, '\0');
    const std::string attributes = Little(1, 4) + Little(1, 4) + std::string(8, '\0') + "\x01" + Little(2, 2)
                                   + Little(24, 2) + Little(3, 2) + Little(1 << 24, 4) + std::string(1, '\0')
                                   + Little(0, 4) + Little(0, 4) + Little(1, 2) + Little(1, 4);
    const std::string rect = Little(0, 4) + Little(0, 4) + Little(width, 4) + Little(1, 4);
    const std::string info = Little(1, 2) + "L" + "\x01" + rect + rect + std::string{char(0xff), 0, 1, 0, 0}
                             + std::string(16 + 16 + 3, '\0');
    const std::string deflated = qCompress(QByteArray(width, '\0'), 9).mid(4).toStdString();
    std::string channels;
    for (int colour = 1; colour <= 3; ++colour)
        channels += PspBlock(5, PspChunk(Little(std::uint32_t(deflated.size()), 4) + Little(width, 4) + Little(0, 2)
                                         + Little(std::uint32_t(colour), 2))
                                    + deflated);
    const std::string layer = PspBlock(4, PspChunk(info) + PspChunk(Little(1, 2) + Little(3, 2)) + channels);
    const QByteArray document = QByteArray::fromStdString(signature + Little(6, 2) + Little(0, 2)
                                                          + PspBlock(0, PspChunk(attributes)) + PspBlock(3, layer));
    EXPECT_LT(document.size(), 1 << 20);
    EXPECT_EQ(LoadWithinMemory(document, "long.psp", QSize(), 64),
              "long.psp: cannot read: the picture's rows are too long for the data its file holds");
}

// Visible layers are merged a row at a time with every one of their channels read beside the others, each
// with its own buffer and unpacking state: a document of more channels than 512 is refused rather than
// holding hundreds of them.
TEST(PictureMemory, PaintShopProDocumentsOfMoreChannelsThanAreMergedAtOnceAreRefused)
{
    EXPECT_EQ(pictures::LoadPictureData(PaintShopProOfLayers(170), "psp", "170.psp").pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    std::string message;
    try {
        pictures::LoadPictureData(PaintShopProOfLayers(171), "psp", "171.psp");
    } catch (const pictures::PictureLoadError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "171.psp: cannot read: too many layers to merge");
}

// Read from a file, each channel merged beside the others has a cursor of its own that reads ahead no more
// than its channel holds: a document of 510 one-byte channels takes little room, not a piece of the file's
// reading ahead for each.
TEST(PictureMemory, PaintShopProChannelsReadFromAFileHoldNoMoreThanTheirBytes)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    testsupport::TempDir dir;
    const std::string path = dir.write("layers.psp", PaintShopProOfLayers(170).toStdString()).string();
    const std::string result = testsupport::RunWithinMemory(16, [&] {
        const QImage image = pictures::LoadPicture(path);
        return std::to_string(image.width()) + "x" + std::to_string(image.height());
    });
    EXPECT_EQ(result, "1x1");
}

struct LargePictureCase {
    const char* name;
    QByteArray bytes;
    const char* file;
    int side;
};

TEST(PictureMemory, SmallFilesOfLargePicturesAreReadInLittleMoreThanThePicture)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const LargePictureCase cases[] = {
        {"SGI rows sharing their data", SgiOfSharedRows(), "shared.sgi", 8000},
        {"Targa runs", TargaOfLongRuns(), "runs.tga", 5000},
        {"Animator black frame", CelOfABlackFrame(), "black.cel", 10000},
        {"Paint Shop Pro deflated channels", PaintShopProOfDeflatedChannels(), "deflated.psp", 5000},
    };
    for (const LargePictureCase& c : cases) {
        EXPECT_LT(c.bytes.size(), 1 << 20) << c.name;
        const long pictureMegabytes = long(std::int64_t(c.side) * c.side * 4 >> 20);
        const std::string side = std::to_string(c.side);
        EXPECT_EQ(LoadWithinMemory(c.bytes, c.file, QSize(), pictureMegabytes + 64), side + "x" + side) << c.name;
    }
}

// Shown on a 1920x1080 screen, the same pictures are read shrunk to little more than the screen as their
// rows come: the room is what the largest of them takes at its own size less a third.
TEST(PictureMemory, SmallFilesOfLargePicturesShownOnAScreenAreReadShrunk)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const std::pair<LargePictureCase, const char*> cases[] = {
        {{"SGI rows sharing their data", SgiOfSharedRows(), "shared.sgi", 8000}, "2000x2000"},
        {{"Targa runs", TargaOfLongRuns(), "runs.tga", 5000}, "2500x2500"},
        {{"Animator black frame", CelOfABlackFrame(), "black.cel", 10000}, "2000x2000"},
        {{"Paint Shop Pro deflated channels", PaintShopProOfDeflatedChannels(), "deflated.psp", 5000}, "2500x2500"},
    };
    for (const auto& [c, shrunk] : cases)
        EXPECT_EQ(LoadWithinMemory(c.bytes, c.file, QSize(1920, 1080), 64), shrunk) << c.name;
}

// A run-length bitmap of 782 KB holds a 92000x1080 picture. Covering a 1920x1080 screen both ways it
// would be held whole (397 MB); shown there it takes a strip of 1920x22, so it is held at no more than eight
// screens' area, still far wider than the screen.
TEST(PictureMemory, PicturesFarLongerThanTheScreenAreHeldAtEightScreensAtMost)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const int width = 92000, height = 1080;
    std::string row;
    for (int left = width; left > 0; left -= 255)
        row += std::string{char(std::min(left, 255)), 1};
    row += std::string(2, '\0');
    std::string runs;
    for (int y = 0; y < height; ++y)
        runs += row;
    const std::string info = Little(40, 4) + Little(width, 4) + Little(height, 4) + Little(1, 2) + Little(8, 2)
                             + Little(1, 4) + std::string(12, '\0') + Little(2, 4) + Little(0, 4);
    const std::string table = std::string{0, 0, char(0xff), 0} + std::string{char(0xff), 0, 0, 0};
    const QByteArray bitmap = QByteArray::fromStdString("BM" + Little(std::uint32_t(62 + runs.size()), 4) + Little(0, 4)
                                                        + Little(62, 4) + info + table + runs);
    EXPECT_LT(bitmap.size(), 1 << 20);
    EXPECT_EQ(LoadWithinMemory(bitmap, "wide.bmp", QSize(1920, 1080), 64), "30667x360");
}

// Run-length files of a hundred bytes or so that claim 10000x10000 pixels: their data cannot hold one row,
// so nothing of the picture can be in them, and they are refused before anything is allocated.
TEST(PictureMemory, RunLengthFilesThatCannotHoldARowAreRefusedBeforeAllocating)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const int side = 10000;
    std::string runs;
    for (int i = 0; i < 29; ++i)
        runs += std::string{char(0xff), 1};
    const std::string info = Little(40, 4) + Little(side, 4) + Little(side, 4) + Little(1, 2) + Little(8, 2) + Little(1, 4)
                             + std::string(12, '\0') + Little(2, 4) + Little(0, 4);
    const std::string bitmap = "BM" + Little(120, 4) + Little(0, 4) + Little(62, 4) + info + std::string(8, '\0') + runs;

    std::string celHeader = Little(0, 4) + Little(0xAF12, 2) + Little(1, 2) + Little(side, 2) + Little(side, 2) + Little(8, 2);
    celHeader.resize(128, '\0');
    const std::string byteRuns = Little(6 + 12, 4) + Little(15, 2) + std::string{0, 127, 1, 127, 2, 127, 3, 127, 4, 127, 5, 127};
    const std::string frameBody = Little(1, 2) + std::string(8, '\0') + byteRuns;
    const std::string cel = celHeader + Little(std::uint32_t(6 + frameBody.size()), 4) + Little(0xF1FA, 2) + frameBody;

    std::string targa = std::string{0, 0, 11} + std::string(9, '\0') + Little(side, 2) + Little(side, 2) + "\x08\x20";
    for (int i = 0; i < 64; ++i)
        targa += std::string{char(0xff), 0x40};

    const std::pair<std::string, const char*> cases[] = {
        {bitmap, "probe.bmp"}, {cel, "probe.cel"}, {targa, "probe.tga"}};
    for (const auto& [bytes, file] : cases) {
        EXPECT_LT(bytes.size(), 200u) << file;
        EXPECT_EQ(LoadWithinMemory(QByteArray::fromStdString(bytes), file, QSize(), 16),
                  std::string(file) + ": cannot read: truncated data");
    }
}

// A run-length bitmap of 784 KB holds a picture of 100000000x1: a row the readers hold several of, of
// hundreds of megabytes each. It is refused before anything is allocated for it, shown large or small.
TEST(PictureMemory, RowsFarLongerThanTheirFileCanPayForAreRefused)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const int width = 100'000'000;
    std::string runs;
    for (int left = width; left > 0; left -= 255)
        runs += std::string{char(std::min(left, 255)), 1};
    const std::string info = Little(40, 4) + Little(width, 4) + Little(1, 4) + Little(1, 2) + Little(8, 2) + Little(1, 4)
                             + std::string(12, '\0') + Little(2, 4) + Little(0, 4);
    const QByteArray bitmap = QByteArray::fromStdString("BM" + Little(std::uint32_t(62 + runs.size()), 4) + Little(0, 4)
                                                        + Little(62, 4) + info + std::string(8, '\0') + runs);
    EXPECT_LT(bitmap.size(), 1 << 20);
    for (QSize target : {QSize(), QSize(1920, 1080)})
        EXPECT_EQ(LoadWithinMemory(bitmap, "long.bmp", target, 64),
                  "long.bmp: cannot read: the picture's rows are too long for the data its file holds");
}

// An icon whose bitmap claims 10000x10000 pixels of 32 bits and holds a few bytes of them.
QByteArray IconOfAPromisedBitmap()
{
    const std::string bitmap = Little(40, 4) + Little(10000, 4) + Little(20000, 4) + Little(1, 2) + Little(32, 2)
                               + std::string(24, '\0') + std::string(64, '\x7f');
    return QByteArray::fromStdString(Little(0, 2) + Little(1, 2) + Little(1, 2) + std::string(4, '\0') + Little(1, 2)
                                     + Little(32, 2) + Little(std::uint32_t(bitmap.size()), 4) + Little(22, 4) + bitmap);
}

// An icon whose one picture is a 36 MB PNG, as a hostile icon may make nearly all of its file: the picture is
// read in place from the icon's bytes, in a file or in memory, never copied out whole.
TEST(PictureMemory, AnIconsPngPictureIsReadInPlace)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    QImage grey(6000, 6000, QImage::Format_Grayscale8);
    grey.fill(0x80);
    QByteArray png;
    QBuffer buffer(&png);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(100); // stored without compression
    ASSERT_TRUE(writer.write(grey));
    grey = QImage();
    ASSERT_GT(png.size(), 36'000'000);
    const QByteArray icon = QByteArray::fromStdString(Little(0, 2) + Little(1, 2) + Little(1, 2) + std::string(4, '\0')
                                                      + Little(1, 2) + Little(8, 2) + Little(std::uint32_t(png.size()), 4)
                                                      + Little(22, 4))
                            + png;
    png.clear();
    EXPECT_EQ(LoadWithinMemory(icon, "large.ico", QSize(100, 100), 24), "100x100");
    testsupport::TempDir dir;
    const std::string path = dir.write("large.ico", icon.toStdString()).string();
    const std::string fromFile = testsupport::RunWithinMemory(24, [&] {
        const QImage image = pictures::LoadPicture(path, QSize(100, 100));
        return std::to_string(image.width()) + "x" + std::to_string(image.height());
    });
    EXPECT_EQ(fromFile, "100x100");
}

// A 10000x10000 Paintbrush picture whose rows are padded to 65535 bytes, of which the file holds a few runs.
QByteArray PaintbrushOfPaddedRows()
{
    std::string header = std::string{0x0A, 5, 1, 8} + Little(0, 4) + Little(9999, 2) + Little(9999, 2) + Little(72, 2)
                         + Little(72, 2) + std::string(49, '\0') + "\x01" + Little(65535, 2) + Little(1, 2);
    header.resize(128, '\0');
    return QByteArray::fromStdString(header + std::string(4000, char(0xff)));
}

// Headers that promise more than their files hold are refused before anything is allocated for the
// promise: here the room is only what the files themselves and 64 MB take.
TEST(PictureMemory, PromisesTheFileCannotKeepAreRefusedBeforeAllocating)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const std::pair<QByteArray, const char*> cases[] = {
        {IconOfAPromisedBitmap(), "promise.ico"},
        {PaintbrushOfPaddedRows(), "promise.pcx"},
    };
    for (const auto& [bytes, file] : cases) {
        const std::string result = LoadWithinMemory(bytes, file, QSize(), 64);
        EXPECT_EQ(result.rfind(std::string(file) + ": cannot read: ", 0), 0u) << result;
        EXPECT_EQ(result.find("out of memory"), std::string::npos) << result;
    }
}

// A flat JPEG of width x height whose data ends after its first row of blocks, as a file cut short leaves it.
QByteArray JpegOfOneRowOfBlocks(int width, int height)
{
    std::string jpeg = testsupport::FlatJpeg(width, 16, 200, 128, 128);
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg.replace(frame + 5, 2, Big(std::uint32_t(height), 2));
    return QByteArray::fromStdString(jpeg.substr(0, jpeg.size() - 2));
}

// Files of a few kilobytes that claim pictures of hundreds of megapixels, loaded for a screen or a small
// cell: each is refused before anything is allocated for its claim, or read into little more than the
// screen's picture.
TEST(PictureMemory, SmallFilesOfHugePicturesCostLittle)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const QSize screen(1920, 1080), cell(7, 5);
    struct Case {
        const char* file;
        QByteArray bytes;
        QSize target;
        const char* expected; // the size read, or the start of the refusal's reason
    };
    const Case cases[] = {
        {"promise.png", QByteArray::fromStdString(testsupport::PngPromise(100'000'000, 1)), screen, "truncated data"},
        {"one row.png", QByteArray::fromStdString(testsupport::WhitePng(100'000'000, 1, false)), screen,
         "the picture's rows are too long"},
        {"one row of blocks.jpg", JpegOfOneRowOfBlocks(60000, 60000), screen, "2500x2500"},
        {"one row of blocks.jpg", JpegOfOneRowOfBlocks(60000, 60000), cell, "8x8"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(c.bytes.size(), 64 * 1024) << c.file;
        const std::string result = LoadWithinMemory(c.bytes, c.file, c.target, 64);
        if (std::isdigit(static_cast<unsigned char>(c.expected[0])))
            EXPECT_EQ(result, c.expected) << c.file;
        else
            EXPECT_EQ(result.rfind(std::string(c.file) + ": cannot read: " + c.expected, 0), 0u) << result;
    }
}

} // namespace
