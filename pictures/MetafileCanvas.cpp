#include "pictures/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QList>

#include "pictures/MetafileRasterOps.h"
#include "pictures/MetafileText.h"
#include "pictures/PictureFormat.h"

namespace pictures::metafile {

void SetMix(DeviceContext& dc, int mix)
{
    if (mix >= 1 && mix <= 16)
        dc.mix = mix;
}

QColor ColourRef(std::uint32_t value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

LogicalBrush MakeBrush(int style, QColor colour, int hatch)
{
    switch (style) {
    case 0: return {QBrush(colour), {}};
    case 1: return {QBrush(Qt::NoBrush), {}};
    case 2: {
        static const Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Past the patterns come solid colours: the brush's (6, 7), the text colour (8, 9) or the
        // background colour (10, 11), the last two as a monochrome pattern of one clear or set bit.
        if (hatch >= 8 && hatch <= 11) {
            QImage bit = NewImage(1, 1, QImage::Format_Indexed8);
            bit.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            bit.setPixel(0, 0, hatch >= 10 ? 1 : 0);
            return {QBrush(Qt::black), bit};
        }
        return {QBrush(colour, hatch >= 0 && hatch < 6 ? kHatches[hatch] : Qt::SolidPattern), {}};
    }
    default: return {QBrush(Qt::gray), {}}; // pattern brushes the records do not carry
    }
}

QSize DrawingSize(QSizeF natural, QSize target)
{
    if (!(natural.width() >= 1 && natural.height() >= 1) || natural.width() > 1e9 || natural.height() > 1e9)
        Fail("the metafile has no usable size");
    double scale = std::min(1.0, kMaxSide / std::max(natural.width(), natural.height()));
    if (target.isValid() && !target.isEmpty()) {
        double cover = std::max(target.width() / natural.width(), target.height() / natural.height());
        scale = std::min(scale, cover);
    }
    return QSize(std::max(1, int(std::ceil(natural.width() * scale))), std::max(1, int(std::ceil(natural.height() * scale))));
}

QPainterPath EllipsePath(QRectF box)
{
    QPainterPath path;
    path.addEllipse(box.normalized());
    return path;
}

QPainterPath ArcPath(QRectF box, QPointF start, QPointF end, int kind)
{
    box = box.normalized();
    QPointF centre = box.center();
    auto angleOf = [&](QPointF p) {
        return std::atan2(-(p.y() - centre.y()) * box.width(), (p.x() - centre.x()) * box.height()) * 180 / M_PI;
    };
    double from = angleOf(start);
    double sweep = angleOf(end) - from;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == 2)
        path.moveTo(centre);
    else
        path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (kind != 0)
        path.closeSubpath();
    return path;
}

namespace {

// The dashes of a pen a pixel wide, in pixels, by its style: dash, dot, dash-dot, dash-dot-dot.
QList<qreal> PixelDashes(int style)
{
    switch (style) {
    case 1: return {18, 6};
    case 2: return {3, 3};
    case 3: return {9, 6, 3, 6};
    default: return {9, 3, 3, 3, 3, 3};
    }
}

// Texture brushes repeat in the picture's pixels from its corner, whatever the mapping; the painter draws
// with transform into an image whose corner is the picture's pixel at corner.
QBrush AlignedBrush(QBrush brush, const QTransform& transform, QPoint corner)
{
    bool invertible = false;
    QTransform inverse = transform.inverted(&invertible);
    if (brush.style() == Qt::TexturePattern && invertible)
        brush.setTransform(QTransform::fromTranslate(-corner.x(), -corner.y()) * inverse);
    return brush;
}

// The pixels whose centres lie in the rectangle.
QRect CentredPixels(QRectF rect)
{
    auto first = [](double edge) { return int(std::ceil(std::clamp(edge, -1e9, 1e9) - 0.5)); };
    int left = first(rect.left()), top = first(rect.top());
    return QRect(left, top, first(rect.right()) - left, first(rect.bottom()) - top);
}

// rect within a bitmap of that size, mirrored as a target of negative width or height mirrors the bitmap.
QRectF MirroredAs(QRectF rect, QSize size, QRectF target)
{
    if (target.width() < 0)
        rect.moveLeft(size.width() - rect.right());
    if (target.height() < 0)
        rect.moveTop(size.height() - rect.bottom());
    return rect;
}

// Where a blit draws a bitmap of that size: the target turned upright, and the source in the bitmap mirrored
// as the target is, both cut to the bitmap as QPainter::drawImage cuts them; nothing when no pixel of the
// bitmap is drawn.
struct Placement {
    QRectF target;
    QRectF source;
};

std::optional<Placement> Place(QRectF target, QRectF source, QSize size)
{
    source = MirroredAs(source, size, target);
    target = target.normalized();
    double x = target.x(), y = target.y(), w = target.width(), h = target.height();
    double sx = source.x(), sy = source.y(), sw = source.width(), sh = source.height();
    if (sw <= 0)
        sw = size.width() - sx;
    if (sh <= 0)
        sh = size.height() - sy;
    if (sx < 0) {
        double cut = sx * w / sw;
        x -= cut, w += cut, sw += sx, sx = 0;
    }
    if (sy < 0) {
        double cut = sy * h / sh;
        y -= cut, h += cut, sh += sy, sy = 0;
    }
    if (sw + sx > size.width()) {
        double beyond = sw - (size.width() - sx);
        w -= beyond * w / sw, sw -= beyond;
    }
    if (sh + sy > size.height()) {
        double beyond = sh - (size.height() - sy);
        h -= beyond * h / sh, sh -= beyond;
    }
    if (!(w != 0 && h != 0 && sw > 0 && sh > 0) || !std::isfinite(w * h * x * y))
        return std::nullopt;
    return Placement{QRectF(x, y, w, h), QRectF(sx, sy, sw, sh)};
}

// The rectangle of pixels that holds rect, in a picture of that size.
QRect PixelsHolding(QRectF rect, QSize size)
{
    auto clamp = [](double edge, int most) { return std::clamp(edge, 0.0, double(most)); };
    int left = int(std::floor(clamp(rect.left(), size.width())));
    int top = int(std::floor(clamp(rect.top(), size.height())));
    int right = int(std::ceil(clamp(rect.right(), size.width())));
    int bottom = int(std::ceil(clamp(rect.bottom(), size.height())));
    return QRect(left, top, right - left, bottom - top);
}

bool HasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Text is drawn as the outlines of its glyphs, taken at this size and scaled onto the picture: the font
// engine never renders a glyph, however large, small or distorted the mapping makes it.
constexpr int kOutlinePixels = 1024;

} // namespace

Canvas::Canvas(QSize size, QRectF picture)
    : image_(NewImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied))
{
    image_.fill(Qt::transparent);
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    toImage_ = QTransform::fromScale(size.width() / picture.width(), size.height() / picture.height());
    toImage_.translate(-picture.left(), -picture.top());
    budget_ = double(size.width()) * size.height() * 64 + 1e7;
}

