#include "pictures/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SLIDEMERE_X86 1
#endif

namespace pictures {

double DefaultRadius(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::Box: return 0.5;
    case ResampleFilter::Triangle: return 1.0;
    case ResampleFilter::Hermite: return 1.0;
    case ResampleFilter::Bell: return 1.5;
    case ResampleFilter::Spline: return 2.0;
    case ResampleFilter::Lanczos3: return 3.0;
    case ResampleFilter::Mitchell: return 2.0;
    }
    return 1.0;
}

namespace {

// Weights are fixed-point with 14 fraction bits: a 16-bit weight times an 8-bit channel, summed over a
// window, stays well inside 32 bits even with the negative lobes of Lanczos and Mitchell.
constexpr int kFractionBits = 14;
constexpr int kOne = 1 << kFractionBits;
constexpr int kRounding = 1 << (kFractionBits - 1);

// ---- the filters, each over its own natural support ----

double boxFilter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double triangleFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double hermiteFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double bellFilter(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5) {
        const double t = x - 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}

double splineFilter(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3Filter(double x)
{
    x = std::fabs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

double mitchellFilter(double x)
{
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    const double x2 = x * x;
    const double x3 = x2 * x;
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x3 + (-18 + 12 * B + 6 * C) * x2 + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x3 + (6 * B + 30 * C) * x2 + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
    return 0.0;
}

using FilterFunction = double (*)(double);

FilterFunction filterFunction(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::Box: return boxFilter;
    case ResampleFilter::Triangle: return triangleFilter;
    case ResampleFilter::Hermite: return hermiteFilter;
    case ResampleFilter::Bell: return bellFilter;
    case ResampleFilter::Spline: return splineFilter;
    case ResampleFilter::Lanczos3: return lanczos3Filter;
    case ResampleFilter::Mitchell: return mitchellFilter;
    }
    return triangleFilter;
}

// ---- weight tables ----

// For every output position along one axis: the first source index and `taps` fixed-point weights (padded
// with zeros so every window has the same even length; the vector code takes two or four taps at a time).
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
};

// `span` is how many of the source's pixels the target covers: the source size, or less when the last pixel
// of a reduced source stands for a partial block.
Axis makeAxis(int sourceSize, double span, int targetSize, ResampleFilter filter, double radius, int tapMultiple)
{
    const FilterFunction function = filterFunction(filter);
    const double scale = targetSize / span;
    // Shrinking widens the filter so that every source pixel contributes; a radius other than the filter's
    // own stretches its shape to reach that far.
    const double stretch = std::max(1.0, 1.0 / scale) * radius / DefaultRadius(filter);
    const double support = DefaultRadius(filter) * stretch;
    const int widest = std::min(sourceSize, static_cast<int>(std::ceil(2.0 * support)) + 3);

    // First pass: each window normalised in floating point, all in one flat table.
    std::vector<double> windows(static_cast<std::size_t>(targetSize) * static_cast<std::size_t>(widest), 0.0);
    std::vector<int> firsts(static_cast<std::size_t>(targetSize));
    std::vector<int> lengths(static_cast<std::size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i) {
        const double centre = (i + 0.5) / scale;
        const int low = static_cast<int>(std::floor(centre - support - 0.5));
        const int high = static_cast<int>(std::ceil(centre + support - 0.5));
        // Taps beyond an edge fold onto the edge pixel, so no outside colour bleeds in.
        const int first = std::clamp(low, 0, sourceSize - 1);
        const int length = std::min(std::clamp(high, 0, sourceSize - 1) - first + 1, widest);
        double* window = &windows[static_cast<std::size_t>(i) * static_cast<std::size_t>(widest)];
        double sum = 0.0;
        for (int j = low; j <= high; ++j) {
            if (std::fabs(j + 0.5 - centre) > support)
                continue;
            const double w = function((j + 0.5 - centre) / stretch);
            window[std::min(std::clamp(j, 0, sourceSize - 1) - first, length - 1)] += w;
            sum += w;
        }
        bool usable = sum > 1e-9;
        for (int k = 0; k < length && usable; ++k)
            usable = std::fabs(window[k] / sum) < 1.9;
        if (usable) {
            for (int k = 0; k < length; ++k)
                window[k] /= sum;
        } else {
            // A radius too small to reach any sample (or weights too wild to hold): take the nearest pixel.
            std::fill(window, window + length, 0.0);
            window[std::clamp(static_cast<int>(std::floor(centre)) - first, 0, length - 1)] = 1.0;
        }
        firsts[static_cast<std::size_t>(i)] = first;
        lengths[static_cast<std::size_t>(i)] = length;
    }

    // Second pass: fixed point, every window padded to the same length.
    const int taps = *std::max_element(lengths.begin(), lengths.end());
    Axis axis;
    axis.taps = (taps + tapMultiple - 1) / tapMultiple * tapMultiple;
    axis.first = std::move(firsts);
    axis.weights.assign(static_cast<std::size_t>(targetSize) * static_cast<std::size_t>(axis.taps), 0);
    for (int i = 0; i < targetSize; ++i) {
        const double* window = &windows[static_cast<std::size_t>(i) * static_cast<std::size_t>(widest)];
        std::int16_t* out = &axis.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(axis.taps)];
        int total = 0;
        int largest = 0;
        for (int k = 0; k < lengths[static_cast<std::size_t>(i)]; ++k) {
            out[k] = static_cast<std::int16_t>(std::lround(window[k] * kOne));
            total += out[k];
            if (std::abs(out[k]) > std::abs(out[largest]))
                largest = k;
        }
        // The weights sum to exactly one, so a picture of one colour keeps that colour.
        out[largest] = static_cast<std::int16_t>(out[largest] + (kOne - total));
    }
    return axis;
}

