#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pictures/MetafileCanvas.h"
#include "pictures/PictureFormat.h"
#include "pictures/SourceReader.h"

// Bitmaps inside metafiles: what decoding one costs, and the brushes that repeat one. A bitmap of one bit
// a pixel may make a monochrome pattern, which keeps only its bits and draws in the colours in use (see
// LogicalBrush).
namespace pictures::metafile {

// Decoding a bitmap costs its area whatever is later drawn of it, so it is charged before decoding. Data
// that is no bitmap costs nothing: the bitmap reader refuses it.
double DibArea(SourceReader data);

enum class PatternColours {
    Own,        // the bitmap's colour table
    Monochrome, // a one-bit bitmap draws in the colours in use, whatever its table says (a monochrome brush)
};

// A brush repeats its bitmap in the picture's pixels from the picture's corner, so no more of the bitmap than
// the picture's size (`picture`, empty for a picture only measured) is ever drawn, and no more is held.

// A brush of the bitmap given as its header (with any masks and colour table) and its pixels. A one-bit
// bitmap whose header comes without a colour table is a monochrome pattern whatever the colours asked.
LogicalBrush PatternBrush(SourceReader header, SourceReader pixels, PatternColours colours, QSize picture);

// The same for a packed bitmap, header, colour table and pixels in one block.
LogicalBrush PackedPatternBrush(SourceReader block, QSize picture);

// A plain pattern of an old metafile: a packed bitmap like the other patterns, its colour table giving its
// colours. Data that does not begin with a bitmap header makes no brush, as Windows makes none of it.
std::optional<LogicalBrush> PlainPatternBrush(SourceReader block, QSize picture);

// A device bitmap of an old metafile (Bitmap16): its type, width, height, bytes a row (which writers do not
// keep to), planes and bits a pixel, then at rowsAt its rows from the top, each padded to a whole word. One
// bit a pixel is monochrome: the image keeps its bits, 0 or 1, to draw in the colours in use. 16, 24 and 32
// bits hold their colours; other depths index the device's palette, which the metafile does not hold, and
// make no bitmap, nor do rows that are not all there.
struct DeviceBitmap {
    QImage image;
    bool monochrome = false;
};
std::optional<DeviceBitmap> ReadDeviceBitmap(ByteReader block, std::uint64_t rowsAt);

// What decoding a device bitmap costs, charged before it is decoded.
double DeviceBitmapArea(ByteReader block);

// The pattern brush of a device bitmap: the bitmap's shape and a pointer never read, 18 reserved bytes,
// then the rows. A bitmap that cannot be read makes no brush here.
std::optional<LogicalBrush> DevicePatternBrush(ByteReader record);

} // namespace pictures::metafile
