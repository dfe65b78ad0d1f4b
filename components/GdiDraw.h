#pragma once
#include <cstdint>
#include <span>

#include <QImage>
#include <QPoint>
#include <QRect>

// Drawing with the pixel rules of the classic desktop graphics layer, on 32-bit QImages (Format_RGB32 or
// Format_ARGB32*; an image of another format is converted to one of these first). Rectangles are (left, top, right,
// bottom) with right and bottom exclusive; every routine clips to the image, so callers never check bounds.
namespace gdi {

// A rectangle with exclusive right and bottom edges; an empty or inverted one covers no pixel.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr Rect intersected(const Rect& other) const
    {
        return {left > other.left ? left : other.left, top > other.top ? top : other.top,
                right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom};
    }
    constexpr Rect inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    constexpr bool operator==(const Rect&) const = default;

    static Rect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect toQRect() const { return isEmpty() ? QRect() : QRect(left, top, width(), height()); }
};

// The whole image as a rectangle.
Rect bounds(const QImage& image);

// A corner of a gradient fill: position and 16-bit channels (an 8-bit channel times 256).
struct TriVertex {
    int x = 0;
    int y = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t alpha = 0;
};

// A vertex carrying an opaque colour's channels.
TriVertex vertex(int x, int y, QRgb color);

enum class GradientMode { Horizontal, Vertical };
enum class PolyFillMode { Alternate, Winding };

// Sets one pixel (ignored outside the image) and reads one (0 outside the image).
void setPixel(QImage& image, int x, int y, QRgb color);
QRgb pixel(const QImage& image, int x, int y);

// Fills [left, right) x [top, bottom).
void fillRect(QImage& image, const Rect& rect, QRgb color);

// Draws from `from` to `to` with a one-pixel pen, leaving out the last pixel (the next segment starts there).
void drawLine(QImage& image, QPoint from, QPoint to, QRgb color);
// Connected segments through the points; the very last point is not set.
void drawPolyline(QImage& image, std::span<const QPoint> points, QRgb color);
// `drawLine`, but only pixels inside `clip` are touched.
void drawLine(QImage& image, QPoint from, QPoint to, QRgb color, const Rect& clip);
void drawPolyline(QImage& image, std::span<const QPoint> points, QRgb color, const Rect& clip);

// Fills the inside of a polygon: a pixel is inside when its centre is (right and bottom edges exclusive).
void fillPolygon(QImage& image, std::span<const QPoint> points, QRgb color,
                 PolyFillMode mode = PolyFillMode::Alternate);

// Fills the ellipse inscribed in the rectangle (pixel centres inside it).
void fillEllipse(QImage& image, const Rect& bounds, QRgb color);
// The pixels [first, last) of row y that fillEllipse would fill; false when the row misses the ellipse.
bool ellipseSpan(const Rect& bounds, int y, int& first, int& last);

// Fills the rectangle spanned by two vertices with a two-colour gradient: the first vertex's colour on the
// first column (row) and the second vertex's colour on the last.
void gradientFillRect(QImage& image, const TriVertex& topLeft, const TriVertex& bottomRight, GradientMode mode);
// Fills a triangle, each pixel's colour blended from the three corners by its position.
void gradientFillTriangle(QImage& image, const TriVertex& a, const TriVertex& b, const TriVertex& c);

// Copies `source`'s rectangle at `sourceTopLeft` of the size of `target` onto `target` of `destination`.
// An empty target copies nothing; parts outside either image are left out; copying within one image is
// safe when the areas overlap.
void copyRect(QImage& destination, const Rect& target, const QImage& source, QPoint sourceTopLeft);
// Copies `sourceRect` of `source` onto `target`, scaled with nearest-neighbour sampling. An empty target
// or source rectangle copies nothing.
void stretchRect(QImage& destination, const Rect& target, const QImage& source, const Rect& sourceRect);

} // namespace gdi