std::uint8_t clampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value >> kFractionBits, 0, 255)); }

// ---- vertical pass: one output row as a weighted sum of source rows, byte by byte ----

void verticalScalar(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::uint8_t* out,
                    int begin, int end)
{
    for (int b = begin; b < end; ++b) {
        int sum = kRounding;
        for (int k = 0; k < taps; ++k)
            sum += weights[k] * rows[k][b];
        out[b] = clampChannel(sum);
    }
}

// ---- horizontal pass: one output pixel as a weighted sum of neighbouring pixels ----
// Output pixels [begin, end) go to `out` on, the first of them at `out` itself.

void horizontalScalar(const std::uint8_t* row, const Axis& axis, std::uint8_t* out, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        const std::uint8_t* in = row + 4 * axis.first[static_cast<std::size_t>(i)];
        const std::int16_t* w = &axis.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(axis.taps)];
        int sum[4] = {kRounding, kRounding, kRounding, kRounding};
        for (int k = 0; k < axis.taps; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += w[k] * in[4 * k + c];
        for (int c = 0; c < 4; ++c)
            out[4 * (i - begin) + c] = clampChannel(sum[c]);
    }
}

#ifdef SLIDEMERE_X86

std::int32_t weightPair(const std::int16_t* w)
{
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(w[0]) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[1])) << 16));
}

void verticalSse2From(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::uint8_t* out,
                      int begin, int bytes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(kRounding);
    int b = begin;
    for (; b + 16 <= bytes; b += 16) {
        __m128i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        for (int k = 0; k < taps; k += 2) {
            const __m128i pair = _mm_set1_epi32(weightPair(weights + k));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + b));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + b));
            const __m128i aLow = _mm_unpacklo_epi8(a, zero);
            const __m128i aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i cLow = _mm_unpacklo_epi8(c, zero);
            const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, cLow), pair));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, cLow), pair));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, cHigh), pair));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, cHigh), pair));
        }
        const __m128i low = _mm_packs_epi32(_mm_srai_epi32(acc0, kFractionBits), _mm_srai_epi32(acc1, kFractionBits));
        const __m128i high = _mm_packs_epi32(_mm_srai_epi32(acc2, kFractionBits), _mm_srai_epi32(acc3, kFractionBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), _mm_packus_epi16(low, high));
    }
    verticalScalar(rows, weights, taps, out, b, bytes);
}

