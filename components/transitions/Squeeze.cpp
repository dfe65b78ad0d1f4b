#include "components/transitions/Squeeze.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QPainter>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FX_SQUEEZE_WINDOWS 1
#endif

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

// Target columns taken one by one, four to a step so the loads overlap.
void GatherRow(QRgb* __restrict out, const QRgb* __restrict in, const int* __restrict columns, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        out[i] = in[columns[i]];
        out[i + 1] = in[columns[i + 1]];
        out[i + 2] = in[columns[i + 2]];
        out[i + 3] = in[columns[i + 3]];
    }
    for (; i < count; ++i)
        out[i] = in[columns[i]];
}

#ifdef FX_SQUEEZE_WINDOWS

// Eight target columns whose source columns lie within a window of Vectors x 8 source pixels from Base;
// the lanes say which pixel of the window each takes.
struct TWindow {
    int Base;
    int Vectors;
};

// Windows are worth it while they are small: up to four vectors, a squeeze to a quarter of the width.
constexpr int MaxWindowVectors = 4;

// The windows of the first whole multiple of eight target columns, or none when some would need more than
// MaxWindowVectors vectors or would not fit in a source row of `rowWidth` pixels.
bool PlanWindows(const std::vector<int>& columns, int rowWidth, std::vector<TWindow>& windows,
                 std::vector<std::int32_t>& lanes)
{
    windows.clear();
    lanes.clear();
    for (std::size_t first = 0; first + 8 <= columns.size(); first += 8) {
        const int span = columns[first + 7] - columns[first] + 1;
        const int vectors = (span + 7) / 8;
        if (vectors > MaxWindowVectors || rowWidth < vectors * 8)
            return false;
        // A window that would reach past the row's end starts earlier instead.
        const int base = std::min(columns[first], rowWidth - vectors * 8);
        windows.push_back({base, vectors});
        for (std::size_t j = 0; j < 8; ++j)
            lanes.push_back(columns[first + j] - base);
    }
    return true;
}

// Each window's vectors loaded whole and their pixels put in place with permutations: a squeeze at the
// pace of a copy rather than of one load per pixel.
__attribute__((target("avx2"))) void GatherWindows(QRgb* out, const QRgb* in, const std::vector<TWindow>& windows,
                                                    const std::vector<std::int32_t>& lanes)
{
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const TWindow window = windows[w];
        const auto* source = reinterpret_cast<const __m256i*>(in + window.Base);
        const __m256i lane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.data() + 8 * w));
        __m256i pixels = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(source), lane);
        const __m256i vectorOfLane = _mm256_srli_epi32(lane, 3);
        for (int v = 1; v < window.Vectors; ++v) {
            const __m256i more = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(source + v), lane);
            const __m256i fromThis = _mm256_cmpeq_epi32(vectorOfLane, _mm256_set1_epi32(v));
            pixels = _mm256_blendv_epi8(pixels, more, fromThis);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * w), pixels);
    }
}

bool HasWindows()
{
    return __builtin_cpu_supports("avx2") != 0;
}

#endif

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
    // gathered.
    const bool copyRuns = runs.size() * 8 <= columns.Source.size();
    const auto count = static_cast<std::size_t>(columns.End - columns.First);
#ifdef FX_SQUEEZE_WINDOWS
    std::vector<TWindow> windows;
    std::vector<std::int32_t> lanes;
    const bool useWindows = !copyRuns && HasWindows() && PlanWindows(columns.Source, source.width(), windows, lanes);
    const std::size_t windowed = useWindows ? windows.size() * 8 : 0;
#else
    const std::size_t windowed = 0;
#endif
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
#ifdef FX_SQUEEZE_WINDOWS
            if (windowed > 0)
                GatherWindows(out, in, windows, lanes);
#endif
            GatherRow(out + windowed, in, columns.Source.data() + windowed, count - windowed);
        }
        previousOut = out;
        previousSource = sy;
    }
}

} // namespace fxstrip
