#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <boost/random/uniform_int_distribution.hpp>

#include "components/transitions/MaskedReveal.h"
#include "components/transitions/PaintInPieces.h"

namespace {

// The jigsaw is laid out on a square of OutlineExtent units that is stretched over the control: an outer
// frame and 8 x 8 tiles between the grid lines, each edge inside the frame carrying one tab.
constexpr int TileCount = 64;
constexpr int TilesPerSide = 8;
constexpr double OutlineExtent = 3103;
constexpr double OutlinePenWidth = 11;
constexpr std::array<double, TilesPerSide + 1> GridLines = {22, 404, 787, 1169, 1552, 1934, 2317, 2699, 3082};

// The side each inner edge's tab bulges to ('+' towards larger y for horizontal edges, larger x for
// vertical ones), per grid line from the top (left), per column (row).
constexpr std::array<std::string_view, TilesPerSide - 1> HorizontalTabs = {
    "+-+--+--", "-+-++-++", "-+------", "-+--+---", "-+-++-+-", "-+------", "-+------"};
constexpr std::array<std::string_view, TilesPerSide - 1> VerticalTabs = {
    "+++--+--", "+-+-++-+", "-+-+--+-", "++-+--+-", "+-+-++-+", "-+-+--+-", "++-+--+-"};

// One jigsaw edge of nominal length 382.5 as cubic curves of (along, across) points, across positive on
// the tab's side: a shallow dip away from the tab, the knob (narrow neck, wide head), a second dip.
struct TCubic {
    QPointF P0, C1, C2, P1;
    int Samples;
};
constexpr double NominalEdge = 382.5;
const std::array<TCubic, 6> EdgeCurves = {{
    {{0, 0}, {50, -30}, {100, -30}, {143, 0}, 18},
    {{143, 0}, {153, 18}, {116, 30}, {116, 60}, 12},
    {{116, 60}, {116, 100}, {150, 120}, {190, 120}, 18},
    {{190, 120}, {230, 120}, {263, 100}, {263, 60}, 18},
    {{263, 60}, {263, 30}, {229, 18}, {239, 0}, 12},
    {{239, 0}, {290, -32}, {335, -32}, {NominalEdge, 0}, 18},
}};

QPointF CubicAt(const TCubic& c, double t)
{
    const double u = 1 - t;
    return u * u * u * c.P0 + 3 * u * u * t * c.C1 + 3 * u * t * t * c.C2 + t * t * t * c.P1;
}

// The (along, across) points of one tabbed edge, from its start to its end.
const std::vector<QPointF>& EdgeProfile()
{
    static const std::vector<QPointF> profile = [] {
        std::vector<QPointF> points{EdgeCurves.front().P0};
        for (const TCubic& curve : EdgeCurves)
            for (int i = 1; i <= curve.Samples; ++i)
                points.push_back(CubicAt(curve, static_cast<double>(i) / curve.Samples));
        return points;
    }();
    return profile;
}

// The edge along grid line `line` between grid lines `from` and `from + 1`, in outline units.
QPolygonF InnerEdge(bool horizontal, int line, int from)
{
    const double position = GridLines[static_cast<std::size_t>(line)];
    const double start = GridLines[static_cast<std::size_t>(from)];
    const double length = GridLines[static_cast<std::size_t>(from) + 1] - start;
    const auto& tabs = horizontal ? HorizontalTabs : VerticalTabs;
    const double side = tabs[static_cast<std::size_t>(line) - 1][static_cast<std::size_t>(from)] == '+' ? 1 : -1;
    QPolygonF edge;
    for (const QPointF& p : EdgeProfile()) {
        const double along = start + p.x() * length / NominalEdge;
        const double across = position + side * p.y();
        edge << (horizontal ? QPointF(along, across) : QPointF(across, along));
    }
    return edge;
}

// An edge of tile (col, row) from its start corner to its end corner, clockwise round the tile.
QPolygonF TileSide(int col, int row, int side)
{
    const auto g = [](int i) { return GridLines[static_cast<std::size_t>(i)]; };
    const auto straight = [](QPointF from, QPointF to) { return QPolygonF(QList<QPointF>{from, to}); };
    const auto reversed = [](QPolygonF edge) {
        std::reverse(edge.begin(), edge.end());
        return edge;
    };
    switch (side) {
    case 0: // top, left to right
        return row == 0 ? straight({g(col), g(0)}, {g(col + 1), g(0)}) : InnerEdge(true, row, col);
    case 1: // right, top to bottom
        return col == TilesPerSide - 1 ? straight({g(TilesPerSide), g(row)}, {g(TilesPerSide), g(row + 1)})
                                        : InnerEdge(false, col + 1, row);
    case 2: // bottom, right to left
        return row == TilesPerSide - 1 ? straight({g(col + 1), g(TilesPerSide)}, {g(col), g(TilesPerSide)})
                                        : reversed(InnerEdge(true, row + 1, col));
    default: // left, bottom to top
        return col == 0 ? straight({g(0), g(row + 1)}, {g(0), g(row)}) : reversed(InnerEdge(false, col, row));
    }
}

// The outline of every tile in outline units, built once.
const std::vector<QPolygonF>& PuzzleOutline()
{
    static const std::vector<QPolygonF> tiles = [] {
        std::vector<QPolygonF> all;
        for (int tile = 0; tile < TileCount; ++tile) {
            QPolygonF outline;
            for (int side = 0; side < 4; ++side)
                outline << TileSide(tile % TilesPerSide, tile / TilesPerSide, side);
            all.push_back(outline);
        }
        return all;
    }();
    return tiles;
}

// Every line of the outline once: the outer frame and each inner edge.
const std::vector<QPolygonF>& PuzzleLines()
{
    static const std::vector<QPolygonF> lines = [] {
        const double first = GridLines.front();
        const double last = GridLines.back();
        std::vector<QPolygonF> all{
            QPolygonF({{first, first}, {last, first}, {last, last}, {first, last}, {first, first}})};
        for (int line = 1; line < TilesPerSide; ++line)
            for (int from = 0; from < TilesPerSide; ++from) {
                all.push_back(InnerEdge(true, line, from));
                all.push_back(InnerEdge(false, line, from));
            }
        return all;
    }();
    return lines;
}

QPolygonF Scaled(const QPolygonF& polygon, double sx, double sy)
{
    QPolygonF out;
    out.reserve(polygon.size());
    for (const QPointF& p : polygon)
        out << QPointF(p.x() * sx, p.y() * sy);
    return out;
}

// For each pixel of a control the tile it belongs to, or NoTile on the outline and outside the frame.
constexpr std::uint8_t NoTile = 0xFF;
struct TPuzzleMask {
    QImage Owners; // Format_Grayscale8, one byte per pixel
    std::array<QRect, TileCount> Bounds;
};

// Widens every NoTile pixel of `owners` to a square of side `width`: a pass along the rows, then one over
// whole rows, both streaming through memory.
void WidenLines(QImage& owners, int width)
{
    const int before = (width - 1) / 2;
    const int after = width - 1 - before;
    const int w = owners.width();
    const int h = owners.height();
    const auto cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> line(cells);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = owners.constScanLine(y);
        std::uint8_t* out = &line[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        for (int x = 0; x < w; ++x)
            if (in[x] == NoTile)
                for (int d = std::max(0, x - after); d <= std::min(w - 1, x + before); ++d)
                    out[d] = 1;
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = owners.scanLine(y);
        for (int from = std::max(0, y - before); from <= std::min(h - 1, y + after); ++from) {
            const std::uint8_t* flags = &line[static_cast<std::size_t>(from) * static_cast<std::size_t>(w)];
            for (int x = 0; x < w; ++x)
                out[x] = flags[x] != 0 ? NoTile : out[x];
        }
    }
}

void BuildMask(TPuzzleMask& mask, QSize size)
{
    const double sx = size.width() / OutlineExtent;
    const double sy = size.height() / OutlineExtent;
    mask.Owners = QImage(size, QImage::Format_Grayscale8);
    mask.Owners.fill(NoTile);
    QPainter painter(&mask.Owners);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const auto& outline = PuzzleOutline();
    painter.setPen(Qt::NoPen);
    for (int tile = 0; tile < TileCount; ++tile) {
        const QPolygonF shape = Scaled(outline[static_cast<std::size_t>(tile)], sx, sy);
        const QRect bounds =
            shape.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(mask.Owners.rect());
        painter.setBrush(QColor(tile, tile, tile));
        fxpaint::FillInBands(painter, {shape}, bounds, [&] { painter.drawPolygon(shape); });
        mask.Bounds[static_cast<std::size_t>(tile)] = bounds;
    }
    // The lines between the tiles keep the old picture until the very end, as on a real jigsaw.
    painter.setPen(QPen(QColor(NoTile, NoTile, NoTile), 0));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& edge : PuzzleLines()) {
        const QPolygonF line = Scaled(edge, sx, sy);
        const QRect bounds =
            line.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2).intersected(mask.Owners.rect());
        fxpaint::StrokeInPieces(painter, {line}, bounds, [&] { painter.drawPolyline(line); });
    }
    painter.end();
    WidenLines(mask.Owners, std::max(1, static_cast<int>(std::lround(OutlinePenWidth * std::min(sx, sy)))));
}