void verticalSse2(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::uint8_t* out, int bytes)
{
    verticalSse2From(rows, weights, taps, out, 0, bytes);
}

void horizontalSse2(const std::uint8_t* row, const Axis& axis, std::uint8_t* out, int begin, int end)
{
    const __m128i zero = _mm_setzero_si128();
    for (int i = begin; i < end; ++i) {
        const std::uint8_t* in = row + 4 * axis.first[static_cast<std::size_t>(i)];
        const std::int16_t* w = &axis.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(axis.taps)];
        __m128i acc = _mm_set1_epi32(kRounding);
        for (int k = 0; k < axis.taps; k += 2) {
            const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * k)), zero);
            const __m128i interleaved = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(interleaved, _mm_set1_epi32(weightPair(w + k))));
        }
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(acc, kFractionBits), zero);
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(packed, zero));
        std::memcpy(out + 4 * (i - begin), &pixel, 4);
    }
}

__attribute__((target("avx2"))) void verticalAvx2(const std::uint8_t* const* rows, const std::int16_t* weights,
                                                    int taps, std::uint8_t* out, int bytes)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(kRounding);
    int b = 0;
    for (; b + 32 <= bytes; b += 32) {
        __m256i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        for (int k = 0; k < taps; k += 2) {
            const __m256i pair = _mm256_set1_epi32(weightPair(weights + k));
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + b));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + b));
            const __m256i aLow = _mm256_unpacklo_epi8(a, zero);
            const __m256i aHigh = _mm256_unpackhi_epi8(a, zero);
            const __m256i cLow = _mm256_unpacklo_epi8(c, zero);
            const __m256i cHigh = _mm256_unpackhi_epi8(c, zero);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(aLow, cLow), pair));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(aLow, cLow), pair));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(aHigh, cHigh), pair));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(aHigh, cHigh), pair));
        }
        // Unpacking and packing both work within 128-bit lanes, so the bytes come back in their order.
        const __m256i low =
            _mm256_packs_epi32(_mm256_srai_epi32(acc0, kFractionBits), _mm256_srai_epi32(acc1, kFractionBits));
        const __m256i high =
            _mm256_packs_epi32(_mm256_srai_epi32(acc2, kFractionBits), _mm256_srai_epi32(acc3, kFractionBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), _mm256_packus_epi16(low, high));
    }
    verticalSse2From(rows, weights, taps, out, b, bytes);
}

__attribute__((target("avx2"))) void horizontalAvx2(const std::uint8_t* row, const Axis& axis, std::uint8_t* out,
                                                      int begin, int end)
{
    // Within each lane: the four channels of two neighbouring pixels, paired channel by channel.
    const __m256i pairChannels = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                  3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i lanePairs = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int i = begin; i < end; ++i) {
        const std::uint8_t* in = row + 4 * axis.first[static_cast<std::size_t>(i)];
        const std::int16_t* w = &axis.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(axis.taps)];
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < axis.taps; k += 4) {
            const __m256i four =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k)));
            const __m256i weights = _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k))), lanePairs);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(four, pairChannels), weights));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kRounding)), kFractionBits);
        const __m128i packed = _mm_packs_epi32(sum, sum);
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
        std::memcpy(out + 4 * (i - begin), &pixel, 4);
    }
}

#endif

struct Kernels {
    int tapMultiple;
    void (*vertical)(const std::uint8_t* const*, const std::int16_t*, int, std::uint8_t*, int);
    void (*horizontal)(const std::uint8_t*, const Axis&, std::uint8_t*, int, int);
};

void verticalPortable(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, std::uint8_t* out,
                      int bytes)
{
    verticalScalar(rows, weights, taps, out, 0, bytes);
}

