#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QPolygonF>

#include "components/transitions/MaskedReveal.h"

namespace {

// The geometry of one shape-mask run: centre, final size and the control's aspect.
struct TShapeMask {
    TFXShape Outline = TFXShape::Circle;
    // The old picture is kept inside the shape (the closing jaws inside their polygon, which starts as the
    // whole control); otherwise the new picture shows inside it.
    bool KeepsOldInside = false;
    int W = 0;
    int H = 0;
    int Cx = 0;
    int Cy = 0;
    std::int64_t FinalSize = 0;
    double Aspect = 0;

    // The circle, diamond and star that keep the old picture shrink from the final size towards the centre.
    bool Shrinks() const { return KeepsOldInside && Outline != TFXShape::Jaws; }
};

TShapeMask MakeShapeMask(const TFXVariant& variant, int w, int h)
{
    TShapeMask s;
    s.Outline = variant.Shape;
    s.KeepsOldInside = variant.Manner == TFXManner::Recede;
    s.W = w;
    s.H = h;
    s.Cx = (w >> 1) + 1;
    s.Cy = (h >> 1) + 1;
    s.Aspect = w > 0 ? static_cast<double>(h) / w : 0.0;
    const double centreDistance = std::sqrt(static_cast<double>(s.Cx) * s.Cx + static_cast<double>(s.Cy) * s.Cy);
    switch (s.Outline) {
    case TFXShape::Circle:
        s.FinalSize = static_cast<std::int64_t>(centreDistance);
        break;
    case TFXShape::Diamond:
        s.FinalSize = static_cast<std::int64_t>(std::sqrt(2.0) * centreDistance);
        break;
    case TFXShape::Star:
        s.FinalSize = std::max(s.Cx, s.Cy);
        break;
    default:
        s.FinalSize = std::min(s.Cx, s.Cy);
        break;
    }
    return s;
}

QPolygonF Polygon(std::initializer_list<QPointF> points)
{
    QPolygonF polygon(points);
    polygon << *points.begin();
    return polygon;
}

// The shape for size r: the region of the new picture for the growing shapes, of the old one for the
// shrinking ones.
QPainterPath Shape(const TShapeMask& s, double r)
{
    const double cx = s.Cx;
    const double cy = s.Cy;
    const double w = s.W;
    const double h = s.H;
    const double m = static_cast<double>(s.FinalSize);
    const double size = s.Shrinks() ? m - r : r;
    const double ra = std::trunc(r * s.Aspect);
    QPainterPath path;
    switch (s.Outline) {
    case TFXShape::Circle:
        path.addEllipse(QRectF(cx - size, cy - size, 2 * size, 2 * size));
        break;
    case TFXShape::Diamond:
        path.addPolygon(Polygon({{cx, cy - size}, {cx - size, cy}, {cx, cy + size}, {cx + size, cy}}));
        break;
    case TFXShape::Star:
        path.addPolygon(Polygon({{cx, cy - m},
                                 {cx - size, cy - size},
                                 {cx - m, cy},
                                 {cx - size, cy + size},
                                 {cx, cy + m},
                                 {cx + size, cy + size},
                                 {cx + m, cy},
                                 {cx + size, cy - size}}));
        break;
    case TFXShape::Jaws:
        if (s.KeepsOldInside)
            path.addPolygon(Polygon(
                {{0, 0}, {cx, ra}, {w, 0}, {w - r, cy}, {w, h}, {cx, h - ra}, {0, h}, {r, cy}}));
        else
            path.addPolygon(Polygon({{0, 0},
                                     {cx, cy - ra},
                                     {w, 0},
                                     {cx + r, cy},
                                     {w, h},
                                     {cx, cy + ra},
                                     {0, h},
                                     {cx - r, cy}}));
        break;
    default:
        break;
    }
    return path;
}

// The region of the control where the new picture shows at size r.
QPainterPath RevealedRegion(const TShapeMask& s, double r)
{
    const QPainterPath shape = Shape(s, r);
    if (!s.KeepsOldInside)
        return shape;
    // Everything outside the shape: the control's rectangle with the shape cut out.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(0, 0, s.W, s.H));
    outside.addPath(shape);
    return outside;
}

} // namespace

void TransMask(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const TShapeMask shape = MakeShapeMask(args.Variant, run.Width(), run.Height());
    const double diagonal = std::sqrt(static_cast<double>(run.Width()) * run.Width() +
                                      static_cast<double>(run.Height()) * run.Height());
    const double rate = diagonal * RevealSpeed(run) * 0.0625;
    // At size 0 a growing shape has no area but its outline (the star's cross, the jaws' diagonals) still
    // shows; later its one-pixel outline is not worth the cost of a second pass. Drawing that outline over
    // the whole image costs several frames, so its pixels are found before the clock starts.
    const bool outlineAtStart = !shape.KeepsOldInside && SameRgb32(run.Work, run.Curr);
    TRevealRuns start;
    if (outlineAtStart)
        start.Record(run.Work.size(), RevealedRegion(shape, 0.0), true);
    run.RestartClock();
    // The work image keeps every pixel already revealed, so painting the new picture over the current
    // region is enough: the revealed region can only grow.
    for (std::int64_t r = 0; r < shape.FinalSize && !run.Cancelled(); r = run.Progress(rate)) {
        if (r == 0 && outlineAtStart)
            start.Reveal(run.Work, run.Curr);
        else
            RevealArea(run.Work, run.Curr, RevealedRegion(shape, static_cast<double>(r)),
                       r == 0 && !shape.KeepsOldInside);
        run.Flip();
    }
}
