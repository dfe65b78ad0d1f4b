#include "components/KyvFXImageLayout.h"

#include <algorithm>
#include <cstdint>

#include <boost/random/uniform_int_distribution.hpp>

namespace {

int Scaled(int index, int extent, int parts)
{
    return static_cast<int>(static_cast<std::int64_t>(index) * extent / parts);
}

// Division rounding toward minus infinity, for pictures larger than their cell.
int FloorHalf(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

int Draw(TFXGenerator& generator, int low, int high)
{
    return boost::random::uniform_int_distribution<int>(low, high)(generator);
}

} // namespace

QRect CellRect(int index, int rows, int cols, int width, int height)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    const int col = index % cols;
    const int row = index / cols;
    const int left = Scaled(col, width, cols);
    const int top = Scaled(row, height, rows);
    return QRect(left, top, Scaled(col + 1, width, cols) - left, Scaled(row + 1, height, rows) - top);
}

QRect PlacePicture(const QRect& cell, QSize picture, const TFXPlacement& placement, TFXGenerator& generator)
{
    std::int64_t w = picture.width();
    std::int64_t h = picture.height();
    const int cw = cell.width();
    const int ch = cell.height();

    if (placement.Stretch != fxNone) {
        const int percent = std::clamp(placement.StretchPercent, 1, 100);
        std::int64_t fw = static_cast<std::int64_t>(percent * static_cast<double>(cw) / 100.0);
        std::int64_t fh = static_cast<std::int64_t>(percent * static_cast<double>(ch) / 100.0);
        if (placement.KeepAspect) {
            if (w == 0 || fw == 0)
                fh = 0;
            else if (fh * w > h * fw)
                fh = h * fw / w;
            else if (h == 0)
                fw = 0;
            else
                fw = w * fh / h;
        }
        switch (placement.Stretch) {
        case fxShrinkOnly:
            if (w > fw || h > fh)
                w = fw, h = fh;
            break;
        case fxStretchOnly:
            if (w < fw || h < fh)
                w = fw, h = fh;
            break;
        case fxShrinkStretch:
            w = fw, h = fh;
            break;
        default:
            break;
        }
    }

    const int pw = static_cast<int>(w);
    const int ph = static_cast<int>(h);
    int position = placement.Position;
    if (position == fxRandomCorner)
        position = Draw(generator, fxTopLeft, fxCentered);

    int x = cell.left();
    int y = cell.top();
    switch (position) {
    case fxTopRight:
        x += cw - pw;
        break;
    case fxBottomLeft:
        y += ch - ph;
        break;
    case fxBottomRight:
        x += cw - pw;
        y += ch - ph;
        break;
    case fxCentered:
        x += FloorHalf(cw - pw);
        y += FloorHalf(ch - ph);
        break;
    case fxRandomPixel:
        if (cw > pw)
            x += Draw(generator, 0, cw - pw);
        if (ch > ph)
            y += Draw(generator, 0, ch - ph);
        break;
    default:
        break;
    }
    return QRect(x, y, pw, ph);
}

QRect InsetForFrame(const QRect& dest, int frameWidth, int overlap)
{
    const int inset = std::max(frameWidth - std::clamp(overlap, 0, std::max(frameWidth, 0)), 0);
    return QRect(dest.x() + inset, dest.y() + inset, std::max(dest.width() - 2 * inset, 0),
                 std::max(dest.height() - 2 * inset, 0));
}