Kernels kernels(detail::ResampleKernel choice)
{
#ifdef SLIDEMERE_X86
    if (choice == detail::ResampleKernel::Best && __builtin_cpu_supports("avx2"))
        return {4, verticalAvx2, horizontalAvx2};
    if (choice != detail::ResampleKernel::Portable)
        return {2, verticalSse2, horizontalSse2};
#else
    (void)choice;
#endif
    return {1, verticalPortable, horizontalScalar};
}

// Negative filter lobes can lift a colour channel above its pixel's alpha, which premultiplied pixels
// must never have.
void limitToAlpha(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
        }
    }
}

// Shrinking by more than twice this gap first averages whole blocks of pixels, so the filter runs over a
// picture at most about 1.75 times its target size. The block average lies far below the frequencies the
// filter keeps (its response at half the target's Nyquist frequency is above 0.97; fitting a camera
// picture to a screen changes Lanczos3's result by 0.4 levels on average, 2 at most), and it saves most
// of the work of a large shrink.
constexpr double kReducingGap = 1.75;

// The box filter is left alone: its hard edges would fall differently on averaged blocks, and its few taps
// make it cheap anyway.
int reduction(int sourceSize, int targetSize, ResampleFilter filter)
{
    if (filter == ResampleFilter::Box)
        return 1;
    return std::max(1, static_cast<int>(static_cast<double>(sourceSize) / targetSize / kReducingGap));
}

// A byte range to bring into the cache a little at a time.
struct Prefetch {
    const std::uint8_t* from = nullptr;
    const std::uint8_t* to = nullptr;

    // Touches an even share of what is left, given how many steps remain.
    void step(int stepsLeft)
    {
        if (from >= to || stepsLeft <= 0)
            return;
        const std::ptrdiff_t share = (to - from + stepsLeft - 1) / stepsLeft;
        const std::uint8_t* until = from + share;
#ifdef SLIDEMERE_X86
        for (; from < until; from += 64)
            _mm_prefetch(reinterpret_cast<const char*>(from), _MM_HINT_T1);
#else
        from = until;
#endif
    }
};

// The rows the filter reads: the source's own, or block averages made on demand into a ring that holds as
// many rows as one output row needs (output rows move down, so older rows are never asked for again).
class SourceRows {
public:
    SourceRows(const QImage& input, int blockWidth, int blockHeight, int slotCount, bool vectorised)
        : input_(input), blockWidth_(blockWidth), blockHeight_(blockHeight), vectorised_(vectorised),
          width_((input.width() + blockWidth - 1) / blockWidth), height_((input.height() + blockHeight - 1) / blockHeight)
    {
        if (reduced()) {
            ring_.resize(static_cast<std::size_t>(slotCount) * static_cast<std::size_t>(width_) * 4);
            slotRow_.assign(static_cast<std::size_t>(slotCount), -1);
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool reduced() const { return blockWidth_ > 1 || blockHeight_ > 1; }

    // The source bytes behind the rows below `end` that have not been read yet.
    Prefetch newBytes(int end)
    {
        end = std::min(end, height_);
        const int begin = std::max(prefetched_, 0);
        if (end <= begin)
            return {};
        prefetched_ = end;
        const int firstLine = begin * blockHeight_;
        const int lastLine = std::min(end * blockHeight_, input_.height());
        const std::uint8_t* from = input_.constScanLine(firstLine);
        return {from, from + static_cast<std::ptrdiff_t>(lastLine - firstLine) * input_.bytesPerLine()};
    }

    const std::uint8_t* row(int r)
    {
        prefetched_ = std::max(prefetched_, r + 1);
        if (!reduced())
            return input_.constScanLine(r);
        const std::size_t slot = static_cast<std::size_t>(r) % slotRow_.size();
        std::uint8_t* out = &ring_[slot * static_cast<std::size_t>(width_) * 4];
        if (slotRow_[slot] != r) {
            average(r, out);
            slotRow_[slot] = r;
        }
        return out;
    }

private:
    void average(int r, std::uint8_t* out) const
    {
        const int top = r * blockHeight_;
        const int bottom = std::min(top + blockHeight_, input_.height());
#ifdef SLIDEMERE_X86
        if (vectorised_ && blockWidth_ == 2 && bottom - top == 2) {
            averageTwoByTwo(input_.constScanLine(top), input_.constScanLine(top + 1), out);
            return;
        }
#endif
        averageBlocks(top, bottom, 0, out);
    }

    // Any block size, blocks at the right and bottom edges cut short.
    void averageBlocks(int top, int bottom, int fromColumn, std::uint8_t* out) const
    {
        const int sourceWidth = input_.width();
        for (int x = fromColumn; x < width_; ++x) {
            const int left = x * blockWidth_;
            const int right = std::min(left + blockWidth_, sourceWidth);
            int sum[4] = {0, 0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* in = input_.constScanLine(y);
                for (int i = left; i < right; ++i)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += in[4 * i + c];
            }
            const int count = (right - left) * (bottom - top);
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }

#ifdef SLIDEMERE_X86
    void averageTwoByTwo(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        const int pairs = input_.width() / 2;
        int x = 0;
        // Four source pixels of each row give two averaged pixels.
        for (; x + 2 <= pairs; x += 2) {
            const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * x));
            const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * x));
            const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
            const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
            __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
            sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(sum, sum));
        }
        const int top = static_cast<int>((a - input_.constBits()) / input_.bytesPerLine());
        averageBlocks(top, top + 2, x, out);
    }
