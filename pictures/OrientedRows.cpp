#include "pictures/OrientedRows.h"

#include <algorithm>

#include "pictures/PictureFormat.h"

namespace pictures {
namespace {

// Stored rows gathered before a quarter turn writes them: enough that each upright row gets a run of two
// cache lines at a time, few enough that the band's read position in every one of them stays cached.
constexpr int kBandRows = 32;

} // namespace

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Upright column u and row v come from stored column x and row y as OrientedRows places them.
QRect StoredRect(const QRect& upright, QSize stored, int orientation)
{
    const int w = stored.width(), h = stored.height();
    const auto storedPoint = [&](int u, int v) {
        switch (orientation) {
        case 2: return QPoint(w - 1 - u, v);
        case 3: return QPoint(w - 1 - u, h - 1 - v);
        case 4: return QPoint(u, h - 1 - v);
        case 5: return QPoint(v, u);
        case 6: return QPoint(v, h - 1 - u);
        case 7: return QPoint(w - 1 - v, h - 1 - u);
        case 8: return QPoint(w - 1 - v, u);
        default: return QPoint(u, v);
        }
    };
    const QPoint a = storedPoint(upright.left(), upright.top());
    const QPoint b = storedPoint(upright.right(), upright.bottom());
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

OrientedRows::OrientedRows(int width, int height, int orientation, QImage::Format format)
    : width_(width), height_(height), orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1)
{
    const bool swaps = SwapsSides(orientation_);
    image_ = NewImage(swaps ? height : width, swaps ? width : height, format);
    bits_ = image_.bits();
    bytesPerLine_ = image_.bytesPerLine();
    if (swaps)
        band_.resize(std::size_t(width) * std::size_t(std::min(kBandRows, height)));
}

QRgb* OrientedRows::uprightRow(int y) { return reinterpret_cast<QRgb*>(bits_ + bytesPerLine_ * y); }

QRgb* OrientedRows::nextRow()
{
    if (rowsDone_ >= height_)
        Fail("more rows than the picture is high");
    if (!band_.empty())
        return band_.data() + std::size_t(width_) * std::size_t(rowsInBand_);
    const bool upsideDown = orientation_ == 3 || orientation_ == 4;
    return uprightRow(upsideDown ? height_ - 1 - rowsDone_ : rowsDone_);
}

void OrientedRows::rowDone()
{
    if (band_.empty()) {
        if (orientation_ == 2 || orientation_ == 3) {
            QRgb* row = nextRow();
            std::reverse(row, row + width_);
        }
        ++rowsDone_;
        return;
    }
    ++rowsDone_;
    if (++rowsInBand_ == kBandRows || rowsDone_ == height_)
        writeBand();
}

// Stored row y becomes upright column y (5, 8) or height - 1 - y (6, 7); stored column x becomes upright
// row x (5, 6) or width - 1 - x (7, 8). So each stored column of the band is one run in one upright row.
void OrientedRows::writeBand()
{
    const int count = rowsInBand_;
    const int top = rowsDone_ - count;
    const bool rowsRunLeftward = orientation_ == 6 || orientation_ == 7;
    const bool columnsRunUpward = orientation_ == 7 || orientation_ == 8;
    const int left = rowsRunLeftward ? height_ - top - count : top;
    const std::size_t stride = std::size_t(width_);
    for (int x = 0; x < width_; ++x) {
        QRgb* out = uprightRow(columnsRunUpward ? width_ - 1 - x : x) + left;
        const QRgb* in = band_.data() + x;
        if (rowsRunLeftward)
            for (int k = count - 1; k >= 0; --k, in += stride)
                out[k] = *in;
        else
            for (int k = 0; k < count; ++k, in += stride)
                out[k] = *in;
    }
    rowsInBand_ = 0;
}

QImage OrientedRows::take()
{
    if (rowsDone_ < height_)
        Fail("truncated data");
    return std::move(image_);
}

} // namespace pictures
