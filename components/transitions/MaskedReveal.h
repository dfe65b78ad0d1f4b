#pragma once
#include <vector>

#include <QImage>
#include <QPainterPath>

#include "components/FXTransitionEngine.h"

// The routines that reveal the new picture through a mask that only ever grows: 8 x 8 patterns,
// scattered cells, growing and shrinking shapes, sweeping wedges and jigsaw tiles.
void TransBitmask(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransPixelate(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransMask(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransRadar(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransPuzzle(TFXTransitionRun& run, const TFXRoutineArgs& args);

// The run's speed within 1 (slowest) to 10 (fastest): a speed outside would stall or race the routines.
int RevealSpeed(const TFXTransitionRun& run);

// True when both images are 32-bit of one format and one size, so rows can be copied pixel for pixel.
bool SameRgb32(const QImage& a, const QImage& b);

// Paints `source` onto `work` wherever a pixel's centre lies inside `area`, without antialiasing, so only
// source pixels are ever written. With `outline` the area's one-pixel outline is painted as well, which
// keeps shapes without area (a cross, a line) visible.
void RevealArea(QImage& work, const QImage& source, const QPainterPath& area, bool outline);

// The pixels RevealArea paints for one area, found once and kept as runs of each row: revealing them then
// costs only their copies, however slow the area is to draw (a long outline).
class TRevealRuns {
public:
    // Finds the pixels of an image of `size` that RevealArea(area, outline) paints.
    void Record(QSize size, const QPainterPath& area, bool outline);
    // Copies the recorded pixels of `source` onto `work`; both are 32-bit of one format and of the size
    // recorded for.
    void Reveal(QImage& work, const QImage& source) const;

private:
    struct TRun {
        int Y;
        int X;
        int Length;
    };
    std::vector<TRun> runs_;
};
