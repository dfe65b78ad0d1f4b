#include "components/transitions/PaintInPieces.h"

#include <algorithm>
#include <cmath>

namespace fxpaint {

namespace {

// Spans one clipped draw may produce: well under the 96 at which the engine shares out the work, which
// leaves room for the engine flattening curves a little differently from the outlines given here.
constexpr int SpanBudget = 64;

int FloorToInt(double v, int low, int high)
{
    return static_cast<int>(std::clamp(std::floor(v), static_cast<double>(low), static_cast<double>(high)));
}

// Clips the segment a-b to `box` (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    a = from + QPointF(dx * t0, dy * t0);
    b = from + QPointF(dx * t1, dy * t1);
    return true;
}

// The pixels a one-pixel pen can put into `piece`, counted generously: each segment's part in and around
// the piece along its longer direction, and its two ends.
int PixelsIn(const std::vector<QPolygonF>& lines, const QRect& piece)
{
    const QRectF around = QRectF(piece).adjusted(-1, -1, 1, 1);
    int pixels = 0;
    for (const QPolygonF& line : lines)
        for (int i = 0; i + 1 < line.size(); ++i) {
            QPointF a = line[i];
            QPointF b = line[i + 1];
            if (!ClipSegment(a, b, around))
                continue;
            pixels += static_cast<int>(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))) + 2;
            if (pixels > SpanBudget)
                return pixels;
        }
    return pixels;
}

void StrokePiece(QPainter& painter, const std::vector<QPolygonF>& lines, const QRect& piece,
                 const std::function<void()>& stroke)
{
    const int pixels = PixelsIn(lines, piece);
    if (pixels == 0)
        return;
    if (pixels <= SpanBudget || (piece.width() == 1 && piece.height() == 1)) {
        painter.setClipRect(piece);
        stroke();
        return;
    }
    if (piece.width() >= piece.height()) {
        const int half = piece.width() / 2;
        StrokePiece(painter, lines, QRect(piece.left(), piece.top(), half, piece.height()), stroke);
        StrokePiece(painter, lines, QRect(piece.left() + half, piece.top(), piece.width() - half, piece.height()),
                    stroke);
    } else {
        const int half = piece.height() / 2;
        StrokePiece(painter, lines, QRect(piece.left(), piece.top(), piece.width(), half), stroke);
        StrokePiece(painter, lines, QRect(piece.left(), piece.top() + half, piece.width(), piece.height() - half),
                    stroke);
    }
}

// Calls `draw` once per band of consecutive rows of `bounds` whose runs (runs[i] for row top + i) add up to
// at most SpanBudget, with the painter clipped to the band. A row without runs holds nothing to draw.
void DrawInBands(QPainter& painter, const QRect& bounds, const std::vector<int>& runs,
                 const std::function<void(const QRect& band)>& draw)
{
    const auto drawBand = [&](int first, int end) {
        const QRect band(bounds.left(), bounds.top() + first, bounds.width(), end - first);
        painter.setClipRect(band);
        draw(band);
    };
    const int rows = static_cast<int>(runs.size());
    int bandStart = -1; // no band open
    int spans = 0;
    for (int row = 0; row < rows; ++row) {
        const int rowSpans = runs[static_cast<std::size_t>(row)];
        if (bandStart >= 0 && (rowSpans == 0 || spans + rowSpans > SpanBudget)) {
            drawBand(bandStart, row);
            bandStart = -1;
        }
        if (rowSpans == 0)
            continue;
        if (bandStart < 0) {
            bandStart = row;
            spans = 0;
        }
        spans += rowSpans;
    }
    if (bandStart >= 0)
        drawBand(bandStart, rows);
}

