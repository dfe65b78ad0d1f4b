#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

#include "pictures/PictureReaders.h"
#include "support/DetailedPicture.h"
#include "support/JpegWriter.h"
#include "support/LargePictures.h"
#include "support/MemoryCap.h"
#include "support/PictureLoadErrorOf.h"

// A picture shown at its own size but only in part: what the readers keep is exactly the part of the whole
// picture, turned upright, and it is all they hold.
namespace {

using pictures::LoadPictureData;
using testsupport::PictureLoadErrorOf;
using testsupport::DetailColour;
using testsupport::DetailedPicture;
using testsupport::WithExifOrientation;

QByteArray Fixture(const std::string& file)
{
    QFile in(QString::fromStdString(std::string(SLIDEMERE_FIXTURES) + "/pictures/" + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

struct PartCase {
    std::string name;
    std::string extension;
    QByteArray bytes;
};

std::vector<PartCase> PartCases()
{
    using testsupport::WriteJpeg;
    // Wider and higher than the margins the JPEG reader decodes round a part, at sizes that end in a part of
    // a block.
    const QImage detail = DetailedPicture(333, 250);
    struct Sampling {
        const char* name;
        int h, v;
        bool progressive;
    };
    const Sampling samplings[] = {{"4:2:0", 2, 2, false}, {"4:2:2", 2, 1, false}, {"4:4:0", 1, 2, false},
                                  {"4:4:4", 1, 1, false}, {"progressive 4:2:0", 2, 2, true}};
    std::vector<PartCase> cases;
    for (const Sampling& s : samplings) {
        const std::string jpeg = WriteJpeg(detail, s.h, s.v, s.progressive);
        for (int orientation = 1; orientation <= 8; ++orientation)
            cases.push_back({std::string("JPEG ") + s.name + " orientation " + std::to_string(orientation), "jpg",
                             WithExifOrientation(QByteArray::fromStdString(jpeg), orientation)});
    }
    for (const char* file : {"quad_cmyk.jpg", "quad_gray.jpg"})
        cases.push_back({file, "jpg", Fixture(file)});
    for (bool interlaced : {false, true})
        cases.push_back({interlaced ? "interlaced PNG" : "PNG", "png",
                         QByteArray::fromStdString(testsupport::RgbaPng(
                             77, 61, interlaced, [](int x, int y) { return DetailColour(x, y, true); }))});
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string file = "png_tiff/orientation" + std::to_string(orientation) + ".tif";
        cases.push_back({file, "tif", Fixture(file)});
    }
    for (const char* file : {"png_tiff/ycbcr_jpeg.tif", "png_tiff/old_jpeg.tif", "png_tiff/rgba_associated.tif",
                             "png_tiff/planar16_tiled.tif", "png_tiff/one_tile.tif", "png_tiff/palette4.tif"})
        cases.push_back({file, "tif", Fixture(file)});
    for (const char* file : {"quad_rle.psd", "quad_alpha.psd", "quad_16bit.psd", "quad_raw.psd"})
        cases.push_back({file, "psd", Fixture(file)});
    // Readers of pictures stored a row at a time, in each order and layout they store rows in.
    for (const char* file : {"quad_24.bmp", "quad_topdown.bmp", "quad_rle4.bmp", "quad_alpha.bmp", "quad.ico",
                             "quad_alpha.tga", "quad_rle.tga", "quad_topdown.tga", "quad_24.pcx", "quad_ega.pcx",
                             "quad_rle.sgi", "quad_verbatim.rgb", "quad_alpha.rgba", "quad.ppm", "quad_plain.pgm",
                             "quad.pbm", "quad.cel", "quad_pro.pic", "quad_pro.cel", "quad_fli.cel", "quad_grey.cut",
                             "quad.rla", "quad_matte.rpf", "quad_composite.psp", "quad_indexed.psp",
                             "quad_layers.psp", "quad_raw.fax"})
        cases.push_back({file, file + std::string(file).rfind('.') + 1, Fixture(file)});
    return cases;
}

// Corners, single pixels, bands across and down, an inner part at odd places, and one reaching beyond the
// picture, which is cut to it.
std::vector<QRect> Parts(QSize size)
{
    const int w = size.width(), h = size.height();
    return {QRect(0, 0, w, h),          QRect(0, 0, 1, 1),          QRect(w - 1, h - 1, 1, 1),
            QRect(w / 3, h / 4, w / 2, h / 3), QRect(0, 0, w / 5 + 1, h), QRect(0, h - h / 3, w, h / 3),
            QRect(w / 2 + 1, 1, w / 2 - 1, h / 2), QRect(w - 7, h - 5, 40, 40), QRect(-3, -2, w / 4 + 3, h / 5 + 2)};
}

TEST(PictureParts, AreExactlyThePartsOfTheWholePicture)
{
    for (const PartCase& c : PartCases()) {
        SCOPED_TRACE(c.name);
        QImage whole;
        ASSERT_NO_THROW(whole = LoadPictureData(c.bytes, c.extension, c.name));
        for (const QRect& part : Parts(whole.size())) {
            SCOPED_TRACE(std::to_string(part.x()) + "," + std::to_string(part.y()) + " " + std::to_string(part.width())
                         + "x" + std::to_string(part.height()));
            std::vector<QSize> asked;
            QImage kept;
            ASSERT_NO_THROW(kept = LoadPictureData(c.bytes, c.extension, c.name, QSize(), [&](QSize upright) {
                asked.push_back(upright);
                return part;
            }));
            EXPECT_EQ(asked, std::vector<QSize>{whole.size()});
            const QImage expected = whole.copy(part & whole.rect());
            ASSERT_EQ(kept.size(), expected.size());
            ASSERT_EQ(kept.format(), expected.format());
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    ASSERT_EQ(kept.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

// A part is read at the picture's own size, also when a target size would have it shrunk, and so is the
// whole picture where the part is null.
TEST(PictureParts, AreReadAtThePicturesOwnSize)
{
    const QByteArray jpeg = QByteArray::fromStdString(testsupport::WriteJpeg(DetailedPicture(320, 240), 2, 2, false));
    const QImage whole = LoadPictureData(jpeg, "jpg", "detail.jpg");
    const QImage part =
        LoadPictureData(jpeg, "jpg", "detail.jpg", QSize(40, 30), [](QSize) { return QRect(10, 20, 30, 40); });
    EXPECT_EQ(part, whole.copy(10, 20, 30, 40));
    EXPECT_EQ(LoadPictureData(jpeg, "jpg", "detail.jpg", QSize(40, 30), [](QSize) { return QRect(); }), whole);
    EXPECT_EQ(LoadPictureData(jpeg, "jpg", "detail.jpg", QSize(40, 30)).size(), QSize(40, 30));
    const QByteArray metafile = Fixture("quad.wmf");
    EXPECT_EQ(LoadPictureData(metafile, "wmf", "quad.wmf", QSize(8, 4), [](QSize) { return QRect(); }),
              LoadPictureData(metafile, "wmf", "quad.wmf"));
}

// Damage after the part is found as when the whole picture is read, and a part outside the picture is no
// part of it.
TEST(PictureParts, AreRefusedWhereTheWholePictureIsOrWhereTheyLieOutside)
{
    const std::string jpeg = testsupport::WriteJpeg(DetailedPicture(320, 240), 2, 2, false);
    const std::string png = testsupport::RgbaPng(64, 64, false, [](int x, int y) { return DetailColour(x, y, true); });
    const PartCase damaged[] = {
        {"cut-in-first-row.jpg", "jpg", QByteArray::fromStdString(jpeg.substr(0, jpeg.find("\xff\xda") + 40))},
        {"cut-in-first-row.png", "png", QByteArray::fromStdString(png.substr(0, 60))},
        {"cut-short.psd", "psd", Fixture("quad_rle.psd").chopped(40)},
    };
    const auto topLeft = [](QSize) { return QRect(0, 0, 8, 4); };
    for (const PartCase& c : damaged) {
        EXPECT_NE(PictureLoadErrorOf([&] { LoadPictureData(c.bytes, c.extension, c.name); }), "no error") << c.name;
        EXPECT_NE(PictureLoadErrorOf([&] { LoadPictureData(c.bytes, c.extension, c.name, QSize(), topLeft); }), "no error")
            << c.name;
    }
    for (const char* file :
         {"quad_baseline.jpg", "quad.png", "png_tiff/orientation6.tif", "quad_rle.psd", "quad_24.bmp"}) {
        const std::string message = PictureLoadErrorOf([&] {
            LoadPictureData(Fixture(file), file + std::string(file).rfind('.') + 1, file, QSize(),
                            [](QSize size) { return QRect(size.width(), 0, 5, 5); });
        });
        EXPECT_EQ(message, std::string(file) + ": cannot read: the part to keep lies outside the picture");
    }
    // Cut after its first rows, a PNG shows them, whole or in part alike.
    const QByteArray cut = QByteArray::fromStdString(png.substr(0, png.size() * 2 / 3));
    const QImage cutWhole = LoadPictureData(cut, "png", "cut-short.png");
    EXPECT_EQ(LoadPictureData(cut, "png", "cut-short.png", QSize(), [](QSize) { return QRect(8, 40, 30, 24); }),
              cutWhole.copy(8, 40, 30, 24));
}

const QSize kCell(1920, 1080);

// The places a cell of a screen's size may take of a picture far larger than it.
std::vector<QRect> CellPlaces(QSize picture)
{
    const int right = picture.width() - kCell.width(), bottom = picture.height() - kCell.height();
    return {QRect(QPoint(0, 0), kCell), QRect(QPoint(right, 0), kCell), QRect(QPoint(0, bottom), kCell),
            QRect(QPoint(right, bottom), kCell), QRect(QPoint(right / 2, bottom / 2), kCell)};
}

// Stored far above the pixel limit, and held at a screen's size: little more than the part is held, wherever
// it lies (32 MB is four screens; whole, any of these is 432 MB).
TEST(PictureParts, OfPicturesAboveThePixelLimitHoldLittleMoreThanThePart)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    using namespace testsupport;
    struct Large {
        const char* name;
        std::string extension;
        QByteArray bytes;
        QRgb colour;
    };
    const QByteArray red = QByteArray::fromStdString(FlatJpeg(12000, 9000, 76, 85, 255));
    const QRgb white = qRgb(255, 255, 255);
    const Large cases[] = {
        {"12000x9000 JPEG", "jpg", red, qRgb(254, 0, 0)},
        {"12000x9000 JPEG turned", "jpg", WithExifOrientation(red, 6), qRgb(254, 0, 0)},
        {"12000x9000 PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, false)), white},
        {"12000x9000 interlaced PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, true)), white},
        {"12000x9000 TIFF", "tif", QByteArray::fromStdString(WhiteTiff(12000, 9000)), qRgb(255, 255, 255)},
        {"12000x9000 Photoshop", "psd", QByteArray::fromStdString(FlatPhotoshop(12000, 9000, 20, 200, 120)),
         qRgb(20, 200, 120)},
    };
    for (const Large& c : cases) {
        const QSize upright = std::string(c.name).find("turned") != std::string::npos ? QSize(9000, 12000)
                                                                                       : QSize(12000, 9000);
        for (const QRect& place : CellPlaces(upright)) {
            const std::string result = RunWithinMemory(32, [&] {
                const QImage image = LoadPictureData(c.bytes, c.extension, c.name, QSize(), [&](QSize size) {
                    return size == upright ? place : QRect();
                });
                const bool flat = image.pixel(0, 0) == image.pixel(image.width() - 1, image.height() - 1);
                return std::to_string(image.width()) + "x" + std::to_string(image.height())
                       + (flat ? " flat" : " not flat");
            });
            EXPECT_EQ(result, "1920x1080 flat") << c.name << " at " << place.x() << "," << place.y();
        }
        const QRgb corner = LoadPictureData(c.bytes, c.extension, c.name, QSize(), [](QSize) {
                                return QRect(0, 0, 2, 2);
                            }).pixel(1, 1);
        const int distance = std::abs(qRed(corner) - qRed(c.colour)) + std::abs(qGreen(corner) - qGreen(c.colour))
                             + std::abs(qBlue(corner) - qBlue(c.colour));
        EXPECT_LE(distance, 4) << c.name;
    }
}

// A part is small, but the picture it is part of must still be one its file can hold: a 100000x100000
// bitmap of a few hundred bytes is refused, part or not, before anything is allocated for it.
TEST(PictureParts, OfPicturesTheirFileCannotHoldAreRefused)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const QByteArray bytes = Fixture("damaged/huge_dimensions.bmp");
    const std::string message = testsupport::RunWithinMemory(32, [&] {
        return PictureLoadErrorOf([&] {
            LoadPictureData(bytes, "bmp", "huge.bmp", QSize(), [](QSize) { return QRect(0, 0, 100, 100); });
        });
    });
    EXPECT_EQ(message, "huge.bmp: cannot read: the picture has far more pixels than its file could cost");
}

} // namespace
