#include <cstdint>

#include <QImage>
#include <gtest/gtest.h>

#include "components/transitions/Squeeze.h"

namespace {

// A picture whose pixels tell their own column and row.
QImage Coded(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(x << 12 | y));
    return image;
}

// The squeeze pixel by pixel: each target pixel inside the work image takes the source pixel under its
// centre, when that pixel lies inside both `from` and the source.
QImage Expected(QImage work, const QRect& to, const QImage& source, const QRect& from)
{
    const QRect readable = from.intersected(source.rect());
    for (int y = to.top(); y <= to.bottom(); ++y)
        for (int x = to.left(); x <= to.right(); ++x) {
            const auto sx = from.left() + (2 * std::int64_t{x - to.left()} + 1) * from.width() / (2 * to.width());
            const auto sy = from.top() + (2 * std::int64_t{y - to.top()} + 1) * from.height() / (2 * to.height());
            if (work.rect().contains(x, y) && readable.contains(static_cast<int>(sx), static_cast<int>(sy)))
                work.setPixel(x, y, source.pixel(static_cast<int>(sx), static_cast<int>(sy)));
        }
    return work;
}

} // namespace

// Shrinking, keeping and growing, in either direction, with the parts outside either image left out and
// widths that are not a whole number of eight pixels.
TEST(Squeeze, TakesThePixelUnderEachTargetCentre)
{
    struct Case { QSize source; QRect from; QRect to; };
    const Case cases[] = {
        {{640, 40}, {0, 0, 640, 40}, {0, 0, 640, 40}},    // unchanged: one copy per row
        {{640, 40}, {0, 0, 640, 40}, {3, 2, 601, 37}},    // slightly narrower: long runs
        {{640, 40}, {0, 0, 640, 40}, {0, 0, 427, 40}},    // two thirds
        {{640, 40}, {0, 0, 640, 40}, {5, 0, 321, 40}},    // half
        {{640, 40}, {0, 0, 640, 40}, {0, 0, 163, 13}},    // a quarter, rows too
        {{640, 40}, {0, 0, 640, 40}, {0, 0, 97, 40}},     // far narrower than a quarter
        {{640, 40}, {0, 0, 640, 40}, {0, 0, 7, 3}},       // fewer columns than one step of eight
        {{640, 40}, {0, 0, 640, 40}, {-50, -5, 500, 60}}, // reaching past the work image
        {{640, 40}, {600, 0, 100, 40}, {0, 0, 57, 40}},   // reading past the source's right edge
        {{640, 40}, {-30, -4, 200, 30}, {0, 0, 90, 40}},  // reading before its left and top edges
        {{37, 20}, {0, 0, 37, 20}, {0, 0, 131, 61}},      // growing: repeated columns and rows
        {{9, 5}, {0, 0, 9, 5}, {0, 0, 8, 5}},             // a source row shorter than a window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x() << "," << c.to.y() << " " << c.to.width() << "x"
                                        << c.to.height() << " from " << c.from.width() << "x" << c.from.height());
        const QImage source = Coded(c.source.width(), c.source.height());
        QImage work(640, 40, QImage::Format_RGB32);
        work.fill(0xFF00FF00);
        const QImage expected = Expected(work, c.to, source, c.from);
        fxstrip::Squeeze(work, c.to, source, c.from);
        EXPECT_EQ(work, expected);
    }
}
