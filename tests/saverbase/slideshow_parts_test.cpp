// The slide show loading pictures that it shows at their own size through the real readers: it shows the
// same pixels as from whole pictures, and holds little more than its cells of a photograph far above the
// pixel limit.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <string>
#include <utility>
#include <vector>

#include "components/KyvFXImageCore.h"
#include "components/KyvFXPictureCut.h"
#include "pictures/PictureReaders.h"
#include "saverbase/SlideShow.h"
#include "saverbase/SlideSource.h"
#include "support/DetailedPicture.h"
#include "support/EllipseMetafile.h"
#include "support/JpegWriter.h"
#include "support/LargePictures.h"
#include "support/MemoryCap.h"

namespace {

struct PictureBytes {
    std::string name;
    std::string extension;
    QByteArray bytes;
};

// One group of pictures kept as their files' bytes, read as the stub reads those of its saver file.
class BytesSource : public TSlideSource {
public:
    explicit BytesSource(std::vector<PictureBytes> pictures) : pictures_(std::move(pictures)) {}

    unsigned GroupCount() const override { return 1; }
    int CurrentGroup() const override { return 0; }
    bool NextGroup() override { return true; }
    unsigned PictureCount() const override { return static_cast<unsigned>(pictures_.size()); }
    unsigned RandomPicture() override { return 0; }
    QImage LoadPicture(unsigned index, const pictures::PictureTarget& target, const pictures::PicturePart& part,
                       const pictures::LoadStopFlag* stop) override
    {
        const PictureBytes& picture = pictures_.at(index);
        return pictures::LoadPictureData(picture.bytes, picture.extension, picture.name, target, part, stop);
    }
    void DropPicture(unsigned index) override
    {
        dropped.push_back(pictures_.at(index).name);
        pictures_.erase(pictures_.begin() + index);
    }
    std::string Description(unsigned index) const override { return pictures_.at(index).name; }

