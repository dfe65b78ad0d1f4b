#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Widens every NoTile pixel of `owners` to a square of side `width`: each row's runs of NoTile pixels are
// widened along the row, then every row takes the NoTile pixels of the widened rows around it, a word of
// pixels at a time. Both passes stream through memory once, however wide the square.
void WidenLines(QImage& owners, int width)
{
    using Word = std::uint64_t;
    const int before = (width - 1) / 2;
    const int after = width - 1 - before;
    const int w = owners.width();
    const int h = owners.height();
    // Row y of `widened` is NoTile wherever row y of the mask has a NoTile pixel from `before` to the left to
    // `after` to the right, and 0 elsewhere; rows are padded to whole words.
    const auto words = (static_cast<std::size_t>(w) + sizeof(Word) - 1) / sizeof(Word);
    const std::size_t stride = words * sizeof(Word);
    std::vector<std::uint8_t> widened(stride * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = owners.constScanLine(y);
        std::uint8_t* out = &widened[stride * static_cast<std::size_t>(y)];
        for (int x = 0; x < w;) {
            const auto* found =
                static_cast<const std::uint8_t*>(std::memchr(in + x, NoTile, static_cast<std::size_t>(w - x)));
            if (found == nullptr)
                break;
            const int start = static_cast<int>(found - in);
            int end = start + 1;
            while (end < w && in[end] == NoTile)
                ++end;
            const int from = std::max(0, start - after);
            const int to = std::min(w, end + before);
            std::memset(out + from, NoTile, static_cast<std::size_t>(to - from));
            x = end;
        }
    }
    // NoTile has every bit set, so a pixel ORed with a widened NoTile becomes NoTile and keeps its tile
    // otherwise.
    std::vector<Word> around(words);
    for (int y = 0; y < h; ++y) {
        std::fill(around.begin(), around.end(), 0);
        for (int from = std::max(0, y - before); from <= std::min(h - 1, y + after); ++from) {
            const std::uint8_t* row = &widened[stride * static_cast<std::size_t>(from)];
            for (std::size_t i = 0; i < words; ++i) {
                Word word;
                std::memcpy(&word, row + i * sizeof word, sizeof word);
                around[i] |= word;
            }
        }
        std::uint8_t* out = owners.scanLine(y);
        for (std::size_t i = 0; i < words; ++i) {
            if (around[i] == 0)
                continue;
            const std::size_t at = i * sizeof(Word);
            const std::size_t bytes = std::min(sizeof(Word), static_cast<std::size_t>(w) - at);
            Word word = 0;
            std::memcpy(&word, out + at, bytes);
            word |= around[i];
            std::memcpy(out + at, &word, bytes);
        }
    }
}

// The colours the jigsaw is painted in on a 32-bit picture: the blue of each pixel is its place in the mask,
// the tile's number or NoTile on the lines and where no tile lies.
constexpr QRgb Background = 0xFF000000 | NoTile;
constexpr QRgb LineColour = 0xFFFFFF00 | NoTile;
constexpr QRgb TileColour(int tile)
{
    return 0xFF000000 | static_cast<QRgb>(tile);
}

// Paints each tile in its colour and keeps its bounds.
void PaintTiles(QPainter& painter, TPuzzleMask& mask, const QRect& area, double sx, double sy)
{
    painter.setPen(Qt::NoPen);
    const auto& outline = PuzzleOutline();
    for (int tile = 0; tile < TileCount; ++tile) {
        const QPolygonF shape = Scaled(outline[static_cast<std::size_t>(tile)], sx, sy);
        const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(area);
        painter.setBrush(QColor::fromRgb(TileColour(tile)));
        fxpaint::FillPolygonInBands(painter, shape, bounds);
        mask.Bounds[static_cast<std::size_t>(tile)] = bounds;
    }
    // The bands leave the painter clipped to the last of them.
    painter.setClipping(false);
}

// Paints the lines between the tiles over them: they keep the old picture until the very end, as on a
// real jigsaw. Qt puts a one-pixel opaque line on a 32-bit picture straight into it instead of handing its
// pixels to its threads, so each line is drawn whole, at once.
void PaintLines(QPainter& painter, double sx, double sy)
{
    painter.setPen(QPen(QColor::fromRgb(LineColour), 0));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& edge : PuzzleLines())
        painter.drawPolyline(Scaled(edge, sx, sy));
}

// Each pixel's place as painted on `canvas`: its blue.
void ReadOwners(const QImage& canvas, QImage& owners)
{
    const int w = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* painted = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        std::uint8_t* out = owners.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(qBlue(painted[x]));
    }
}

// `canvas` is a 32-bit picture of `size` to paint the jigsaw on; what it held is lost.
void BuildMask(TPuzzleMask& mask, QSize size, QImage& canvas)
{
    const double sx = size.width() / OutlineExtent;
    const double sy = size.height() / OutlineExtent;
    mask.Owners = QImage(size, QImage::Format_Grayscale8);
    mask.Bounds = {};
    if (mask.Owners.isNull() || canvas.isNull())
        return;
    canvas.fill(Background);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintTiles(painter, mask, canvas.rect(), sx, sy);
    PaintLines(painter, sx, sy);
    painter.end();
    ReadOwners(canvas, mask.Owners);
    WidenLines(mask.Owners, std::max(1, static_cast<int>(std::lround(OutlinePenWidth * std::min(sx, sy)))));
}

// The mask for the run's size, kept in its scratch and rebuilt only when the size changes.
const TPuzzleMask& PuzzleMask(TFXTransitionRun& run)
{
    TPuzzleMask& mask = run.Scratch().Get<TPuzzleMask>();
    const QSize size = run.Work.size();
    if (mask.Owners.size() == size && !mask.Owners.isNull())
        return mask;
    // Prev is the run's scratch picture, which the puzzle has no other use for.
    if (run.Prev.format() == QImage::Format_RGB32 && run.Prev.size() == size) {
        BuildMask(mask, size, run.Prev);
    } else {
        QImage canvas(size, QImage::Format_RGB32);
        BuildMask(mask, size, canvas);
    }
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
    const TPuzzleMask& mask = PuzzleMask(run);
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
