/*
 * Reads the bitmaps that metafiles carry and turns them into pattern brushes, or into the cost of
 * decoding them. ShapeOf and DeviceShapeOf read only the headers, so the area functions can charge
 * for a bitmap before any pixel is decoded. Pattern brushes decode through ReadDib or
 * ReadPackedDib, with a holding rule that keeps no more of the bitmap than the picture's size can
 * show. A one-bit bitmap that is to draw in the colours in use is read against a black-and-white
 * table and cut down to 0 or 1 per pixel. Device bitmaps are decoded here from their own row
 * layout.
 */
#include "pictures/MetafileBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "pictures/RowReducer.h"

namespace pictures::metafile {
namespace {

// What a bitmap header says of the pixels, as far as the pattern brushes need it.
struct Shape {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    int bits = 0;
    int entryBytes = 4; // of the colour table

    // Rows of one bit a pixel are padded to whole 32-bit words: a width of 33 gives (33+31)/32*4 =
    // 8 bytes a row, times the height.
    std::uint64_t monochromeBytes() const { return (std::uint64_t(width) + 31) / 32 * 4 * std::uint64_t(height); }
};

// The header at the start of the data, if it is one of the sizes bitmaps have.
std::optional<Shape> ShapeOf(SourceReader data)
{
    if (data.size() < 4)
        return std::nullopt;
    Shape shape;
    shape.headerSize = data.u32le();
    // A header that claims more bytes than the data holds is not a bitmap.
    if (!KnownDibHeaderSize(shape.headerSize) || shape.headerSize > data.size())
        return std::nullopt;
    // The 12-byte core header holds 16-bit sizes and three-byte table entries. Larger headers hold
    // signed 32-bit sizes, where a negative height means the rows run from the top, so only its
    // magnitude is kept.
    if (shape.headerSize == 12) {
        shape.width = data.u16le();
        shape.height = data.u16le();
        data.u16le();
        shape.bits = data.u16le();
        shape.entryBytes = 3;
    } else {
        shape.width = data.s32le();
        shape.height = std::abs(std::int64_t(data.s32le()));
        data.u16le();
        shape.bits = data.u16le();
    }
    return shape;
}

// What a brush holds of a bitmap of that size: the part a picture of that size can show, at its own size.
DibHolding BrushHolding(QSize picture)
{
    return [picture](QSize size, bool) -> std::optional<HeldSize> {
        if (picture.isEmpty())
            return std::nullopt;
        HeldSize held;
        // A bitmap larger than the picture on either side keeps only its top-left part: a 300×50
        // bitmap in a 200×100 picture holds QRect(0, 0, 200, 50).
        if (size.width() > picture.width() || size.height() > picture.height())
            held.part = QRect(0, 0, std::min(size.width(), picture.width()), std::min(size.height(), picture.height()));
        return held;
    };
}

// The bits of a one-bit bitmap, 0 or 1 a pixel: read with a table of black and white in place of its own.
QImage MonochromeBits(SourceReader header, const Shape& shape, SourceReader pixels, QSize picture)
{
    QByteArray info = header.takeBytes(shape.headerSize);
    if (shape.headerSize >= 36)
        std::memset(info.data() + 32, 0, 4); // the header's count of colours: the whole table below
    // The entries follow the header's own layout, black first and then white: three bytes each
    // after a core header, four after the others.
    info += shape.entryBytes == 3 ? QByteArray("\0\0\0\xff\xff\xff", 6) : QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    const PictureSource infoSource(info);
    QImage read = ReadDib(SourceReader(infoSource), pixels, BrushHolding(picture)).image;
    if (read.isNull())
        return read;
    // Each pixel is now black or white, so any nonzero red marks index 1.
    read = read.convertToFormat(QImage::Format_RGB32);
    QImage bits = NewImage(read.width(), read.height(), QImage::Format_Indexed8);
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < read.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(read.constScanLine(y));
        std::uint8_t* to = bits.scanLine(y);
        for (int x = 0; x < read.width(); ++x)
            to[x] = qRed(from[x]) ? 1 : 0;
    }
    return bits;
}

// The shape of a device bitmap at the start of the block, if it is one that can be read.
struct DeviceShape {
    int width = 0, height = 0, depth = 0;
    std::uint64_t rowBytes = 0;
};

std::optional<DeviceShape> DeviceShapeOf(ByteReader block)
{
    // Ten bytes cover type, width, height and row bytes (two each), plus one byte each for planes
    // and depth.
    if (block.size() < 10)
        return std::nullopt;
    DeviceShape shape;
    block.s16le(); // type
    shape.width = block.s16le();
    shape.height = block.s16le();
    block.s16le(); // bytes a row
    int planes = block.u8();
    shape.depth = block.u8();
    bool readable = shape.depth == 1 || shape.depth == 16 || shape.depth == 24 || shape.depth == 32;
    if (shape.width <= 0 || shape.height <= 0 || planes != 1 || !readable)
        return std::nullopt;
    // Row length is worked out again, padded to 16-bit words: width 10 at one bit gives
    // (10+15)/16*2 = 2 bytes, and at 24 bits it gives (240+15)/16*2 = 30.
    shape.rowBytes = (std::uint64_t(shape.width) * std::uint64_t(shape.depth) + 15) / 16 * 2;
    return shape;
}

// A 5-bit channel as eight bits.
int Widened(unsigned channel) { return int((channel << 3) | (channel >> 2)); }

// The brush stays black here; Canvas::selectedBrush colours the bits with the text and background
// colours when it draws.
LogicalBrush Monochrome(QImage bits) { return {QBrush(Qt::black), std::move(bits)}; }

LogicalBrush Coloured(QImage image)
{
    // An image that could not be read gives a solid black brush.
    if (image.isNull())
        return {QBrush(Qt::black), {}};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return {QBrush(image), {}};
}

} // namespace

