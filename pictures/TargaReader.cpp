#include <array>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Truevision Targa: colour-mapped, true-colour and grey pictures, plain or run-length encoded, in any of
// the four corner orders. Qt's own reader takes only uncompressed true colour, so this one is ours. Rows go
// into the held size as they come.
namespace pictures {
namespace {

enum ImageType : std::uint8_t { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };

struct Header {
    std::uint8_t idLength, colourMapType, imageType;
    std::uint16_t mapFirst, mapLength;
    std::uint8_t mapEntryBits;
    std::uint16_t width, height;
    std::uint8_t pixelBits, descriptor;
};

Header ReadHeader(SourceReader& in)
{
    Header h{};
    h.idLength = in.u8();
    h.colourMapType = in.u8();
    h.imageType = in.u8();
    h.mapFirst = in.u16le();
    h.mapLength = in.u16le();
    h.mapEntryBits = in.u8();
    in.skip(4); // origin
    h.width = in.u16le();
    h.height = in.u16le();
    h.pixelBits = in.u8();
    h.descriptor = in.u8();
    return h;
}

// One colour of 15, 16, 24 or 32 bits, stored blue first.
QRgb DecodeColour(const std::uint8_t* p, int bits, bool alphaBit)
{
    if (bits == 15 || bits == 16) {
        unsigned v = p[0] | (p[1] << 8);
        int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        int alpha = (bits == 16 && alphaBit) ? ((v & 0x8000) ? 255 : 0) : 255;
        return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2), alpha);
    }
    if (bits == 24)
        return qRgb(p[2], p[1], p[0]);
    return qRgba(p[2], p[1], p[0], p[3]);
}

// The stored pixels one after another: plain, or in run-length packets that may run across rows. A packet
// running past the picture's end is cut off there.
class PixelStream {
public:
    PixelStream(SourceReader in, int bytesPerPixel, bool encoded) : in_(in), bytesPerPixel_(bytesPerPixel), encoded_(encoded) {}

    // The next pixel's bytes, valid until the next call; DataEnded where the file ends first.
    const std::uint8_t* next()
    {
        if (!encoded_)
            return TakeBeforeEnd(in_, std::uint64_t(bytesPerPixel_));
        if (packetLeft_ == 0) {
            const std::uint8_t packet = ByteBeforeEnd(in_);
            packetLeft_ = (packet & 0x7f) + 1;
            repeats_ = (packet & 0x80) != 0;
            if (repeats_)
                std::copy_n(TakeBeforeEnd(in_, std::uint64_t(bytesPerPixel_)), bytesPerPixel_, repeated_.begin());
        }
        --packetLeft_;
        return repeats_ ? repeated_.data() : TakeBeforeEnd(in_, std::uint64_t(bytesPerPixel_));
    }

    // Each row of a bi-level picture starts on a byte, its first pixel in the high bit.
    const std::uint8_t* nextBilevelRow(int width) { return TakeBeforeEnd(in_, (std::uint64_t(width) + 7) / 8); }

private:
    SourceReader in_;
    int bytesPerPixel_;
    bool encoded_;
    int packetLeft_ = 0;
    bool repeats_ = false;
    std::array<std::uint8_t, 4> repeated_{};
};