#endif

    const QImage& input_;
    int blockWidth_;
    int blockHeight_;
    bool vectorised_;
    int width_;
    int height_;
    std::vector<std::uint8_t> ring_;
    std::vector<int> slotRow_;
    int prefetched_ = 0;
};

// The working format: 32 bits a pixel, alpha premultiplied when there is alpha, so transparent pixels lend
// no colour to their neighbours.
QImage workingCopy(const QImage& source)
{
    if (source.hasAlphaChannel())
        return source.format() == QImage::Format_ARGB32_Premultiplied
                   ? source
                   : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage Resample(const QImage& source, int width, int height, ResampleFilter filter, double radius)
{
    return detail::Resample(source, width, height, filter, radius, detail::ResampleKernel::Best, 0);
}

QImage ResamplePart(const QImage& source, int width, int height, const QRect& window, ResampleFilter filter,
                    double radius)
{
    const QRect part = window & QRect(0, 0, width, height);
    if (part.isEmpty())
        return {};
    return detail::Resample(source, width, height, filter, radius, detail::ResampleKernel::Best, 0, part);
}

namespace {

struct Plan {
    const QImage& input;
    int blockWidth;
    int blockHeight;
    int reducedWidth;
    int reducedHeight;
    Axis across;
    Axis down;
    Kernels kernel;
    bool vectorised;
};

// Rows [begin, end) of the result within `window`, into the target that holds the window; bands of rows can
// run on separate threads.
void resampleRows(const Plan& plan, std::uint8_t* targetBits, qsizetype targetStride, const QRect& window, int begin,
                  int end)
{
    SourceRows sourceRows(plan.input, plan.blockWidth, plan.blockHeight, plan.down.taps, plan.vectorised);
    // One row of the vertical pass, with room for the padded taps of the horizontal pass past its end.
    std::vector<std::uint8_t> column(static_cast<std::size_t>(plan.reducedWidth + plan.across.taps) * 4 + 32, 0);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(plan.down.taps));
    const int taps = plan.down.taps;
    for (int y = begin; y < end; ++y) {
        const int first = plan.down.first[static_cast<std::size_t>(y)];
        for (int k = 0; k < taps; ++k)
            rows[static_cast<std::size_t>(k)] = sourceRows.row(std::min(first + k, plan.reducedHeight - 1));
        plan.kernel.vertical(rows.data(), &plan.down.weights[static_cast<std::size_t>(y) * static_cast<std::size_t>(taps)],
                             taps, column.data(), plan.reducedWidth * 4);
        // While this row is filtered from cached data, the memory brings in what the next row will read.
        Prefetch ahead =
            y + 1 < end ? sourceRows.newBytes(plan.down.first[static_cast<std::size_t>(y) + 1] + taps) : Prefetch{};
        std::uint8_t* out = targetBits + static_cast<qsizetype>(y - window.top()) * targetStride;
        constexpr int kChunk = 32;
        const int chunks = (window.width() + kChunk - 1) / kChunk;
        for (int c = 0; c < chunks; ++c) {
            const int from = window.left() + c * kChunk;
            plan.kernel.horizontal(column.data(), plan.across, out + 4 * (from - window.left()), from,
                                   std::min(window.left() + window.width(), from + kChunk));
            ahead.step(chunks - c);
        }
    }
}

// Bands are worth a thread only when the picture is large; the work is mostly memory traffic, so a few
// threads already get what there is to get.
int threadsFor(const QImage& input, int height, int requested)
{
    if (requested > 0)
        return std::clamp(requested, 1, std::max(1, height));
    constexpr qsizetype kPixelsPerThread = 2'000'000;
    const qsizetype pixels = static_cast<qsizetype>(input.width()) * input.height();
    const int hardware = std::max(1u, std::thread::hardware_concurrency());
    const int wanted = static_cast<int>(std::min<qsizetype>(pixels / kPixelsPerThread + 1, 4));
    return std::clamp(std::min(wanted, hardware), 1, std::max(1, height / 16));
}

} // namespace

