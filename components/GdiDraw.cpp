#include "components/GdiDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace gdi {

namespace {

// The formats whose pixels are QRgb values as they stand.
bool isQRgbFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Every routine writes whole QRgb pixels, so other formats are converted once.
bool prepare(QImage& image)
{
    if (image.isNull())
        return false;
    if (!isQRgbFormat(image.format()))
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return true;
}

QRgb storable(const QImage& image, QRgb color)
{
    return image.format() == QImage::Format_RGB32 ? (color | 0xFF000000u) : color;
}

QRgb* row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }
const QRgb* row(const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); }

// A source that is not a 32-bit picture is read through a converted copy of itself.
QImage readable(const QImage& source)
{
    return isQRgbFormat(source.format()) ? source : source.convertToFormat(QImage::Format_ARGB32);
}

void plot(QImage& image, int x, int y, QRgb color, const Rect& clip)
{
    if (clip.contains(x, y))
        row(image, y)[x] = color;
}

// Bresenham's walk from `from` toward `to`, leaving out `to` itself.
void walkLine(QImage& image, QPoint from, QPoint to, QRgb color, const Rect& clip)
{
    const int dx = std::abs(to.x() - from.x());
    const int dy = std::abs(to.y() - from.y());
    const int sx = to.x() >= from.x() ? 1 : -1;
    const int sy = to.y() >= from.y() ? 1 : -1;
    int x = from.x();
    int y = from.y();
    const int steps = std::max(dx, dy);
    if (dx >= dy) {
        int error = dx / 2;
        for (int i = 0; i < steps; ++i) {
            plot(image, x, y, color, clip);
            x += sx;
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        }
    } else {
        int error = dy / 2;
        for (int i = 0; i < steps; ++i) {
            plot(image, x, y, color, clip);
            y += sy;
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dy;
            }
        }
    }
}

// Fills the pixels of one row whose centres lie in [from, to).
void fillSpan(QImage& image, int y, double from, double to, QRgb color, const Rect& clip)
{
    if (y < clip.top || y >= clip.bottom)
        return;
    const int first = std::max(clip.left, static_cast<int>(std::ceil(from - 0.5)));
    const int last = std::min(clip.right, static_cast<int>(std::ceil(to - 0.5)));
    if (first < last)
        std::fill(row(image, y) + first, row(image, y) + last, color);
}

int channel8(std::int64_t channel16) { return static_cast<int>(std::clamp<std::int64_t>(channel16, 0, 0xFFFF) >> 8); }

QRgb blend(const QImage& image, std::int64_t red, std::int64_t green, std::int64_t blue, std::int64_t alpha)
{
    const int a = image.format() == QImage::Format_RGB32 ? 0xFF : channel8(alpha);
    return qRgba(channel8(red), channel8(green), channel8(blue), a);
}

std::int64_t lerp(std::int64_t from, std::int64_t to, std::int64_t position, std::int64_t span)
{
    return span <= 0 ? from : from + (to - from) * position / span;
}

// Twice the signed area of (a, b, p), in half-pixel units so that pixel centres are whole numbers.
std::int64_t edge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px, std::int64_t py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Of two triangles sharing an edge, exactly one owns the pixel centres on it: the edges run in opposite
// directions, and this rule holds for exactly one direction.
bool ownsEdge(std::int64_t dx, std::int64_t dy) { return dy > 0 || (dy == 0 && dx < 0); }

} // namespace

Rect bounds(const QImage& image) { return {0, 0, image.width(), image.height()}; }

TriVertex vertex(int x, int y, QRgb color)
{
    return {x, y, static_cast<std::uint16_t>(qRed(color) << 8), static_cast<std::uint16_t>(qGreen(color) << 8),
            static_cast<std::uint16_t>(qBlue(color) << 8), static_cast<std::uint16_t>(qAlpha(color) << 8)};
}

void setPixel(QImage& image, int x, int y, QRgb color)
{
    if (!prepare(image) || !bounds(image).contains(x, y))
        return;
    row(image, y)[x] = storable(image, color);
}

QRgb pixel(const QImage& image, int x, int y)
{
    if (image.isNull() || !bounds(image).contains(x, y))
        return 0;
    return isQRgbFormat(image.format()) ? row(image, y)[x] : image.pixel(x, y);
}

void fillRect(QImage& image, const Rect& rect, QRgb color)
{
    if (!prepare(image))
        return;
    const Rect area = rect.intersected(bounds(image));
    if (area.isEmpty())
        return;
    color = storable(image, color);
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(row(image, y) + area.left, row(image, y) + area.right, color);
}

