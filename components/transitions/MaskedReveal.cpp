#include "components/transitions/MaskedReveal.h"

#include <algorithm>
#include <cstring>

#include <QBrush>
#include <QPainter>
#include <QPen>

#include "components/transitions/PaintInPieces.h"

int RevealSpeed(const TFXTransitionRun& run)
{
    return std::clamp(run.TransSpeed(), 1, 10);
}

bool SameRgb32(const QImage& a, const QImage& b)
{
    return a.depth() == 32 && a.format() == b.format() && a.size() == b.size();
}

namespace {

// Paints `brush` onto `target` wherever a pixel's centre lies inside `area`, and along its outline when
// asked, without antialiasing; the brush's pixels replace the target's whatever their alpha.
void PaintArea(QImage& target, const QBrush& brush, const QPainterPath& area, bool outline)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QList<QPolygonF> polygons = area.toSubpathPolygons();
    const std::vector<QPolygonF> edges(polygons.begin(), polygons.end());
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    fxpaint::FillInBands(painter, edges, target.rect(), [&] { painter.drawPath(area); });
    if (outline) {
        painter.setPen(QPen(brush, 0));
        painter.setBrush(Qt::NoBrush);
        fxpaint::StrokeInPieces(painter, edges, target.rect(), [&] { painter.drawPath(area); });
    }
}

} // namespace

void RevealArea(QImage& work, const QImage& source, const QPainterPath& area, bool outline)
{
    if (work.isNull() || source.isNull())
        return;
    PaintArea(work, QBrush(source), area, outline);
}

void TRevealRuns::Record(QSize size, const QPainterPath& area, bool outline)
{
    runs_.clear();
    QImage mask(size, QImage::Format_RGB32);
    // Painted with a picture, as the reveal is: a plain colour's outline takes other pixels.
    QImage marker(size, QImage::Format_RGB32);
    if (mask.isNull() || marker.isNull())
        return;
    mask.fill(Qt::black);
    marker.fill(Qt::white);
    constexpr QRgb Painted = 0xFFFFFFFF;
    PaintArea(mask, QBrush(marker), area, outline);
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width();) {
            if (row[x] != Painted) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width() && row[x] == Painted)
                ++x;
            runs_.push_back({y, start, x - start});
        }
    }
}

void TRevealRuns::Reveal(QImage& work, const QImage& source) const
{
    for (const TRun& run : runs_)
        std::memcpy(work.scanLine(run.Y) + static_cast<std::ptrdiff_t>(run.X) * 4,
                    source.constScanLine(run.Y) + static_cast<std::ptrdiff_t>(run.X) * 4,
                    static_cast<std::size_t>(run.Length) * 4);
}
