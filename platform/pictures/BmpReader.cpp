#include <algorithm>
#include <vector>

#include "platform/pictures/PictureFormat.h"

// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits, plain, RLE8, RLE4 or with bit-field masks, with
// or without the file header (a packed DIB). Ours rather than Qt's because Qt's reader accepts a file cut
// short or pointing its pixels outside itself and shows whatever it found, without a word. Bitmaps that
// metafiles embed may also hold a whole JPEG or PNG picture as their pixels.
namespace platform::pictures {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Mask Of(std::uint32_t mask)
    {
        Mask m{mask, 0, 0};
        if (mask == 0)
            return m;
        while (!((mask >> m.shift) & 1))
            ++m.shift;
        while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1))
            ++m.bits;
        return m;
    }

    int value(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        std::uint32_t top = (1u << std::min(bits, 31)) - 1u;
        if (bits >= 32)
            top = 0xffffffffu;
        return int((std::uint64_t(v) * 255 + top / 2) / top);
    }
};

struct Layout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    bool core = false; // the OS/2 1.x header, whose colours take three bytes
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    Mask red, green, blue, alpha;
    std::vector<QRgb> palette;

    bool wholePicture() const { return compression == kJpeg || compression == kPng; }
    int entryBytes() const { return core ? 3 : 4; }

    // The colours the header promises: as many as it says, or all that its depth can index.
    std::uint64_t declaredColours() const
    {
        if (bits >= 1 && bits <= 8 && coloursUsed == 0)
            return 1u << bits;
        return std::min<std::uint32_t>(coloursUsed, 256);
    }

    // The fewest bytes uncompressed pixels take: the last row's padding may be missing. 0 for the others.
    std::uint64_t shortestPixelBytes() const
    {
        if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
            return 0;
        const std::uint64_t stride = ((std::uint64_t(width) * std::uint64_t(bits) + 31) / 32) * 4;
        return stride * std::uint64_t(height - 1) + (std::uint64_t(width) * std::uint64_t(bits) + 7) / 8;
    }

    // The bytes the pixels take, where the header tells it; 0 where it does not.
    std::uint64_t pixelBytes() const
    {
        if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields)
            return ((std::uint64_t(width) * std::uint64_t(bits) + 31) / 32) * 4 * std::uint64_t(height);
        return imageSize;
    }
};

bool KnownHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108
           || size == 124;
}

class HeaderReader {
public:
    HeaderReader(ByteReader& in, bool embedded) : in_(in), embedded_(embedded) {}

    // The info header and any masks after it; the cursor is left at the colour table.
    Layout read(const std::string& unknownSizeReason)
    {
        std::size_t headerStart = in_.position();
        std::uint32_t headerSize = in_.u32le();
        if (!KnownHeaderSize(headerSize))
            Fail(unknownSizeReason);
        readInfo(headerSize);
        in_.seek(headerStart + headerSize);
        readMasks(headerSize);
        return l_;
    }

private:
    void readInfo(std::uint32_t headerSize)
    {
        if (headerSize == 12) {
            l_.core = true;
            l_.width = in_.u16le();
            l_.height = in_.u16le();
            in_.u16le();
            l_.bits = in_.u16le();
        } else {
            l_.width = in_.s32le();
            std::int64_t height = in_.s32le();
            in_.u16le();
            l_.bits = in_.u16le();
            if (headerSize >= 20)
                l_.compression = in_.u32le();
            if (headerSize >= 24)
                l_.imageSize = in_.u32le();
            if (headerSize >= 36) {
                in_.skip(8);
                l_.coloursUsed = in_.u32le();
            }
            l_.topDown = height < 0;
            l_.height = height < 0 ? -height : height;
        }
        // OS/2's own header numbers its compressions differently from 3 on; none of those is common.
        bool os2 = headerSize == 16 || headerSize == 64;
        bool known = l_.compression == kRgb || l_.compression == kRle8 || l_.compression == kRle4
                     || (!os2 && (l_.compression == kBitFields || l_.compression == kAlphaBitFields))
                     || (!os2 && embedded_ && l_.wholePicture());
        if (!known)
            Fail("unsupported bitmap compression " + std::to_string(l_.compression));
        if (l_.wholePicture())
            return; // the picture inside says its own depth
        int b = l_.bits;
        bool depthOk = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
        if (!depthOk || (l_.compression == kRle8 && b != 8) || (l_.compression == kRle4 && b != 4)
            || ((l_.compression == kBitFields || l_.compression == kAlphaBitFields) && b != 16 && b != 32))
            Fail("unsupported bitmap depth " + std::to_string(b));
        CheckDimensions(l_.width, l_.height);
    }

