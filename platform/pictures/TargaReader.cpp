#include <vector>

#include "platform/pictures/PictureFormat.h"

// Truevision Targa: colour-mapped, true-colour and grey pictures, plain or run-length encoded, in any of
// the four corner orders. Qt's own reader takes only uncompressed true colour, so this one is ours.
namespace platform::pictures {
namespace {

enum ImageType : std::uint8_t { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };

struct Header {
    std::uint8_t idLength, colourMapType, imageType;
    std::uint16_t mapFirst, mapLength;
    std::uint8_t mapEntryBits;
    std::uint16_t width, height;
    std::uint8_t pixelBits, descriptor;
};

Header ReadHeader(ByteReader& in)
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

class Targa {
public:
    explicit Targa(const QByteArray& bytes) : in_(bytes) {}

    QImage read()
    {
        header_ = ReadHeader(in_);
        int baseType = header_.imageType & 7;
        bool encoded = header_.imageType & 8;
        if ((header_.imageType & ~0xB) != 0 || baseType < kColourMapped || baseType > kGrey)
            Fail("unsupported Targa image type " + std::to_string(header_.imageType));
        checkDepth(baseType);
        in_.skip(header_.idLength);
        readColourMap(baseType);
        CheckDimensions(header_.width, header_.height);
        alphaBits_ = header_.descriptor & 15;

        bytesPerPixel_ = (header_.pixelBits + 7) / 8;
        const bool bilevel = header_.pixelBits == 1;
        const std::uint64_t bilevelRow = (std::uint64_t(header_.width) + 7) / 8;
        if (bilevel && bilevelRow * header_.height > in_.remaining())
            Fail("truncated data");
        if (!bilevel)
            checkRoomFor(std::uint64_t(header_.width) * header_.height, encoded);
        QImage image = NewImage(header_.width, header_.height, QImage::Format_ARGB32);
        bool anyAlpha = false;
        bool topDown = header_.descriptor & 0x20;
        bool rightToLeft = header_.descriptor & 0x10;
        for (int row = 0; row < image.height(); ++row) {
            int y = topDown ? row : image.height() - 1 - row;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Each row of a bi-level picture starts on a byte, its first pixel in the high bit.
            const std::uint8_t* bits = bilevel ? in_.take(bilevelRow) : nullptr;
            for (int column = 0; column < image.width(); ++column) {
                QRgb colour = bilevel ? ((bits[column / 8] >> (7 - column % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                                      : pixel(baseType, encoded ? nextPacked() : in_.take(bytesPerPixel_));
                anyAlpha |= qAlpha(colour) != 0;
                line[rightToLeft ? image.width() - 1 - column : column] = colour;
            }
        }
        // Writers disagree on declaring the alpha bits of 32-bit pixels, and some leave the channel all
        // zero; a channel that is all zero means an opaque picture.
        if (!anyAlpha || !hasAlpha(baseType))
            return std::move(image).convertToFormat(QImage::Format_RGB32);
        return image;
    }

private:
    void checkDepth(int baseType) const
    {
        int bits = header_.pixelBits;
        // Bi-level pictures are grey of one bit, uncompressed.
        bool valid = baseType == kColourMapped ? (bits == 8 || bits == 16)
                     : baseType == kGrey       ? (bits == 8 || bits == 16 || (bits == 1 && !(header_.imageType & 8)))
                                               : (bits == 15 || bits == 16 || bits == 24 || bits == 32);
        if (!valid)
            Fail("unsupported Targa pixel depth " + std::to_string(bits));
    }

    void readColourMap(int baseType)
    {
        if (header_.colourMapType == 0) {
            if (baseType == kColourMapped)
                Fail("colour-mapped picture without a colour map");
            return;
        }
        int bits = header_.mapEntryBits;
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
            Fail("unsupported colour map entry size");
        int entryBytes = (bits + 7) / 8;
        const std::uint8_t* entries = in_.take(std::uint64_t(header_.mapLength) * entryBytes);
        if (baseType != kColourMapped)
            return;
        map_.resize(std::size_t(header_.mapFirst) + header_.mapLength, qRgb(0, 0, 0));
        // Entries of 32 bits carry alpha, whatever the descriptor says of the pixels.
        for (int i = 0; i < header_.mapLength; ++i) {
            const QRgb colour = DecodeColour(entries + i * entryBytes, bits, false);
            map_[header_.mapFirst + i] = bits == 32 ? colour : colour | 0xff000000u;
        }
    }

    bool hasAlpha(int baseType) const
    {
        if (baseType == kGrey)
            return header_.pixelBits == 16;
        if (baseType == kColourMapped)
            return header_.mapEntryBits == 32;
        return baseType == kTrueColour && (header_.pixelBits == 32 || (header_.pixelBits == 16 && alphaBits_ == 1));
    }

    QRgb pixel(int baseType, const std::uint8_t* p) const
    {
        if (baseType == kGrey)
            return qRgba(p[0], p[0], p[0], header_.pixelBits == 16 ? p[1] : 255);
        if (baseType == kTrueColour) {
            return DecodeColour(p, header_.pixelBits, alphaBits_ == 1);
        }
        unsigned index = header_.pixelBits == 8 ? p[0] : unsigned(p[0] | (p[1] << 8));
        return index < map_.size() ? map_[index] : qRgb(0, 0, 0);
    }

    // The pixels are checked to fit the file before the picture is made for them.
    void checkRoomFor(std::uint64_t count, bool encoded) const
    {
        // A packet of one header byte and one pixel makes at most 128 pixels.
        const std::uint64_t most = encoded ? std::uint64_t(in_.remaining()) / (1u + bytesPerPixel_) * 128 + 128
                                           : std::uint64_t(in_.remaining()) / bytesPerPixel_;
        if (count > most)
            Fail("truncated data");
    }

    // The next pixel of the packets, which may run across rows; a packet running past the picture's end
    // is cut off there.
    const std::uint8_t* nextPacked()
    {
        if (packetLeft_ == 0) {
            const std::uint8_t packet = in_.u8();
            packetLeft_ = (packet & 0x7f) + 1;
            repeated_ = (packet & 0x80) ? in_.take(bytesPerPixel_) : nullptr;
        }
        --packetLeft_;
        return repeated_ ? repeated_ : in_.take(bytesPerPixel_);
    }

    ByteReader in_;
    Header header_{};
    int alphaBits_ = 0;
    int bytesPerPixel_ = 1;
    int packetLeft_ = 0;
    const std::uint8_t* repeated_ = nullptr; // the pixel of a run packet, none in a raw one
    std::vector<QRgb> map_;
};

} // namespace

QImage ReadTarga(const PictureInput& input) { return Targa(input.bytes).read(); }

} // namespace platform::pictures
