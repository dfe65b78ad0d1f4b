#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "components/KyvFXImageLayout.h"

namespace {

QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

TEST(FXLayout, CellsCoverTheAreaExactly)
{
    // 2 rows x 3 columns on 100 x 51: left edges 0, 33, 66 and right edges 33, 66, 100.
    EXPECT_EQ(CellRect(0, 2, 3, 100, 51), Edges(0, 0, 33, 25));
    EXPECT_EQ(CellRect(1, 2, 3, 100, 51), Edges(33, 0, 66, 25));
    EXPECT_EQ(CellRect(5, 2, 3, 100, 51), Edges(66, 25, 100, 51));
    EXPECT_EQ(CellRect(6, 2, 3, 100, 51).top(), 51); // beyond the grid: outside the area

    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int rows = 1 + static_cast<int>(random() % 7);
        const int cols = 1 + static_cast<int>(random() % 7);
        const int width = static_cast<int>(random() % 300);
        const int height = static_cast<int>(random() % 300);
        long area = 0;
        for (int i = 0; i < rows * cols; ++i) {
            const QRect cell = CellRect(i, rows, cols, width, height);
            ASSERT_GE(cell.width(), 0);
            ASSERT_GE(cell.height(), 0);
            ASSERT_LE(cell.width() - width / cols, 1);
            ASSERT_GE(cell.left(), 0);
            ASSERT_LE(cell.left() + cell.width(), width);
            ASSERT_LE(cell.top() + cell.height(), height);
            area += static_cast<long>(cell.width()) * cell.height();
            if (i % cols == cols - 1) {
                ASSERT_EQ(cell.left() + cell.width(), width);
            }
        }
        ASSERT_EQ(area, static_cast<long>(width) * height);
    }
}

TEST(FXLayout, StretchModesAndPositions)
{
    struct Case {
        const char* what;
        QRect cell;
        QSize picture;
        TKyvFXImageStretch stretch;
        int percent;
        bool keepAspect;
        TKyvFXImagePosition position;
        QRect expected;
    };
    const QRect cell200(10, 20, 200, 200);
    const Case cases[] = {
        {"own size at top left, larger than the cell", QRect(0, 0, 50, 50), {80, 90}, fxNone, 100, true,
         fxTopLeft, QRect(0, 0, 80, 90)},
        {"shrink only keeps a small picture", cell200, {30, 40}, fxShrinkOnly, 100, true, fxTopLeft,
         QRect(10, 20, 30, 40)},
        {"stretch only keeps a large picture", cell200, {300, 400}, fxStretchOnly, 100, false, fxTopLeft,
         QRect(10, 20, 300, 400)},
        {"half box without aspect", cell200, {17, 300}, fxShrinkStretch, 50, false, fxTopLeft,
         QRect(10, 20, 100, 100)},
        {"wide picture keeps aspect", cell200, {400, 100}, fxShrinkStretch, 100, true, fxTopLeft,
         QRect(10, 20, 200, 50)},
        {"tall picture keeps aspect", cell200, {100, 400}, fxShrinkStretch, 100, true, fxTopLeft,
         QRect(10, 20, 50, 200)},
        {"shrink only, one side too large", cell200, {250, 10}, fxShrinkOnly, 100, false, fxTopLeft,
         QRect(10, 20, 200, 200)},
        {"centred, 5 wider than the cell", QRect(0, 0, 100, 100), {105, 50}, fxNone, 100, true, fxCentered,
         QRect(-3, 25, 105, 50)},
        {"top right", cell200, {50, 60}, fxNone, 100, true, fxTopRight, QRect(160, 20, 50, 60)},
        {"bottom left", cell200, {50, 60}, fxNone, 100, true, fxBottomLeft, QRect(10, 160, 50, 60)},
        {"bottom right", cell200, {50, 60}, fxNone, 100, true, fxBottomRight, QRect(160, 160, 50, 60)},
        {"random pixel, as large as the cell", cell200, {200, 200}, fxNone, 100, true, fxRandomPixel,
         QRect(10, 20, 200, 200)},
        {"unknown position acts as top left", cell200, {50, 60}, fxNone, 100, true,
         static_cast<TKyvFXImagePosition>(9), QRect(10, 20, 50, 60)},
        {"1x1 picture stretched to fit", cell200, {1, 1}, fxShrinkStretch, 100, true, fxTopLeft,
         QRect(10, 20, 200, 200)},
        {"very thin picture", cell200, {1, 10000}, fxShrinkStretch, 100, true, fxTopLeft, QRect(10, 20, 0, 200)},
        {"empty cell", QRect(5, 5, 0, 0), {40, 30}, fxShrinkStretch, 100, true, fxCentered, QRect(5, 5, 0, 0)},
    };
    TFXGenerator generator(1);
    for (const auto& c : cases) {
        const TFXPlacement placement{c.stretch, c.percent, c.keepAspect, c.position};
        EXPECT_EQ(PlacePicture(c.cell, c.picture, placement, generator), c.expected) << c.what;
    }
}

TEST(FXLayout, RandomPlacementsStayInTheirCell)
{
    TFXGenerator generator(42);
    std::mt19937 random(3);
    for (int trial = 0; trial < 500; ++trial) {
        const QRect cell(static_cast<int>(random() % 50), static_cast<int>(random() % 50),
                         1 + static_cast<int>(random() % 120), 1 + static_cast<int>(random() % 120));
        const QSize picture(1 + static_cast<int>(random() % 150), 1 + static_cast<int>(random() % 150));
        const auto stretch = static_cast<TKyvFXImageStretch>(random() % 4);
        for (auto position : {fxRandomPixel, fxRandomCorner}) {
            const TFXPlacement placement{stretch, 1 + static_cast<int>(random() % 100), random() % 2 == 0, position};
            const QRect r = PlacePicture(cell, picture, placement, generator);
            if (r.width() <= cell.width()) {
                ASSERT_GE(r.left(), cell.left());
                ASSERT_LE(r.left() + r.width(), cell.left() + cell.width());
            }
            if (r.height() <= cell.height()) {
                ASSERT_GE(r.top(), cell.top());
                ASSERT_LE(r.top() + r.height(), cell.top() + cell.height());
            }
            if (stretch == fxShrinkStretch && placement.KeepAspect) {
                ASSERT_LE(r.width(), cell.width());
                ASSERT_LE(r.height(), cell.height());
            }
        }
    }
}

TEST(FXLayout, RandomCornerUsesEveryPlacement)
{
    TFXGenerator generator(5);
    const QRect cell(0, 0, 100, 100);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 200; ++i) {
        const QRect r = PlacePicture(cell, {20, 20}, {fxNone, 100, true, fxRandomCorner}, generator);
        seen.insert({r.left(), r.top()});
    }
    const std::set<std::pair<int, int>> expected = {{0, 0}, {80, 0}, {0, 80}, {80, 80}, {40, 40}};
    EXPECT_EQ(seen, expected);
}

TEST(FXLayout, FrameInset)
{
    const QRect dest(10, 10, 100, 80);
    EXPECT_EQ(InsetForFrame(dest, 4, 0), QRect(14, 14, 92, 72));
    EXPECT_EQ(InsetForFrame(dest, 4, 10), dest);
    EXPECT_EQ(InsetForFrame(dest, 4, 1), QRect(13, 13, 94, 74));
    EXPECT_EQ(InsetForFrame(QRect(0, 0, 3, 3), 4, 0).size(), QSize(0, 0));
}