Canvas::Canvas(Measuring) : budget_(double(kMaxSide) * kMaxSide * 64 + 1e7), measuring_(true) {}

QImage Canvas::finish()
{
    if (painter_.isActive())
        painter_.end();
    return image_;
}

void Canvas::save() { saved_.push_back(dc_); }

void Canvas::restore(std::int64_t level)
{
    auto depth = std::int64_t(saved_.size());
    std::int64_t index = level < 0 ? depth + level : level - 1;
    if (level == 0 || index < 0 || index >= depth)
        return;
    dc_ = saved_[std::size_t(index)];
    saved_.resize(std::size_t(index));
}

QTransform Canvas::logicalToImage() const
{
    QTransform mapping;
    bool scaled = dc_.mapMode == 7 || dc_.mapMode == 8;
    static const double kMillimetresPerUnit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
    if (dc_.mapMode >= 2 && dc_.mapMode <= 6) {
        double sx = perMillimetre_.x() * kMillimetresPerUnit[dc_.mapMode];
        double sy = -perMillimetre_.y() * kMillimetresPerUnit[dc_.mapMode];
        mapping = QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                             dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    } else if (scaled && dc_.windowExt.x() != 0 && dc_.windowExt.y() != 0) {
        double sx = dc_.viewportExt.x() / dc_.windowExt.x();
        double sy = dc_.viewportExt.y() / dc_.windowExt.y();
        mapping = QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                             dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    } else {
        mapping = QTransform::fromTranslate(dc_.viewportOrg.x() - dc_.windowOrg.x(),
                                            dc_.viewportOrg.y() - dc_.windowOrg.y());
    }
    return dc_.world * mapping * toImage_;
}

