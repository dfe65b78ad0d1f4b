// Filling a polygon band by band, each band with only the edges near it, must cover the very pixels one
// fill of the whole polygon covers.
#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <gtest/gtest.h>

#include "components/transitions/PaintInPieces.h"

namespace {

constexpr int Width = 160;
constexpr int Height = 120;

QImage Filled(const std::function<void(QPainter&)>& fill)
{
    QImage image(Width, Height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    fill(painter);
    return image;
}

// A tile with a round knob on its top edge, drawn as many short edges, as the jigsaw's are.
QPolygonF KnobbedTile()
{
    QPolygonF tile{{20.3, 60.2}};
    for (int i = 0; i <= 40; ++i) {
        const double a = M_PI * (1 - i / 40.0);
        tile << QPointF(70.5 + 18.25 * std::cos(a), 60.2 - 22.7 * std::sin(a) - (i % 2) * 0.3);
    }
    tile << QPointF(130.8, 60.6) << QPointF(131.1, 110.4) << QPointF(19.7, 109.9);
    return tile;
}

QPolygonF Star()
{
    QPolygonF star;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star << QPointF(80.4 + 55.3 * std::cos(a), 62.1 + 55.3 * std::sin(a));
    }
    return star;
}

TEST(FillPolygonInBands, CoversThePixelsOfOneWholeFill)
{
    struct Case {
        const char* name;
        QPolygonF polygon;
    };
    const Case cases[] = {
        {"knobbed tile", KnobbedTile()},
        {"self-crossing star", Star()},
        {"sliver across every row", QPolygonF({{3.2, 0.4}, {9.9, 0.1}, {157.6, 119.8}, {150.1, 119.3}})},
        {"partly outside the picture", QPolygonF({{-30.5, -12.2}, {90.25, 40.75}, {200.3, -5.5}, {60.6, 150.9}})},
    };
    for (const Case& c : cases) {
        const QImage whole = Filled([&](QPainter& painter) { painter.drawPolygon(c.polygon); });
        const QRect bounds =
            c.polygon.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(whole.rect());
        const QImage banded =
            Filled([&](QPainter& painter) { fxpaint::FillPolygonInBands(painter, c.polygon, bounds); });
        EXPECT_NE(whole, Filled([](QPainter&) {})) << c.name << " fills something";
        EXPECT_TRUE(banded == whole) << c.name;
    }
}

} // namespace