// The part of the closed polygon `polygon` that decides which pixels of the rows of `band` a fill covers:
// the edges that come near those rows, each stretch of edges wholly above or wholly below them replaced by
// one edge on the same side, which crosses none of their pixel centres.
QPolygonF PolygonNearRows(const QPolygonF& polygon, const QRect& band)
{
    // Pixel centres of the band lie from top + 0.5 to bottom + 0.5; a margin of a pixel more on either side
    // leaves room for the engine rounding the points to its grid.
    const double low = band.top() - 1.0;
    const double high = band.bottom() + 2.0;
    const auto n = polygon.size();
    const auto nearRows = [&](qsizetype i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        return std::max(a.y(), b.y()) >= low && std::min(a.y(), b.y()) <= high;
    };
    // A point that begins or ends an edge near the rows stays. Between two such points the dropped edges
    // form a connected stretch that never reaches the rows, so it lies wholly on one side of them, and so
    // does the straight edge that replaces it.
    QPolygonF part;
    bool previousNear = n > 0 && nearRows(n - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const bool near = nearRows(i);
        if (near || previousNear)
            part << polygon[i];
        previousNear = near;
    }
    return part;
}

} // namespace

void FillInBands(QPainter& painter, const std::vector<QPolygonF>& outline, const QRect& bounds,
                 const std::function<void()>& fill)
{
    if (bounds.isEmpty())
        return;
    const int top = bounds.top();
    const int rows = bounds.height();
    // How many outline edges cross each row, counted generously: an edge counts on every row it comes
    // within a pixel of.
    std::vector<int> change(static_cast<std::size_t>(rows) + 1, 0);
    for (const QPolygonF& polygon : outline) {
        const int n = static_cast<int>(polygon.size());
        for (int i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n];
            const int from = FloorToInt(std::min(a.y(), b.y()) - 1, top - 1, top + rows) - top;
            const int to = FloorToInt(std::max(a.y(), b.y()) + 2, top - 1, top + rows) - top;
            if (to < 0 || from >= rows)
                continue;
            ++change[static_cast<std::size_t>(std::max(from, 0))];
            --change[static_cast<std::size_t>(std::min(to, rows - 1)) + 1];
        }
    }
    // A row's runs are at most half its crossings; one more is counted to spare.
    std::vector<int> runs(static_cast<std::size_t>(rows));
    int crossings = 0;
    for (std::size_t row = 0; row < runs.size(); ++row) {
        crossings += change[row];
        runs[row] = crossings > 0 ? crossings / 2 + 1 : 0;
    }
    DrawInBands(painter, bounds, runs, [&](const QRect&) { fill(); });
}

void FillPolygonInBands(QPainter& painter, const QPolygonF& polygon, const QRect& bounds)
{
    if (bounds.isEmpty())
        return;
    const int top = bounds.top();
    const int rows = bounds.height();
    // The engine fills the rows whose pixel centres lie between the ends of an edge, as it has rounded them
    // to its grid of 1/64 pixel; an edge within 1/16 pixel of a centre counts on its row.
    constexpr double reach = 1.0 / 16;
    std::vector<int> change(static_cast<std::size_t>(rows) + 1, 0);
    const auto n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        const int from = static_cast<int>(std::ceil(std::min(a.y(), b.y()) - 0.5 - reach)) - top;
        const int last = static_cast<int>(std::floor(std::max(a.y(), b.y()) - 0.5 + reach)) - top;
        if (last < 0 || from >= rows || last < from)
            continue;
        ++change[static_cast<std::size_t>(std::max(from, 0))];
        --change[static_cast<std::size_t>(std::min(last, rows - 1)) + 1];
    }
    std::vector<int> runs(static_cast<std::size_t>(rows));
    int crossings = 0;
    for (std::size_t row = 0; row < runs.size(); ++row) {
        crossings += change[row];
        runs[row] = (crossings + 1) / 2;
    }
    DrawInBands(painter, bounds, runs,
                [&](const QRect& band) { painter.drawPolygon(PolygonNearRows(polygon, band)); });
}

void StrokeInPieces(QPainter& painter, const std::vector<QPolygonF>& lines, const QRect& bounds,
                    const std::function<void()>& stroke)
{
    if (!bounds.isEmpty())
        StrokePiece(painter, lines, bounds, stroke);
}

} // namespace fxpaint