void Canvas::charge(double work)
{
    budget_ -= std::max(work, 1.0);
    if (budget_ < 0)
        Fail("the metafile draws too much");
}

namespace {

// A pattern's bytes among those the patterns alive hold, given back when the last copy of the pattern goes.
class PatternShare {
public:
    PatternShare(std::shared_ptr<std::uint64_t> total, std::uint64_t bytes) : total_(std::move(total)), bytes_(bytes)
    {
        *total_ += bytes_;
    }
    ~PatternShare() { *total_ -= bytes_; }
    PatternShare(const PatternShare&) = delete;
    PatternShare& operator=(const PatternShare&) = delete;

private:
    std::shared_ptr<std::uint64_t> total_;
    std::uint64_t bytes_;
};

} // namespace

LogicalBrush Canvas::keep(LogicalBrush pattern)
{
    const QImage image = pattern.monochrome.isNull() ? pattern.brush.textureImage() : pattern.monochrome;
    const std::uint64_t bytes = std::uint64_t(image.sizeInBytes());
    const std::uint64_t most = 2 * std::uint64_t(image_.sizeInBytes()) + kFreePatternBytes;
    if (bytes > most || *patternBytes_ > most - bytes)
        Fail("the metafile draws too much");
    pattern.kept = std::make_shared<PatternShare>(patternBytes_, bytes);
    return pattern;
}

void Canvas::include(QRectF device)
{
    if (dc_.clip)
        device = device.intersected(dc_.clip->boundingRect());
    if (device.isEmpty())
        return;
    extent_ = extent_.isEmpty() ? device : extent_.united(device);
}

void Canvas::cover(QRectF logical)
{
    if (measuring_)
        include(logicalToImage().mapRect(logical.normalized()));
}

void Canvas::fill(const QPainterPath& path) { paint(path, QPen(Qt::NoPen), selectedBrush(), true); }
void Canvas::stroke(const QPainterPath& path) { paint(path, devicePen(logicalToImage()), Qt::NoBrush, true); }
void Canvas::fillAndStroke(const QPainterPath& path) { paint(path, devicePen(logicalToImage()), selectedBrush(), true); }
void Canvas::fillWith(const QPainterPath& path, const QBrush& brush) { paint(path, QPen(Qt::NoPen), brush, false); }

void Canvas::lineTo(QPointF to)
{
    QPainterPath path(dc_.position);
    path.lineTo(to);
    stroke(path);
    dc_.position = to;
}

// A pen draws at least a pixel wide. Dashes and dots are for pens of a pixel: they are counted in pixels,
// and a wider pen of the plain kind is drawn solid; only an extended geometric pen dashes at any width.
QPen Canvas::devicePen(const QTransform& transform) const
{
    const LogicalPen& logical = dc_.pen;
    int kind = logical.style & 0xF;
    if (kind == 5)
        return QPen(Qt::NoPen);
    bool geometric = !logical.extended || (logical.style & 0x10000);
    double deviceWidth = logical.width * std::sqrt(std::abs(transform.determinant()));
    bool pixelWide = !geometric || deviceWidth <= 1;
    QPen pen(logical.colour, pixelWide ? 0.0 : logical.width);
    pen.setCosmetic(pixelWide);
    // Every pen's style holds its end cap and join, round where it names none.
    static const Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
    static const Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
    pen.setCapStyle(kCaps[std::min((logical.style >> 8) & 0xF, 2)]);
    pen.setJoinStyle(kJoins[std::min((logical.style >> 12) & 0xF, 2)]);
    bool styled = kind >= 1 && kind <= 4;
    if (styled && pixelWide) {
        pen.setDashPattern(PixelDashes(kind));
        pen.setCapStyle(Qt::FlatCap);
    } else if (styled && logical.extended) {
        static const Qt::PenStyle kStyles[] = {Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        pen.setStyle(kStyles[kind - 1]);
    }
    return pen;
}

QBrush Canvas::selectedBrush()
{
    const QImage& bits = dc_.brush.monochrome;
    if (bits.isNull())
        return dc_.brush.brush;
    QRgb text = dc_.textColour.rgb(), back = dc_.backColour.rgb();
    if (coloured_.pattern != bits.cacheKey() || coloured_.text != text || coloured_.back != back) {
        charge(double(bits.width()) * bits.height());
        QImage pattern = bits;
        pattern.setColorTable({text, back});
        coloured_ = {bits.cacheKey(), text, back, QBrush(pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied))};
    }
    return coloured_.brush;
}

