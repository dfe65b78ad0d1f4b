#include <QFile>
#include <gtest/gtest.h>

#include <string>

#include "pictures/PictureReaders.h"
#include "support/BlockAverage.h"

// The readers of pictures stored a row at a time (bitmaps, icons, Targa, Paintbrush, SGI, Netpbm, Animator,
// Dr. Halo, RLA, Paint Shop Pro, fax): shown small, each shrinks the picture by whole blocks as its rows
// come; cut short, each shows the rows its file holds.
namespace {

using pictures::LoadPicture;
using pictures::LoadPictureData;

const std::string kFixtures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";

QByteArray ReadFixture(const std::string& file)
{
    QFile in(QString::fromStdString(kFixtures + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

std::string ExtensionOf(const std::string& file) { return file.substr(file.rfind('.') + 1); }

std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

bool Near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// Each fixture shown at a target its 32x16 picture (the fax page's 1728x16) covers a whole number of times.
// Blocks are counted from the first row stored, so a picture stored bottom row first has its partial blocks
// at the top.
TEST(RowPictures, ShownSmallAreShrunkByWholeBlocks)
{
    struct Case {
        const char* fixture;
        QSize target;
        int factor;
        bool bottomFirst;
    };
    const Case cases[] = {
        {"quad_24.bmp", QSize(16, 8), 2, true},       {"quad_topdown.bmp", QSize(10, 5), 3, false},
        {"quad_rle8.bmp", QSize(10, 5), 3, true},     {"quad_rle4.bmp", QSize(6, 3), 5, true},
        {"quad_alpha.bmp", QSize(10, 5), 3, true},    {"quad_565.bmp", QSize(8, 4), 4, true},
        {"quad_os2.bmp", QSize(10, 5), 3, true},      {"quad_packed.dib", QSize(10, 5), 3, true},
        {"quad.ico", QSize(10, 5), 3, true},          {"quad_24.tga", QSize(10, 5), 3, true},
        {"quad_rle.tga", QSize(7, 3), 4, true},       {"quad_alpha.tga", QSize(10, 5), 3, true},
        {"quad_mapped.tga", QSize(16, 8), 2, true},   {"quad_topdown.tga", QSize(10, 5), 3, false},
        {"quad_24.pcx", QSize(10, 5), 3, false},      {"quad_8.pcx", QSize(10, 5), 3, false},
        {"quad_1.pcx", QSize(16, 8), 2, false},       {"quad_ega.pcx", QSize(10, 5), 3, false},
        {"quad_rle.sgi", QSize(10, 5), 3, true},      {"quad_verbatim.rgb", QSize(10, 5), 3, true},
        {"quad_16bit.sgi", QSize(10, 5), 3, true},    {"quad_alpha.rgba", QSize(10, 5), 3, true},
        {"quad.ppm", QSize(10, 5), 3, false},         {"quad_plain.ppm", QSize(16, 8), 2, false},
        {"quad.pgm", QSize(10, 5), 3, false},         {"quad.pbm", QSize(10, 5), 3, false},
        {"quad.cel", QSize(10, 5), 3, false},         {"quad_pro.pic", QSize(10, 5), 3, false},
        {"quad_pro.cel", QSize(10, 5), 3, false},     {"quad_fli.cel", QSize(10, 5), 3, false},
        {"quad_grey.cut", QSize(10, 5), 3, false},    {"quad.rla", QSize(10, 5), 3, true},
        {"quad_matte.rpf", QSize(10, 5), 3, true},    {"soft_edge_float.rla", QSize(10, 5), 3, true},
        {"quad_composite.psp", QSize(10, 5), 3, false}, {"quad_indexed.psp", QSize(8, 4), 4, false},
        {"quad_layers.psp", QSize(10, 5), 3, false},  {"quad_raw.fax", QSize(100, 5), 3, false},
    };
    for (const Case& c : cases) {
        const QImage whole = LoadPicture(kFixtures + c.fixture);
        const auto stored = [&c](const QImage& picture) { return c.bottomFirst ? picture.mirrored(false, true) : picture; };
        const QImage expected = stored(testsupport::BlockAverage(stored(whole), c.factor));
        const QImage image = LoadPicture(kFixtures + c.fixture, c.target);
        ASSERT_EQ(image.size(), expected.size()) << c.fixture;
        EXPECT_EQ(image.hasAlphaChannel(), whole.hasAlphaChannel()) << c.fixture;
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y), wanted = expected.pixel(x, y);
                const bool alphaRight = std::abs(qAlpha(pixel) - qAlpha(wanted)) <= 1;
                if ((!alphaRight || (qAlpha(wanted) != 0 && !Near(pixel, wanted, 1))) && ++wrong <= 3)
                    ADD_FAILURE() << c.fixture << " at " << x << "," << y << ": " << Hex(pixel) << " expected "
                                  << Hex(wanted);
            }
    }
}

// What a file cut short shows: the rows it holds whole, in the order it stores them, as the whole file shows
// them; the rest blank (black, or transparent where the picture has transparency).
TEST(RowPictures, CutShortShowTheRowsTheyHoldWhole)
{
    struct Case {
        const char* fixture;
        qsizetype cutBy; // bytes taken off the end
        bool bottomFirst;
    };
    const Case cases[] = {
        {"quad_24.bmp", 800, true},        {"quad_topdown.bmp", 300, false}, {"quad_rle8.bmp", 40, true},
        {"quad_rle4.bmp", 30, true},       {"quad_alpha.bmp", 1000, true},   {"quad_24.tga", 700, true},
        {"quad_rle.tga", 40, true},        {"quad_topdown.tga", 40, false}, {"quad_alpha.tga", 60, true},
        {"quad_24.pcx", 100, false},       {"quad_ega.pcx", 40, false},      {"quad_rle.sgi", 20, true},
        {"quad_verbatim.rgb", 200, true},  {"quad_alpha.rgba", 100, true},   {"quad.ppm", 800, false},
        {"quad_plain.pgm", 500, false},    {"quad.pbm", 20, false},          {"quad.cel", 200, false},
        {"quad_pro.pic", 200, false},      {"quad_pro.cel", 60, false},      {"quad_fli.cel", 60, false},
        {"quad.rla", 300, true},           {"quad_matte.rpf", 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray bytes = ReadFixture(c.fixture);
        const QImage whole = LoadPictureData(bytes, ExtensionOf(c.fixture), c.fixture);
        QImage cut;
        ASSERT_NO_THROW(cut = LoadPictureData(bytes.chopped(c.cutBy), ExtensionOf(c.fixture), c.fixture));
        ASSERT_EQ(cut.size(), whole.size());
        const bool transparent = whole.hasAlphaChannel();
        int held = 0, blank = 0;
        for (int i = 0; i < whole.height(); ++i) {
            const int y = c.bottomFirst ? whole.height() - 1 - i : i;
            bool same = true, empty = true;
            for (int x = 0; x < whole.width(); ++x) {
                same &= cut.pixel(x, y) == whole.pixel(x, y);
                empty &= transparent ? qAlpha(cut.pixel(x, y)) == 0 : cut.pixel(x, y) == qRgb(0, 0, 0);
            }
            if (same && blank == 0)
                ++held;
            else if (empty)
                ++blank;
            else
                ADD_FAILURE() << "row " << y << " is neither the whole picture's nor blank";
        }
        EXPECT_GT(held, 0);
        EXPECT_GT(blank, 0);
    }
}

// A run-length SGI row whose codes end before the row does (damage in the middle of a file) shows what it
// holds, the rest of that row blank; the other rows are shown as stored.
TEST(RowPictures, SgiRowEndedEarlyShowsWhatItHolds)
{
    // 3x2 grey, run-length: the bottom row (stored first) is one sample and an end code, the top row whole.
    std::string sgi("\x01\xda\x01\x01\x00\x02\x00\x03\x00\x02\x00\x01", 12);
    sgi.resize(512, '\0');
    const std::string table("\x00\x00\x02\x10\x00\x00\x02\x13"   // offsets: 528, 531
                            "\x00\x00\x00\x03\x00\x00\x00\x03",  // lengths: 3, 3
                            16);
    sgi += table + std::string("\x01\x50\x00\x03\xc8\x00", 6);
    QImage image;
    ASSERT_NO_THROW(image = LoadPictureData(QByteArray::fromStdString(sgi), "sgi", "ended.sgi"));
    ASSERT_EQ(image.size(), QSize(3, 2));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(image.pixel(x, 0), qRgb(200, 200, 200)) << x;
    EXPECT_EQ(image.pixel(0, 1), qRgb(80, 80, 80));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 0));
}

} // namespace
