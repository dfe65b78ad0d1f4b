#include "platform/pictures/MetafileCanvas.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include "platform/pictures/PictureFormat.h"

namespace platform::pictures::metafile {

QColor ColourRef(std::uint32_t value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

QPen MakePen(int style, double width, QColor colour)
{
    if ((style & 15) == 5)
        return QPen(Qt::NoPen);
    QPen pen(colour, width);
    pen.setCosmetic(width <= 0);
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    int index = style & 15;
    pen.setStyle(index < 7 ? kStyles[index] : Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QBrush MakeBrush(int style, QColor colour, int hatch)
{
    switch (style) {
    case 0: return QBrush(colour);
    case 1: return QBrush(Qt::NoBrush);
    case 2: {
        static const Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(colour, hatch >= 0 && hatch < 6 ? kHatches[hatch] : Qt::SolidPattern);
    }
    default: return QBrush(Qt::gray); // pattern brushes: their bitmaps are not kept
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

double DibArea(const std::uint8_t* data, std::size_t size)
{
    ByteReader header(data, size);
    std::uint32_t headerSize = header.u32le();
    if (headerSize == 12)
        return double(header.u16le()) * header.u16le();
    double width = header.s32le();
    return std::abs(width * header.s32le());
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

Canvas::Canvas(QSize size, QRectF picture) : image_(NewImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied))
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

QImage Canvas::finish()
{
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

void Canvas::lineTo(QPointF to)
{
    QPainterPath path(dc_.position);
    path.lineTo(to);
    stroke(path);
    dc_.position = to;
}

void Canvas::text(QPointF at, const QString& text, std::optional<QRectF> opaqueRect)
{
    // Fonts need the GUI application; a program without one still gets the picture, without text.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QTransform transform = logicalToImage();
    double height = dc_.font.height == 0 ? 12 : std::abs(dc_.font.height);
    double deviceHeight = height * std::sqrt(std::abs(transform.determinant()));
    if (text.isEmpty() || deviceHeight < 0.5 || deviceHeight > 4.0 * image_.height() + 200)
        return;
    charge(deviceHeight * deviceHeight * text.size());
    QFont font(dc_.font.face.isEmpty() ? QStringLiteral("DejaVu Sans") : dc_.font.face);
    font.setPixelSize(std::max(1, int(std::lround(height))));
    font.setWeight(QFont::Weight(std::clamp(dc_.font.weight, 100, 900)));
    font.setItalic(dc_.font.italic);
    font.setUnderline(dc_.font.underline);
    font.setStrikeOut(dc_.font.strikeOut);
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(text);
    double dx = (dc_.textAlign & 6) == 6 ? -width / 2 : (dc_.textAlign & 6) == 2 ? -width : 0;
    double dy = (dc_.textAlign & 24) == 24 ? 0 : (dc_.textAlign & 8) ? -metrics.descent() : metrics.ascent();
    bool updatePosition = dc_.textAlign & 1;
    QPointF origin = updatePosition ? dc_.position : at;

    beginDrawing(transform);
    if (opaqueRect)
        painter_.fillRect(*opaqueRect, dc_.backColour);
    painter_.translate(origin);
    // Logical y may run upwards; text is always drawn upright in the picture.
    if (transform.m22() < 0)
        painter_.scale(1, -1);
    if (transform.m11() < 0)
        painter_.scale(-1, 1);
    painter_.rotate(-dc_.font.escapement / 10.0);
    painter_.setFont(font);
    if (dc_.opaqueBack && !opaqueRect)
        painter_.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), dc_.backColour);
    painter_.setPen(dc_.textColour);
    painter_.drawText(QPointF(dx, dy), text);
    endDrawing();
    if (updatePosition)
        dc_.position = origin + QPointF(width, 0);
}

void Canvas::bitmap(QRectF target, const QImage& picture, QRectF source, std::uint32_t rop)
{
    if (picture.isNull())
        return;
    QImage oriented = picture.mirrored(target.width() < 0, target.height() < 0);
    if (target.width() < 0)
        source.moveLeft(picture.width() - source.right());
    if (target.height() < 0)
        source.moveTop(picture.height() - source.bottom());
    target = target.normalized();
    QTransform transform = logicalToImage();
    charge(transform.mapRect(target).width() * transform.mapRect(target).height());
    beginDrawing(transform);
    switch (rop) {
    case 0x008800C6: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case 0x00EE0086: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case 0x00660046: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    default: break;
    }
    painter_.drawImage(target, oriented.convertToFormat(QImage::Format_ARGB32_Premultiplied), source);
    endDrawing();
}

void Canvas::shadeTriangle(const std::array<QPointF, 3>& logical, const std::array<QColor, 3>& colours)
{
    QTransform transform = logicalToImage();
    std::array<QPointF, 3> p{transform.map(logical[0]), transform.map(logical[1]), transform.map(logical[2])};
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

void Canvas::intersectClip(QRectF logical)
{
    QPainterPath path;
    path.addRect(logical.normalized());
    QPainterPath mapped = logicalToImage().map(path);
    dc_.clip = dc_.clip ? dc_.clip->intersected(mapped) : mapped;
}

void Canvas::beginDrawing(const QTransform& transform)
{
    painter_.save();
    if (dc_.clip)
        painter_.setClipPath(*dc_.clip);
    painter_.setTransform(transform);
}

void Canvas::paint(const QPainterPath& path, const QPen& pen, const QBrush& brush)
{
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return;
    QTransform transform = logicalToImage();
    QRectF area = transform.mapRect(path.controlPointRect()).intersected(QRectF(image_.rect()).adjusted(-2, -2, 2, 2));
    charge(area.width() * area.height() + path.elementCount());
    QPainterPath filled = path;
    filled.setFillRule(dc_.fillRule);
    beginDrawing(transform);
    painter_.setPen(pen);
    painter_.setBrush(brush);
    painter_.drawPath(filled);
    endDrawing();
}

} // namespace platform::pictures::metafile
