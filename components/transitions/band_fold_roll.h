#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRect>

#include "components/FXTransitionEngine.h"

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

// Copies `from` of `source` into `to` of `work` with nearest-pixel scaling, as a plain stretch draw does:
// each target pixel takes the source pixel under its centre. Parts outside either image are left out.
inline void Squeeze(QImage& work, const QRect& to, const QImage& source, const QRect& from)
{
    if (to.isEmpty() || from.isEmpty() || work.isNull() || source.isNull())
        return;
    const QRect area = to.intersected(work.rect());
    const QRect readable = from.intersected(source.rect());
    if (area.isEmpty() || readable.isEmpty())
        return;
    if (work.depth() != 32 || source.format() != work.format()) {
        QPainter painter(&work);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(to, source, from);
        return;
    }
    auto sourceIndex = [](int offset, int targetSize, int sourceStart, int sourceSize) {
        return sourceStart +
               static_cast<int>((2 * std::int64_t{offset} + 1) * sourceSize / (2 * std::int64_t{targetSize}));
    };
    std::vector<int> columns(static_cast<std::size_t>(area.width()));
    // Unscaled rows whose source lies wholly inside the picture are copied at once.
    bool sameWidth = to.width() == from.width();
    for (int x = area.left(); x <= area.right(); ++x) {
        const int sx = sourceIndex(x - to.left(), to.width(), from.left(), from.width());
        columns[static_cast<std::size_t>(x - area.left())] = sx;
        sameWidth = sameWidth && sx >= readable.left() && sx <= readable.right();
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int sy = sourceIndex(y - to.top(), to.height(), from.top(), from.height());
        if (sy < readable.top() || sy > readable.bottom())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* out = reinterpret_cast<QRgb*>(work.scanLine(y)) + area.left();
        if (sameWidth) {
            std::memcpy(out, in + columns.front(), columns.size() * sizeof(QRgb));
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int sx = columns[i];
            if (sx >= readable.left() && sx <= readable.right())
                out[i] = in[sx];
        }
    }
}
inline void Squeeze(QImage& work, const QRect& to, const QImage& source)
{
    Squeeze(work, to, source, source.rect());
}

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

// Moves rectangle `from` of `image` so that its top left lands on `to`, reading every source pixel before
// any is overwritten; parts outside the image are clipped.
inline void Shift(QImage& image, QPoint to, const QRect& from)
{
    FXCopyRect(image, to, image, from);
}

} // namespace fxstrip
