#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

#include "pictures/OrientedRows.h"
#include "pictures/PictureFormat.h"

// Where the PNG, TIFF and Photoshop readers put a picture's rows. A picture that is only going to be shown
// smaller is shrunk on the way in by averaging whole blocks of pixels, so the reader never holds it at full
// size; the caller's own resampling then does the fine fit from a picture that still covers the target. Of
// a picture shown at its own size but only in part, only that part is kept. The rows are turned upright as
// they come.
namespace pictures {

// How the rows given to a RowReducer carry transparency.
enum class RowAlpha { None, Straight, Premultiplied };

// The format of a picture made of such rows: ARGB32 when they carry alpha, else RGB32.
QImage::Format HeldFormat(RowAlpha alpha);

// The rectangle of a picture stored at width x height (sides within the pixel limit) that shows as `part`
// once it is turned upright by orientation; throws unless the part is not empty and within the picture.
QRect StoredPart(int width, int height, const QRect& part, int orientation = 1);

// Every stored pixel of a picture costs its decoding, whatever size the picture is held at: a file may promise
// kFreeStoredPixels, or kStoredPixelsPerFileByte for each of its bytes, and no more. Pictures that deflate,
// shared rows or strips make far larger than their file are refused before they are decoded, so that what a
// load costs follows what its file holds.
constexpr std::int64_t kFreeStoredPixels = std::int64_t(1) << 27;
constexpr std::uint64_t kStoredPixelsPerFileByte = 128;

// How much of a picture a reader holds: the whole of it or a part of the upright picture, shrunk by factor.
struct HeldSize {
    int factor = 1;
    QRect part; // null for the whole picture
    const std::atomic<bool>* stop = nullptr; // the caller's flag that stops the load, if any

    // The caller's part of the picture stored at `stored` once it is upright, at the picture's own size, or
    // else the factor by which the whole still covers the target; orientation as OrientedRows takes it.
    // Throws unless what is held is within the pixel limit (check) and the stored picture within what its
    // file may cost, as above.
    static HeldSize For(const PictureInput& input, QSize stored, int orientation = 1);
    // Throws unless what is held of the picture stored at `stored` is within the pixel limit.
    void check(QSize stored) const;
};

class RowReducer {
public:
    // A picture far wider or taller than the target's shape would be held at many times the target's area to
    // cover the target in its short side, where it is shown thin; it is held at no more than this many areas
    // of the target instead (or kFreeHeldPixels, which cost little), covering the target in its long side.
    static constexpr double kMostHeldTargets = 8;
    static constexpr double kFreeHeldPixels = 1 << 20;

    // The largest whole block size by which a picture still covers target in both directions, or where that
    // holds more than the most given above, the smallest that holds no more; 1 when the target is invalid,
    // empty or not smaller.
    static int FactorFor(QSize picture, QSize target);
    // The size of a picture shrunk by factor, partial blocks included.
    static QSize ReducedSize(QSize picture, int factor);

    // A picture stored at width x height shrunk by factor in both directions; the shrunk picture must be
    // within the pixel limit, the stored one only needs sides within it. Partial blocks at the right and
    // bottom edges of the stored picture are averaged over the pixels they have. The result is turned
    // upright by orientation, as OrientedRows does.
    RowReducer(int width, int height, int factor, RowAlpha alpha, int orientation = 1);
    // Only the rectangle `part` of the upright picture (not empty, within it) kept, shrunk by factor; blocks
    // start at the part's first stored row and column, and partial blocks at its last ones are averaged over
    // the pixels they have.
    RowReducer(int width, int height, const QRect& part, RowAlpha alpha, int orientation = 1, int factor = 1);
    // The one of the two above that holds what held says, stopped by its flag.
    static RowReducer Holding(int width, int height, const HeldSize& held, RowAlpha alpha, int orientation = 1);

    // Every row taken or filled after the flag is set fails with LoadStopped: the one place every reader of
    // rows passes through between rows.
    void stopWhen(const std::atomic<bool>* stop) { stop_ = stop; }

    // The buffer for the next row of the picture, top to bottom: width pixels in QRgb order. Rows without
    // alpha must be opaque.
    QRgb* nextRow();
    // Takes the row written into nextRow(). A row that is not kept needs no nextRow() before it.
    void rowDone();
    // False when nothing of the next row is kept, so a reader may leave its pixels unmade.
    bool keepsNextRow() const;
    // Gives the next count rows all of one colour (in the rows' own form), for rows a file skips or does not
    // hold: they cost what the rows held of them cost, not what the stored rows would.
    void fillRows(int count, QRgb colour);
    // Gives every row not yet given blank: transparent where the rows carry alpha, else black; for a picture
    // whose data ends early.
    void blankRest();
    // The pixels worked on so far: those of the stored rows taken, and the held pixels filled. What reading
    // the picture cost, whatever its header promised.
    std::uint64_t pixelWork() const { return pixelWork_; }

    // The result, ARGB32 when the rows carry alpha, else RGB32. Every row must have been given.
    QImage take();

private:
    void accumulate(const QRgb* row);
    QRgb summed(QRgb pixel) const;
    void accumulateFill(QRgb colour, int rows);
    void emitReducedRow();
    void keepRow();

    int height_;
    int factor_;
    RowAlpha alpha_;
    QRect window_; // the stored rectangle kept, the whole picture unless only a part is
    int reducedWidth_;
    OrientedRows reduced_;
    std::vector<QRgb> scratch_;
    std::vector<std::uint64_t> sums_; // wide enough for blocks of any size
    int rowsDone_ = 0;
    int rowsInBlock_ = 0;
    std::uint64_t pixelWork_ = 0;
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace pictures
