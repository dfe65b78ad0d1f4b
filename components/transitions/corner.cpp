#include <algorithm>
#include <cmath>
#include <cstdint>

#include "components/transitions/Squeeze.h"
#include "components/transitions/StraightTransitions.h"
#include "components/transitions/Uncovered.h"

using namespace fxstraight;

namespace {

// The diagonal pace of the corner routines: the horizontal position c grows with the time, the vertical
// position d follows it in proportion to the height, and dx, dy are their steps since the last frame.
struct TDiagonal {
    int c = 0;
    int d = 0;
    int dx = 0;
    int dy = 0;
};

// Frames at diagonal x speed / divisor pixels per second until c reaches `endC` or d reaches `endD`; the
// position that reaches the end is never drawn.
template <class DrawFn>
void RunDiagonalClock(TFXTransitionRun& run, double divisor, int endC, int endD, DrawFn draw)
{
    const std::int64_t w = run.Width();
    const std::int64_t h = run.Height();
    const double diagonal = std::sqrt(static_cast<double>(w * w + h * h));
    const double rate = diagonal * Speed(run) / divisor;
    TDiagonal pos;
    do {
        draw(pos);
        run.Flip();
        // Past the end is as good as the end; bounding keeps the products in range.
        const std::int64_t c = std::min<std::int64_t>(run.Progress(rate), w);
        const std::int64_t d = c * h / w;
        pos.dx = static_cast<int>(c - pos.c);
        pos.dy = static_cast<int>(d - pos.d);
        pos.c = static_cast<int>(c);
        pos.d = static_cast<int>(d);
    } while (pos.c < endC && pos.d < endD && !run.Cancelled());
}

// The old picture recedes, slides or is squeezed towards the corner opposite where the change starts; the
// new picture grows from that corner.
bool MovesOldPicture(TFXManner manner)
{
    return manner == TFXManner::Recede || manner == TFXManner::SlideOut || manner == TFXManner::Squeeze;
}

// The rectangles of one corner for a frame at (c, d).
struct TCornerGeometry {
    int W;
    int H;
    bool Right;
    bool Bottom;

    // c x d at the corner.
    QRect AtCorner(int c, int d) const
    {
        return FXRect(Right ? W - c : 0, Bottom ? H - d : 0, Right ? W : c, Bottom ? H : d);
    }
    // c x d at the opposite corner.
    QRect Opposite(int c, int d) const
    {
        return FXRect(Right ? 0 : W - c, Bottom ? 0 : H - d, Right ? c : W, Bottom ? d : H);
    }
    // What the old picture keeps while the new one closes in on the corner.
    QRect Remaining(int c, int d) const
    {
        return FXRect(Right ? c : 0, Bottom ? d : 0, Right ? W : W - c, Bottom ? H : H - d);
    }
    // The new picture around the remaining rectangle: a full-height strip and the rest of a band.
    QRegion Around(int c, int d) const
    {
        const QRect keep = Remaining(c, d);
        return UnionOf({FXRect(Right ? 0 : W - c, 0, Right ? c : W, H),
                      FXRect(keep.left(), Bottom ? 0 : H - d, keep.left() + keep.width(), Bottom ? d : H)});
    }
};

} // namespace

// The new picture grows from one corner or the old one shrinks into one, along the diagonal.
void TransCorners(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    if (!HasArea(run))
        return;
    if (args.Values[0] != 0) {
        SnapshotOld(run);
        // The snapshot is set-up, not part of the animation.
        run.RestartClock();
    }
    const TFXVariant& variant = args.Variant;
    const bool towardsStart = MovesOldPicture(variant.Manner);
    const bool right = (variant.Side == TFXSide::End) != towardsStart;
    const bool bottom = (variant.Across == TFXSide::End) != towardsStart;
    const int w = run.Width();
    const int h = run.Height();
    const TCornerGeometry g{w, h, right, bottom};
    TUncovered uncovered;
    RunDiagonalClock(run, 6.0, w, h, [&](const TDiagonal& p) {
        switch (variant.Manner) {
        case TFXManner::Wipe:
            uncovered.Show(run, g.AtCorner(p.c, p.d));
            break;
        case TFXManner::Recede:
            uncovered.Show(run, g.Around(p.c, p.d));
            break;
        case TFXManner::SlideIn:
            FXCopyRect(run.Work, g.AtCorner(p.c, p.d).topLeft(), run.Curr, g.Opposite(p.c, p.d));
            break;
        case TFXManner::SlideOut: {
            // The old picture moves by the frame's own step, so it leaves at the pace the new one shows.
            const QRect keep = g.Remaining(p.c, p.d);
            FXCopyRect(run.Work, keep.topLeft(), run.Work, keep.translated(right ? -p.dx : p.dx, bottom ? -p.dy : p.dy));
            uncovered.Show(run, g.Around(p.c, p.d));
            break;
        }
        case TFXManner::Squeeze:
            fxstrip::Squeeze(run.Work, g.Remaining(p.c, p.d), run.Prev);
            uncovered.Show(run, g.Around(p.c, p.d));
            break;
        case TFXManner::Stretch:
            fxstrip::Squeeze(run.Work, g.AtCorner(p.c, p.d), run.Curr);
            break;
        default:
            break;
        }
    });
}

