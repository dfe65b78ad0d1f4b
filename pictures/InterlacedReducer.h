#pragma once
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>

#include "pictures/RowReducer.h"

// Where the PNG reader puts an interlaced picture. Its pixels come in seven passes, each a grid spread
// over the whole picture, so no block of the shrunk picture is whole before the last pass. Each pass's
// pixels are added to the sums of the blocks they fall in: what is held is the shrunk picture and its sums,
// never the picture itself. At factor 1 the pixels go straight to their places in the picture, or in the part
// of it that is kept.
namespace pictures {

class InterlacedReducer {
public:
    // A picture of width x height shrunk by factor in both directions, as RowReducer shrinks it: the same
    // blocks, the same averages, the same result.
    InterlacedReducer(int width, int height, int factor, RowAlpha alpha);
    // Only the rectangle `part` of the picture (not empty, within it) kept, at the picture's own size.
    InterlacedReducer(int width, int height, const QRect& part, RowAlpha alpha);
    // The one of the two above that holds what held says, stopped by its flag as RowReducer is; a part is
    // held at its own size, as HeldSize::For gives it.
    static InterlacedReducer Holding(int width, int height, const HeldSize& held, RowAlpha alpha);

    // The buffer for a pass's next row: room for width pixels in QRgb order. Rows without alpha must be
    // opaque.
    QRgb* rowBuffer() { return row_.data(); }
    // Takes the first count pixels of rowBuffer(), those of stored row y at x = left, left + step, ...
    void addRow(int y, int left, int step, int count);

    // The result, ARGB32 when the rows carry alpha, else RGB32. Every pixel must have been given.
    QImage take();

private:
    template <class Sum>
    void accumulate(std::vector<Sum>& sums, const QRgb* pixels, int y, int left, int step, int count);
    template <class Sum>
    void average(const std::vector<Sum>& sums);
    void place(int y, int left, int step, int count);

    int width_;
    int height_;
    int factor_;
    RowAlpha alpha_;
    QRect window_; // what is kept at factor 1: the whole picture unless only a part is
    QImage reduced_;
    std::vector<QRgb> row_;
    // Four sums a shrunk pixel, in blue, green, red, alpha order; 16 bits hold up to 16x16 blocks.
    std::vector<std::uint16_t> narrowSums_;
    std::vector<std::uint32_t> wideSums_;
    std::int64_t pixelsGiven_ = 0;
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace pictures
