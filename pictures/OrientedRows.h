#pragma once
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

// Where a reader puts the rows of a picture that was stored turned or mirrored (the Exif and TIFF
// orientation, 1 to 8). Each stored row goes straight to its upright place, so the picture is never held
// twice: the mirrorings write whole rows, the quarter turns gather a narrow band of stored rows and write it
// as runs along the upright rows.
namespace pictures {

// The orientation of a picture whose rows are stored bottom first: upside down.
constexpr int kBottomUp = 4;

// True for the orientations that turn the picture a quarter, so its sides swap when shown.
bool SwapsSides(int orientation);

// The rectangle of a picture stored at size `stored` that shows as `upright` once the picture is turned
// upright by orientation.
QRect StoredRect(const QRect& upright, QSize stored, int orientation);

class OrientedRows {
public:
    // A stored picture of width x height (within the pixel limit) in a 32-bit format, turned upright by
    // orientation; anything outside 1 to 8 is taken as stored upright.
    OrientedRows(int width, int height, int orientation, QImage::Format format);

    // The buffer for the next stored row, top to bottom: width pixels.
    QRgb* nextRow();
    // Takes the row written into nextRow().
    void rowDone();

    // The upright picture. Every row must have been given.
    QImage take();

private:
    QRgb* uprightRow(int y);
    void writeBand();

    int width_;
    int height_;
    int orientation_;
    QImage image_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    std::vector<QRgb> band_; // stored rows not yet written, for the quarter turns only
    int rowsDone_ = 0;
    int rowsInBand_ = 0;
};

} // namespace pictures