namespace {

// A cross of the new picture growing from the centre lines.
QRegion Cross(const TFXTransitionRun& run, int hw, int hh, const TDiagonal& p)
{
    return UnionOf({FXRect(hw - p.c, 0, hw + p.c, run.Height()), FXRect(0, hh - p.d, run.Width(), hh + p.d)});
}

// A border of the new picture growing inward.
QRegion Border(const TFXTransitionRun& run, const TDiagonal& p)
{
    const int w = run.Width();
    const int h = run.Height();
    return UnionOf({FXRect(0, 0, w, p.d), FXRect(0, h - p.d, w, h), FXRect(0, p.d, p.c, h - p.d),
                  FXRect(w - p.c, p.d, w, h - p.d)});
}

// One frame from the four corners or, with `fromTheMiddle`, from the centre lines or the centre: the new
// picture uncovered in place, moving in or stretched, or the old one cut back, slid away or squeezed.
void DrawAllCorners(TFXTransitionRun& run, TUncovered& uncovered, TFXManner manner, bool fromTheMiddle, int hw,
                    int hh, const TDiagonal& p)
{
    const int w = run.Width();
    const int h = run.Height();
    const int c = p.c;
    const int d = p.d;
    QImage& work = run.Work;
    const QImage& curr = run.Curr;
    switch (manner) {
    case TFXManner::Wipe:
        if (fromTheMiddle)
            uncovered.Show(run, FXRect(hw - c, hh - d, hw + c, hh + d));
        else
            uncovered.Show(run, UnionOf({FXRect(0, 0, c, d), FXRect(w - c, 0, w, d), FXRect(0, h - d, c, h),
                                       FXRect(w - c, h - d, w, h)}));
        break;
    case TFXManner::Recede:
        uncovered.Show(run, fromTheMiddle ? Cross(run, hw, hh, p) : Border(run, p));
        break;
    case TFXManner::SlideIn:
        if (fromTheMiddle) {
            FXCopyRect(work, QPoint(hw - c, hh - d), curr, FXRect(0, 0, c, d));
            FXCopyRect(work, QPoint(hw, hh - d), curr, FXRect(w - c, 0, w, d));
            FXCopyRect(work, QPoint(hw - c, hh), curr, FXRect(0, h - d, c, h));
            FXCopyRect(work, QPoint(hw, hh), curr, FXRect(w - c, h - d, w, h));
        } else {
            FXCopyRect(work, QPoint(0, 0), curr, FXRect(hw - c, hh - d, hw, hh));
            FXCopyRect(work, QPoint(w - c, 0), curr, FXRect(hw, hh - d, hw + c, hh));
            FXCopyRect(work, QPoint(0, h - d), curr, FXRect(hw - c, hh, hw, hh + d));
            FXCopyRect(work, QPoint(w - c, h - d), curr, FXRect(hw, hh, hw + c, hh + d));
        }
        break;
    case TFXManner::SlideOut:
        if (fromTheMiddle) {
            const QSize block(std::max(hw - c, 0), std::max(hh - d, 0));
            FXCopyRect(work, QPoint(0, 0), work, QRect(QPoint(p.dx, p.dy), block));
            FXCopyRect(work, QPoint(hw + c, 0), work, QRect(QPoint(hw + c - p.dx, p.dy), block));
            FXCopyRect(work, QPoint(0, hh + d), work, QRect(QPoint(p.dx, hh + d - p.dy), block));
            FXCopyRect(work, QPoint(hw + c, hh + d), work, QRect(QPoint(hw + c - p.dx, hh + d - p.dy), block));
        } else {
            FXCopyRect(work, QPoint(c, d), work, FXRect(c - p.dx, d - p.dy, hw - p.dx, hh - p.dy));
            FXCopyRect(work, QPoint(hw, d), work, FXRect(hw + p.dx, d - p.dy, w - c + p.dx, hh - p.dy));
            FXCopyRect(work, QPoint(c, hh), work, FXRect(c - p.dx, hh + p.dy, hw - p.dx, h - d + p.dy));
            FXCopyRect(work, QPoint(hw, hh), work, FXRect(hw + p.dx, hh + p.dy, w - c + p.dx, h - d + p.dy));
        }
        uncovered.Show(run, fromTheMiddle ? Cross(run, hw, hh, p) : Border(run, p));
        break;
    case TFXManner::Squeeze:
        fxstrip::Squeeze(work, FXRect(c, d, w - c, h - d), run.Prev);
        uncovered.Show(run, Border(run, p));
        break;
    case TFXManner::Stretch:
        fxstrip::Squeeze(work, FXRect(hw - c, hh - d, hw + c, hh + d), curr);
        break;
    default:
        break;
    }
}

} // namespace

// Rectangles anchored at all four corners, at the centre lines, at the border or at the centre grow or
// shrink along the diagonal until they meet in the middle.
void TransAllCorners(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    if (!HasArea(run))
        return;
    if (args.Values[0] != 0) {
        SnapshotOld(run);
        // The snapshot is set-up, not part of the animation.
        run.RestartClock();
    }
    const int hw = run.Width() >> 1;
    const int hh = run.Height() >> 1;
    const TFXManner manner = args.Variant.Manner;
    const bool fromTheMiddle = args.Variant.Side == TFXSide::Middle;
    TUncovered uncovered;
    RunDiagonalClock(run, 8.0, hw, hh,
                     [&](const TDiagonal& p) { DrawAllCorners(run, uncovered, manner, fromTheMiddle, hw, hh, p); });
}