void drawLine(QImage& image, QPoint from, QPoint to, QRgb color) { drawLine(image, from, to, color, bounds(image)); }

void drawLine(QImage& image, QPoint from, QPoint to, QRgb color, const Rect& clip)
{
    if (!prepare(image))
        return;
    walkLine(image, from, to, storable(image, color), clip.intersected(bounds(image)));
}

void drawPolyline(QImage& image, std::span<const QPoint> points, QRgb color)
{
    drawPolyline(image, points, color, bounds(image));
}

void drawPolyline(QImage& image, std::span<const QPoint> points, QRgb color, const Rect& clip)
{
    if (!prepare(image))
        return;
    const Rect area = clip.intersected(bounds(image));
    color = storable(image, color);
    for (std::size_t i = 1; i < points.size(); ++i)
        walkLine(image, points[i - 1], points[i], color, area);
}

void fillPolygon(QImage& image, std::span<const QPoint> points, QRgb color, PolyFillMode mode)
{
    if (!prepare(image) || points.size() < 3)
        return;
    const Rect area = bounds(image);
    color = storable(image, color);
    int top = points[0].y();
    int bottom = points[0].y();
    for (const QPoint& p : points) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    for (int y = std::max(top, area.top); y < std::min(bottom, area.bottom); ++y) {
        const double centre = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPoint a = points[i];
            const QPoint b = points[(i + 1) % points.size()];
            if (a.y() == b.y())
                continue;
            const bool down = b.y() > a.y();
            const double low = std::min(a.y(), b.y());
            const double high = std::max(a.y(), b.y());
            if (centre < low || centre >= high)
                continue;
            const double x = a.x() + (centre - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            crossings.push_back({x, down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].winding;
            const bool inside = mode == PolyFillMode::Alternate ? (i % 2 == 0) : winding != 0;
            if (inside)
                fillSpan(image, y, crossings[i].x, crossings[i + 1].x, color, area);
        }
    }
}

bool ellipseSpan(const Rect& box, int y, int& first, int& last)
{
    if (box.isEmpty() || y < box.top || y >= box.bottom)
        return false;
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    const double dy = (y + 0.5 - cy) / (box.height() / 2.0);
    const double inside = 1.0 - dy * dy;
    if (inside <= 0.0)
        return false;
    const double half = box.width() / 2.0 * std::sqrt(inside);
    first = static_cast<int>(std::ceil(cx - half - 0.5));
    last = static_cast<int>(std::ceil(cx + half - 0.5));
    return first < last;
}

void fillEllipse(QImage& image, const Rect& box, QRgb color)
{
    if (!prepare(image) || box.isEmpty())
        return;
    const Rect area = bounds(image);
    color = storable(image, color);
    for (int y = std::max(box.top, area.top); y < std::min(box.bottom, area.bottom); ++y) {
        int first = 0;
        int last = 0;
        if (ellipseSpan(box, y, first, last))
            fillSpan(image, y, first + 0.5, last + 0.5, color, area);
    }
}

void gradientFillRect(QImage& image, const TriVertex& topLeft, const TriVertex& bottomRight, GradientMode mode)
{
    if (!prepare(image))
        return;
    const Rect rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    const Rect area = rect.intersected(bounds(image));
    if (area.isEmpty())
        return;
    const bool horizontal = mode == GradientMode::Horizontal;
    const int span = (horizontal ? rect.width() : rect.height()) - 1;
    auto colorAt = [&](int position) {
        return blend(image, lerp(topLeft.red, bottomRight.red, position, span),
                     lerp(topLeft.green, bottomRight.green, position, span),
                     lerp(topLeft.blue, bottomRight.blue, position, span),
                     lerp(topLeft.alpha, bottomRight.alpha, position, span));
    };
    if (horizontal) {
        std::vector<QRgb> line(static_cast<std::size_t>(area.width()));
        for (int x = area.left; x < area.right; ++x)
            line[static_cast<std::size_t>(x - area.left)] = colorAt(x - rect.left);
        for (int y = area.top; y < area.bottom; ++y)
            std::copy(line.begin(), line.end(), row(image, y) + area.left);
    } else {
        for (int y = area.top; y < area.bottom; ++y)
            std::fill(row(image, y) + area.left, row(image, y) + area.right, colorAt(y - rect.top));
    }
}

void gradientFillTriangle(QImage& image, const TriVertex& a, const TriVertex& b, const TriVertex& c)
{
    if (!prepare(image))
        return;
    const TriVertex* v[3] = {&a, &b, &c};
    auto at = [&](int i, bool y) { return std::int64_t{2} * (y ? v[i]->y : v[i]->x); };
    std::int64_t area = edge(at(0, false), at(0, true), at(1, false), at(1, true), at(2, false), at(2, true));
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    const Rect box = Rect{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                          std::max({a.y, b.y, c.y})}
                         .intersected(bounds(image));
    for (int y = box.top; y < box.bottom; ++y) {
        QRgb* line = row(image, y);
        const std::int64_t py = 2 * std::int64_t{y} + 1;
        for (int x = box.left; x < box.right; ++x) {
            const std::int64_t px = 2 * std::int64_t{x} + 1;
            std::int64_t weight[3];
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const int from = (i + 1) % 3;
                const int to = (i + 2) % 3;
                weight[i] = edge(at(from, false), at(from, true), at(to, false), at(to, true), px, py);
                inside = weight[i] > 0 ||
                         (weight[i] == 0 && ownsEdge(at(to, false) - at(from, false), at(to, true) - at(from, true)));
            }
            if (!inside)
                continue;
            auto mix = [&](std::uint16_t TriVertex::*channel) {
                return (weight[0] * (v[0]->*channel) + weight[1] * (v[1]->*channel) + weight[2] * (v[2]->*channel)) /
                       area;
            };
            line[x] = blend(image, mix(&TriVertex::red), mix(&TriVertex::green), mix(&TriVertex::blue),
                            mix(&TriVertex::alpha));
        }
    }
}

