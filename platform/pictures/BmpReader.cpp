#include <vector>

#include "platform/pictures/PictureFormat.h"

// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits, plain, RLE8, RLE4 or with bit-field masks, with
// or without the file header (a packed DIB). Ours rather than Qt's because Qt's reader accepts a file cut
// short or pointing its pixels outside itself and shows whatever it found, without a word.
namespace platform::pictures {
namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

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
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    Mask red, green, blue, alpha;
    std::vector<QRgb> palette;
};

bool KnownHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108
           || size == 124;
}

class Bitmap {
public:
    explicit Bitmap(const QByteArray& bytes) : in_(bytes) {}

    QImage read()
    {
        std::uint64_t pixelOffset = 0;
        bool fileHeader = in_.size() >= 2 && in_.u8() == 'B' && in_.u8() == 'M';
        if (fileHeader) {
            in_.skip(8);
            pixelOffset = in_.u32le();
        } else {
            in_.seek(0);
        }
        std::size_t headerStart = in_.position();
        std::uint32_t headerSize = in_.u32le();
        if (!KnownHeaderSize(headerSize))
            Fail(fileHeader ? "unknown bitmap header size " + std::to_string(headerSize) : "not a bitmap file");
        readInfo(headerSize);
        in_.seek(headerStart + headerSize);
        readMasks(headerSize);
        readPalette(headerSize == 12);
        if (!fileHeader)
            pixelOffset = in_.position();
        in_.seek(pixelOffset);
        if (l_.compression == kRle8 || l_.compression == kRle4)
            return unpackRle();
        return plainImage();
    }

private:
    void readInfo(std::uint32_t headerSize)
    {
        if (headerSize == 12) {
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
            if (headerSize >= 36) {
                in_.skip(12);
                l_.coloursUsed = in_.u32le();
            }
            l_.topDown = height < 0;
            l_.height = height < 0 ? -height : height;
        }
        // OS/2's own header numbers its compressions differently from 3 on; none of those is common.
        bool os2 = headerSize == 16 || headerSize == 64;
        bool known = l_.compression == kRgb || l_.compression == kRle8 || l_.compression == kRle4
                     || (!os2 && (l_.compression == kBitFields || l_.compression == kAlphaBitFields));
        if (!known)
            Fail("unsupported bitmap compression " + std::to_string(l_.compression));
        int b = l_.bits;
        bool depthOk = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
        if (!depthOk || (l_.compression == kRle8 && b != 8) || (l_.compression == kRle4 && b != 4)
            || ((l_.compression == kBitFields || l_.compression == kAlphaBitFields) && b != 16 && b != 32))
            Fail("unsupported bitmap depth " + std::to_string(b));
        if (l_.topDown && (l_.compression == kRle8 || l_.compression == kRle4))
            Fail("run-length bitmaps cannot be stored top down");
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

    void readPalette(bool core)
    {
        if (l_.bits > 8)
            return;
        std::uint32_t count = l_.coloursUsed == 0 ? (1u << l_.bits) : std::min<std::uint32_t>(l_.coloursUsed, 256);
        int entry = core ? 3 : 4;
        const std::uint8_t* data = in_.take(std::uint64_t(count) * entry);
        l_.palette.assign(256, qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < count; ++i)
            l_.palette[i] = qRgb(data[i * entry + 2], data[i * entry + 1], data[i * entry]);
    }

    int rowOf(std::int64_t storedRow) const
    {
        return int(l_.topDown ? storedRow : l_.height - 1 - storedRow);
    }

    QImage plainImage()
    {
        std::uint64_t stride = ((std::uint64_t(l_.width) * l_.bits + 31) / 32) * 4;
        const std::uint8_t* data = in_.take(stride * std::uint64_t(l_.height));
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

    ByteReader in_;
    Layout l_;
};

} // namespace

QImage ReadBmp(const PictureInput& input) { return Bitmap(input.bytes).read(); }

} // namespace platform::pictures
