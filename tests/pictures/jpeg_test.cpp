#include <filesystem>
#include <string>

#include <QFile>
#include <gtest/gtest.h>

#include "pictures/PictureReaders.h"
#include "support/DetailedPicture.h"
#include "support/JpegWriter.h"
#include "support/LargePictures.h"
#include "support/PictureLoadErrorOf.h"

// JPEG files as other programs leave them: cut short, or embedded with no data at all.
namespace {

using pictures::LoadPicture;
using pictures::LoadPictureData;
using testsupport::DetailedPicture;
using testsupport::PictureLoadErrorOf;
using testsupport::WriteCmykJpeg;
using testsupport::WriteJpeg;

const std::string kFixtures = std::string(SLIDEMERE_FIXTURES) + "/pictures/";

QByteArray Bytes(const std::string& text) { return QByteArray::fromStdString(text); }

// Where the entropy-coded data of the first scan starts.
std::size_t FirstScanData(const std::string& jpeg)
{
    const std::size_t marker = jpeg.find("\xff\xda");
    return marker + 2 + ((std::uint8_t(jpeg[marker + 2]) << 8) | std::uint8_t(jpeg[marker + 3]));
}

// True when the rows from `first` on are one flat colour, as libjpeg makes the rows it had no data for.
bool FlatFrom(const QImage& image, int first)
{
    const QRgb colour = image.pixel(0, image.height() - 1);
    for (int y = first; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// A photograph whose data ends early shows what was decoded, the rest grey, as other decoders show it.
TEST(JpegEndingEarly, ShowsWhatWasDecoded)
{
    const QImage picture = DetailedPicture(320, 240);
    const std::string baseline = WriteJpeg(picture, 2, 2, false);
    const std::string progressive = WriteJpeg(picture, 2, 2, true);
    const QImage whole = LoadPictureData(Bytes(baseline), "jpg", "whole.jpg");
    const QImage wholeProgressive = LoadPictureData(Bytes(progressive), "jpg", "whole.jpg");

    // Without its end-of-image marker, as many files are cut off.
    EXPECT_EQ(LoadPictureData(Bytes(baseline.substr(0, baseline.size() - 2)), "jpg", "no end.jpg"), whole);
    EXPECT_EQ(LoadPictureData(Bytes(progressive.substr(0, progressive.size() - 2)), "jpg", "no end.jpg"),
              wholeProgressive);

    // Cut in the middle of its data: the rows decoded are those of the whole picture, the rest is grey.
    const std::string half = baseline.substr(0, (FirstScanData(baseline) + baseline.size()) / 2);
    const QImage top = LoadPictureData(Bytes(half), "jpg", "half.jpg");
    ASSERT_EQ(top.size(), whole.size());
    EXPECT_EQ(top.copy(0, 0, 320, 64), whole.copy(0, 0, 320, 64));
    EXPECT_TRUE(FlatFrom(top, 200));
    EXPECT_NEAR(qGray(top.pixel(0, 239)), 128, 2);
    // Read shrunk, or only in part, the same.
    EXPECT_EQ(LoadPictureData(Bytes(half), "jpg", "half.jpg", QSize(160, 120)).size(), QSize(160, 120));
    EXPECT_EQ(LoadPictureData(Bytes(half), "jpg", "half.jpg", QSize(), [](QSize) { return QRect(0, 0, 64, 64); }),
              whole.copy(0, 0, 64, 64));

    // A progressive picture cut after its first scans shows them, blurred.
    const std::string someScans = progressive.substr(0, progressive.size() * 2 / 3);
    EXPECT_EQ(LoadPictureData(Bytes(someScans), "jpg", "scans.jpg").size(), QSize(320, 240));

    // A fuzzed file whose end-of-image marker became the start of a marker with no length.
    EXPECT_EQ(LoadPicture(kFixtures + "ends_in_a_broken_marker.jpg").size(), QSize(32, 32));
}

// The grey rows after a picture's data ends are the same whether they are decoded one by one (as the rows
// about a part are) or given at once: for a detailed photograph and a flat one, whole and shrunk, each cut
// at several places.
TEST(JpegEndingEarly, TheGreyRestIsTheRestDecodedRowByRow)
{
    const QImage picture = DetailedPicture(320, 240);
    const std::string detailed = WriteJpeg(picture, 2, 2, false);
    const std::string flat = testsupport::FlatJpeg(320, 240, 200, 90, 160);
    for (const std::string& jpeg : {detailed, flat})
        for (const std::size_t cut : {(FirstScanData(jpeg) + jpeg.size()) / 2, (FirstScanData(jpeg) + 3 * jpeg.size()) / 4}) {
            const QByteArray bytes = Bytes(jpeg.substr(0, cut));
            const QImage rowByRow = LoadPictureData(bytes, "jpg", "cut.jpg", QSize(), [](QSize size) {
                return QRect(QPoint(0, 0), size);
            });
            EXPECT_EQ(LoadPictureData(bytes, "jpg", "cut.jpg"), rowByRow) << cut;
        }
}

// Only where nothing of the picture was decoded is it refused.
TEST(JpegEndingEarly, IsRefusedWhereNothingWasDecoded)
{
    const QImage picture = DetailedPicture(320, 240);
    for (bool progressive : {false, true}) {
        const std::string jpeg = WriteJpeg(picture, 2, 2, progressive);
        for (std::size_t length : {FirstScanData(jpeg), FirstScanData(jpeg) + 20}) {
            const QByteArray cut = Bytes(jpeg.substr(0, length));
            EXPECT_EQ(PictureLoadErrorOf([&] { LoadPictureData(cut, "jpg", "cut.jpg"); }),
                      "cut.jpg: cannot read: Premature end of JPEG file")
                << progressive << " " << length;
        }
    }
}

// Four-channel JPEGs hold their inks inverted, as Photoshop writes them; writers that leave the Adobe
// marker out write them so too, and other decoders show both alike. Cut short, the rows decoded keep their
// colours and the rest is grey.
TEST(JpegCmyk, ShowsInvertedInksWithOrWithoutTheAdobeMarker)
{
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 30, 200), qRgb(240, 240, 240)};
    QImage picture(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[(y / 64) * 2 + x / 64]);
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4
               && std::abs(qBlue(a) - qBlue(b)) <= 4;
    };
    for (bool adobeMarker : {true, false}) {
        const std::string jpeg = WriteCmykJpeg(picture, adobeMarker);
        const QImage whole = LoadPictureData(Bytes(jpeg), "jpg", "cmyk.jpg");
        ASSERT_EQ(whole.size(), picture.size());
        for (const QPoint centre : {QPoint(32, 32), QPoint(96, 32), QPoint(32, 96), QPoint(96, 96)})
            EXPECT_TRUE(near(whole.pixel(centre), picture.pixel(centre)))
                << adobeMarker << " " << QString::number(whole.pixel(centre), 16).toStdString();

        const std::string half = jpeg.substr(0, (FirstScanData(jpeg) + jpeg.size()) / 2);
        const QImage top = LoadPictureData(Bytes(half), "jpg", "half.jpg");
        EXPECT_EQ(top.copy(0, 0, 128, 32), whole.copy(0, 0, 128, 32)) << adobeMarker;
        EXPECT_TRUE(FlatFrom(top, 120)) << adobeMarker;
        EXPECT_NEAR(qGray(top.pixel(0, 127)), 64, 2) << adobeMarker;
    }
}

// A bitmap inside a metafile that says it holds a JPEG or PNG and holds no data is refused like any
// damaged picture, without taking the program down.
TEST(JpegEmbedded, APictureWithNoDataIsRefused)
{
    for (const char* file : {"dib_jpeg_without_data.emf", "dib_png_without_data.emf"}) {
        const std::string path = kFixtures + "damaged/" + file;
        EXPECT_EQ(PictureLoadErrorOf([&] { LoadPicture(path); }).rfind(path + ": cannot read: ", 0), 0u) << file;
    }
}

} // namespace
