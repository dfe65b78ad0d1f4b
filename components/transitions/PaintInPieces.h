#pragma once
#include <functional>
#include <vector>

#include <QPainter>
#include <QPolygonF>
#include <QRect>

// Qt's raster engine hands every batch of 96 spans or more to its pool of threads and waits for them. A
// transition must stay on the one thread that runs it, so these draw a shape in pieces, each clipped to a
// rectangle small enough for its spans to stay under that batch size. Clipping leaves every pixel as the
// whole shape would have drawn it.
namespace fxpaint {

// Calls `fill` once per band of rows of `bounds`, with the painter clipped to the band. `outline` is the
// shape's outline as closed polygons (curves flattened), which tells how many runs each row holds.
void FillInBands(QPainter& painter, const std::vector<QPolygonF>& outline, const QRect& bounds,
                 const std::function<void()>& fill);

// Fills the closed polygon `polygon` (odd-even) within `bounds`, band by band as FillInBands does. Its edges
// are straight, so a row's runs are counted from the edges that reach the row's pixel centres, which
// makes the bands tall; and each band is drawn with only the edges near it, the stretches of the outline
// above or below it each replaced by one edge there, which covers the very pixels the whole polygon would.
void FillPolygonInBands(QPainter& painter, const QPolygonF& polygon, const QRect& bounds);

// Calls `stroke` once per piece of `bounds` that `lines` pass through, with the painter clipped to the piece.
// `lines` are the polylines the one-pixel pen draws; a piece holds few enough of their pixels.
void StrokeInPieces(QPainter& painter, const std::vector<QPolygonF>& lines, const QRect& bounds,
                    const std::function<void()>& stroke);

} // namespace fxpaint
