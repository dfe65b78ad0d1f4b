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
    int frameOverlap = 1; // below the frame's width the picture is drawn smaller, inside it
};

std::string Describe(const Settings& s)
{
    return "stretch " + std::to_string(s.stretch) + ", position " + std::to_string(s.position) +
           (s.framed ? ", framed overlapping " + std::to_string(s.frameOverlap) : "") + ", filter " +
           std::to_string(s.filter) + (s.keepAspect ? ", aspect kept" : "") + ", percent " + std::to_string(s.percent);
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
    image.SetFrameOverlap(s.frameOverlap);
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

// Loads the pictures as a slide show does: where the stretch mode may show a picture at its own size, its
// reader asks for the part to keep once it knows the picture's size, and keeps only that. With `failFirst`
// each picture's reader first asks and then finds the file damaged, which leaves the random places as they
// were; with `askTwice` a second reader asks again. Returns the area of the pictures kept.
long long LoadParts(TKyvFXImageCore& image, const std::vector<QImage>& pictures, bool failFirst, bool askTwice)
{
    long long kept = 0;
    image.GetPictureList().BeginUpdate();
    TFXCellCutter cutter(image.GetPictureList(), image.Generator());
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i) {
        const QImage& picture = pictures[static_cast<std::size_t>(i)];
        if (failFirst && !picture.isNull()) {
            TFXCellPlan failed = cutter.Plan(i, image.Layout());
            if (failed.Part())
                failed.Part()(picture.size());
        }
        TFXCellPlan plan = cutter.Plan(i, image.Layout());
        QImage loaded = picture;
        if (plan.Part() && !picture.isNull()) {
            if (askTwice)
                plan.Part()(picture.size().transposed());
            const QRect part = plan.Part()(picture.size());
            if (!part.isNull())
                loaded = picture.copy(part);
        }
        kept += static_cast<long long>(loaded.width()) * loaded.height();
        cutter.Place(plan, loaded);
    }
    image.GetPictureList().EndUpdate();
    return kept;
}

