/*
 * Keeps an interlaced picture as it arrives in passes, either shrunk by block averaging or, at
 * factor 1, as a window of it at its own size. Each addRow checks that the pass's row lies in the
 * picture, counts its pixels, and either places them in the window or adds them to the channel
 * sums of the blocks they fall in. Only take() turns those sums into averaged pixels, and only
 * once every stored pixel has been counted.
 */
#include "pictures/InterlacedReducer.h"

#include <algorithm>

#include "pictures/PictureFormat.h"

namespace pictures {
namespace {

constexpr int kNarrowestFactor = 16; // 16 x 16 x 255 still fits 16 bits

QImage ReducedPicture(int width, int height, int factor, RowAlpha alpha)
{
    CheckStoredDimensions(width, height);
    const QSize reduced = RowReducer::ReducedSize(QSize(width, height), factor);
    return NewImage(reduced.width(), reduced.height(), HeldFormat(alpha));
}

} // namespace

InterlacedReducer::InterlacedReducer(int width, int height, const QRect& part, RowAlpha alpha)
    : width_(width), height_(height), factor_(1), alpha_(alpha), window_(StoredPart(width, height, part)),
      reduced_(NewImage(window_.width(), window_.height(), HeldFormat(alpha)))
{
    row_.resize(std::size_t(width));
}

// At factor 1 neither sum vector is filled, which is how addRow and take tell the window case
// apart.
InterlacedReducer::InterlacedReducer(int width, int height, int factor, RowAlpha alpha)
    : width_(width), height_(height), factor_(std::max(1, factor)), alpha_(alpha), window_(0, 0, width, height),
      reduced_(ReducedPicture(width, height, factor_, alpha))
{
    row_.resize(std::size_t(width));
    // Four channel totals for each shrunk pixel; factors up to kNarrowestFactor use 16-bit totals,
    // larger ones 32-bit.
    const std::size_t sums = std::size_t(reduced_.width()) * std::size_t(reduced_.height()) * 4;
    if (factor_ > kNarrowestFactor)
        wideSums_.assign(sums, 0);
    else if (factor_ > 1)
        narrowSums_.assign(sums, 0);
}

InterlacedReducer InterlacedReducer::Holding(int width, int height, const HeldSize& held, RowAlpha alpha)
{
    // A null part means the picture is shrunk by held.factor; otherwise the part is kept at the
    // picture's own size.
    InterlacedReducer reducer = held.part.isNull() ? InterlacedReducer(width, height, held.factor, alpha)
                                                   : InterlacedReducer(width, height, held.part, alpha);
    reducer.stop_ = held.stop;
    return reducer;
}

void InterlacedReducer::addRow(int y, int left, int step, int count)
{
    if (y < 0 || y >= height_ || left < 0 || step < 1 || count < 0
        || (count > 0 && std::int64_t(left) + std::int64_t(step) * (count - 1) >= width_))
        Fail("interlaced row outside the picture");
    StopIfAsked(stop_);
    // Counted before dispatch, so pixels outside the window still count towards the total that
    // take() checks.
    pixelsGiven_ += count;
    if (factor_ == 1) {
        place(y, left, step, count);
    } else if (!wideSums_.empty()) {
        accumulate(wideSums_, row_.data(), y, left, step, count);
    } else {
        accumulate(narrowSums_, row_.data(), y, left, step, count);
    }
}

// The pixels of the row that fall in the window, to their places in it.
void InterlacedReducer::place(int y, int left, int step, int count)
{
    if (y < window_.top() || y > window_.bottom() || count == 0)
        return;
    // The first and last of the row's pixels inside the window's columns.
    const int first = left >= window_.left() ? 0 : (window_.left() - left + step - 1) / step;
    const int last = std::min(count - 1, (window_.right() - left) >= 0 ? (window_.right() - left) / step : -1);
    // The picture is held in straight colours, so premultiplied rows are undone here.
    auto* out = reinterpret_cast<QRgb*>(reduced_.scanLine(y - window_.top()));
    const bool premultiplied = alpha_ == RowAlpha::Premultiplied;
    for (int k = first, x = left + first * step - window_.left(); k <= last; ++k, x += step)
        out[x] = premultiplied ? qUnpremultiply(row_[std::size_t(k)]) : row_[std::size_t(k)];
}

// Transparent pixels lend no colour to their block, so straight colours are premultiplied before summing.
template <class Sum>
void InterlacedReducer::accumulate(std::vector<Sum>& sums, const QRgb* pixels, int y, int left, int step,
                                   int count)
{
    const bool premultiply = alpha_ == RowAlpha::Straight;
    Sum* rowSums = sums.data() + std::size_t(y / factor_) * std::size_t(reduced_.width()) * 4;
    // block and within track the pixel's column as a block and the offset inside it. For example,
    // with factor 4, left 2 and step 8, pixel 0 is in block 0 and pixel 1 (column 10) in block 2.
    int block = left / factor_, within = left % factor_;
    for (int k = 0; k < count; ++k) {
        const QRgb pixel = premultiply ? qPremultiply(pixels[k]) : pixels[k];
        Sum* sum = rowSums + std::size_t(block) * 4;
        sum[0] = Sum(sum[0] + qBlue(pixel));
        sum[1] = Sum(sum[1] + qGreen(pixel));
        sum[2] = Sum(sum[2] + qRed(pixel));
        sum[3] = Sum(sum[3] + qAlpha(pixel));
        for (within += step; within >= factor_; within -= factor_)
            ++block;
    }
}

template <class Sum>
void InterlacedReducer::average(const std::vector<Sum>& sums)
{
    const Sum* sum = sums.data();
    for (int by = 0; by < reduced_.height(); ++by) {
        auto* out = reinterpret_cast<QRgb*>(reduced_.scanLine(by));
        // Blocks on the bottom and right edges may be partial; dividing by their real pixel count
        // keeps the average right. For example, with width 10 and factor 4, the last column of
        // blocks covers only two columns.
        const std::uint32_t rows = std::uint32_t(std::min(factor_, height_ - by * factor_));
        for (int bx = 0; bx < reduced_.width(); ++bx, sum += 4) {
            const std::uint32_t count = std::uint32_t(std::min(factor_, width_ - bx * factor_)) * rows;
            auto mean = [count](std::uint32_t total) { return int((total + count / 2) / count); };
            const QRgb pixel = qRgba(mean(sum[2]), mean(sum[1]), mean(sum[0]), mean(sum[3]));
            out[bx] = alpha_ == RowAlpha::None ? pixel : qUnpremultiply(pixel);
        }
    }
}

QImage InterlacedReducer::take()
{
    // Any pixel not yet given leaves the count short and refuses the picture.
    if (pixelsGiven_ != std::int64_t(width_) * std::int64_t(height_))
        Fail("truncated data");
    if (!wideSums_.empty())
        average(wideSums_);
    else if (!narrowSums_.empty())
        average(narrowSums_);
    // Moved out, so a reducer gives its picture only once.
    return std::move(reduced_);
}

} // namespace pictures