    void readMasks(std::uint32_t headerSize)
    {
        if (l_.bits == 16 && l_.compression == kRgb) {
            setMasks(0x7c00, 0x03e0, 0x001f, 0);
            return;
        }
        if (l_.bits == 32 && l_.compression == kRgb) {
            setMasks(0xff0000, 0xff00, 0xff, 0);
            return;
        }
        if (l_.compression != kBitFields && l_.compression != kAlphaBitFields)
            return;
        std::uint32_t red, green, blue, alpha = 0;
        if (headerSize >= 52) {
            // The masks live inside the larger headers.
            std::size_t after = in_.position();
            in_.seek(after - headerSize + 40);
            red = in_.u32le(), green = in_.u32le(), blue = in_.u32le();
            if (headerSize >= 56)
                alpha = in_.u32le();
            in_.seek(after);
        } else {
            red = in_.u32le(), green = in_.u32le(), blue = in_.u32le();
            if (l_.compression == kAlphaBitFields)
                alpha = in_.u32le();
        }
        setMasks(red, green, blue, alpha);
    }

    void setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
    {
        l_.red = Mask::Of(red);
        l_.green = Mask::Of(green);
        l_.blue = Mask::Of(blue);
        l_.alpha = Mask::Of(alpha);
    }

    ByteReader& in_;
    bool embedded_;
    Layout l_;
};

// The colour table: the colours the header promises, or as many of them as its room before the pixels
// holds (writers disagree on whether a count of 0 means no table or a full one).
void ReadPalette(ByteReader table, Layout& l)
{
    std::uint64_t count = std::min(l.declaredColours(), table.size() / std::uint64_t(l.entryBytes()));
    const std::uint8_t* data = table.take(count * std::uint64_t(l.entryBytes()));
    l.palette.assign(256, qRgb(0, 0, 0));
    if (l.bits > 8)
        return; // a table beside direct colours only suggests colours for small displays
    int entry = l.entryBytes();
    for (std::uint64_t i = 0; i < count; ++i)
        l.palette[std::size_t(i)] = qRgb(data[i * entry + 2], data[i * entry + 1], data[i * entry]);
}


class PixelDecoder {
public:
    PixelDecoder(const Layout& layout, ByteReader& in) : l_(layout), in_(in) {}

    QImage decode()
    {
        if (l_.compression == kRle8 || l_.compression == kRle4)
            return unpackRle();
        if (l_.wholePicture())
            return wholePicture();
        return plainImage();
    }

private:
    int rowOf(std::int64_t storedRow) const { return int(l_.topDown ? storedRow : l_.height - 1 - storedRow); }

    QImage wholePicture()
    {
        std::uint64_t size = l_.imageSize != 0 ? std::min<std::uint64_t>(l_.imageSize, in_.remaining()) : in_.remaining();
        const std::uint8_t* data = in_.take(size);
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
        PictureInput picture{bytes, QSize(), {}};
        QImage image = l_.compression == kJpeg ? ReadJpeg(picture) : ReadPng(picture);
        // Callers weigh the bitmap by its header's size, so the picture inside must keep to it.
        if (image.width() != l_.width || image.height() != l_.height)
            Fail("the picture in a bitmap is not the size its header gives");
        return image;
    }

