#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

// What the metafile players draw on: the device context the records set (objects, colours, modes, the
// mapping from logical units to the picture's pixels, the clip) and the drawing it does with them.
//
// A metafile is a program, so playing one is bounded: its picture is at most kMaxSide pixels on the
// long side, and the painted area over all records is limited, so no file can keep the player busy.
namespace platform::pictures::metafile {

constexpr int kMaxSide = 2048;

struct LogicalFont {
    double height = 12;
    double escapement = 0; // tenths of a degree, anticlockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
};

using GdiObject = std::variant<std::monostate, QPen, QBrush, LogicalFont>;

struct DeviceContext {
    QPen pen{QColor(Qt::black), 0};
    QBrush brush{Qt::white};
    LogicalFont font;
    QColor textColour{Qt::black};
    QColor backColour{Qt::white};
    bool opaqueBack = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    unsigned textAlign = 0;
    QPointF position;
    int mapMode = 1;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    std::optional<QPainterPath> clip; // in picture pixels
};

// A COLORREF: 0x00BBGGRR.
QColor ColourRef(std::uint32_t value);

QPen MakePen(int style, double width, QColor colour);
QBrush MakeBrush(int style, QColor colour, int hatch);

// The size the picture is drawn at: its own size, within kMaxSide, or just large enough to cover the
// caller's target when that is smaller.
QSize DrawingSize(QSizeF natural, QSize target);

// Decoding a bitmap costs its area whatever is later drawn of it, so it is charged before decoding.
double DibArea(const std::uint8_t* data, std::size_t size);

QPainterPath EllipsePath(QRectF box);

// Arcs (kind 0), chords (1) and pies (2) run anticlockwise from the radial through start to the radial
// through end.
QPainterPath ArcPath(QRectF box, QPointF start, QPointF end, int kind);

class Canvas {
public:
    // An image of size that shows the picture rectangle (in device units).
    Canvas(QSize size, QRectF picture);

    DeviceContext& dc() { return dc_; }
    QImage finish();

    void save();
    // A negative level counts back from the latest save, a positive one names a save by its number (the
    // first is 1). A level that names no save leaves the state as it is, as Windows does.
    void restore(std::int64_t level);

    // Logical units to device units follow the mapping mode; device units to picture pixels are fixed.
    QTransform logicalToImage() const;

    // Fixed mapping modes count in real lengths; the reference device says how many pixels a millimetre is.
    void setDevicePixelsPerMillimetre(QPointF perMillimetre) { perMillimetre_ = perMillimetre; }

    // Paths being built between BeginPath and EndPath collect geometry instead of drawing it.
    std::optional<QPainterPath>& openPath() { return openPath_; }
    QPainterPath& closedPath() { return closedPath_; }

    // Takes work from the drawing budget; an exhausted budget refuses the picture.
    void charge(double work);

    void fill(const QPainterPath& path) { paint(path, Qt::NoPen, dc_.brush); }
    void stroke(const QPainterPath& path) { paint(path, dc_.pen, Qt::NoBrush); }
    void fillAndStroke(const QPainterPath& path) { paint(path, dc_.pen, dc_.brush); }
    void fillWith(const QPainterPath& path, const QBrush& brush) { paint(path, Qt::NoPen, brush); }
    void lineTo(QPointF to);

    void text(QPointF at, const QString& text, std::optional<QRectF> opaqueRect);
    void bitmap(QRectF target, const QImage& picture, QRectF source, std::uint32_t rop);
    // A triangle whose colour blends between its corners' colours; the corners are logical points.
    void shadeTriangle(const std::array<QPointF, 3>& logical, const std::array<QColor, 3>& colours);

    void intersectClip(QRectF logical);
    void resetClip() { dc_.clip.reset(); }

private:
    void beginDrawing(const QTransform& transform);
    void endDrawing() { painter_.restore(); }
    void paint(const QPainterPath& path, const QPen& pen, const QBrush& brush);

    QImage image_;
    QPainter painter_;
    QTransform toImage_;
    QPointF perMillimetre_{96 / 25.4, 96 / 25.4};
    std::optional<QPainterPath> openPath_;
    QPainterPath closedPath_;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    double budget_ = 0;
};

} // namespace platform::pictures::metafile
