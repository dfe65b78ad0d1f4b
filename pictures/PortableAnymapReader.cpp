/*
 * Reads the six Netpbm kinds from a SourceReader: a header giving the kind, width, height and,
 * except for bitmaps, the largest sample value, then samples written as ASCII numbers or packed
 * binary. Anymap parses the header, checks that the bytes left could hold that many pixels, and
 * then gives PictureRows a callback that reads one row at a time, so it is PictureRows that
 * decides which rows are kept for the held size. Samples are scaled from 0..maximum to 0..255 and
 * become opaque QRgb pixels.
 */
#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Netpbm's six pictures: P1/P4 bitmaps, P2/P5 greymaps and P3/P6 pixmaps, with samples of up to 16 bits.
// Plain bitmaps may run their digits together, which is why this reader is ours. Rows go into the held size
// as they are read.
namespace pictures {
namespace {

class Anymap {
public:
    explicit Anymap(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage read()
    {
        if (in_.u8() != 'P')
            Fail("not a portable anymap");
        // Any byte after 'P' other than the digits 1 to 6, including a non-digit, gives a value
        // outside 1..6 and is refused.
        kind_ = in_.u8() - '0';
        if (kind_ < 1 || kind_ > 6)
            Fail("unknown portable anymap kind");
        std::int64_t width = number();
        std::int64_t height = number();
        // Bitmaps have no maximum in their header, so 1 stands in and passes the range check.
        maximum_ = bilevel() ? 1 : number();
        if (maximum_ < 1 || maximum_ > 65535)
            Fail("invalid maximum sample value");
        if (kind_ >= 4)
            in_.u8(); // the single whitespace byte before binary samples
        const HeldSize held = HeldFor(input_, width, height);
        // The cheapest encoding of a pixel sets the floor. For P6 with maximum 65535 that is 1/6
        // pixel per byte, so a 10x10 picture needs at least 600 bytes left.
        CheckStoredRoom(width, height, in_.remaining(), pixelsPerByte());
        PictureRows rows(int(width), int(height), held, RowAlpha::None);
        return rows.Read([this](PictureRows& r) {
            if (plain())
                plainRow(r);
            else
                binaryRow(r);
            r.rowDone();
        });
    }

private:
    // The most pixels a byte of samples makes: plain samples need a digit and a separator each, except
    // plain bitmaps, whose digits may run together.
    double pixelsPerByte() const
    {
        const int samples = colour() ? 3 : 1;
        switch (kind_) {
        case 1: return 1.0;
        case 4: return 8.0;
        // A plain sample needs at least one digit and one separator, so a P3 pixel takes at least
        // 6 bytes.
        case 2: case 3: return 1.0 / (2 * samples);
        default: return 1.0 / (samples * (maximum_ > 255 ? 2 : 1));
        }
    }

    bool bilevel() const { return kind_ == 1 || kind_ == 4; }
    bool plain() const { return kind_ <= 3; }
    bool colour() const { return kind_ == 3 || kind_ == 6; }

    void skipSpaceAndComments()
    {
        for (;;) {
            if (in_.atEnd())
                throw DataEnded();
            std::uint8_t c = *peek();
            if (c == '#') {
                // Bytes are read until a newline has been read, so the whole comment line is
                // consumed.
                while (ByteBeforeEnd(in_) != '\n') {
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
        const std::uint8_t* at = in_.take(1);
        // Stepping back leaves the byte unread, so the next read sees it again.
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
            // Each digit is checked, so a long run of digits is refused as soon as it passes
            // kMaxPixels.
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

    int scaled(std::int64_t value) const
    {
        if (value > maximum_)
            Fail("sample above the maximum value");
        // Rounds to the nearest level. With maximum 3 and value 2, (510 + 1) / 3 gives 170.
        return int((value * 255 + maximum_ / 2) / maximum_);
    }

    void plainRow(PictureRows& rows)
    {
        // A row that is not kept is still parsed, which moves the input forward and checks its
        // samples.
        const bool keep = rows.keepsNextRow();
        QRgb* row = keep ? rows.nextRow() : nullptr;
        for (int x = 0; x < rows.width(); ++x) {
            QRgb pixel;
            if (kind_ == 1) {
                pixel = plainBit() ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            } else if (!colour()) {
                const int grey = scaled(number());
                pixel = qRgb(grey, grey, grey);
            } else {
                const int red = scaled(number());
                const int green = scaled(number());
                pixel = qRgb(red, green, scaled(number()));
            }
            if (keep)
                row[x] = pixel;
        }
    }

    void binaryRow(PictureRows& rows)
    {
        const int width = rows.width();
        if (kind_ == 4) {
            // Each row is padded to whole bytes, so width 10 takes 2 bytes. The high bit comes
            // first, and a 1 bit is black.
            const std::uint8_t* bits = TakeBeforeEnd(in_, (std::uint64_t(width) + 7) / 8);
            if (rows.keepsNextRow()) {
                QRgb* row = rows.nextRow();
                for (int x = 0; x < width; ++x)
                    row[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            }
            return;
        }
        const int samples = colour() ? 3 : 1;
        // When the maximum is above 255, each sample takes two bytes, high byte first.
        const int sampleBytes = maximum_ > 255 ? 2 : 1;
        const std::uint8_t* data = TakeBeforeEnd(in_, std::uint64_t(width) * samples * sampleBytes);
        // Every sample is checked, kept or not, so a part is refused where the whole picture is.
        QRgb* row = rows.nextRow();
        int levels[3] = {};
        for (int x = 0; x < width; ++x) {
            for (int s = 0; s < samples; ++s, data += sampleBytes)
                levels[s] = scaled(sampleBytes == 2 ? (data[0] << 8) | data[1] : data[0]);
            row[x] = samples == 3 ? qRgb(levels[0], levels[1], levels[2]) : qRgb(levels[0], levels[0], levels[0]);
        }
    }

    const PictureInput& input_;
    SourceReader in_;
    // After the header, kind_ is 1..6 and maximum_ is 1..65535.
    int kind_ = 0;
    std::int64_t maximum_ = 1;
};

} // namespace

QImage ReadPortableAnymap(const PictureInput& input) { return Anymap(input).read(); }

} // namespace pictures
