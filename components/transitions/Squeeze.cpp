#include "components/transitions/Squeeze.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <QPainter>

namespace fxstrip {

namespace {

// The source line under the centre of target line `offset` of `targetSize`.
int SourceIndex(int offset, int targetSize, int sourceStart, int sourceSize)
{
    return sourceStart + static_cast<int>((2 * std::int64_t{offset} + 1) * sourceSize / (2 * std::int64_t{targetSize}));
}

// Target lines [First, End) of a squeeze whose source lines lie inside the source, with the source line of
// each; the source lines never decrease, so the readable target lines are one range.
struct TLineMap {
    int First = 0;
    int End = 0;
    std::vector<int> Source;
};

TLineMap MapLines(int areaFrom, int areaTo, int targetStart, int targetSize, int sourceStart, int sourceSize,
                  int readableFrom, int readableTo)
{
    TLineMap map;
    map.First = areaTo;
    map.End = areaTo;
    for (int t = areaFrom; t < areaTo; ++t) {
        const int s = SourceIndex(t - targetStart, targetSize, sourceStart, sourceSize);
        if (s < readableFrom)
            continue;
        if (s >= readableTo)
            break;
        if (map.Source.empty())
            map.First = t;
        map.Source.push_back(s);
        map.End = t + 1;
    }
    return map;
}

// A run of target columns that take consecutive source columns.
struct TRun {
    int Target; // offset from the first readable target column
    int Source;
    int Length;
};

std::vector<TRun> RunsOf(const std::vector<int>& columns)
{
    std::vector<TRun> runs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!runs.empty() && columns[i] == runs.back().Source + runs.back().Length &&
            static_cast<int>(i) == runs.back().Target + runs.back().Length)
            ++runs.back().Length;
        else
            runs.push_back({static_cast<int>(i), columns[i], 1});
    }
    return runs;
}

} // namespace

void Squeeze(QImage& work, const QRect& to, const QImage& source, const QRect& from)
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
    const TLineMap columns = MapLines(area.left(), area.right() + 1, to.left(), to.width(), from.left(),
                                      from.width(), readable.left(), readable.right() + 1);
    const TLineMap rows = MapLines(area.top(), area.bottom() + 1, to.top(), to.height(), from.top(), from.height(),
                                   readable.top(), readable.bottom() + 1);
    if (columns.Source.empty() || rows.Source.empty())
        return;
    const std::vector<TRun> runs = RunsOf(columns.Source);
    // Long runs of neighbouring source pixels are copied whole; a squeeze that skips pixels often is
    // gathered pixel by pixel.
    const bool copyRuns = runs.size() * 8 <= columns.Source.size();
    const auto count = static_cast<std::size_t>(columns.End - columns.First);
    uchar* const pixels = work.bits();
    const qsizetype stride = work.bytesPerLine();
    const uchar* const sourcePixels = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    const QRgb* previousOut = nullptr;
    int previousSource = -1;
    for (int y = rows.First; y < rows.End; ++y) {
        const int sy = rows.Source[static_cast<std::size_t>(y - rows.First)];
        auto* out = reinterpret_cast<QRgb*>(pixels + y * stride) + columns.First;
        if (sy == previousSource) {
            // A row the squeeze repeats is the row just made.
            std::memcpy(out, previousOut, count * sizeof(QRgb));
            previousOut = out;
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(sourcePixels + sy * sourceStride);
        if (copyRuns) {
            for (const TRun& run : runs)
                std::memcpy(out + run.Target, in + run.Source, static_cast<std::size_t>(run.Length) * sizeof(QRgb));
        } else {
            const int* const sx = columns.Source.data();
            for (std::size_t i = 0; i < count; ++i)
                out[i] = in[sx[i]];
        }
        previousOut = out;
        previousSource = sy;
    }
}

} // namespace fxstrip
