#pragma once
#include <algorithm>
#include <cstdint>

#include <QRect>

#include "components/FXTransitionEngine.h"

// Routines of the transitions that move or uncover the pictures along straight lines and rectangles: from
// an edge, from or towards the centre line, in opposite bands, from corners, in slats, staircases, a snake
// and random lines. Each draws the variant its dispatch row names.
void TransEdge(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransSplit(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransSplitOpposites(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransCorners(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransAllCorners(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransBars(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransSteps(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransSnake(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransLines(TFXTransitionRun& run, const TFXRoutineArgs& args);

// Pieces the straight routines share.
namespace fxstraight {

// [from, to) along the axis by [acrossFrom, acrossTo) across it.
inline QRect LaneRect(TFXAxis axis, std::int64_t from, std::int64_t to, int acrossFrom, int acrossTo)
{
    // Positions past the image are clipped by the copies anyway; bounding them keeps the sums in range.
    const auto bounded = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24));
    };
    return axis == TFXAxis::Columns ? FXRect(bounded(from), acrossFrom, bounded(to), acrossTo)
                                    : FXRect(acrossFrom, bounded(from), acrossTo, bounded(to));
}

// A strip of the image in which the pictures move along one axis: the segment [From, To) along it, the
// range [AcrossFrom, AcrossTo) across it.
struct TLane {
    TFXAxis Axis;
    TFXSide Side; // where the new picture enters the lane: its left or top end (Start), or the other (End)
    int From;
    int To;
    int AcrossFrom;
    int AcrossTo;
};

// One frame of a lane: the new picture has come in `position` pixels, `step` of them since the last frame.
// A wipe uncovers only the step, so the new picture builds up over the frames.
inline void DrawLane(TSlideTransition& slide, const TLane& lane, std::int64_t position, std::int64_t step)
{
    const std::int64_t s0 = lane.From;
    const std::int64_t s1 = lane.To;
    const std::int64_t p = position;
    const auto rect = [&lane](std::int64_t from, std::int64_t to) {
        return LaneRect(lane.Axis, from, to, lane.AcrossFrom, lane.AcrossTo);
    };
    if (lane.Side == TFXSide::Start)
        slide.DrawFrame(rect(s0 + p, s1), rect(s0, s1 - p), rect(s0, s0 + p), rect(s1 - p, s1),
                        rect(s0 + p - step, s0 + p));
    else
        slide.DrawFrame(rect(s0, s1 - p), rect(s0 + p, s1), rect(s1 - p, s1), rect(s0, s0 + p),
                        rect(s1 - p, s1 - p + step));
}

// An image without area has nothing to animate; the engine's final copy is all it needs.
inline bool HasArea(const TFXTransitionRun& run)
{
    return run.Width() > 0 && run.Height() > 0;
}

// The speed the routines pace themselves by; out-of-range values would stall or rush the clock.
inline int Speed(const TFXTransitionRun& run)
{
    return std::clamp(run.TransSpeed(), 1, 10);
}

// Keeps the old view in Prev, for the routines that move the old picture.
inline void SnapshotOld(TFXTransitionRun& run)
{
    FXSnapshot(run.Prev, run.Work);
}

// Frames at extent x speed / 4 pixels per second, so the run lasts 4 / speed seconds whatever the size.
// draw(position, step) composes a frame; the first frame is at position 0, and the position that reaches
// the extent is never drawn (the engine's final copy completes the picture).
template <class DrawFn>
void RunSlideClock(TFXTransitionRun& run, int extent, DrawFn draw)
{
    const double rate = static_cast<double>(extent) * Speed(run) * 0.25;
    std::int64_t position = 0;
    std::int64_t step = 0;
    do {
        draw(position, step);
        run.Flip();
        const std::int64_t next = run.Progress(rate);
        step = next - position;
        position = next;
    } while (position < extent && !run.Cancelled());
}

} // namespace fxstraight
