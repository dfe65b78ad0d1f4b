// Cells that keep only what they show: the image draws exactly what it draws from whole pictures, for
// every stretch mode and position, with and without a frame, and keeps no pixel twice.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <algorithm>

#include <string>
#include <vector>

#include "components/KyvFXImageCore.h"
#include "components/KyvFXPictureCut.h"
#include "components/KyvFrame.h"

namespace {

// A picture whose every pixel differs from its neighbours, so a pixel taken from the wrong place shows.
QImage Pattern(int width, int height, int seed, bool transparent = false)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba((x * 7 + seed) % 256, (y * 13 + seed) % 256, (x * y + 3 * seed) % 256,
                                 transparent ? (x * 5 + y * 3) % 256 : 255));
    return image;
}

// Larger than the whole image, smaller than a cell, tall, wide, about a cell, none, transparent, a dot.
std::vector<QImage> Pictures(int seed)
{
    return {Pattern(400, 300, seed),   Pattern(20, 15, seed + 1), Pattern(30, 200, seed + 2),
            Pattern(220, 10, seed + 3), Pattern(49, 33, seed + 4), QImage(),
            Pattern(90, 60, seed + 5, true), Pattern(300, 40, seed + 6), Pattern(1, 1, seed + 7)};
}

struct Settings {
    TKyvFXImageStretch stretch;
    TKyvFXImagePosition position;
    bool framed;
    TKyvFXStretchFilter filter;
    bool keepAspect;
    int percent;
};

std::string Describe(const Settings& s)
{
    return "stretch " + std::to_string(s.stretch) + ", position " + std::to_string(s.position) +
           (s.framed ? ", framed" : "") + ", filter " + std::to_string(s.filter) +
           (s.keepAspect ? ", aspect kept" : "") + ", percent " + std::to_string(s.percent);
}

void Configure(TKyvFXImageCore& image, const Settings& s, QSize size = QSize(151, 97))
{
    image.Resize(size.width(), size.height());
    image.SetPictureRows(3);
    image.SetPictureCols(3);
    image.SetStretch(s.stretch);
    image.SetPosition(s.position);
    image.SetStretchFilter(s.filter);
    image.SetKeepAspect(s.keepAspect);
    image.SetStretchPercent(s.percent);
    image.GetFrame().SetFrameWidth(3);
    image.GetFrame().SetEnabled(s.framed);
    image.SetFrameOverlap(1);
    image.Generator().seed(12345);
}

void LoadWhole(TKyvFXImageCore& image, const std::vector<QImage>& pictures)
{
    image.GetPictureList().BeginUpdate();
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i)
        image.GetPictureList().SetPicture(i, pictures[static_cast<std::size_t>(i)]);
    image.GetPictureList().EndUpdate();
}

void LoadCut(TKyvFXImageCore& image, const std::vector<QImage>& pictures)
{
    image.GetPictureList().BeginUpdate();
    TFXCellCutter cutter(image.GetPictureList(), image.Generator());
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i)
        cutter.Place(i, pictures[static_cast<std::size_t>(i)], image.Layout());
    image.GetPictureList().EndUpdate();
}

// How many opaque cells keep each pixel of the image.
std::vector<int> OpaqueKeepers(TKyvFXImageCore& image)
{
    std::vector<int> keepers(static_cast<std::size_t>(image.Width() * image.Height()), 0);
    for (int i = 0; i < image.GetPictureList().Count(); ++i) {
        const auto& cut = image.GetPictureList().Items(i).Cut();
        if (!cut || !cut->Opaque)
            continue;
        for (const TFXCutPiece& piece : cut->Pieces)
            for (int y = piece.Rect().top(); y <= piece.Rect().bottom(); ++y)
                for (int x = piece.Rect().left(); x <= piece.Rect().right(); ++x)
                    ++keepers[static_cast<std::size_t>(y * image.Width() + x)];
    }
    return keepers;
}

} // namespace

