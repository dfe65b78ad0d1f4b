#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "components/GdiDraw.h"

namespace {

constexpr QRgb kBack = 0xFF000000u;
constexpr QRgb kInk = 0xFFFF8040u;

QImage canvas(int width = 12, int height = 10, QRgb color = kBack)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The pixels of the given colour, as a set of points.
std::vector<QPoint> pixelsOf(const QImage& image, QRgb color)
{
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color)
                points.emplace_back(x, y);
    return points;
}

std::vector<QPoint> pointsIn(const gdi::Rect& r)
{
    std::vector<QPoint> points;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            points.emplace_back(x, y);
    return points;
}

TEST(GdiDraw, FillRectLeavesOutRightAndBottomEdgesAndClips)
{
    struct Case {
        gdi::Rect rect;
        gdi::Rect painted;
    };
    const Case cases[] = {
        {{2, 3, 5, 6}, {2, 3, 5, 6}},
        {{4, 4, 4, 8}, {}},
        {{6, 2, 3, 5}, {}},
        {{-5, -5, 2, 1}, {0, 0, 2, 1}},
        {{10, 8, 40, 40}, {10, 8, 12, 10}},
        {{20, 20, 30, 30}, {}},
    };
    for (const Case& c : cases) {
        QImage image = canvas();
        gdi::fillRect(image, c.rect, kInk);
        EXPECT_EQ(pixelsOf(image, kInk), pointsIn(c.painted))
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(GdiDraw, LinesLeaveOutTheirLastPixel)
{
    QImage image = canvas();
    gdi::drawLine(image, {1, 1}, {5, 1}, kInk);
    EXPECT_EQ(pixelsOf(image, kInk), (std::vector<QPoint>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    image = canvas();
    const std::array<QPoint, 3> corner{QPoint(2, 5), QPoint(2, 2), QPoint(5, 2)};
    gdi::drawPolyline(image, corner, kInk);
    EXPECT_EQ(pixelsOf(image, kInk),
              (std::vector<QPoint>{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}, {2, 5}}));

    image = canvas();
    gdi::drawLine(image, {0, 0}, {4, 4}, kInk);
    EXPECT_EQ(pixelsOf(image, kInk), (std::vector<QPoint>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

    image = canvas();
    gdi::drawLine(image, {0, 3}, {12, 3}, kInk, gdi::Rect{4, 0, 6, 10});
    EXPECT_EQ(pixelsOf(image, kInk), (std::vector<QPoint>{{4, 3}, {5, 3}}));
}

TEST(GdiDraw, PolygonAndEllipseFillCoverTheRectangleTheyOutline)
{
    QImage image = canvas();
    const std::array<QPoint, 4> box{QPoint(1, 1), QPoint(5, 1), QPoint(5, 4), QPoint(1, 4)};
    gdi::fillPolygon(image, box, kInk);
    EXPECT_EQ(pixelsOf(image, kInk), pointsIn({1, 1, 5, 4}));

    image = canvas(40, 30);
    gdi::fillEllipse(image, {4, 2, 36, 28}, kInk);
    const std::vector<QPoint> inside = pixelsOf(image, kInk);
    ASSERT_FALSE(inside.empty());
    for (const QPoint& p : inside) {
        EXPECT_TRUE(gdi::Rect({4, 2, 36, 28}).contains(p.x(), p.y()));
        EXPECT_EQ(image.pixel(39 - p.x(), p.y()), kInk) << "left-right symmetry";
        EXPECT_EQ(image.pixel(p.x(), 29 - p.y()), kInk) << "top-bottom symmetry";
    }
    EXPECT_EQ(image.pixel(20, 2), kInk);
    EXPECT_EQ(image.pixel(4, 15), kInk);
    EXPECT_EQ(image.pixel(4, 2), kBack);
}

TEST(GdiDraw, FillModeDecidesWhetherTheMiddleOfAStarIsInside)
{
    const std::array<QPoint, 5> star{QPoint(20, 0), QPoint(32, 38), QPoint(1, 14), QPoint(39, 14), QPoint(8, 38)};
    QImage alternate = canvas(40, 40);
    QImage winding = canvas(40, 40);
    gdi::fillPolygon(alternate, star, kInk, gdi::PolyFillMode::Alternate);
    gdi::fillPolygon(winding, star, kInk, gdi::PolyFillMode::Winding);
    EXPECT_EQ(alternate.pixel(20, 22), kBack);
    EXPECT_EQ(winding.pixel(20, 22), kInk);
    EXPECT_EQ(alternate.pixel(20, 5), kInk);
    EXPECT_EQ(winding.pixel(20, 5), kInk);
}

TEST(GdiDraw, RectGradientRunsFromFirstToLastColourMonotonically)
{
    for (gdi::GradientMode mode : {gdi::GradientMode::Horizontal, gdi::GradientMode::Vertical}) {
        QImage image = canvas(30, 20);
        gdi::gradientFillRect(image, gdi::vertex(2, 3, 0xFF000000u), gdi::vertex(27, 17, 0xFFFFFFFFu), mode);
        const bool horizontal = mode == gdi::GradientMode::Horizontal;
        const int first = horizontal ? 2 : 3;
        const int last = horizontal ? 26 : 16;
        auto at = [&](int i) { return qRed(horizontal ? image.pixel(i, 10) : image.pixel(10, i)); };
        EXPECT_EQ(at(first), 0);
        EXPECT_EQ(at(last), 255);
        for (int i = first + 1; i <= last; ++i)
            EXPECT_GE(at(i), at(i - 1));
        EXPECT_EQ(image.pixel(1, 2), kBack);
        EXPECT_EQ(image.pixel(27, 17), kBack);
    }
}

TEST(GdiDraw, TwoTrianglesCoverARectangleExactlyOnce)
{
    const gdi::Rect rect{1, 2, 17, 13};
    const gdi::TriVertex tl = gdi::vertex(rect.left, rect.top, 0xFFFF0000u);
    const gdi::TriVertex tr = gdi::vertex(rect.right, rect.top, 0xFF0000FFu);
    const gdi::TriVertex br = gdi::vertex(rect.right, rect.bottom, 0xFFFF0000u);
    const gdi::TriVertex bl = gdi::vertex(rect.left, rect.bottom, 0xFF0000FFu);
    QImage first = canvas(20, 16, 0xFF00FF00u);
    QImage second = canvas(20, 16, 0xFF00FF00u);
    gdi::gradientFillTriangle(first, tl, tr, br);
    gdi::gradientFillTriangle(second, br, bl, tl);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const int covered = (first.pixel(x, y) != 0xFF00FF00u) + (second.pixel(x, y) != 0xFF00FF00u);
            EXPECT_EQ(covered, rect.contains(x, y) ? 1 : 0) << x << "," << y;
        }
    QImage both = first;
    gdi::gradientFillTriangle(both, br, bl, tl);
    EXPECT_GT(qRed(both.pixel(1, 2)), 240);
    EXPECT_GT(qRed(both.pixel(16, 12)), 240);
    EXPECT_GT(qBlue(both.pixel(16, 2)), 200);
    EXPECT_GT(qBlue(both.pixel(1, 12)), 200);
}

TEST(GdiDraw, CopyOfAnEmptyRectangleCopiesNothing)
{
    QImage source = canvas(8, 8, kInk);
    for (const gdi::Rect& empty : {gdi::Rect{2, 2, 2, 6}, gdi::Rect{2, 2, 6, 2}, gdi::Rect{5, 5, 1, 1}}) {
        QImage image = canvas();
        gdi::copyRect(image, empty, source, {0, 0});
        gdi::stretchRect(image, empty, source, {0, 0, 8, 8});
        gdi::stretchRect(image, {0, 0, 4, 4}, source, empty);
        EXPECT_TRUE(pixelsOf(image, kInk).empty());
    }
}

TEST(GdiDraw, CopyClipsToBothPicturesAndHandlesOverlapWithinOnePicture)
{
    QImage source = canvas(4, 4, kInk);
    QImage image = canvas();
    gdi::copyRect(image, {9, 8, 15, 14}, source, {-1, 0});
    EXPECT_EQ(pixelsOf(image, kInk), pointsIn({10, 8, 12, 10}));

    QImage strip(6, 1, QImage::Format_RGB32);
    for (int x = 0; x < 6; ++x)
        strip.setPixel(x, 0, 0xFF000000u | static_cast<QRgb>(x));
    gdi::copyRect(strip, {1, 0, 6, 1}, strip, {0, 0});
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(strip.pixel(x, 0) & 0xFF, static_cast<QRgb>(x - 1));
}

TEST(GdiDraw, StretchDoublesEachPixel)
{
    QImage source(2, 2, QImage::Format_RGB32);
    const QRgb colors[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
    for (int i = 0; i < 4; ++i)
        source.setPixel(i % 2, i / 2, colors[i]);
    QImage image = canvas();
    gdi::stretchRect(image, {2, 2, 6, 6}, source, {0, 0, 2, 2});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixelsOf(image, colors[i]), pointsIn({2 + 2 * (i % 2), 2 + 2 * (i / 2), 4 + 2 * (i % 2), 4 + 2 * (i / 2)}));
}

TEST(GdiDraw, PicturesOfOtherFormatsAreDrawnInTheirOwnColours)
{
    for (QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_RGB888, QImage::Format_Indexed8}) {
        QImage image(6, 4, format);
        if (format == QImage::Format_Indexed8)
            image.setColorTable({kBack, kInk});
        image.fill(0);
        gdi::fillRect(image, {1, 1, 3, 3}, kInk);
        gdi::setPixel(image, 5, 3, kInk);
        EXPECT_EQ(image.pixel(1, 1), kInk) << format;
        EXPECT_EQ(image.pixel(5, 3), kInk) << format;
        EXPECT_EQ(gdi::pixel(image, 2, 2), kInk) << format;
        EXPECT_NE(image.pixel(0, 0), kInk) << format;
    }
}

} // namespace