// Loads a picture into the single cell as a reader that can draw it at any size (a metafile) does: it takes
// the part to keep at the picture's own size where the plan asks for one, and otherwise draws the picture at
// the size the cell shows it at. The drawing at each size is the pattern, so a drawing enlarged or shrunk
// afterwards shows.
void LoadDrawn(TKyvFXImageCore& image, QSize own)
{
    image.GetPictureList().BeginUpdate();
    TFXCellCutter cutter(image.GetPictureList(), image.Generator());
    TFXCellPlan plan = cutter.Plan(0, image.Layout());
    const QRect part = plan.Part() ? plan.Part()(own) : QRect();
    const QSize shown = plan.Target().shown(own);
    const QImage drawn = !part.isNull() ? Pattern(own.width(), own.height(), 9).copy(part)
                                        : Pattern(shown.width(), shown.height(), 9);
    cutter.Place(plan, drawn);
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
            for (int frame : {0, 1, 2})
                for (TKyvFXStretchFilter filter : {filtOriginal, filtLanczos})
                    for (bool keepAspect : {true, false}) {
                        const Settings settings{stretch,   position,  frame != 0, filter, keepAspect,
                                                keepAspect ? 100 : 60, frame == 2 ? 5 : 1};
                        SCOPED_TRACE(Describe(settings));
                        TKyvFXImageCore whole;
                        TKyvFXImageCore cut;
                        TKyvFXImageCore parts;
                        TKyvFXImageCore failedParts;
                        for (TKyvFXImageCore* image : {&whole, &cut, &parts, &failedParts})
                            Configure(*image, settings);
                        for (const std::vector<QImage>* pictures : switches) {
                            LoadWhole(whole, *pictures);
                            LoadCut(cut, *pictures);
                            LoadParts(parts, *pictures, false, false);
                            LoadParts(failedParts, *pictures, true, true);
                            ASSERT_EQ(cut.Work(), whole.Work());
                            ASSERT_EQ(parts.Work(), whole.Work()) << "loaded in parts";
                            ASSERT_EQ(failedParts.Work(), whole.Work()) << "loaded in parts after failures";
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

// At its own size a picture is read only as far as it shows; drawn smaller inside a frame, or stretched, it
// is read whole.
TEST(FXPictureCut, APictureShownAtItsOwnSizeIsLoadedOnlyAsFarAsItShows)
{
    const std::vector<QImage> large(9, Pattern(1000, 800, 1));
    struct Case {
        Settings settings;
        long long kept;
    };
    // The cells' left edges are 0, 20 and 40 and their top edges 0, 13 and 26 in the 60x40 image.
    const Case cases[] = {
        // Centred on its cell, every picture covers the whole image.
        {{fxNone, fxCentered, false, filtOriginal, true, 100}, 9 * 60 * 40},
        // At the top left each reaches from its cell to the image's right and bottom edges.
        {{fxNone, fxTopLeft, false, filtLanczos, true, 100}, (60 + 40 + 20) * (40 + 27 + 14)},
        // Not stretched, as it is larger than its cell: from the image's left and top edges to its cell's
        // right and bottom.
        {{fxStretchOnly, fxBottomRight, false, filtOriginal, true, 100}, (20 + 40 + 60) * (13 + 26 + 40)},
        // A frame that lies over the picture's edge leaves it at its own size.
        {{fxNone, fxCentered, true, filtOriginal, true, 100, 3}, 9 * 60 * 40},
        {{fxNone, fxCentered, true, filtOriginal, true, 100, 1}, 9 * 1000 * 800},
        {{fxShrinkStretch, fxCentered, false, filtOriginal, true, 100}, 9 * 1000 * 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.settings));
        TKyvFXImageCore whole;
        TKyvFXImageCore parts;
        Configure(whole, c.settings, QSize(60, 40));
        Configure(parts, c.settings, QSize(60, 40));
        LoadWhole(whole, large);
        EXPECT_EQ(LoadParts(parts, large, false, false), c.kept);
        EXPECT_EQ(parts.Work(), whole.Work());
        EXPECT_EQ(parts.GetPictureList().Items(8).Size(), QSize(1000, 800));
    }
}

// A picture drawn at the size its cell shows it at takes the place and frame the picture takes at its own
// size, in every stretch mode, and is shown as it was drawn, its pixels neither enlarged nor shrunk; the
// cell keeps the picture's own size.
TEST(FXPictureCut, APictureDrawnAtTheSizeItIsShownAtIsShownAsDrawn)
{
    const QSize image(151, 97);
    const QSize sizes[] = {{20, 15}, {400, 300}, {30, 200}, {220, 10}};
    for (TKyvFXImageStretch stretch : {fxNone, fxShrinkOnly, fxStretchOnly, fxShrinkStretch})
        for (TKyvFXImagePosition position : {fxCentered, fxBottomRight})
            for (bool framed : {false, true})
                for (TKyvFXStretchFilter filter : {filtOriginal, filtLanczos})
                    for (bool keepAspect : {true, false}) {
                        const int percent = keepAspect ? 100 : 60;
                        const Settings settings{stretch, position, framed, filter, keepAspect, percent};
                        for (QSize own : sizes) {
                            SCOPED_TRACE(Describe(settings) + ", " + std::to_string(own.width()) + "x"
                                         + std::to_string(own.height()));
                            TKyvFXImageCore drawn;
                            Configure(drawn, settings, image);
                            drawn.SetPictureRows(1);
                            drawn.SetPictureCols(1);
                            LoadDrawn(drawn, own);
                            const TFXPlacement placement{stretch, percent, keepAspect, position};
                            TFXGenerator unused;
                            const QRect dest = PlacePicture(QRect(QPoint(0, 0), image), own, placement, unused);
                            const QRect target = framed ? InsetForFrame(dest, 3, settings.frameOverlap) : dest;
                            const TKyvFXPictureItem& item = drawn.GetPictureList().Items(0);
                            ASSERT_TRUE(item.Cut());
                            EXPECT_EQ(item.Size(), own);
                            EXPECT_EQ(item.Cut()->Dest, dest);
                            // Inside the frame, which lies over the picture's edge, every pixel is as drawn.
                            const QImage expected = Pattern(target.width(), target.height(), 9);
                            QRect inside = target.adjusted(3, 3, -3, -3);
                            inside = inside.isEmpty() ? QRect() : inside & QRect(QPoint(0, 0), image);
                            for (int y = inside.top(); y <= inside.bottom(); ++y)
                                for (int x = inside.left(); x <= inside.right(); ++x)
                                    ASSERT_EQ(drawn.Work().pixel(x, y),
                                              expected.pixel(x - target.left(), y - target.top()))
                                        << "at " << x << "," << y;
                        }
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
