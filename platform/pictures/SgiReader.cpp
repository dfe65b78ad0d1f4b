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
        int used = std::min(channels_, 4);

        std::vector<std::vector<std::uint8_t>> planes;
        for (int z = 0; z < used; ++z)
            planes.push_back(storage == 1 ? encodedPlane(z) : verbatimPlane(z));
        return compose(planes);
    }

private:
    // Samples are kept at 8 bits: the high byte of a 16-bit sample.
    std::uint8_t sample(const std::uint8_t* p) const { return p[0]; }

    std::vector<std::uint8_t> verbatimPlane(int z)
    {
        std::uint64_t planeBytes = std::uint64_t(width_) * height_ * bytesPerChannel_;
        in_.seek(kHeaderSize + planeBytes * z);
        const std::uint8_t* data = in_.take(planeBytes);
        std::vector<std::uint8_t> plane(std::size_t(width_) * height_);
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = sample(data + i * bytesPerChannel_);
        return plane;
    }

    // The offset table, then the length table, one entry per row of every channel. Rows may share their
    // data, so only the tables bound the file's size.
    std::vector<std::uint8_t> encodedPlane(int z)
    {
        std::uint64_t rows = std::uint64_t(height_) * channels_;
        if (kHeaderSize + rows * 8 > in_.size())
            Fail("truncated row tables");
        std::vector<std::uint8_t> plane(std::size_t(width_) * height_);
        for (int y = 0; y < height_; ++y) {
            std::uint64_t index = std::uint64_t(z) * height_ + y;
            in_.seek(kHeaderSize + index * 4);
            std::uint32_t start = in_.u32be();
            in_.seek(kHeaderSize + (rows + index) * 4);
            std::uint32_t length = in_.u32be();
            in_.seek(start);
            ByteReader row(in_.take(length), length);
            unpackRow(row, plane.data() + std::size_t(y) * width_);
        }
        return plane;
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

    QImage compose(const std::vector<std::vector<std::uint8_t>>& planes) const
    {
        int used = int(planes.size());
        bool alpha = used == 2 || used == 4;
        QImage image = NewImage(width_, height_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < height_; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(height_ - 1 - y));
            std::size_t base = std::size_t(y) * width_;
            for (int x = 0; x < width_; ++x) {
                std::size_t i = base + x;
                if (used <= 2) {
                    int grey = planes[0][i];
                    line[x] = qRgba(grey, grey, grey, used == 2 ? planes[1][i] : 255);
                } else {
                    line[x] = qRgba(planes[0][i], planes[1][i], planes[2][i], used == 4 ? planes[3][i] : 255);
                }
            }
        }
        return image;
    }

    ByteReader in_;
    int bytesPerChannel_ = 1;
    int width_ = 0, height_ = 0, channels_ = 0;
};

} // namespace

QImage ReadSgi(const PictureInput& input) { return Sgi(input.bytes).read(); }

} // namespace platform::pictures