std::optional<DeviceBitmap> ReadDeviceBitmap(ByteReader block, std::uint64_t rowsAt)
{
    std::optional<DeviceShape> shape = DeviceShapeOf(block);
    // The rows must fit after rowsAt. rowsAt is checked first, so block.size() - rowsAt cannot
    // wrap, and every take below stays inside the block.
    if (!shape || rowsAt > block.size() || shape->rowBytes * std::uint64_t(shape->height) > block.size() - rowsAt)
        return std::nullopt;
    block.seek(rowsAt);
    DeviceBitmap bitmap;
    bitmap.monochrome = shape->depth == 1;
    bitmap.image = NewImage(shape->width, shape->height,
                            bitmap.monochrome ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (bitmap.monochrome)
        bitmap.image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < shape->height; ++y) {
        const std::uint8_t* row = block.take(shape->rowBytes);
        std::uint8_t* line = bitmap.image.scanLine(y);
        auto* colours = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < shape->width; ++x) {
            switch (shape->depth) {
            // Within each byte the most significant bit is the leftmost pixel.
            case 1: line[x] = (row[x / 8] >> (7 - x % 8)) & 1; break;
            case 16: {
                // A 16-bit pixel is little-endian, with five bits each of red, green and blue from
                // bit 10 down; the top bit is ignored.
                unsigned value = row[2 * x] | (row[2 * x + 1] << 8);
                colours[x] = qRgb(Widened((value >> 10) & 31), Widened((value >> 5) & 31), Widened(value & 31));
                break;
            }
            // Bytes are stored blue, green, red; a 32-bit pixel's fourth byte is skipped.
            case 24: colours[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: colours[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
    return bitmap;
}

double DeviceBitmapArea(ByteReader block)
{
    std::optional<DeviceShape> shape = DeviceShapeOf(block);
    return shape ? double(shape->width) * double(shape->height) : 0;
}

std::optional<LogicalBrush> DevicePatternBrush(ByteReader record)
{
    // The rows start at 32: 10 bytes of shape, a 4-byte pointer, then 18 reserved bytes.
    std::optional<DeviceBitmap> bitmap = ReadDeviceBitmap(record, 10 + 4 + 18);
    if (!bitmap)
        return std::nullopt;
    return bitmap->monochrome ? Monochrome(bitmap->image) : Coloured(bitmap->image);
}

double DibArea(SourceReader data)
{
    std::optional<Shape> shape = ShapeOf(std::move(data));
    return shape ? double(shape->width) * double(shape->height) : 0;
}

LogicalBrush PatternBrush(SourceReader header, SourceReader pixels, PatternColours colours, QSize picture)
{
    std::optional<Shape> shape = ShapeOf(header);
    if (shape && shape->bits == 1) {
        // A one-bit table needs two entries after the header: a 40-byte header with four-byte
        // entries needs 48 bytes.
        bool noTable = header.size() < shape->headerSize + 2 * std::uint64_t(shape->entryBytes);
        if (colours == PatternColours::Monochrome || noTable)
            return Monochrome(MonochromeBits(header, *shape, pixels, picture));
    }
    return Coloured(ReadDib(header, pixels, BrushHolding(picture)).image);
}

LogicalBrush PackedPatternBrush(SourceReader block, QSize picture)
{
    std::optional<Shape> shape = ShapeOf(block);
    // A positive width keeps monochromeBytes from converting a negative width to a huge unsigned
    // count.
    if (shape && shape->bits == 1 && shape->width > 0) {
        std::uint64_t afterHeader = block.size() - shape->headerSize;
        // In a packed block the table sits between the header and the pixels. An 8×8 one-bit
        // bitmap needs 32 bytes of pixels, so 32 bytes after the header leave no room for an
        // 8-byte table, and the bitmap is taken as monochrome.
        if (afterHeader < shape->monochromeBytes() + 2 * std::uint64_t(shape->entryBytes)) {
            SourceReader header = block.takeReader(shape->headerSize);
            return Monochrome(MonochromeBits(header, *shape, block.takeReader(block.remaining()), picture));
        }
    }
    return Coloured(ReadPackedDib(block, BrushHolding(picture)).image);
}

std::optional<LogicalBrush> PlainPatternBrush(SourceReader block, QSize picture)
{
    // Checked here because PackedPatternBrush returns a brush for any data.
    if (!ShapeOf(block))
        return std::nullopt;
    return PackedPatternBrush(block, picture);
}

} // namespace pictures::metafile