void copyRect(QImage& destination, const Rect& target, const QImage& source, QPoint sourceTopLeft)
{
    if (target.isEmpty() || source.isNull() || !prepare(destination))
        return;
    // Where the target lies in source coordinates, cut to both images and mapped back.
    const int dx = sourceTopLeft.x() - target.left;
    const int dy = sourceTopLeft.y() - target.top;
    const Rect inSource = Rect{target.left + dx, target.top + dy, target.right + dx, target.bottom + dy}.intersected(
        bounds(source));
    const Rect area =
        Rect{inSource.left - dx, inSource.top - dy, inSource.right - dx, inSource.bottom - dy}.intersected(
            bounds(destination));
    if (area.isEmpty())
        return;
    const Rect from{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    // A copy within one picture reads from a snapshot so overlapping areas come out right.
    const bool snapshot = &source == &destination || !isQRgbFormat(source.format());
    const QImage pixels = snapshot ? readable(source.copy(from.toQRect())) : source;
    const int offsetX = snapshot ? 0 : from.left;
    const int offsetY = snapshot ? 0 : from.top;
    const bool opaque = destination.format() == QImage::Format_RGB32 && pixels.hasAlphaChannel();
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* in = row(pixels, offsetY + y) + offsetX;
        QRgb* out = row(destination, area.top + y) + area.left;
        if (opaque)
            std::transform(in, in + area.width(), out, [](QRgb p) { return p | 0xFF000000u; });
        else
            std::copy(in, in + area.width(), out);
    }
}

void stretchRect(QImage& destination, const Rect& target, const QImage& source, const Rect& sourceRect)
{
    if (target.isEmpty() || sourceRect.isEmpty() || source.isNull() || !prepare(destination))
        return;
    const Rect area = target.intersected(bounds(destination));
    if (area.isEmpty())
        return;
    const QImage pixels = &source == &destination ? readable(source.copy()) : readable(source);
    const Rect sourceArea = bounds(pixels);
    // Each target pixel takes the source pixel under its centre.
    auto sourceIndex = [](int position, int targetSize, int sourceStart, int sourceSize) {
        return sourceStart + static_cast<int>((2 * std::int64_t{position} + 1) * sourceSize / (2 * std::int64_t{targetSize}));
    };
    std::vector<int> columns(static_cast<std::size_t>(area.width()));
    for (int x = area.left; x < area.right; ++x)
        columns[static_cast<std::size_t>(x - area.left)] =
            sourceIndex(x - target.left, target.width(), sourceRect.left, sourceRect.width());
    const bool opaque = destination.format() == QImage::Format_RGB32;
    for (int y = area.top; y < area.bottom; ++y) {
        const int sy = sourceIndex(y - target.top, target.height(), sourceRect.top, sourceRect.height());
        if (sy < sourceArea.top || sy >= sourceArea.bottom)
            continue;
        const QRgb* in = row(pixels, sy);
        QRgb* out = row(destination, y);
        for (int x = area.left; x < area.right; ++x) {
            const int sx = columns[static_cast<std::size_t>(x - area.left)];
            if (sx >= sourceArea.left && sx < sourceArea.right)
                out[x] = opaque ? (in[sx] | 0xFF000000u) : in[sx];
        }
    }
}

} // namespace gdi
