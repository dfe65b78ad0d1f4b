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

} // namespace

void FillInBands(QPainter& painter, const std::vector<QPolygonF>& outline, const QRect& bounds,
                 const std::function<void()>& fill)
{
    if (bounds.isEmpty())
        return;
    const int top = bounds.top();
    const int rows = bounds.height();
    // How many outline edges cross each row, counted generously: an edge counts on every row it comes
    // within a pixel of. A row's runs are at most half its crossings.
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
    const auto drawBand = [&](int first, int end) {
        painter.setClipRect(QRect(bounds.left(), top + first, bounds.width(), end - first));
        fill();
    };
    int crossings = 0;
    int bandStart = -1; // no band open
    int spans = 0;
    for (int row = 0; row < rows; ++row) {
        crossings += change[static_cast<std::size_t>(row)];
        // A row no edge comes near lies outside every closed outline: it holds nothing to fill.
        const int rowSpans = crossings > 0 ? crossings / 2 + 1 : 0;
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

void StrokeInPieces(QPainter& painter, const std::vector<QPolygonF>& lines, const QRect& bounds,
                    const std::function<void()>& stroke)
{
    if (!bounds.isEmpty())
        StrokePiece(painter, lines, bounds, stroke);
}

} // namespace fxpaint