QRect Canvas::reach(QRectF device) const
{
    QRect box = device.toAlignedRect().intersected(image_.rect());
    if (dc_.clip)
        box = box.intersected(dc_.clip->boundingRect().toAlignedRect());
    return box;
}

QImage Canvas::patch(QRect box, QImage::Format format)
{
    QImage image = NewImage(box.width(), box.height(), format);
    image.fill(Qt::transparent);
    return image;
}

// Raster operations work on whole pixels, so patches are drawn without antialiasing.
void Canvas::preparePatchPainter(QPainter& painter, QRect box, const QTransform& transform)
{
    if (dc_.clip) {
        charge(double(dc_.clip->elementCount()));
        painter.setClipPath(dc_.clip->translated(-box.topLeft()));
    }
    painter.setTransform(transform * QTransform::fromTranslate(-box.left(), -box.top()));
    painter.setBackgroundMode(dc_.opaqueBack ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.setBackground(dc_.backColour);
}


void Canvas::paint(const QPainterPath& path, const QPen& pen, const QBrush& brush, bool mixed)
{
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return;
    QTransform transform = logicalToImage();
    double penWidth = pen.style() == Qt::NoPen ? 0
                      : pen.isCosmetic()       ? 1
                                               : pen.widthF() * std::sqrt(std::abs(transform.determinant()));
    QRectF device = transform.mapRect(path.controlPointRect()).adjusted(-penWidth / 2, -penWidth / 2, penWidth / 2,
                                                                        penWidth / 2);
    if (measuring_) {
        charge(double(path.elementCount()));
        include(device);
        return;
    }
    QRectF area = device.intersected(QRectF(image_.rect()).adjusted(-2, -2, 2, 2));
    charge(area.width() * area.height() + path.elementCount());
    QPainterPath filled = path;
    filled.setFillRule(dc_.fillRule);
    if (mixed && dc_.mix != kCopyPen) {
        paintMixed(filled, pen, brush, transform, device);
        return;
    }
    beginDrawing(transform);
    painter_.setBackgroundMode(dc_.opaqueBack ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(dc_.backColour);
    painter_.setPen(pen);
    painter_.setBrush(AlignedBrush(brush, transform, QPoint()));
    painter_.drawPath(filled);
    endDrawing();
}

// The brush fills, then the pen strokes, each combined with what is drawn by the mix mode. One colour
// needs only the pixels the shape covers; a pattern, or gaps in the background colour, need their colours.
void Canvas::paintMixed(const QPainterPath& path, const QPen& pen, const QBrush& brush, const QTransform& transform,
                        QRectF device)
{
    QRect box = reach(device);
    if (box.isEmpty())
        return;
    for (bool filling : {true, false}) {
        if (filling ? brush.style() == Qt::NoBrush : pen.style() == Qt::NoPen)
            continue;
        bool plain = filling ? brush.style() == Qt::SolidPattern : pen.style() == Qt::SolidLine || !dc_.opaqueBack;
        QImage drawn = patch(box, plain ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&drawn);
        preparePatchPainter(painter, box, transform);
        if (filling) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(plain ? QBrush(Qt::white) : AlignedBrush(brush, painter.transform(), box.topLeft()));
        } else {
            QPen shape = pen;
            if (plain)
                shape.setColor(Qt::white);
            painter.setPen(shape);
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPath(path);
        painter.end();
        Operand colours = plain ? Operand{nullptr, (filling ? brush.color() : pen.color()).rgb()} : Operand{&drawn};
        ApplyRasterOperation(image_, box, &drawn, colours, Operand{}, TernaryOfMix(dc_.mix));
    }
}

void Canvas::text(QPointF at, const QString& text, std::optional<QRectF> opaqueRect, const std::vector<double>& spacing)
{
    if (opaqueRect) {
        QPainterPath box;
        box.addRect(*opaqueRect);
        fillWith(box, dc_.backColour);
    }
    // Fonts need the GUI application; a program without one still gets the picture, without text.
    if (text.isEmpty() || !HasGuiApplication())
        return;
    QTransform transform = logicalToImage();
    double height = dc_.font.height == 0 ? 12 : std::abs(dc_.font.height);
    double deviceHeight = height * std::sqrt(std::abs(transform.determinant()));
    double tallest = 4.0 * (measuring_ ? kMaxSide : image_.height()) + 200;
    if (!(deviceHeight >= 0.5) || deviceHeight > tallest)
        return;
    charge(measuring_ ? double(text.size()) : deviceHeight * deviceHeight * double(text.size()));

    // The face is measured and its outlines are taken at kOutlinePixels; outlinePixel is how long one of
    // those pixels is in logical units.
    QFont font(DrawingFace(dc_.font.face));
    font.setPixelSize(kOutlinePixels);
    // Weight 0 leaves the weight to the face: its regular one.
    font.setWeight(QFont::Weight(dc_.font.weight == 0 ? 400 : std::clamp(dc_.font.weight, 100, 900)));
    font.setItalic(dc_.font.italic);
    font.setUnderline(dc_.font.underline);
    font.setStrikeOut(dc_.font.strikeOut);
    // A positive height is the character cell's, ascent and descent together; a negative one the em's.
    double outlinePixel = height / kOutlinePixels;
    if (dc_.font.height > 0) {
        QFontMetricsF cell(font);
        double cellPerEm = (cell.ascent() + cell.descent()) / kOutlinePixels;
        if (cellPerEm > 0)
            outlinePixel /= cellPerEm;
    }
    // A width the font asks for narrows or widens the face that stands in for it on this machine.
    double averageWidth = dc_.font.width == 0 ? 0 : QFontMetricsF(font).averageCharWidth();
    if (averageWidth > 0) {
        double asked = std::abs(dc_.font.width) / outlinePixel;
        font.setStretch(std::clamp(int(std::lround(100 * asked / averageWidth)), 1, 4000));
    }
    QFontMetricsF metrics(font);
    bool spaced = spacing.size() >= std::size_t(text.size());
    double width = 0;
    if (spaced) {
        for (qsizetype i = 0; i < text.size(); ++i)
            width += spacing[std::size_t(i)] / outlinePixel;
    } else {
        width = metrics.horizontalAdvance(text);
    }
    double dx = (dc_.textAlign & 6) == 6 ? -width / 2 : (dc_.textAlign & 6) == 2 ? -width : 0;
    double dy = (dc_.textAlign & 24) == 24 ? 0 : (dc_.textAlign & 8) ? -metrics.descent() : metrics.ascent();
    bool updatePosition = dc_.textAlign & 1;
    QPointF origin = updatePosition ? dc_.position : at;
    if (updatePosition)
        dc_.position = origin + QPointF(width * outlinePixel, 0);

    // Logical y may run upwards; text is always drawn upright in the picture, along its escapement.
    QTransform placed = QTransform::fromTranslate(origin.x(), origin.y()) * transform;
    placed = QTransform::fromScale(transform.m11() < 0 ? -1 : 1, transform.m22() < 0 ? -1 : 1) * placed;
    placed = QTransform().rotate(-dc_.font.escapement / 10.0) * placed;
    placed = QTransform::fromScale(outlinePixel, outlinePixel) * placed;
    QRectF box(dx, dy - metrics.ascent(), width, metrics.height());
    if (measuring_) {
        include(placed.mapRect(box));
        return;
    }
    QPainterPath glyphs;
    glyphs.setFillRule(Qt::WindingFill);
    if (!spaced) {
        glyphs.addText(QPointF(dx, dy), font, text);
    } else {
        // Each character at the start of its cell; a pair of surrogates is one character.
        double x = dx;
        for (qsizetype i = 0; i < text.size();) {
            qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            glyphs.addText(QPointF(x, dy), font, text.mid(i, units));
            for (qsizetype k = 0; k < units; ++k)
                x += spacing[std::size_t(i + k)] / outlinePixel;
            i += units;
        }
    }
    charge(double(glyphs.elementCount()));
    beginDrawing(placed);
    if (dc_.opaqueBack && !opaqueRect)
        painter_.fillRect(box, dc_.backColour);
    painter_.fillPath(glyphs, dc_.textColour);
    endDrawing();
}

// Pixels drawn smoothly take their neighbours' colours, so a held part keeps two held pixels beyond what
// shows.
std::optional<HeldSize> Canvas::bitmapHolding(QRectF target, QRectF source, QSize size, std::uint32_t rop) const
{
    std::uint8_t op = TernaryOf(rop);
    if (measuring_ || op == kLeaveDestination || !UsesSource(op) || size.isEmpty())
        return std::nullopt;
    std::optional<Placement> placed = Place(target, source, size);
    if (!placed)
        return std::nullopt;
    QTransform transform = logicalToImage();
    QRect box = reach(transform.mapRect(placed->target));
    if (box.isEmpty())
        return std::nullopt;

    // Picture pixels a pixel of the bitmap spans along each of its sides; the factor leaves at least one.
    double across = placed->target.width() / placed->source.width() * std::hypot(transform.m11(), transform.m12());
    double down = placed->target.height() / placed->source.height() * std::hypot(transform.m21(), transform.m22());
    double finest = std::max(across, down);
    double most = std::max(size.width(), size.height());
    int factor = finest > 0 ? int(std::clamp(std::floor(1 / finest), 1.0, most)) : int(most);

    // The part of the target the picture shows, as a part of the (mirrored) source.
    QRectF seen = placed->target;
    bool invertible = false;
    QTransform inverse = transform.inverted(&invertible);
    if (invertible)
        seen = inverse.mapRect(QRectF(box)).intersected(placed->target);
    if (seen.isEmpty())
        return std::nullopt;
    const QRectF& t = placed->target;
    const QRectF& s = placed->source;
    double margin = 2.0 * factor;
    QRectF part(s.left() + (seen.left() - t.left()) * s.width() / t.width() - margin,
                s.top() + (seen.top() - t.top()) * s.height() / t.height() - margin,
                seen.width() * s.width() / t.width() + 2 * margin, seen.height() * s.height() / t.height() + 2 * margin);
    part = MirroredAs(part.intersected(s), size, target);
    HeldSize held;
    held.factor = factor;
    held.part = PixelsHolding(part, size);
    if (held.part.isEmpty())
        return std::nullopt;
    return held;
}

void Canvas::blit(QRectF target, Dib* bitmap, QRectF source, std::uint32_t rop)
{
    std::uint8_t op = TernaryOf(rop);
    bool withSource = UsesSource(op);
    if (op == kLeaveDestination || (withSource && !bitmap))
        return;
    // The bitmap mirrored as the target is, and the part of what is held of it that is drawn.
    QImage oriented;
    std::optional<Placement> placed;
    QRectF heldSource;
    if (withSource) {
        placed = Place(target, source, bitmap->size);
        if (placed && !bitmap->image.isNull()) {
            // Converted where it is held, so that a bitmap drawn as it is stored is not copied.
            bitmap->image.convertTo(QImage::Format_ARGB32_Premultiplied);
            oriented = bitmap->image.mirrored(target.width() < 0, target.height() < 0);
            const QRectF shows = MirroredAs(bitmap->shows, bitmap->size, target);
            double kx = oriented.width() / shows.width(), ky = oriented.height() / shows.height();
            const QRectF& s = placed->source;
            heldSource = QRectF((s.left() - shows.left()) * kx, (s.top() - shows.top()) * ky, s.width() * kx, s.height() * ky);
        }
    }
    auto drawSource = [&](QPainter& painter) {
        if (!oriented.isNull())
            painter.drawImage(placed->target, oriented, heldSource);
    };
    target = target.normalized();
    QPainterPath area;
    area.addRect(target);
    bool plainFill = op == kCopyPattern || op == 0x00 || op == 0xFF;
    if (plainFill) {
        fillWith(area, op == kCopyPattern ? selectedBrush() : QBrush(op ? Qt::white : Qt::black));
        return;
    }
    QTransform transform = logicalToImage();
    QRectF device = transform.mapRect(target);
    if (measuring_) {
        charge(1);
        include(device);
        return;
    }
    if (op == kCopySource) {
        charge(device.width() * device.height());
        beginDrawing(transform);
        drawSource(painter_);
        endDrawing();
        return;
    }
    // A rectangle upright in the picture and unclipped covers the pixels whose centres it holds; any other
    // area is drawn to find them.
    bool upright = transform.m12() == 0 && transform.m21() == 0 && !dc_.clip;
    QRect box = upright ? CentredPixels(device).intersected(image_.rect()) : reach(device);
    charge(double(box.width()) * box.height());
    if (box.isEmpty())
        return;
    QPainter painter;
    std::optional<QImage> covered;
    if (!upright) {
        covered = patch(box, QImage::Format_Alpha8);
        painter.begin(&*covered);
        preparePatchPainter(painter, box, transform);
        painter.fillPath(area, Qt::white);
        painter.end();
    }
    Operand pattern;
    std::optional<QImage> patternPatch;
    QBrush brush = UsesPattern(op) ? selectedBrush() : QBrush();
    if (UsesPattern(op) && brush.style() == Qt::SolidPattern) {
        pattern.colour = brush.color().rgb();
    } else if (UsesPattern(op)) {
        patternPatch = patch(box, QImage::Format_ARGB32_Premultiplied);
        painter.begin(&*patternPatch);
        preparePatchPainter(painter, box, transform);
        // The gaps of a hatched brush are the background colour here, as a blit has no transparency.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.fillPath(area, AlignedBrush(brush, painter.transform(), box.topLeft()));
        painter.end();
        pattern.patch = &*patternPatch;
    }
    Operand drawnSource;
    std::optional<QImage> sourcePatch;
    if (withSource) {
        sourcePatch = patch(box, QImage::Format_ARGB32_Premultiplied);
        painter.begin(&*sourcePatch);
        preparePatchPainter(painter, box, transform);
        drawSource(painter);
        painter.end();
        drawnSource.patch = &*sourcePatch;
    }
    ApplyRasterOperation(image_, box, covered ? &*covered : nullptr, pattern, drawnSource, op);
}

void Canvas::shadeTriangle(const std::array<QPointF, 3>& logical, const std::array<QColor, 3>& colours)
{
    QTransform transform = logicalToImage();
    std::array<QPointF, 3> p{transform.map(logical[0]), transform.map(logical[1]), transform.map(logical[2])};
    if (measuring_) {
        charge(1);
        include(QPolygonF({p[0], p[1], p[2]}).boundingRect());
        return;
    }
    double area = (p[1].x() - p[0].x()) * (p[2].y() - p[0].y()) - (p[2].x() - p[0].x()) * (p[1].y() - p[0].y());
    QRect box = QPolygonF({p[0], p[1], p[2]}).boundingRect().toAlignedRect().intersected(image_.rect());
    if (box.isEmpty() || area == 0)
        return;
    charge(double(box.width()) * box.height());
    QImage patch(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (patch.isNull())
        Fail("out of memory");
    patch.fill(Qt::transparent);
    for (int y = 0; y < patch.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(patch.scanLine(y));
        for (int x = 0; x < patch.width(); ++x) {
            QPointF at(box.left() + x + 0.5, box.top() + y + 0.5);
            std::array<double, 3> weight{};
            for (int i = 0; i < 3; ++i) {
                const QPointF& a = p[std::size_t((i + 1) % 3)];
                const QPointF& b = p[std::size_t((i + 2) % 3)];
                weight[std::size_t(i)] = ((b.x() - a.x()) * (at.y() - a.y()) - (at.x() - a.x()) * (b.y() - a.y())) / area;
            }
            if (weight[0] < 0 || weight[1] < 0 || weight[2] < 0)
                continue;
            auto mix = [&](int (QColor::*channel)() const) {
                double value = 0;
                for (int i = 0; i < 3; ++i)
                    value += weight[std::size_t(i)] * (colours[std::size_t(i)].*channel)();
                return std::clamp(int(std::lround(value)), 0, 255);
            };
            line[x] = qRgb(mix(&QColor::red), mix(&QColor::green), mix(&QColor::blue));
        }
    }
    beginDrawing(QTransform());
    painter_.drawImage(box.topLeft(), patch);
    endDrawing();
}

void Canvas::combineClip(const QPainterPath& area, RegionMode mode)
{
    if (mode == kRegionCopy || (mode == kRegionAnd && !dc_.clip)) {
        dc_.clip = area;
        return;
    }
    // A measured drawing keeps only the clip's bounds, which an area left out is taken not to change.
    if (measuring_ && (mode == kRegionXor || mode == kRegionDiff))
        return;
    if (!dc_.clip) {
        if (mode == kRegionOr)
            return; // everything is drawn already
        QPainterPath whole;
        whole.addRect(QRectF(image_.rect()));
        dc_.clip = whole;
    }
    charge(double(dc_.clip->elementCount()) + area.elementCount());
    QPainterPath& clip = *dc_.clip;
    switch (mode) {
    case kRegionAnd: clip = clip.intersected(area); break;
    case kRegionOr: clip = clip.united(area); break;
    case kRegionXor: clip = clip.united(area).subtracted(clip.intersected(area)); break;
    case kRegionDiff: clip = clip.subtracted(area); break;
    default: break;
    }
    // Combining paths may make one far longer than both; every drawing under the clip pays for it again.
    charge(double(clip.elementCount()));
}

void Canvas::intersectClip(QRectF logical)
{
    QPainterPath path;
    path.addRect(logical.normalized());
    combineClip(logicalToImage().map(path), kRegionAnd);
}

void Canvas::excludeClip(QRectF logical)
{
    QPainterPath excluded;
    excluded.addRect(logical.normalized());
    combineClip(logicalToImage().map(excluded), kRegionDiff);
}

void Canvas::offsetClip(QPointF logical)
{
    if (!dc_.clip)
        return;
    QTransform transform = logicalToImage();
    dc_.clip->translate(transform.map(logical) - transform.map(QPointF(0, 0)));
}

void Canvas::beginPath()
{
    openPath_ = Path{QPainterPath(dc_.position), QPainterPath(logicalToImage().map(dc_.position))};
}

void Canvas::pathMoveTo(QPointF to)
{
    if (!openPath_)
        return;
    openPath_->logical.moveTo(to);
    openPath_->pixels.moveTo(logicalToImage().map(to));
}

void Canvas::pathLineTo(QPointF to)
{
    if (!openPath_)
        return;
    openPath_->logical.lineTo(to);
    openPath_->pixels.lineTo(logicalToImage().map(to));
}

void Canvas::addToPath(const QPainterPath& figure, bool connected)
{
    if (!openPath_)
        return;
    const QPainterPath pixels = logicalToImage().map(figure);
    if (connected && !openPath_->logical.isEmpty()) {
        openPath_->logical.connectPath(figure);
        openPath_->pixels.connectPath(pixels);
    } else {
        openPath_->logical.addPath(figure);
        openPath_->pixels.addPath(pixels);
    }
}

void Canvas::closeFigure()
{
    if (!openPath_)
        return;
    openPath_->logical.closeSubpath();
    openPath_->pixels.closeSubpath();
}

void Canvas::endPath()
{
    if (!openPath_)
        return;
    closedPath_ = std::move(openPath_);
    openPath_.reset();
}

void Canvas::abortPath()
{
    openPath_.reset();
    closedPath_.reset();
}

QPainterPath Canvas::takeClosedPath()
{
    QPainterPath logical = closedPath_ ? std::move(closedPath_->logical) : QPainterPath();
    closedPath_.reset();
    return logical;
}

// The path is filled as the polygon fill mode says when it becomes the clip.
void Canvas::selectClipPath(std::uint32_t mode)
{
    if (!closedPath_ || mode < kRegionAnd || mode > kRegionCopy)
        return;
    QPainterPath area = std::move(closedPath_->pixels);
    closedPath_.reset();
    area.setFillRule(dc_.fillRule);
    combineClip(area, RegionMode(mode));
}

void Canvas::beginDrawing(const QTransform& transform)
{
    painter_.save();
    if (dc_.clip) {
        charge(double(dc_.clip->elementCount()));
        painter_.setClipPath(*dc_.clip);
    }
    painter_.setTransform(transform);
}

} // namespace pictures::metafile
