#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"

// What the metafile players draw on: the device context the records set (objects, colours, modes, the
// mapping from logical units to the picture's pixels, the clip) and the drawing it does with them.
//
// A metafile is a program, so playing one is bounded: its own size is at most kMaxSide pixels on the
// long side (a caller may have it drawn at the size it shows it at, within the pixel limit), and the
// painted area over all records is limited in proportion to the picture, so no file can keep the player
// busy.
namespace pictures::metafile {

constexpr int kMaxSide = 2048;

struct LogicalFont {
    double height = 12;
    double width = 0;      // average character width; 0 leaves the face's own
    double escapement = 0; // tenths of a degree, anticlockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face;
};

// A pen as the records make it: how wide it draws and how its dashes run depend on the mapping when it
// draws.
struct LogicalPen {
    int style = 0;   // the style in the low four bits; extended pens add end cap, join and kind bits
    double width = 0; // logical units
    QColor colour{Qt::black};
    bool extended = false; // made by ExtCreatePen
};

// A brush as the records make it. A monochrome pattern has no colours of its own: where its bits are clear
// it draws in the text colour, where they are set in the background colour, as those are when it draws.
struct LogicalBrush {
    LogicalBrush(QBrush brush = QBrush(Qt::white), QImage monochrome = {})
        : brush(std::move(brush)), monochrome(std::move(monochrome))
    {
    }

    QBrush brush;
    QImage monochrome; // 8 bits a pixel, each 0 or 1; null for every other brush
    std::shared_ptr<const void> kept; // a pattern's share of what the patterns alive may hold (Canvas::keep)
};

using GdiObject = std::variant<std::monostate, LogicalPen, LogicalBrush, LogicalFont>;

struct DeviceContext {
    LogicalPen pen;
    LogicalBrush brush;
    LogicalFont font;
    QColor textColour{Qt::black};
    QColor backColour{Qt::white};
    bool opaqueBack = true;
    int mix = 13; // R2_COPYPEN
    Qt::FillRule fillRule = Qt::OddEvenFill;
    unsigned textAlign = 0;
    QPointF position;
    int mapMode = 1;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    std::optional<QPainterPath> clip; // in picture pixels
};

// A mix mode (SetROP2) other than the 16 there are leaves the one in use.
void SetMix(DeviceContext& dc, int mix);

// A COLORREF: 0x00BBGGRR.
QColor ColourRef(std::uint32_t value);

LogicalBrush MakeBrush(int style, QColor colour, int hatch);

// The size the picture is drawn at: its own size, within kMaxSide, or just large enough to cover the
// caller's target when that is smaller.
QSize DrawingSize(QSizeF natural, QSize target);

QPainterPath EllipsePath(QRectF box);

// Arcs (kind 0), chords (1) and pies (2) run anticlockwise from the radial through start to the radial
// through end.
QPainterPath ArcPath(QRectF box, QPointF start, QPointF end, int kind);

class Canvas {
public:
    // An image of size that shows the picture rectangle (in device units).
    Canvas(QSize size, QRectF picture);

    // A canvas that draws nothing and keeps the extent, in device units, of what would be drawn.
    struct Measuring {};
    explicit Canvas(Measuring);

    DeviceContext& dc() { return dc_; }
    QImage finish();
    bool measuring() const { return measuring_; }
    // The picture's size in pixels; empty while measuring.
    QSize pictureSize() const { return image_.size(); }
    // What has been drawn so far, in device units; empty when nothing was.
    QRectF extent() const { return extent_; }

    void save();
    // A negative level counts back from the latest save, a positive one names a save by its number (the
    // first is 1). A level that names no save leaves the state as it is, as Windows does.
    void restore(std::int64_t level);

    // Logical units to device units follow the mapping mode; device units to picture pixels are fixed.
    QTransform logicalToImage() const;

    // Fixed mapping modes count in real lengths; the reference device says how many pixels a millimetre is.
    void setDevicePixelsPerMillimetre(QPointF perMillimetre) { perMillimetre_ = perMillimetre; }

    // Between BeginPath and EndPath, shapes are collected into a path instead of drawn. The path is kept in
    // logical units, drawn with the pen and brush of the moment, and in picture pixels as the mapping was
    // when each shape was added, which is what it clips to. Drawing the closed path or clipping to it uses it
    // up.
    bool pathOpen() const { return openPath_.has_value(); }
    // Opens a path at the current position.
    void beginPath();
    void pathMoveTo(QPointF to);
    void pathLineTo(QPointF to);
    // Adds a figure to the open path; a connected figure goes on from the path's last point, if it has one.
    void addToPath(const QPainterPath& figure, bool connected = false);
    void closeFigure();
    void endPath();
    void abortPath();
    // The closed path in logical units, taken; empty when there is none.
    QPainterPath takeClosedPath();
    // The closed path, taken, combined with the clip by a region mode; without a closed path, or with a mode
    // that is none of the five, nothing changes.
    void selectClipPath(std::uint32_t mode);

