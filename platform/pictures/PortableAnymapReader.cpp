/*
 * Reads the header (magic, width, height, then a maximum except for bitmaps) through a
 * bounds-checked ByteReader and fills an RGB32 image row by row. Before anything is allocated it
 * checks the size and that enough bytes remain for the smallest possible sample data, so a short
 * file cannot claim a huge picture. Binary bitmaps unpack a whole row at once; every other kind
 * goes pixel by pixel through pixel(), sample() and number(), with samples scaled to 0–255.
 */
#include "platform/pictures/PictureFormat.h"

// Netpbm's six pictures: P1/P4 bitmaps, P2/P5 greymaps and P3/P6 pixmaps, with samples of up to 16 bits.
// Plain bitmaps may run their digits together, which is why this reader is ours.
namespace platform::pictures {
namespace {

class Anymap {
public:
    explicit Anymap(const QByteArray& bytes) : in_(bytes) {}

    QImage read()
    {
        if (in_.u8() != 'P')
            Fail("not a portable anymap");
        // The digit after 'P' picks the kind, so "P6" gives 6; any other byte lands outside 1–6
        // and fails.
        kind_ = in_.u8() - '0';
        if (kind_ < 1 || kind_ > 6)
            Fail("unknown portable anymap kind");
        std::int64_t width = number();
        std::int64_t height = number();
        // Bitmaps have no maximum field, and sample() is never used for them.
        maximum_ = bilevel() ? 1 : number();
        if (maximum_ < 1 || maximum_ > 65535)
            Fail("invalid maximum sample value");
        if (kind_ >= 4)
            in_.u8(); // the single whitespace byte before binary samples
        CheckDimensions(width, height);
        // For example, a plain P3 of 2×2 has 12 samples, so it needs at least 23 bytes:
        // single-digit samples with one separator between each pair.
        if (in_.remaining() < shortestData(width, height))
            Fail("truncated data");
        QImage image = NewImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            if (kind_ == 4)
                packedBitmapRow(row, image.width());
            else
                for (int x = 0; x < image.width(); ++x)
                    row[x] = pixel();
        }
        return image;
    }

private:
    // The fewest bytes the samples can take: plain samples need a digit and a separator each, except
    // plain bitmaps, whose digits may run together.
    std::uint64_t shortestData(std::int64_t width, std::int64_t height) const
    {
        auto pixels = std::uint64_t(width) * std::uint64_t(height);
        std::uint64_t samples = pixels * (colour() ? 3 : 1);
        switch (kind_) {
        case 1: return pixels;
        // Rows are padded to whole bytes, so a width of 10 takes 2 bytes per row.
        case 4: return (std::uint64_t(width) + 7) / 8 * std::uint64_t(height);
        case 2: case 3: return samples * 2 - 1;
        // In binary greymaps and pixmaps, samples take two bytes once the maximum exceeds 255.
        default: return samples * (maximum_ > 255 ? 2 : 1);
        }
    }

    bool bilevel() const { return kind_ == 1 || kind_ == 4; }
    bool plain() const { return kind_ <= 3; }
    bool colour() const { return kind_ == 3 || kind_ == 6; }

    void skipSpaceAndComments()
    {
        for (;;) {
            if (in_.atEnd())
                Fail("truncated data");
            std::uint8_t c = *peek();
            if (c == '#') {
                // A comment runs to the next newline; hitting the end first fails as truncated
                // data inside u8().
                while (in_.u8() != '\n') {
                }
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                in_.u8();
            } else {
                return;
            }
        }
    }

    const std::uint8_t* peek()
    {
        // The byte is taken and the cursor is stepped back. take() fails at the end, so callers
        // check atEnd() first.
        const std::uint8_t* at = in_.take(1);
        in_.seek(in_.position() - 1);
        return at;
    }

    std::int64_t number()
    {
        skipSpaceAndComments();
        std::int64_t value = 0;
        bool any = false;
        while (!in_.atEnd() && *peek() >= '0' && *peek() <= '9') {
            value = value * 10 + (in_.u8() - '0');
            // Capping while accumulating keeps the value from overflowing, however many digits
            // follow.
            if (value > kMaxPixels)
                Fail("number out of range");
            any = true;
        }
        if (!any)
            Fail("malformed number");
        return value;
    }

    int plainBit()
    {
        skipSpaceAndComments();
        std::uint8_t c = in_.u8();
        if (c != '0' && c != '1')
            Fail("malformed bitmap");
        return c - '0';
    }

    int sample()
    {
        std::int64_t value;
        if (plain())
            value = number();
        else
            value = maximum_ > 255 ? in_.u16be() : in_.u8();
        if (value > maximum_)
            Fail("sample above the maximum value");
        // Rounds to nearest: with maximum 1023, a sample of 512 gives (130560 + 511) / 1023 = 128.
        return int((value * 255 + maximum_ / 2) / maximum_);
    }

    QRgb pixel()
    {
        if (kind_ == 1)
            return plainBit() ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        if (!colour()) {
            int grey = sample();
            return qRgb(grey, grey, grey);
        }
        int red = sample();
        int green = sample();
        return qRgb(red, green, sample());
    }

    void packedBitmapRow(QRgb* row, int width)
    {
        const std::uint8_t* bits = in_.take((std::uint64_t(width) + 7) / 8);
        for (int x = 0; x < width; ++x)
            row[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }

    ByteReader in_;
    int kind_ = 0;
    std::int64_t maximum_ = 1;
};

} // namespace

QImage ReadPortableAnymap(const PictureInput& input) { return Anymap(input.AllBytes()).read(); }

} // namespace platform::pictures
