#include <QFile>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pictures/PictureReaders.h"
#include "pictures/OrientedRows.h"
#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"
#include "support/JpegWriter.h"

// Pictures stored turned or mirrored come out exactly as turning the whole stored picture with Qt's own
// transforms gives them, though the readers write each row straight to its upright place.
namespace {

using pictures::FormatError;
using pictures::OrientedRows;
using pictures::RowAlpha;
using pictures::RowReducer;
using testsupport::WithExifOrientation;

// The stored picture turned upright the plain way, holding it twice.
QImage TransformedUpright(const QImage& image, int orientation)
{
    auto turned = [&](int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return turned(180);
    case 4: return image.mirrored(false, true);
    case 5: return turned(90).mirrored(true, false);
    case 6: return turned(90);
    case 7: return turned(90).mirrored(false, true);
    case 8: return turned(270);
    default: return image;
    }
}

// Every pixel different, with alpha that is valid for the given layout of transparency.
QImage NumberedPicture(int width, int height, RowAlpha alpha)
{
    QImage picture(width, height, alpha == RowAlpha::None ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = y * width + x;
            const QRgb colour = qRgba(n & 0xff, (n >> 8) & 0xff, (n * 7) & 0xff,
                                      alpha == RowAlpha::None ? 255 : 64 + (n * 13) % 192);
            picture.setPixel(x, y, alpha == RowAlpha::Premultiplied ? qPremultiply(colour) : colour);
        }
    return picture;
}

template <typename Rows>
QImage GiveRows(Rows& rows, const QImage& stored)
{
    for (int y = 0; y < stored.height(); ++y) {
        std::memcpy(rows.nextRow(), stored.constScanLine(y), std::size_t(stored.width()) * 4);
        rows.rowDone();
    }
    return rows.take();
}

void ExpectSamePixels(const QImage& actual, const QImage& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    ASSERT_EQ(actual.format(), expected.format()) << what;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << what << " at " << x << "," << y;
}

std::string SizeText(QSize size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }

// Single rows and columns, odd sizes, and heights that end in a part of a band of rows.
const QSize kSizes[] = {{1, 1}, {1, 40}, {40, 1}, {17, 33}, {33, 17}, {70, 65}};

// 0 and 9 are not orientations: such pictures are shown as stored.
TEST(OrientedRows, TurnEachRowToWhereTurningTheWholePictureWouldPutIt)
{
    for (const QSize size : kSizes)
        for (int orientation = 0; orientation <= 9; ++orientation) {
            const QImage stored = NumberedPicture(size.width(), size.height(), RowAlpha::None);
            OrientedRows rows(size.width(), size.height(), orientation, QImage::Format_RGB32);
            ExpectSamePixels(GiveRows(rows, stored), TransformedUpright(stored, orientation),
                             SizeText(size) + " orientation " + std::to_string(orientation));
        }
}

// Shrunk pictures are turned after their blocks are averaged where they are stored, as before.
TEST(OrientedRows, ReducedPicturesAreTurnedAfterShrinking)
{
    for (const QSize size : kSizes)
        for (const RowAlpha alpha : {RowAlpha::None, RowAlpha::Straight, RowAlpha::Premultiplied})
            for (const int factor : {1, 3})
                for (int orientation = 1; orientation <= 8; ++orientation) {
                    const QImage stored = NumberedPicture(size.width(), size.height(), alpha);
                    RowReducer stillStored(size.width(), size.height(), factor, alpha);
                    RowReducer turned(size.width(), size.height(), factor, alpha, orientation);
                    ExpectSamePixels(GiveRows(turned, stored),
                                     TransformedUpright(GiveRows(stillStored, stored), orientation),
                                     SizeText(size) + " by " + std::to_string(factor) + " alpha "
                                         + std::to_string(int(alpha)) + " orientation "
                                         + std::to_string(orientation));
                }
}

// A part shrunk is the part cut from the stored picture and shrunk as a picture of its own: its blocks
// start at its first stored row and column.
TEST(OrientedRows, ReducedPartsAreThePartShrunkAsAPictureOfItsOwn)
{
    const QSize size(33, 17);
    const QRect parts[] = {{0, 0, 33, 17}, {5, 2, 20, 11}, {1, 9, 7, 1}, {32, 16, 1, 1}};
    for (const QRect& uprightPart : parts)
        for (const RowAlpha alpha : {RowAlpha::None, RowAlpha::Straight})
            for (const int factor : {1, 2, 4})
                for (int orientation : {1, 4, 6}) {
                    const QImage stored = NumberedPicture(size.width(), size.height(), alpha);
                    const QSize upright = pictures::SwapsSides(orientation) ? size.transposed() : size;
                    const QRect part = uprightPart & QRect(QPoint(0, 0), upright);
                    if (part.isEmpty())
                        continue;
                    const QRect storedPart = pictures::StoredRect(part, size, orientation);
                    RowReducer held(size.width(), size.height(), part, alpha, orientation, factor);
                    const QImage cut = stored.copy(storedPart);
                    RowReducer alone(cut.width(), cut.height(), factor, alpha, orientation);
                    ExpectSamePixels(GiveRows(held, stored), GiveRows(alone, cut),
                                     "part " + SizeText(part.size()) + " at " + std::to_string(part.x()) + ","
                                         + std::to_string(part.y()) + " by " + std::to_string(factor)
                                         + " orientation " + std::to_string(orientation));
                }
}

// Rows a file skips or does not hold are given in one call, with the pixels giving them one by one makes:
// every first row count, each colour layout, shrunk or not, turned or not, whole or a part.
TEST(OrientedRows, RowsOfOneColourGivenAtOnceMatchTheSameRowsGivenOneByOne)
{
    const QSize size(33, 17);
    for (const RowAlpha alpha : {RowAlpha::None, RowAlpha::Straight, RowAlpha::Premultiplied})
        for (const int factor : {1, 3, 4})
            for (const int orientation : {1, 6})
                for (const QRect part : {QRect(), QRect(2, 5, 9, 10)})
                    for (const int given : {0, 1, 5, 16}) {
                        const QRgb colour = alpha == RowAlpha::None ? qRgb(200, 10, 90)
                                            : alpha == RowAlpha::Straight ? qRgba(200, 10, 90, 100)
                                                                          : qPremultiply(qRgba(200, 10, 90, 100));
                        const QImage stored = NumberedPicture(size.width(), size.height(), alpha);
                        auto reducer = [&] {
                            return part.isNull() ? RowReducer(size.width(), size.height(), factor, alpha, orientation)
                                                 : RowReducer(size.width(), size.height(), part, alpha, orientation, factor);
                        };
                        RowReducer oneByOne = reducer(), atOnce = reducer();
                        for (int y = 0; y < size.height(); ++y) {
                            QRgb* row = oneByOne.nextRow();
                            if (y < given)
                                std::memcpy(row, stored.constScanLine(y), std::size_t(size.width()) * 4);
                            else
                                std::fill_n(row, size.width(), colour);
                            oneByOne.rowDone();
                        }
                        for (int y = 0; y < given; ++y) {
                            std::memcpy(atOnce.nextRow(), stored.constScanLine(y), std::size_t(size.width()) * 4);
                            atOnce.rowDone();
                        }
                        atOnce.fillRows(size.height() - given, colour);
                        ExpectSamePixels(atOnce.take(), oneByOne.take(),
                                         "alpha " + std::to_string(int(alpha)) + " by " + std::to_string(factor)
                                             + " orientation " + std::to_string(orientation) + (part.isNull() ? "" : " part")
                                             + " after " + std::to_string(given) + " rows");
                    }
}

// A picture that promises far more rows than it holds costs the rows it holds and the held picture, not the
// stored rows it promises.
TEST(OrientedRows, BlankRowsCostTheHeldPictureNotTheStoredRows)
{
    const int side = 20000, factor = 20;
    RowReducer rows(side, side, factor, RowAlpha::None);
    for (int y = 0; y < 16; ++y) {
        std::fill_n(rows.nextRow(), side, qRgb(255, 255, 255));
        rows.rowDone();
    }
    rows.blankRest();
    EXPECT_LE(rows.pixelWork(), std::uint64_t(16) * side + std::uint64_t(side / factor) * (side / factor));
    const QImage held = rows.take();
    ASSERT_EQ(held.size(), QSize(side / factor, side / factor));
    EXPECT_EQ(held.pixel(0, 0), qRgb(204, 204, 204)); // 16 white rows of a block of 20
    EXPECT_EQ(held.pixel(999, 999), qRgb(0, 0, 0));
}

TEST(OrientedRows, APictureGivenTooFewOrTooManyRowsIsRefused)
{
    for (int orientation : {1, 3, 6}) {
        const QImage stored = NumberedPicture(5, 40, RowAlpha::None);
        OrientedRows cutShort(5, 40, orientation, QImage::Format_RGB32);
        for (int y = 0; y < 39; ++y)
            cutShort.rowDone();
        EXPECT_THROW(cutShort.take(), FormatError) << orientation;

        OrientedRows whole(5, 40, orientation, QImage::Format_RGB32);
        GiveRows(whole, stored);
        EXPECT_THROW(whole.nextRow(), FormatError) << orientation;
    }
}

QByteArray ReadFixture(const std::string& file)
{
    QFile in(QString::fromStdString(std::string(SLIDEMERE_FIXTURES) + "/pictures/" + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

// The JPEG reader turns each scanline as it comes, after the CMYK conversion and at any decoded scale.
TEST(OrientedRows, JpegPhotographsComeOutAsTheStoredPictureTurned)
{
    for (const char* file : {"quad_baseline.jpg", "quad_cmyk.jpg"})
        for (const QSize upright : {QSize(), QSize(8, 4)})
            for (int orientation = 1; orientation <= 8; ++orientation) {
                const QByteArray stored = ReadFixture(file);
                const QSize target = pictures::SwapsSides(orientation) ? upright.transposed() : upright;
                const QImage expected = TransformedUpright(pictures::LoadPictureData(stored, "jpg", file, target),
                                                           orientation);
                const QImage image = pictures::LoadPictureData(WithExifOrientation(stored, orientation), "jpg",
                                                               file, upright);
                ExpectSamePixels(image, expected,
                                 std::string(file) + " to " + SizeText(upright) + " orientation "
                                     + std::to_string(orientation));
            }
}

} // namespace