    // Takes work from the drawing budget; an exhausted budget refuses the picture.
    void charge(double work);

    // A pattern brush counted among what the patterns alive hold, until the last copy of it goes: no more
    // than twice the picture and kFreePatternBytes, or the picture is refused as drawing too much.
    static constexpr std::uint64_t kFreePatternBytes = std::uint64_t(16) << 20;
    LogicalBrush keep(LogicalBrush pattern);

    // Shapes drawn with the selected pen and brush, in the mix mode.
    void fill(const QPainterPath& path);
    void stroke(const QPainterPath& path);
    void fillAndStroke(const QPainterPath& path);
    void lineTo(QPointF to);
    // Pixels and gradients: the brush given, as it is.
    void fillWith(const QPainterPath& path, const QBrush& brush);

    // Text from the given reference point (or the current position, as the alignment says); the opaque
    // rectangle is filled first. Spacing, when given, has the distance from each 16-bit unit's cell to the
    // next, in logical units.
    void text(QPointF at, const QString& text, std::optional<QRectF> opaqueRect,
              const std::vector<double>& spacing = {});

    // How much of a bitmap of that size a blit of its part source onto target needs: the part of its pixels
    // the drawing reaches within the picture and the clip, shrunk by the largest factor by which it still
    // covers the pixels it is drawn on; nothing where the blit draws none of its pixels.
    std::optional<HeldSize> bitmapHolding(QRectF target, QRectF source, QSize size, std::uint32_t rop) const;

    // A blit onto the target rectangle: the raster operation combines the selected brush, the part source
    // of the bitmap (none for a blit of the brush alone) and what is drawn. The bitmap need hold no more
    // than bitmapHolding asked of it.
    void blit(QRectF target, Dib* bitmap, QRectF source, std::uint32_t rop);

    // While measuring, the logical rectangle counts as drawn.
    void cover(QRectF logical);

    // A triangle whose colour blends between its corners' colours; the corners are logical points.
    void shadeTriangle(const std::array<QPointF, 3>& logical, const std::array<QColor, 3>& colours);

    // The region modes of the clip records: how an area is combined with the clip.
    enum RegionMode : std::uint32_t { kRegionAnd = 1, kRegionOr, kRegionXor, kRegionDiff, kRegionCopy };

    void intersectClip(QRectF logical);
    // Without a clip the whole picture is the clip, from which the rectangle is left out.
    void excludeClip(QRectF logical);
    // Moves the clip by a logical distance; no clip stays none.
    void offsetClip(QPointF logical);
    void resetClip() { dc_.clip.reset(); }

private:
    // The clip combined with an area in picture pixels; no clip stands for the whole picture.
    void combineClip(const QPainterPath& area, RegionMode mode);
    void beginDrawing(const QTransform& transform);
    void endDrawing() { painter_.restore(); }
    // The selected brush in the colours it draws in now.
    QBrush selectedBrush();
    void paint(const QPainterPath& path, const QPen& pen, const QBrush& brush, bool mixed);
    QPen devicePen(const QTransform& transform) const;
    void include(QRectF device);
    // The picture's pixels a drawing can reach: the device rectangle within the image and the clip.
    QRect reach(QRectF device) const;
    // A transparent image of box, for a painter that preparePatchPainter makes draw logical units into it
    // as into the picture, under the clip.
    QImage patch(QRect box, QImage::Format format);
    void preparePatchPainter(QPainter& painter, QRect box, const QTransform& transform);
    void paintMixed(const QPainterPath& path, const QPen& pen, const QBrush& brush, const QTransform& transform,
                    QRectF device);
    void drawBitmap(QRectF target, const QImage& bitmap, QRectF source, const QTransform& transform);

    QImage image_;
    QPainter painter_;
    QTransform toImage_;
    QPointF perMillimetre_{96 / 25.4, 96 / 25.4};
    struct Path {
        QPainterPath logical;
        QPainterPath pixels;
    };
    std::optional<Path> openPath_, closedPath_;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    // The selected monochrome pattern in the colours it last drew in.
    struct ColouredPattern {
        qint64 pattern = 0;
        QRgb text = 0, back = 0;
        QBrush brush;
    } coloured_;
    double budget_ = 0;
    std::shared_ptr<std::uint64_t> patternBytes_ = std::make_shared<std::uint64_t>(0); // held by patterns alive
    bool measuring_ = false;
    QRectF extent_;
};

} // namespace pictures::metafile