// The mask for the image's size, kept in its scratch and rebuilt only when the size changes.
const TPuzzleMask& PuzzleMask(TFXScratch& scratch, QSize size)
{
    TPuzzleMask& mask = scratch.Get<TPuzzleMask>();
    if (mask.Owners.size() != size || mask.Owners.isNull())
        BuildMask(mask, size);
    return mask;
}

void RevealTile(QImage& work, const QImage& source, const TPuzzleMask& mask, int tile)
{
    const QRect bounds = mask.Bounds[static_cast<std::size_t>(tile)];
    const auto owner = static_cast<std::uint8_t>(tile);
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const std::uint8_t* owners = mask.Owners.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(work.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            if (owners[x] == owner)
                out[x] = in[x];
    }
}

} // namespace

void TransPuzzle(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    if (!SameRgb32(run.Work, run.Curr))
        return;
    const TPuzzleMask& mask = PuzzleMask(run.Scratch(), run.Work.size());
    // Building the mask is set-up: the first frame waits for it, and is not slowed by it.
    run.RestartClock();
    std::array<int, TileCount> order{};
    std::iota(order.begin(), order.end(), 0);
    int remaining = TileCount;
    const int perFrame = RevealSpeed(run);
    // No clock: the speed tiles per frame, and one more frame once all are gone. The image's generator runs
    // on from one puzzle to the next, so consecutive puzzles take their tiles in different orders.
    for (int counter = 0; counter < TileCount + perFrame && !run.Cancelled(); counter += perFrame) {
        for (int i = 0; i < perFrame && remaining > 0; ++i) {
            --remaining;
            if (remaining > 0) {
                const int j = boost::random::uniform_int_distribution<int>(0, remaining)(run.Generator);
                std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(remaining)]);
            }
            RevealTile(run.Work, run.Curr, mask, order[static_cast<std::size_t>(remaining)]);
        }
        run.Flip();
    }
}
