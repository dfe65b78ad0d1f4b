#include "pictures/RowReducer.h"

#include <algorithm>
#include <cmath>

#include "pictures/PictureFormat.h"

namespace pictures {
namespace {

OrientedRows ReducedPicture(int width, int height, int factor, RowAlpha alpha, int orientation)
{
    CheckStoredDimensions(width, height);
    const QSize reduced = RowReducer::ReducedSize(QSize(width, height), factor);
    return OrientedRows(reduced.width(), reduced.height(), orientation, HeldFormat(alpha));
}

// A premultiplied colour above its alpha has no straight colour; it is taken at its alpha (white at full
// strength) rather than wrapped round.
QRgb ClampedToAlpha(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    return qRgba(std::min(qRed(pixel), alpha), std::min(qGreen(pixel), alpha), std::min(qBlue(pixel), alpha), alpha);
}

// Opaque pixels are summed two channels to a 32-bit word, blue with red and green with alpha, each in 16
// bits, which a block of up to this many pixels cannot carry out of: half the work of a sum per channel.
constexpr int kMostPackedPixels = 257;

void AccumulateOpaque(const QRgb* row, int left, int end, int factor, std::uint64_t* sum)
{
    for (; left < end; left += factor, sum += 4) {
        const int right = std::min(left + factor, end);
        std::uint32_t blueRed = 0, greenAlpha = 0;
        for (int x = left; x < right; ++x) {
            blueRed += row[x] & 0x00ff00ffu;
            greenAlpha += (row[x] >> 8) & 0x00ff00ffu;
        }
        sum[0] += blueRed & 0xffffu;
        sum[1] += greenAlpha & 0xffffu;
        sum[2] += blueRed >> 16;
        sum[3] += greenAlpha >> 16;
    }
}

} // namespace

QImage::Format HeldFormat(RowAlpha alpha)
{
    return alpha == RowAlpha::None ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

QRect StoredPart(int width, int height, const QRect& part, int orientation)
{
    CheckStoredDimensions(width, height);
    const QSize stored(width, height);
    const QRect upright(QPoint(0, 0), SwapsSides(orientation) ? stored.transposed() : stored);
    if (part.isEmpty() || !upright.contains(part))
        Fail("the part to keep is not within the picture");
    return StoredRect(part, stored, orientation);
}

HeldSize HeldSize::For(const PictureInput& input, QSize stored, int orientation)
{
    const bool swaps = SwapsSides(orientation);
    HeldSize held;
    held.stop = input.source.stop();
    held.part = input.Part(swaps ? stored.transposed() : stored);
    if (held.part.isNull())
        held.factor = RowReducer::FactorFor(stored, swaps ? input.targetSize.transposed() : input.targetSize);
    // A picture too large to hold is refused for that first.
    held.check(stored);
    const std::int64_t pixels = std::int64_t(stored.width()) * stored.height();
    if (pixels > kFreeStoredPixels && std::uint64_t(pixels) / kStoredPixelsPerFileByte > input.source.size())
        Fail("the picture has far more pixels than its file could cost");
    return held;
}

void HeldSize::check(QSize stored) const
{
    const QSize size = RowReducer::ReducedSize(part.isNull() ? stored : part.size(), factor);
    CheckDimensions(size.width(), size.height());
}

int RowReducer::FactorFor(QSize picture, QSize target)
{
    if (!target.isValid() || target.isEmpty())
        return 1;
    const int covering = std::max(1, std::min(picture.width() / target.width(), picture.height() / target.height()));
    const double most = std::max(kMostHeldTargets * double(target.width()) * double(target.height()), kFreeHeldPixels);
    auto held = [&](int factor) {
        const QSize reduced = ReducedSize(picture, factor);
        return double(reduced.width()) * double(reduced.height());
    };
    if (held(covering) <= most)
        return covering;
    int factor = std::max(covering, int(std::sqrt(double(picture.width()) * double(picture.height()) / most)));
    while (held(factor) > most)
        ++factor;
    return factor;
}

QSize RowReducer::ReducedSize(QSize picture, int factor)
{
    return QSize((picture.width() + factor - 1) / factor, (picture.height() + factor - 1) / factor);
}

RowReducer::RowReducer(int width, int height, int factor, RowAlpha alpha, int orientation)
    : height_(height), factor_(std::max(1, factor)), alpha_(alpha), window_(0, 0, width, height),
      reducedWidth_((width + factor_ - 1) / factor_), reduced_(ReducedPicture(width, height, factor_, alpha, orientation))
{
    if (factor_ > 1 || alpha_ == RowAlpha::Premultiplied)
        scratch_.resize(std::size_t(width));
    if (factor_ > 1)
        sums_.assign(std::size_t(reducedWidth_) * 4, 0);
}

RowReducer::RowReducer(int width, int height, const QRect& part, RowAlpha alpha, int orientation, int factor)
    : height_(height), factor_(std::max(1, factor)), alpha_(alpha),
      window_(StoredPart(width, height, part, orientation)),
      reducedWidth_((window_.width() + factor_ - 1) / factor_),
      reduced_(ReducedPicture(window_.width(), window_.height(), factor_, alpha, orientation))
{
    // Rows are written in place only where they are kept whole.
    scratch_.resize(std::size_t(width));
    if (factor_ > 1)
        sums_.assign(std::size_t(reducedWidth_) * 4, 0);
}

RowReducer RowReducer::Holding(int width, int height, const HeldSize& held, RowAlpha alpha, int orientation)
{
    RowReducer rows = held.part.isNull() ? RowReducer(width, height, held.factor, alpha, orientation)
                                         : RowReducer(width, height, held.part, alpha, orientation, held.factor);
    rows.stopWhen(held.stop);
    return rows;
}

bool RowReducer::keepsNextRow() const { return rowsDone_ >= window_.top() && rowsDone_ <= window_.bottom(); }

QRgb* RowReducer::nextRow()
{
    if (rowsDone_ >= height_)
        Fail("more rows than the picture is high");
    if (scratch_.empty())
        return reduced_.nextRow();
    return scratch_.data();
}

void RowReducer::rowDone()
{
    if (rowsDone_ >= height_)
        Fail("more rows than the picture is high");
    StopIfAsked(stop_);
    if (keepsNextRow())
        pixelWork_ += std::uint64_t(window_.width());
    if (factor_ == 1) {
        if (keepsNextRow())
            keepRow();
        ++rowsDone_;
        return;
    }
    if (!keepsNextRow()) {
        ++rowsDone_;
        return;
    }
    accumulate(scratch_.data());
    ++rowsDone_;
    if (++rowsInBlock_ == factor_ || rowsDone_ == window_.bottom() + 1)
        emitReducedRow();
}

void RowReducer::blankRest()
{
    fillRows(height_ - rowsDone_, alpha_ == RowAlpha::None ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0));
}

void RowReducer::fillRows(int count, QRgb colour)
{
    if (count < 0 || count > height_ - rowsDone_)
        Fail("more rows than the picture is high");
    StopIfAsked(stop_);
    const int end = rowsDone_ + count;
    const int keptEnd = std::min(end, window_.bottom() + 1);
    rowsDone_ = std::max(rowsDone_, std::min(end, window_.top()));
    // Each turn makes one held row (or leaves a block under way), so the cost follows the rows held.
    while (rowsDone_ < keptEnd) {
        const int rows = factor_ == 1 ? 1 : std::min(factor_ - rowsInBlock_, keptEnd - rowsDone_);
        rowsDone_ += rows;
        if (factor_ == 1) {
            const QRgb held = alpha_ == RowAlpha::Premultiplied ? qUnpremultiply(ClampedToAlpha(colour)) : colour;
            std::fill_n(reduced_.nextRow(), reducedWidth_, held);
            reduced_.rowDone();
            pixelWork_ += std::uint64_t(reducedWidth_);
            continue;
        }
        accumulateFill(colour, rows);
        rowsInBlock_ += rows;
        if (rowsInBlock_ == factor_ || rowsDone_ == window_.bottom() + 1)
            emitReducedRow();
    }
    rowsDone_ = end;
}

// Transparent pixels lend no colour to their block, so straight colours are premultiplied before summing.
void RowReducer::accumulate(const QRgb* row)
{
    std::uint64_t* sum = sums_.data();
    const int end = window_.right() + 1;
    if (alpha_ == RowAlpha::None && factor_ <= kMostPackedPixels) {
        AccumulateOpaque(row, window_.left(), end, factor_, sum);
        return;
    }
    for (int left = window_.left(); left < end; left += factor_, sum += 4) {
        const int right = std::min(left + factor_, end);
        std::uint64_t b = 0, g = 0, r = 0, a = 0;
        for (int x = left; x < right; ++x) {
            const QRgb pixel = alpha_ == RowAlpha::Straight        ? qPremultiply(row[x])
                               : alpha_ == RowAlpha::Premultiplied ? ClampedToAlpha(row[x])
                                                                   : row[x];
            b += qBlue(pixel);
            g += qGreen(pixel);
            r += qRed(pixel);
            a += qAlpha(pixel);
        }
        sum[0] += b;
        sum[1] += g;
        sum[2] += r;
        sum[3] += a;
    }
}

// What a pixel adds to its block's sums, as accumulate takes it.
QRgb RowReducer::summed(QRgb pixel) const
{
    if (alpha_ == RowAlpha::Straight)
        return qPremultiply(pixel);
    return alpha_ == RowAlpha::Premultiplied ? ClampedToAlpha(pixel) : pixel;
}

// Rows of one colour add it once for each pixel of each block they cross.
void RowReducer::accumulateFill(QRgb colour, int rows)
{
    pixelWork_ += std::uint64_t(reducedWidth_);
    const QRgb pixel = summed(colour);
    std::uint64_t* sum = sums_.data();
    for (int x = 0; x < reducedWidth_; ++x, sum += 4) {
        const auto columns = std::uint64_t(std::min(factor_, window_.width() - x * factor_));
        const std::uint64_t count = columns * std::uint64_t(rows);
        sum[0] += qBlue(pixel) * count;
        sum[1] += qGreen(pixel) * count;
        sum[2] += qRed(pixel) * count;
        sum[3] += qAlpha(pixel) * count;
    }
}

void RowReducer::emitReducedRow()
{
    QRgb* out = reduced_.nextRow();
    std::uint64_t* sum = sums_.data();
    for (int x = 0; x < reducedWidth_; ++x, sum += 4) {
        const std::uint64_t count
            = std::uint64_t(std::min(factor_, window_.width() - x * factor_)) * std::uint64_t(rowsInBlock_);
        auto average = [&](std::uint64_t total) { return int((total + count / 2) / count); };
        const QRgb pixel = qRgba(average(sum[2]), average(sum[1]), average(sum[0]), average(sum[3]));
        out[x] = alpha_ == RowAlpha::None ? pixel : qUnpremultiply(pixel);
        sum[0] = sum[1] = sum[2] = sum[3] = 0;
    }
    reduced_.rowDone();
    rowsInBlock_ = 0;
}

// Rows at the picture's own size: those written in place are already where they belong, the rest come from
// the scratch row, premultiplied ones made straight.
void RowReducer::keepRow()
{
    if (!scratch_.empty()) {
        QRgb* out = reduced_.nextRow();
        const QRgb* in = scratch_.data() + window_.left();
        const int count = window_.width();
        if (alpha_ == RowAlpha::Premultiplied)
            for (int x = 0; x < count; ++x)
                out[x] = qUnpremultiply(ClampedToAlpha(in[x]));
        else
            std::copy(in, in + count, out);
    }
    reduced_.rowDone();
}

// The last reduced row is given only with the last stored row, so a picture cut short is refused there; a
// part may end before the picture does, so the rows after it are counted too.
QImage RowReducer::take()
{
    if (rowsDone_ < height_)
        Fail("truncated data");
    return reduced_.take();
}

} // namespace pictures
