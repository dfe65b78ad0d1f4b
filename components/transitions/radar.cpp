#include <cmath>
#include <initializer_list>

#include "components/transitions/MaskedReveal.h"

namespace {

// A pie of the circle around (cx, cy) with radius `radius`, from `fromDegrees` counter-clockwise over
// `sweepDegrees`, angles counted as on the screen from the direction pointing right.
QPainterPath Wedge(double cx, double cy, double radius, double fromDegrees, double sweepDegrees)
{
    QPainterPath wedge(QPointF(cx, cy));
    wedge.arcTo(QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius), fromDegrees, sweepDegrees);
    wedge.closeSubpath();
    return wedge;
}

} // namespace

// One wedge, or four (the pinwheel), sweeping round the centre in the variant's turn.
void TransRadar(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const bool pinwheel = args.Variant.Shape == TFXShape::FourWedges;
    const bool reversed = args.Variant.Turn == TFXTurn::Clockwise;
    const double cx = (run.Width() >> 1) + 1;
    const double cy = (run.Height() >> 1) + 1;
    const double radius = std::trunc(std::sqrt(cx * cx + cy * cy));
    const double speed = RevealSpeed(run) + 5;
    const double step = pinwheel ? speed / 4 : speed;
    const double end = pinwheel ? 90 : 360;
    // Every wedge starts on a diagonal: the radar on the bottom right one, the pinwheel on all four.
    const std::initializer_list<double> radarStart = {315};
    const std::initializer_list<double> pinwheelStarts = {225, 135, 45, 315};
    const auto& starts = pinwheel ? pinwheelStarts : radarStart;

    // The work image keeps what earlier frames revealed, so each frame paints the whole wedges again.
    for (double a = step; a < end && !run.Cancelled(); a += step) {
        QPainterPath wedges;
        for (double start : starts)
            wedges.addPath(reversed ? Wedge(cx, cy, radius, start - a, a) : Wedge(cx, cy, radius, start, a));
        RevealArea(run.Work, run.Curr, wedges, false);
        run.Flip();
    }
}