    QImage plainImage()
    {
        std::uint64_t stride = ((std::uint64_t(l_.width) * l_.bits + 31) / 32) * 4;
        // Some writers end the file with the last pixel, leaving out the last row's padding.
        const std::uint8_t* data = in_.take(l_.shortestPixelBytes());
        bool alpha = l_.alpha.bits > 0;
        QImage image = NewImage(l_.width, l_.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        bool anyAlpha = false;
        for (std::int64_t stored = 0; stored < l_.height; ++stored) {
            const std::uint8_t* row = data + stride * std::uint64_t(stored);
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOf(stored)));
            for (int x = 0; x < image.width(); ++x) {
                line[x] = pixel(row, x);
                anyAlpha |= qAlpha(line[x]) != 0;
            }
        }
        // A mask that names alpha but leaves it all zero is a writer's habit, not an invisible picture.
        if (alpha && !anyAlpha)
            return image.convertToFormat(QImage::Format_RGB32);
        return image;
    }

    QRgb pixel(const std::uint8_t* row, int x) const
    {
        switch (l_.bits) {
        case 1: return l_.palette[(row[x / 8] >> (7 - x % 8)) & 1];
        case 4: return l_.palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15];
        case 8: return l_.palette[row[x]];
        case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default: break;
        }
        std::uint32_t value = l_.bits == 16 ? std::uint32_t(row[2 * x] | (row[2 * x + 1] << 8))
                                            : std::uint32_t(row[4 * x]) | (std::uint32_t(row[4 * x + 1]) << 8)
                                                  | (std::uint32_t(row[4 * x + 2]) << 16)
                                                  | (std::uint32_t(row[4 * x + 3]) << 24);
        int a = l_.alpha.bits > 0 ? l_.alpha.value(value) : 255;
        return qRgba(l_.red.value(value), l_.green.value(value), l_.blue.value(value), a);
    }

    // Runs beyond a row's end are cut off; pixels a delta or an early end skips keep colour 0.
    QImage unpackRle()
    {
        QImage image = NewImage(l_.width, l_.height, QImage::Format_RGB32);
        image.fill(l_.palette[0]);
        bool four = l_.compression == kRle4;
        std::int64_t x = 0, y = 0;
        auto put = [&](std::uint8_t index) {
            if (x < l_.width && y < l_.height)
                reinterpret_cast<QRgb*>(image.scanLine(rowOf(y)))[x] = l_.palette[index];
            ++x;
        };
        while (y < l_.height) {
            if (in_.remaining() < 2)
                Fail("truncated data");
            std::uint8_t count = in_.u8();
            std::uint8_t value = in_.u8();
            if (count > 0) {
                for (int i = 0; i < count && x < l_.width; ++i)
                    put(four ? std::uint8_t(i % 2 ? value & 15 : value >> 4) : value);
                continue;
            }
            if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                x += in_.u8();
                y += in_.u8();
            } else {
                std::uint64_t bytes = four ? (value + 1u) / 2 : value;
                const std::uint8_t* literal = in_.take(bytes);
                in_.skip(bytes % 2);
                for (int i = 0; i < value; ++i)
                    put(four ? std::uint8_t(i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            }
        }
        return image;
    }

    const Layout& l_;
    ByteReader& in_;
};

} // namespace