TEST(FXPictureCut, ShowsExactlyWhatTheWholePicturesShow)
{
    const TKyvFXImageStretch stretches[] = {fxNone, fxShrinkOnly, fxStretchOnly, fxShrinkStretch};
    const TKyvFXImagePosition positions[] = {fxTopLeft,     fxTopRight,     fxBottomLeft, fxBottomRight,
                                             fxCentered,    fxRandomCorner, fxRandomPixel};
    const std::vector<QImage> first = Pictures(0);
    // The second switch puts other pictures in other cells, over the cuts of the first.
    std::vector<QImage> second = Pictures(40);
    std::rotate(second.begin(), second.begin() + 4, second.end());
    const std::vector<QImage>* switches[] = {&first, &second};

    for (TKyvFXImageStretch stretch : stretches)
        for (TKyvFXImagePosition position : positions)
            for (bool framed : {false, true})
                for (TKyvFXStretchFilter filter : {filtOriginal, filtLanczos})
                    for (bool keepAspect : {true, false}) {
                        const Settings settings{stretch, position, framed, filter, keepAspect, keepAspect ? 100 : 60};
                        SCOPED_TRACE(Describe(settings));
                        TKyvFXImageCore whole;
                        TKyvFXImageCore cut;
                        Configure(whole, settings);
                        Configure(cut, settings);
                        for (const std::vector<QImage>* pictures : switches) {
                            LoadWhole(whole, *pictures);
                            LoadCut(cut, *pictures);
                            ASSERT_EQ(cut.Work(), whole.Work());
                            // A random place is drawn again by every DestRect of a whole picture.
                            for (int i = 0; i < 9 && position < fxRandomCorner; ++i)
                                ASSERT_EQ(cut.DestRect(CellRect(i, 3, 3, 151, 97), i),
                                          whole.DestRect(CellRect(i, 3, 3, 151, 97), i));
                            for (int keepers : OpaqueKeepers(cut))
                                ASSERT_LE(keepers, 1) << "a pixel kept by two cells";
                        }
                    }
}

TEST(FXPictureCut, ACellKeepsNoMoreThanItShows)
{
    // Each picture is far larger than the image; at its own size only the last cell's shows at all.
    TKyvFXImageCore image;
    Configure(image, {fxNone, fxCentered, false, filtOriginal, true, 100}, QSize(60, 40));
    LoadCut(image, std::vector<QImage>(9, Pattern(1000, 800, 1)));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(image.GetPictureList().Items(i).Cut());
        EXPECT_TRUE(image.GetPictureList().Items(i).Cut()->Pieces.empty()) << i;
    }
    const auto& last = image.GetPictureList().Items(8).Cut();
    ASSERT_EQ(last->Pieces.size(), 1u);
    EXPECT_EQ(last->Pieces[0].Rect(), QRect(0, 0, 60, 40));
    EXPECT_EQ(last->FullSize, QSize(1000, 800));
    EXPECT_TRUE(image.PictureLoaded());

    // At the top left each picture reaches to the image's right and bottom edges, and the later cells cover
    // all of that but its own cell.
    Configure(image, {fxNone, fxTopLeft, false, filtOriginal, true, 100}, QSize(60, 40));
    LoadCut(image, std::vector<QImage>(9, Pattern(1000, 800, 1)));
    for (int i = 0; i < 9; ++i) {
        QRegion kept;
        for (const TFXCutPiece& piece : image.GetPictureList().Items(i).Cut()->Pieces)
            kept += piece.Rect();
        EXPECT_EQ(kept, QRegion(CellRect(i, 3, 3, 60, 40))) << i;
    }
}

TEST(FXPictureCut, AResizedImageStretchesWhatItKeptUntilTheCellsAreLoadedAgain)
{
    const Settings settings{fxShrinkStretch, fxCentered, false, filtOriginal, false, 100};
    TKyvFXImageCore image;
    Configure(image, settings, QSize(60, 40));
    QImage red(500, 500, QImage::Format_RGB32);
    red.fill(Qt::red);
    image.GetPictureList().BeginUpdate();
    TFXCellCutter cutter(image.GetPictureList(), image.Generator());
    for (int i = 0; i < 9; ++i)
        cutter.Place(i, red, image.Layout());
    EXPECT_FALSE(cutter.Stale(image.Layout()));
    image.Resize(120, 80);
    EXPECT_TRUE(cutter.Stale(image.Layout()));
    image.GetPictureList().EndUpdate();

    QImage allRed(120, 80, QImage::Format_RGB32);
    allRed.fill(Qt::red);
    EXPECT_EQ(image.Work(), allRed) << "each cut stretched over its larger cell";
    EXPECT_EQ(image.DestRect(CellRect(4, 3, 3, 120, 80), 4), QRect(40, 26, 40, 26)) << "the cell it had, stretched";

    image.GetPictureList().BeginUpdate();
    for (int i = 0; i < 9; ++i)
        cutter.Place(i, red, image.Layout());
    EXPECT_FALSE(cutter.Stale(image.Layout())) << "a new round from the first cell";
    image.GetPictureList().EndUpdate();
    EXPECT_EQ(image.GetPictureList().Items(8).Cut()->Pieces[0].Rect(), QRect(80, 53, 40, 27));
}
