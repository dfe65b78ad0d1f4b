#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QImage>
#include <QRect>

#include "components/FXTransitionEngine.h"
#include "components/transitions/Squeeze.h"

// Routines of the band families (blinds, gates, checkerboards, interlace), the squeezing families (rotate,
// fold, rotate sides) and the paper families (peel, roll), with the strip copies they share.

void TransBlinds(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransGate(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransCheckerboard(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransInterlace(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransRotate(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransRotateSides(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransPeel(TFXTransitionRun& run, const TFXRoutineArgs& args);
void TransRoll(TFXTransitionRun& run, const TFXRoutineArgs& args);

namespace fxstrip {

// Pixels per second for a run that covers `extent` in 4 / speed seconds, times `factor`; a speed below 1
// counts as 1 so that no run stands still.
inline double Rate(const TFXTransitionRun& run, int extent, double factor = 1.0)
{
    return static_cast<double>(extent) * std::max(run.TransSpeed(), 1) * 0.25 * factor;
}

// The whole units reached at the latest frame, held at `limit`: past its end a routine draws nothing more,
// and the hold keeps rectangles far from integer overflow after a long stall.
inline int Position(const TFXTransitionRun& run, double rate, int limit)
{
    return static_cast<int>(std::clamp<std::int64_t>(run.Progress(rate), 0, limit));
}

// Columns [x0, x1) over the full height, and rows [y0, y1) over the full width.
inline QRect Columns(int x0, int x1, int height) { return FXRect(x0, 0, x1, height); }
inline QRect Rows(int y0, int y1, int width) { return FXRect(0, y0, width, y1); }

// Bands of the image across one axis: columns over the full height, or rows over the full width, and the
// copies of such bands into the run's Work.
class TBands {
public:
    TBands(TFXTransitionRun& run, TFXAxis axis)
        : run_(run), columns_(axis == TFXAxis::Columns), width_(run.Width()), height_(run.Height())
    {
    }

    bool Columns() const { return columns_; }
    // The image's extent along the axis.
    int Size() const { return columns_ ? width_ : height_; }
    // Columns or rows [from, to).
    QRect Band(int from, int to) const
    {
        return columns_ ? fxstrip::Columns(from, to, height_) : fxstrip::Rows(from, to, width_);
    }
    QPoint At(int position) const { return columns_ ? QPoint(position, 0) : QPoint(0, position); }
    // Copies bands [from, to) of `source` into Work, starting at `at`.
    void Place(int at, const QImage& source, int from, int to) const
    {
        FXCopyRect(run_.Work, At(at), source, Band(from, to));
    }
    // Copies bands [from, to) of the new picture into the same place of Work.
    void Fresh(int from, int to) const { run_.DupCurrToWork(Band(from, to)); }

private:
    TFXTransitionRun& run_;
    bool columns_;
    int width_;
    int height_;
};

// Draws `source` reversed left to right (or top to bottom) into `target`, which takes the source's size and
// `format`, keeping its memory when they already fit.
inline void MirrorInto(QImage& target, const QImage& source, bool leftRight, QImage::Format format)
{
    if (target.size() != source.size() || target.format() != format)
        target = QImage(source.size(), format);
    if (source.isNull() || target.isNull())
        return;
    const QImage pixels = source.format() == format ? source : source.convertToFormat(format);
    if (pixels.depth() != 32) {
        target = pixels.mirrored(leftRight, !leftRight);
        return;
    }
    const int w = pixels.width();
    const int h = pixels.height();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(leftRight ? y : h - 1 - y));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        if (leftRight)
            std::reverse_copy(in, in + w, out);
        else
            std::memcpy(out, in, static_cast<std::size_t>(w) * sizeof(QRgb));
    }
}

} // namespace fxstrip
