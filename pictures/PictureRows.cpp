/*
 * Checks that a row-stored picture stays within what its data and file may cost, and wraps the
 * RowReducer holding its rows while counting the rows given.
 */
#include "pictures/PictureRows.h"

#include <algorithm>

namespace pictures {

// Worked in doubles so no product overflows: with 100 data bytes at 8 a byte, most is 800, so a
// row of 1000 fails, and the whole picture may exceed 800 only up to the pixel limit.
void CheckStoredRoom(std::int64_t rowSize, std::int64_t rows, std::uint64_t dataBytes, double perByte)
{
    const double most = double(dataBytes) * perByte;
    if (double(rowSize) > most || double(rowSize) * double(rows) > std::max(double(kMaxPixels), most))
        Fail("truncated data");
}

HeldSize HeldFor(const PictureInput& input, std::int64_t width, std::int64_t height, int orientation)
{
    CheckStoredDimensions(width, height);
    const QSize stored{int(width), int(height)};
    const HeldSize held = HeldSize::For(input, stored, orientation);
    held.check(stored);
    // Each stored row costs kRowBytesPerPixel bytes a pixel: a width of 10000 costs 480000 bytes,
    // checked against the file's size.
    CheckRowBytes(std::uint64_t(width) * kRowBytesPerPixel, input.source.size());
    return held;
}

namespace {

RowReducer HeldRows(int width, int height, const HeldSize& held, RowAlpha alpha, int orientation)
{
    CheckStoredDimensions(width, height);
    held.check(QSize(width, height));
    return RowReducer::Holding(width, height, held, alpha, orientation);
}

} // namespace

PictureRows::PictureRows(int width, int height, const HeldSize& held, RowAlpha alpha, int orientation)
    : width_(width), height_(height), alpha_(alpha), rows_(HeldRows(width, height, held, alpha, orientation))
{
}

void PictureRows::rowDone()
{
    rows_.rowDone();
    ++rowsDone_;
}

void PictureRows::fillRows(int count, QRgb colour)
{
    rows_.fillRows(count, colour);
    rowsDone_ += count;
}

} // namespace pictures
