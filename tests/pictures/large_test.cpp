#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/PictureReaders.h"
#include "support/LargePictures.h"
#include "support/MemoryCap.h"

// Pictures stored larger than the pixel limit, as phones and medium-format cameras take them: what limits
// them is the picture a reader holds, which is the shrunk one when they are shown small.
namespace {

using pictures::LoadPictureData;
using pictures::PictureLoadError;

const QSize kScreen(1920, 1080);

struct LargeCase {
    const char* name;
    std::string extension;
    QByteArray bytes;
    QSize fitted; // the size read for the screen: JPEG by its DCT scale, the others by whole blocks
    QRgb colour;
};

const std::vector<LargeCase>& LargeCases()
{
    using namespace testsupport;
    static const std::vector<LargeCase> cases = {
        {"12000x9000 JPEG", "jpg", QByteArray::fromStdString(FlatJpeg(12000, 9000, 76, 85, 255)), {3000, 2250},
         qRgb(254, 0, 0)},
        {"11648x8736 JPEG", "jpg", QByteArray::fromStdString(FlatJpeg(11648, 8736, 76, 85, 255)), {2912, 2184},
         qRgb(254, 0, 0)},
        {"12000x9000 PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, false)), {2000, 1500},
         qRgb(255, 255, 255)},
        {"12000x9000 interlaced PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, true)), {2000, 1500},
         qRgb(255, 255, 255)},
        {"12000x9000 TIFF", "tif", QByteArray::fromStdString(WhiteTiff(12000, 9000)), {2000, 1500},
         qRgb(255, 255, 255)},
        {"12000x9000 Photoshop", "psd", QByteArray::fromStdString(FlatPhotoshop(12000, 9000, 20, 200, 120)),
         {2000, 1500}, qRgb(20, 200, 120)},
    };
    return cases;
}

bool Near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 2 && std::abs(qGreen(actual) - qGreen(expected)) <= 2
           && std::abs(qBlue(actual) - qBlue(expected)) <= 2 && qAlpha(actual) == 255;
}

std::string ErrorOf(const LargeCase& c, QSize target)
{
    try {
        LoadPictureData(c.bytes, c.extension, c.name, target);
    } catch (const PictureLoadError& error) {
        return error.what();
    }
    return "no error";
}

TEST(LargePictures, LoadShrunkForTheScreen)
{
    for (const LargeCase& c : LargeCases()) {
        QImage image;
        ASSERT_NO_THROW(image = LoadPictureData(c.bytes, c.extension, c.name, kScreen)) << ErrorOf(c, kScreen);
        EXPECT_EQ(image.size(), c.fitted) << c.name;
        for (const QPoint at : {QPoint(0, 0), image.rect().center(), image.rect().bottomRight()})
            EXPECT_TRUE(Near(image.pixel(at), c.colour)) << c.name << " at " << at.x() << "," << at.y() << ": "
                                                         << std::hex << image.pixel(at);
    }
}

// Held whole, each would be above the limit, so at its own size it is refused as it was.
TEST(LargePictures, AreRefusedAtTheirOwnSize)
{
    for (const LargeCase& c : LargeCases()) {
        const std::string message = ErrorOf(c, QSize());
        EXPECT_EQ(message.rfind(std::string(c.name) + ": cannot read: ", 0), 0u) << message;
        EXPECT_NE(message.find("too large"), std::string::npos) << message;
    }
}

// Shown on a screen, a picture of 100 megapixels or more takes little more than the shrunk picture: the
// 12000x9000 JPEG read at a quarter is 27 MB, the block-shrunk ones 12 MB; whole, any of them is 432 MB.
TEST(LargePictures, ShownOnAScreenHoldLittleMoreThanTheShrunkPicture)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    for (const LargeCase& c : LargeCases()) {
        const std::string result = testsupport::RunWithinMemory(64, [&] {
            const QImage image = LoadPictureData(c.bytes, c.extension, c.name, kScreen);
            return std::to_string(image.width()) + "x" + std::to_string(image.height());
        });
        EXPECT_EQ(result, std::to_string(c.fitted.width()) + "x" + std::to_string(c.fitted.height())) << c.name;
    }
}

// Photoshop keeps each channel whole after the other, yet a document shown on a screen is read a row of
// every channel at a time and never held whole (96 MB at 6000x4000, and as much again for its channels).
TEST(LargePictures, APhotoshopDocumentShownOnAScreenIsNeverHeldWhole)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    const QByteArray bytes = QByteArray::fromStdString(testsupport::FlatPhotoshop(6000, 4000, 20, 200, 120));
    auto load = [&](QSize target) {
        return testsupport::RunWithinMemory(48, [&] {
            const QImage image = LoadPictureData(bytes, "psd", "document.psd", target);
            return std::to_string(image.width()) + "x" + std::to_string(image.height());
        });
    };
    EXPECT_EQ(load(kScreen), "2000x1334");
    // The limit is real: the document at its own size does not fit in it.
    EXPECT_NE(load(QSize()).find("out of memory"), std::string::npos);
}

// A progressive JPEG keeps every coefficient of the whole picture while its scans arrive, whatever size it
// is shown at; where they would take more than a picture at the limit, it is refused before they are
// allocated.
TEST(LargePictures, AProgressiveJpegWhoseCoefficientsWouldNotFitIsRefused)
{
    const QByteArray bytes = QByteArray::fromStdString(testsupport::ProgressiveJpegStart(30000, 30000));
    auto load = [&] {
        try {
            LoadPictureData(bytes, "jpg", "progressive.jpg", kScreen);
        } catch (const PictureLoadError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
#ifdef SLIDEMERE_SANITIZED
    const std::string message = load();
#else
    const std::string message = testsupport::RunWithinMemory(64, load);
#endif
    EXPECT_EQ(message.rfind("progressive.jpg: cannot read: the picture is too large", 0), 0u) << message;
}

} // namespace

namespace {

// A load is stopped between rows once its flag is set: here as soon as the reader knows the picture's size
// and asks which part to keep, so only a load that looks at the flag row by row ends before decoding its
// thousands of rows of 12000 pixels. A stopped load raises its own error, not the one of a picture that cannot be read.
TEST(LargePictures, ALoadStopsBetweenRowsOnceItsFlagIsSet)
{
    using namespace testsupport;
    const struct {
        const char* name;
        std::string extension;
        QByteArray bytes;
    } cases[] = {
        {"12000x9000 PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, false))},
        {"12000x9000 interlaced PNG", "png", QByteArray::fromStdString(WhitePng(12000, 9000, true))},
        {"12000x9000 TIFF", "tif", QByteArray::fromStdString(WhiteTiff(12000, 9000))},
        {"12000x9000 Photoshop", "psd", QByteArray::fromStdString(FlatPhotoshop(12000, 9000, 20, 200, 120))},
    };
    for (const auto& c : cases) {
        pictures::LoadStopFlag stop{false};
        const pictures::PicturePart stopOnceSized = [&stop](QSize) {
            stop = true;
            return QRect(0, 0, 16, 16);
        };
        EXPECT_THROW(LoadPictureData(c.bytes, c.extension, c.name, QSize(), stopOnceSized, &stop),
                     pictures::PictureLoadStopped)
            << c.name;
    }
}

} // namespace
