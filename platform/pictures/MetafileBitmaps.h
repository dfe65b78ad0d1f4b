#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/pictures/MetafileCanvas.h"
#include "platform/pictures/PictureFormat.h"
#include "platform/pictures/SourceReader.h"

// Bitmaps inside metafiles: what decoding one costs, and the brushes that repeat one. A bitmap of one bit
// a pixel may make a monochrome pattern, which keeps only its bits and draws in the colours in use (see
// LogicalBrush).
namespace platform::pictures::metafile {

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

} // namespace platform::pictures::metafile