namespace detail {

QImage Resample(const QImage& source, int width, int height, ResampleFilter filter, double radius,
                ResampleKernel choice, int threads, QRect window)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    if (window.isNull())
        window = QRect(0, 0, width, height);
    if (!(radius > 0.0))
        radius = DefaultRadius(filter);
    // A reach beyond this only blurs further while the weight tables grow with it.
    constexpr double kLargestRadius = 64.0;
    radius = std::min(radius, kLargestRadius);
    const QImage input = workingCopy(source);
    const int blockWidth = reduction(input.width(), width, filter);
    const int blockHeight = reduction(input.height(), height, filter);
    const Kernels kernel = kernels(choice);
    const int reducedWidth = (input.width() + blockWidth - 1) / blockWidth;
    const int reducedHeight = (input.height() + blockHeight - 1) / blockHeight;
    const Plan plan{input,
                    blockWidth,
                    blockHeight,
                    reducedWidth,
                    reducedHeight,
                    makeAxis(reducedWidth, static_cast<double>(input.width()) / blockWidth, width, filter, radius,
                             kernel.tapMultiple),
                    makeAxis(reducedHeight, static_cast<double>(input.height()) / blockHeight, height, filter, radius,
                             2),
                    kernel,
                    choice != ResampleKernel::Portable};

    QImage target(window.size(), input.format());
    if (target.isNull())
        return {};
    std::uint8_t* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();

    const int rows = window.height();
    const int bands = threadsFor(input, rows, threads);
    // A band that fails (out of memory) is reported here, on the caller's thread, once all bands stopped.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
    auto runBand = [&](int band) {
        try {
            resampleRows(plan, bits, stride, window, window.top() + band * rows / bands,
                         window.top() + (band + 1) * rows / bands);
        } catch (...) {
            failures[static_cast<std::size_t>(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(bands));
    for (int band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(runBand, band);
        } catch (const std::system_error&) {
            runBand(band);
        }
    }
    runBand(0);
    for (std::thread& worker : workers)
        worker.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    if (input.hasAlphaChannel()) {
        limitToAlpha(target);
        if (source.format() != QImage::Format_ARGB32_Premultiplied)
            target.convertTo(QImage::Format_ARGB32);
    }
    return target;
}

} // namespace detail

} // namespace pictures
