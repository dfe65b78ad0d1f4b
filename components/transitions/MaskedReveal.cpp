#include "components/transitions/MaskedReveal.h"

#include <algorithm>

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

void RevealArea(QImage& work, const QImage& source, const QPainterPath& area, bool outline)
{
    if (work.isNull() || source.isNull())
        return;
    QPainter painter(&work);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Copy the source as it is: its pixels replace the work pixels whatever their alpha.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QBrush texture(source);
    const QList<QPolygonF> polygons = area.toSubpathPolygons();
    const std::vector<QPolygonF> edges(polygons.begin(), polygons.end());
    painter.setPen(Qt::NoPen);
    painter.setBrush(texture);
    fxpaint::FillInBands(painter, edges, work.rect(), [&] { painter.drawPath(area); });
    if (outline) {
        painter.setPen(QPen(texture, 0));
        painter.setBrush(Qt::NoBrush);
        fxpaint::StrokeInPieces(painter, edges, work.rect(), [&] { painter.drawPath(area); });
    }
}
