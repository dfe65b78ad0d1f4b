#include <algorithm>
#include <vector>

#include "platform/pictures/PictureFormat.h"

// Silicon Graphics image files: verbatim or run-length encoded, 8 or 16 bits per channel, one to four
// channels (grey, grey and alpha, RGB, RGBA), rows stored bottom up, each channel as its own plane.
namespace platform::pictures {
namespace {

constexpr std::uint16_t kMagic = 474;
constexpr std::size_t kHeaderSize = 512;

class Sgi {
public:
    explicit Sgi(const QByteArray& bytes) : in_(bytes) {}

    QImage read()
    {
        if (in_.u16be() != kMagic)
            Fail("not an SGI image file");
        int storage = in_.u8();
        bytesPerChannel_ = in_.u8();
        int dimension = in_.u16be();
        width_ = in_.u16be();
        height_ = in_.u16be();
        channels_ = in_.u16be();
        if (storage > 1 || (bytesPerChannel_ != 1 && bytesPerChannel_ != 2))
            Fail("unsupported SGI storage");
        if (dimension == 1)
            height_ = 1;
        if (dimension < 3)
            channels_ = 1;
        if (dimension < 1 || dimension > 3 || channels_ < 1)
            Fail("invalid SGI dimensions");
        CheckDimensions(width_, height_);
        const int used = std::min(channels_, 4);
        if (storage == 1)
            checkRowTables();
        else if (kHeaderSize + planeBytes() * std::uint64_t(used) > in_.size())
            Fail("truncated data");

        // Each channel's rows go straight into the picture: rows may share their data, so a short file can
        // hold a large picture, but never more than the picture is held.
        const bool alpha = used == 2 || used == 4;
        QImage image = NewImage(width_, height_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width_));
        for (int z = 0; z < used; ++z) {
            for (int y = 0; y < height_; ++y) {
                if (storage == 1)
                    encodedRow(z, y, row.data());
                else
                    verbatimRow(z, y, row.data());
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(height_ - 1 - y));
                for (int x = 0; x < width_; ++x)
                    line[x] = WithChannel(line[x], z, used, row[std::size_t(x)]);
            }
        }
        return image;
    }

private:
    // Channel z of used ones: grey and alpha for one or two, red, green, blue and alpha for more.
    static QRgb WithChannel(QRgb pixel, int z, int used, int value)
    {
        if (used <= 2)
            return z == 0 ? qRgba(value, value, value, qAlpha(pixel)) : qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), value);
        switch (z) {
        case 0: return qRgba(value, qGreen(pixel), qBlue(pixel), qAlpha(pixel));
        case 1: return qRgba(qRed(pixel), value, qBlue(pixel), qAlpha(pixel));
        case 2: return qRgba(qRed(pixel), qGreen(pixel), value, qAlpha(pixel));
        default: return qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), value);
        }
    }

    // Samples are kept at 8 bits: the high byte of a 16-bit sample.
    std::uint8_t sample(const std::uint8_t* p) const { return p[0]; }

    std::uint64_t planeBytes() const { return std::uint64_t(width_) * height_ * bytesPerChannel_; }

    void verbatimRow(int z, int y, std::uint8_t* out)
    {
        const std::uint64_t rowBytes = std::uint64_t(width_) * bytesPerChannel_;
        in_.seek(kHeaderSize + planeBytes() * z + rowBytes * y);
        const std::uint8_t* data = in_.take(rowBytes);
        for (int x = 0; x < width_; ++x)
            out[x] = sample(data + std::size_t(x) * bytesPerChannel_);
    }

    // The offset table, then the length table, one entry per row of every channel. Rows may share their
    // data, so only the tables bound the file's size.
    void checkRowTables() const
    {
        if (kHeaderSize + std::uint64_t(height_) * channels_ * 8 > in_.size())
            Fail("truncated row tables");
    }

    void encodedRow(int z, int y, std::uint8_t* out)
    {
        const std::uint64_t rows = std::uint64_t(height_) * channels_;
        const std::uint64_t index = std::uint64_t(z) * height_ + y;
        in_.seek(kHeaderSize + index * 4);
        const std::uint32_t start = in_.u32be();
        in_.seek(kHeaderSize + (rows + index) * 4);
        const std::uint32_t length = in_.u32be();
        in_.seek(start);
        ByteReader row = in_.takeReader(length);
        std::fill(out, out + width_, 0);
        unpackRow(row, out);
    }

    // Each code's low seven bits count samples: a set high bit copies them, a clear one repeats one. A code
    // of zero ends the row; a full row may leave it out, and some writers count the row's length without it.
    void unpackRow(ByteReader& row, std::uint8_t* out)
    {
        int x = 0;
        while (x < width_) {
            const std::uint8_t* code = row.take(bytesPerChannel_);
            int count = code[bytesPerChannel_ - 1] & 0x7f;
            if (count == 0)
                Fail("short row");
            if (x + count > width_)
                Fail("run beyond the end of a row");
            if (code[bytesPerChannel_ - 1] & 0x80) {
                for (int i = 0; i < count; ++i)
                    out[x++] = sample(row.take(bytesPerChannel_));
            } else {
                std::uint8_t value = sample(row.take(bytesPerChannel_));
                for (int i = 0; i < count; ++i)
                    out[x++] = value;
            }
        }
    }

    ByteReader in_;
    int bytesPerChannel_ = 1;
    int width_ = 0, height_ = 0, channels_ = 0;
};

} // namespace

QImage ReadSgi(const PictureInput& input) { return Sgi(input.AllBytes()).read(); }

} // namespace platform::pictures