    std::vector<std::string> dropped;

private:
    std::vector<PictureBytes> pictures_;
};

QByteArray Fixture(const std::string& file)
{
    QFile in(QString::fromStdString(std::string(SLIDEMERE_FIXTURES) + "/pictures/" + file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

// A detailed photograph, its colour sampled once per hSampling x vSampling pixels.
QByteArray Photograph(int width, int height, int hSampling, int vSampling, bool progressive)
{
    const QImage picture = testsupport::DetailedPicture(width, height);
    return QByteArray::fromStdString(testsupport::WriteJpeg(picture, hSampling, vSampling, progressive));
}

// Photographs stored turned, a transparent PNG, a turned TIFF, and a damaged picture that is left out.
std::vector<PictureBytes> Pictures()
{
    using testsupport::WithExifOrientation;
    const auto transparent = [](int x, int y) { return qRgba(x * 7 % 256, y * 5 % 256, 0, (x * 3 + y) % 256); };
    return {
        {"turned.jpg", "jpg", WithExifOrientation(Photograph(333, 250, 2, 2, false), 6)},
        {"transparent.png", "png", QByteArray::fromStdString(testsupport::RgbaPng(157, 121, true, transparent))},
        {"damaged.jpg", "jpg", Photograph(200, 200, 2, 2, false).left(900)},
        {"turned.tif", "tif", Fixture("png_tiff/orientation7.tif")},
        {"also turned.jpg", "jpg", WithExifOrientation(Photograph(290, 310, 2, 1, true), 8)},
    };
}

void Configure(TKyvFXImageCore& image, TKyvFXImageStretch stretch, TKyvFXImagePosition position, QSize size, int grid)
{
    image.Resize(size.width(), size.height());
    image.SetPictureRows(grid);
    image.SetPictureCols(grid);
    image.SetStretch(stretch);
    image.SetPosition(position);
    image.Generator().seed(4321);
}

TSlideShowOptions InOrder()
{
    TSlideShowOptions options;
    options.DisplayOrder = 1;
    return options;
}

const TSlideShowRules kSlidemere{false, false, true, false};
const TSlideShowRules kOstrel{true, true, false, true};
const TKyvFXImagePosition kPositions[] = {fxTopLeft,  fxTopRight,     fxBottomLeft, fxBottomRight,
                                          fxCentered, fxRandomCorner, fxRandomPixel};

// Each switch shows what the image shows of the whole pictures in its cells, random places included,
// though the readers gave only the parts that show; the damaged picture, whose size was read before its
// damage was found, leaves its cell empty and the random places as they were.
TEST(SlideShowParts, ShowWhatTheWholePicturesShow)
{
    const std::vector<PictureBytes> pictures = Pictures();
    std::vector<QImage> whole;
    for (const PictureBytes& picture : pictures)
        whole.push_back(picture.name == "damaged.jpg" ? QImage()
                                                      : pictures::LoadPictureData(picture.bytes, picture.extension,
                                                                                  picture.name));
    for (TKyvFXImageStretch stretch : {fxNone, fxStretchOnly})
        for (TKyvFXImagePosition position : kPositions) {
            SCOPED_TRACE("stretch " + std::to_string(stretch) + ", position " + std::to_string(position));
            BytesSource source(pictures);
            TKyvFXImageCore shown;
            Configure(shown, stretch, position, QSize(130, 95), 2);
            TSlideShow show(source, shown, kOstrel, 5);
            show.Setup(InOrder());

            TKyvFXImageCore expected;
            Configure(expected, stretch, position, QSize(130, 95), 2);
            for (int turn = 0; turn < 3; ++turn) {
                ASSERT_EQ(show.Switch(), TSlideShow::TSwitchResult::Switched);
                expected.GetPictureList().BeginUpdate();
                TFXCellCutter cutter(expected.GetPictureList(), expected.Generator());
                for (int cell = 0; cell < 4; ++cell)
                    cutter.Place(cell, whole[std::size_t((turn * 4 + cell) % 5)], expected.Layout());
                expected.GetPictureList().EndUpdate();
                ASSERT_EQ(shown.Work(), expected.Work()) << "switch " << turn;
            }
        }
}

// A metafile is drawn at the size its cell shows it at, in each stretch mode: as large as its cell where the
// mode enlarges it, its edges as sharp as at its own size; at its own size where the mode keeps that. The
// cell keeps the metafile's own size.
TEST(SlideShowParts, AMetafileIsDrawnAtTheSizeItsCellShowsIt)
{
    const struct {
        TKyvFXImageStretch stretch;
        QRect shown;
    } cases[] = {{fxNone, QRect(188, 144, 24, 12)},
                 {fxShrinkOnly, QRect(188, 144, 24, 12)},
                 {fxStretchOnly, QRect(0, 50, 400, 200)},
                 {fxShrinkStretch, QRect(0, 50, 400, 200)}};
    for (const auto& c : cases) {
        BytesSource source({{"ellipse.emf", "emf", testsupport::EllipseMetafile()}});
        TKyvFXImageCore image;
        Configure(image, c.stretch, fxCentered, QSize(400, 300), 1);
        TSlideShow show(source, image, kSlidemere, 5);
        show.Setup(InOrder());
        ASSERT_EQ(show.Switch(), TSlideShow::TSwitchResult::Switched) << c.stretch;
        EXPECT_EQ(image.GetPictureList().Items(0).Size(), QSize(24, 12)) << c.stretch;
        EXPECT_EQ(image.DestRect(QRect(0, 0, 400, 300), 0), c.shown) << c.stretch;
        // At its own size the edge takes about 60 pixels, drawn at 400x200 about 1000; enlarged from its own
        // size to 400x200 it would take about 18000.
        EXPECT_LT(testsupport::EllipseEdgePixels(image.Work(), c.shown), 6 * (c.shown.width() + c.shown.height()))
            << c.stretch;
    }
}

// A 12000x9000 photograph shown at its own size in an 800x600 show, in every place and stretch mode that
// shows it so: the show holds little more than the image (32 MB, where the photograph whole is 432 MB).
TEST(SlideShowParts, APhotographAboveThePixelLimitShowsAtItsOwnSizeHoldingLittleMoreThanTheScreen)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    using namespace testsupport;
    const PictureBytes photographs[] = {
        {"phone.jpg", "jpg", QByteArray::fromStdString(FlatJpeg(12000, 9000, 76, 85, 255))},
        {"scan.png", "png", QByteArray::fromStdString(WhitePng(12000, 9000, false))},
        {"scan.tif", "tif", QByteArray::fromStdString(WhiteTiff(12000, 9000))},
    };
    for (const PictureBytes& photograph : photographs)
        for (TKyvFXImageStretch stretch : {fxNone, fxStretchOnly})
            for (TKyvFXImagePosition position : kPositions) {
                const std::string result = RunWithinMemory(32, [&] {
                    BytesSource source({photograph});
                    TKyvFXImageCore image;
                    Configure(image, stretch, position, QSize(800, 600), 1);
                    TSlideShow show(source, image, kSlidemere, 5);
                    show.Setup(InOrder());
                    if (show.Switch() != TSlideShow::TSwitchResult::Switched)
                        return std::string("not switched");
                    const QImage screen = image.Work();
                    const QRgb corner = screen.pixel(0, 0);
                    const bool filled = corner == screen.pixel(799, 599) && corner == screen.pixel(400, 300);
                    return std::string(qRed(corner) > 200 ? "shown" : "not shown") + (filled ? " filled " : " ")
                           + std::to_string(image.GetPictureList().Items(0).Size().width()) + "x"
                           + std::to_string(image.GetPictureList().Items(0).Size().height());
                });
                EXPECT_EQ(result, "shown filled 12000x9000")
                    << photograph.name << ", stretch " << stretch << ", position " << position;
            }
}

} // namespace
