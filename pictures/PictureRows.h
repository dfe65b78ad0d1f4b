#pragma once
#include <cstdint>

#include <QImage>
#include <QSize>

#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"

// Where the readers of pictures stored a row at a time put their rows: held as the caller holds them (shrunk
// as they come, or only a part kept, by a RowReducer), and what a file whose data ends early shows: the rows
// it held, the rest blank. A file that held no whole row is refused: nothing of the picture was decoded.
namespace pictures {

// The data a reader decodes from ends before the picture does. Uncaught, it refuses the file as any damage
// does; PictureRows::Read shows the rows decoded before it.
class DataEnded : public FormatError {
public:
    DataEnded() : FormatError("truncated data") {}
};

// The next count bytes of in, or DataEnded when fewer are left.
template <class Reader>
const std::uint8_t* TakeBeforeEnd(Reader& in, std::uint64_t count)
{
    if (count > in.remaining())
        throw DataEnded();
    return in.take(count);
}

template <class Reader>
std::uint8_t ByteBeforeEnd(Reader& in)
{
    return *TakeBeforeEnd(in, 1);
}

// Throws unless rows of rowSize pixels (or stored bytes), rows of them, may be read from dataBytes of data
// that makes at most perByte of them a byte at the format's greatest compression: at least one row in the
// data (or nothing of the picture could be), and no more beyond the pixel limit than the data can hold, so
// that the work of reading a picture, even one whose data ends early, stays in proportion to its file.
void CheckStoredRoom(std::int64_t rowSize, std::int64_t rows, std::uint64_t dataBytes, double perByte);

// The most the readers of rows hold for each pixel of a stored row: their own row of samples (RLA's as
// fractions), the row they make of it, and the RowReducer's row and sums.
constexpr std::uint64_t kRowBytesPerPixel = 48;

// How much of a picture stored at width x height in rows of that order to hold, as input asks: whole, shrunk
// to cover its target, or a part of it. Throws unless its sides are within the pixel limit, what is held is
// within the limit, and its rows are within what its file may cost (CheckRowBytes).
HeldSize HeldFor(const PictureInput& input, std::int64_t width, std::int64_t height, int orientation = 1);

class PictureRows {
public:
    // A picture stored at width x height (sides within the pixel limit) in rows of the given order
    // (orientation as OrientedRows takes it), held as held says.
    PictureRows(int width, int height, const HeldSize& held, RowAlpha alpha, int orientation = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    RowAlpha alpha() const { return alpha_; }
    int rowsDone() const { return rowsDone_; }
    bool done() const { return rowsDone_ >= height_; }

    // False when nothing of the next row is kept, so a reader may skip making its pixels (never its data).
    bool keepsNextRow() const { return rows_.keepsNextRow(); }
    // The buffer for the next stored row: width pixels in QRgb order; rows without alpha must be opaque.
    QRgb* nextRow() { return rows_.nextRow(); }
    // Takes the row written into nextRow(), or skips one that is not kept.
    void rowDone();
    // Gives the next count rows all of one colour (opaque where rows carry no alpha), at the cost of the rows
    // held of them: for rows a file skips.
    void fillRows(int count, QRgb colour);
    // The picture, once every row is given.
    QImage take() { return rows_.take(); }

    // Calls decodeRow(*this) until every row is given, each call giving one or more rows. Where it throws
    // DataEnded after at least one row, the rows not given are left blank (transparent where rows carry
    // alpha, else black); before the first, the file is refused.
    template <class DecodeRow>
    QImage Read(DecodeRow decodeRow)
    {
        try {
            while (!done())
                decodeRow(*this);
        } catch (const DataEnded&) {
            if (rowsDone_ == 0)
                throw;
            rows_.blankRest();
            rowsDone_ = height_;
        }
        return rows_.take();
    }
    // The same, but data that ends early refuses the picture however much of it was decoded.
    template <class DecodeRow>
    QImage ReadWhole(DecodeRow decodeRow)
    {
        while (!done())
            decodeRow(*this);
        return rows_.take();
    }

private:
    int width_;
    int height_;
    RowAlpha alpha_;
    RowReducer rows_;
    int rowsDone_ = 0;
};

} // namespace pictures
