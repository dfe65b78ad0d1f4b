#include "platform/pictures/MetafileBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/pictures/RowReducer.h"

namespace platform::pictures::metafile {
namespace {

// What a bitmap header says of the pixels, as far as the pattern brushes need it.
struct Shape {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    int bits = 0;
    int entryBytes = 4; // of the colour table

    std::uint64_t monochromeBytes() const { return (std::uint64_t(width) + 31) / 32 * 4 * std::uint64_t(height); }
};

// The header at the start of the data, if it is one of the sizes bitmaps have.
std::optional<Shape> ShapeOf(SourceReader data)
{
    if (data.size() < 4)
        return std::nullopt;
    Shape shape;
    shape.headerSize = data.u32le();
    std::uint32_t size = shape.headerSize;
    bool known = size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108
                 || size == 124;
    if (!known || size > data.size())
        return std::nullopt;
    if (size == 12) {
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
    info += shape.entryBytes == 3 ? QByteArray("\0\0\0\xff\xff\xff", 6) : QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    const PictureSource infoSource(info);
    QImage read = ReadDib(SourceReader(infoSource), pixels, BrushHolding(picture)).image;
    if (read.isNull())
        return read;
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

LogicalBrush Monochrome(QImage bits) { return {QBrush(Qt::black), std::move(bits)}; }

LogicalBrush Coloured(QImage image)
{
    if (image.isNull())
        return {QBrush(Qt::black), {}};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return {QBrush(image), {}};
}

} // namespace

double DibArea(SourceReader data)
{
    std::optional<Shape> shape = ShapeOf(std::move(data));
    return shape ? double(shape->width) * double(shape->height) : 0;
}

LogicalBrush PatternBrush(SourceReader header, SourceReader pixels, PatternColours colours, QSize picture)
{
    std::optional<Shape> shape = ShapeOf(header);
    if (shape && shape->bits == 1) {
        bool noTable = header.size() < shape->headerSize + 2 * std::uint64_t(shape->entryBytes);
        if (colours == PatternColours::Monochrome || noTable)
            return Monochrome(MonochromeBits(header, *shape, pixels, picture));
    }
    return Coloured(ReadDib(header, pixels, BrushHolding(picture)).image);
}

LogicalBrush PackedPatternBrush(SourceReader block, QSize picture)
{
    std::optional<Shape> shape = ShapeOf(block);
    if (shape && shape->bits == 1 && shape->width > 0) {
        std::uint64_t afterHeader = block.size() - shape->headerSize;
        if (afterHeader < shape->monochromeBytes() + 2 * std::uint64_t(shape->entryBytes)) {
            SourceReader header = block.takeReader(shape->headerSize);
            return Monochrome(MonochromeBits(header, *shape, block.takeReader(block.remaining()), picture));
        }
    }
    return Coloured(ReadPackedDib(block, BrushHolding(picture)).image);
}

std::optional<LogicalBrush> PlainPatternBrush(SourceReader block, QSize picture)
{
    if (!ShapeOf(block))
        return std::nullopt;
    return PackedPatternBrush(block, picture);
}

} // namespace platform::pictures::metafile