class Targa {
public:
    Targa(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage read()
    {
        header_ = ReadHeader(in_);
        baseType_ = header_.imageType & 7;
        const bool encoded = header_.imageType & 8;
        if ((header_.imageType & ~0xB) != 0 || baseType_ < kColourMapped || baseType_ > kGrey)
            Fail("unsupported Targa image type " + std::to_string(header_.imageType));
        checkDepth();
        in_.skip(header_.idLength);
        readColourMap();
        alphaBits_ = header_.descriptor & 15;
        bytesPerPixel_ = (header_.pixelBits + 7) / 8;
        const bool bilevel = header_.pixelBits == 1;
        const int width = header_.width, height = header_.height;
        const int orientation = Orientation(header_.descriptor);
        const HeldSize held = HeldFor(input_, width, height, orientation);
        // A packet of one header byte and one pixel makes at most 128 pixels.
        CheckStoredRoom(width, height, in_.remaining(),
                        bilevel ? 8.0 : encoded ? 128.0 / (1 + bytesPerPixel_) : 1.0 / bytesPerPixel_);

        const PixelStream pixels(in_, bytesPerPixel_, encoded);
        const RowAlpha alpha = hasAlpha() && anyAlpha(pixels) ? RowAlpha::Straight : RowAlpha::None;
        PictureRows rows(width, height, held, alpha, orientation);
        PixelStream stream = pixels;
        std::vector<QRgb> line(static_cast<std::size_t>(width));
        const QRgb opaque = alpha == RowAlpha::None ? 0xff000000u : 0u;
        return rows.Read([&](PictureRows& r) {
            if (bilevel) {
                const std::uint8_t* bits = stream.nextBilevelRow(width);
                for (int x = 0; x < width; ++x)
                    line[std::size_t(x)] = (bits[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            } else {
                for (int x = 0; x < width; ++x)
                    line[std::size_t(x)] = pixel(stream.next()) | opaque;
            }
            if (r.keepsNextRow())
                std::copy(line.begin(), line.end(), r.nextRow());
            r.rowDone();
        });
    }

private:
    // The descriptor's bits 4 and 5: rows stored right to left, and top row first.
    static int Orientation(std::uint8_t descriptor)
    {
        const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
        return topDown ? (rightToLeft ? 2 : 1) : (rightToLeft ? 3 : 4);
    }

    void checkDepth() const
    {
        int bits = header_.pixelBits;
        // Bi-level pictures are grey of one bit, uncompressed.
        bool valid = baseType_ == kColourMapped ? (bits == 8 || bits == 16)
                     : baseType_ == kGrey       ? (bits == 8 || bits == 16 || (bits == 1 && !(header_.imageType & 8)))
                                                : (bits == 15 || bits == 16 || bits == 24 || bits == 32);
        if (!valid)
            Fail("unsupported Targa pixel depth " + std::to_string(bits));
    }

    void readColourMap()
    {
        if (header_.colourMapType == 0) {
            if (baseType_ == kColourMapped)
                Fail("colour-mapped picture without a colour map");
            return;
        }
        int bits = header_.mapEntryBits;
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
            Fail("unsupported colour map entry size");
        int entryBytes = (bits + 7) / 8;
        const std::uint8_t* entries = in_.take(std::uint64_t(header_.mapLength) * entryBytes);
        if (baseType_ != kColourMapped)
            return;
        map_.resize(std::size_t(header_.mapFirst) + header_.mapLength, qRgb(0, 0, 0));
        // Entries of 32 bits carry alpha, whatever the descriptor says of the pixels.
        for (int i = 0; i < header_.mapLength; ++i) {
            const QRgb colour = DecodeColour(entries + i * entryBytes, bits, false);
            map_[header_.mapFirst + i] = bits == 32 ? colour : colour | 0xff000000u;
        }
    }

    bool hasAlpha() const
    {
        if (baseType_ == kGrey)
            return header_.pixelBits == 16;
        if (baseType_ == kColourMapped)
            return header_.mapEntryBits == 32;
        return baseType_ == kTrueColour && (header_.pixelBits == 32 || (header_.pixelBits == 16 && alphaBits_ == 1));
    }

    // Writers disagree on declaring the alpha bits of 32-bit pixels, and some leave the channel all zero; a
    // channel that is all zero means an opaque picture. The pixels are read ahead for it, as far as they go.
    bool anyAlpha(PixelStream pixels) const
    {
        const std::int64_t count = std::int64_t(header_.width) * header_.height;
        try {
            for (std::int64_t i = 0; i < count; ++i)
                if (qAlpha(pixel(pixels.next())) != 0)
                    return true;
        } catch (const DataEnded&) {
        }
        return false;
    }

    QRgb pixel(const std::uint8_t* p) const
    {
        if (baseType_ == kGrey)
            return qRgba(p[0], p[0], p[0], header_.pixelBits == 16 ? p[1] : 255);
        if (baseType_ == kTrueColour)
            return DecodeColour(p, header_.pixelBits, alphaBits_ == 1);
        unsigned index = header_.pixelBits == 8 ? p[0] : unsigned(p[0] | (p[1] << 8));
        return index < map_.size() ? map_[index] : qRgb(0, 0, 0);
    }

    const PictureInput& input_;
    SourceReader in_;
    Header header_{};
    int baseType_ = 0;
    int alphaBits_ = 0;
    int bytesPerPixel_ = 1;
    std::vector<QRgb> map_;
};

} // namespace

QImage ReadTarga(const PictureInput& input) { return Targa(input).read(); }

} // namespace pictures