QImage ReadBmp(const PictureInput& input)
{
    ByteReader in(input.bytes);
    std::uint64_t pixelOffset = 0;
    bool fileHeader = in.size() >= 2 && in.u8() == 'B' && in.u8() == 'M';
    if (fileHeader) {
        in.skip(8);
        pixelOffset = in.u32le();
    } else {
        in.seek(0);
    }
    std::string unknown = fileHeader ? "unknown bitmap header size" : "not a bitmap file";
    Layout layout = HeaderReader(in, false).read(unknown);
    // Pixels that start after the headers end the colour table, however many colours the header declared.
    // A pixel offset no further than the headers' end leaves the table out of its count: the pixels follow
    // the table the header declares.
    std::uint64_t table = layout.declaredColours() * std::uint64_t(layout.entryBytes());
    bool offsetHolds = fileHeader && pixelOffset > in.position();
    if (offsetHolds)
        table = std::min<std::uint64_t>(pixelOffset - in.position(), in.remaining());
    // Beside direct colours the table is a suggestion for small displays, and writers count colours they
    // never wrote: where the offset says so, or the pixels do not fit after the table, they follow the headers.
    else if (layout.bits > 8
             && ((fileHeader && pixelOffset == in.position()) || table > in.remaining()
                 || in.remaining() - table < layout.shortestPixelBytes()))
        table = 0;
    ReadPalette(in.takeReader(table), layout);
    if (offsetHolds)
        in.seek(pixelOffset);
    return PixelDecoder(layout, in).decode();
}

Dib ReadDib(ByteReader header, ByteReader pixels)
{
    Layout layout = HeaderReader(header, true).read("not a bitmap");
    ReadPalette(header.takeReader(header.remaining()), layout);
    return Dib{PixelDecoder(layout, pixels).decode(), !layout.topDown && !layout.wholePicture()};
}

// Icons store the colours and, after them, a one-bit mask of the pixels that let the background through,
// both in the height the header gives half of. 32-bit colours carry their own alpha; the mask counts only
// where that alpha is all zero.
QImage ReadIconBitmap(ByteReader block)
{
    Layout layout = HeaderReader(block, false).read("not an icon bitmap");
    if (layout.compression != kRgb && layout.compression != kBitFields)
        Fail("unsupported icon bitmap compression " + std::to_string(layout.compression));
    layout.height /= 2;
    CheckDimensions(layout.width, layout.height);
    if (layout.bits == 32 && layout.compression == kRgb)
        layout.alpha = Mask::Of(0xff000000u);
    ReadPalette(block.takeReader(layout.declaredColours() * std::uint64_t(layout.entryBytes())), layout);
    const std::size_t colours = block.position();
    QImage image = PixelDecoder(layout, block).decode();
    if (image.hasAlphaChannel())
        return image;
    block.seek(colours + layout.pixelBytes());
    const std::uint64_t maskStride = (std::uint64_t(layout.width) + 31) / 32 * 4;
    const std::uint8_t* mask = block.take(maskStride * std::uint64_t(layout.height));
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    bool anyMasked = false;
    for (std::int64_t stored = 0; stored < layout.height; ++stored) {
        const std::uint8_t* bits = mask + maskStride * std::uint64_t(stored);
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(int(layout.topDown ? stored : layout.height - 1 - stored)));
        for (int x = 0; x < masked.width(); ++x) {
            if ((bits[x / 8] >> (7 - x % 8)) & 1) {
                line[x] = qRgba(0, 0, 0, 0);
                anyMasked = true;
            }
        }
    }
    return anyMasked ? masked : image;
}

Dib ReadPackedDib(ByteReader block)
{
    Layout layout = HeaderReader(block, true).read("not a bitmap");
    std::uint64_t entry = std::uint64_t(layout.entryBytes());
    std::uint64_t table = layout.declaredColours() * entry;
    std::uint64_t pixels = layout.pixelBytes();
    // Where the header tells the pixels' size, they end the block (up to the padding of its last word)
    // and the table is whatever comes before them.
    if (pixels != 0 && pixels <= block.remaining())
        table = (block.remaining() - pixels) / entry * entry;
    ReadPalette(block.takeReader(table), layout);
    return Dib{PixelDecoder(layout, block).decode(), !layout.topDown && !layout.wholePicture()};
}

} // namespace platform::pictures
