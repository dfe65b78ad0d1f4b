#include <vector>

#include "platform/pictures/PictureFormat.h"

// Photoshop documents: only the merged image at the end of the file is read, which every writer stores
// whatever layers it has. Bitmap, greyscale, duotone, indexed, RGB and CMYK at 1, 8 or 16 bits.
namespace platform::pictures {
namespace {

enum Mode : std::uint16_t { kBitmap = 0, kGreyscale = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

struct Header {
    int channels;
    std::int64_t width, height;
    int depth;
    int mode;
};

class Photoshop {
public:
    explicit Photoshop(const QByteArray& bytes) : in_(bytes) {}

    QImage read()
    {
        readHeader();
        readColourModeData();
        in_.skip(in_.u32be()); // image resources
        in_.skip(in_.u32be()); // layers and masks
        int used = channelsUsed();
        int compression = in_.u16be();
        std::vector<std::vector<std::uint8_t>> planes;
        if (compression == 0)
            planes = rawPlanes(used);
        else if (compression == 1)
            planes = packedPlanes(used);
        else
            Fail("unsupported Photoshop compression " + std::to_string(compression));
        return compose(planes);
    }

private:
    void readHeader()
    {
        const std::uint8_t* signature = in_.take(4);
        if (std::memcmp(signature, "8BPS", 4) != 0)
            Fail("not a Photoshop file");
        if (in_.u16be() != 1)
            Fail("unsupported Photoshop version");
        in_.skip(6);
        h_.channels = in_.u16be();
        h_.height = in_.u32be();
        h_.width = in_.u32be();
        h_.depth = in_.u16be();
        h_.mode = in_.u16be();
        if (h_.channels < 1 || h_.channels > 56)
            Fail("invalid channel count");
        if (h_.depth != 1 && h_.depth != 8 && h_.depth != 16)
            Fail("unsupported bit depth " + std::to_string(h_.depth));
        bool known = h_.mode == kBitmap || h_.mode == kGreyscale || h_.mode == kIndexed || h_.mode == kRgb
                     || h_.mode == kCmyk || h_.mode == kDuotone;
        if (!known)
            Fail("unsupported colour mode " + std::to_string(h_.mode));
        if ((h_.mode == kBitmap) != (h_.depth == 1))
            Fail("bit depth does not suit the colour mode");
        CheckDimensions(h_.width, h_.height);
    }

    void readColourModeData()
    {
        std::uint32_t length = in_.u32be();
        const std::uint8_t* data = in_.take(length);
        if (h_.mode != kIndexed)
            return;
        if (length < 768)
            Fail("indexed picture without a palette");
        palette_.resize(256);
        for (int i = 0; i < 256; ++i)
            palette_[std::size_t(i)] = qRgb(data[i], data[256 + i], data[512 + i]);
    }

    int needed() const
    {
        switch (h_.mode) {
        case kRgb: return 3;
        case kCmyk: return 4;
        default: return 1;
        }
    }

    // The colour channels and, for RGB and greyscale, the first extra channel as transparency.
    int channelsUsed() const
    {
        int wanted = needed();
        if (h_.channels < wanted)
            Fail("too few channels for the colour mode");
        bool alphaPossible = h_.mode == kRgb || h_.mode == kGreyscale;
        return alphaPossible && h_.channels > wanted ? wanted + 1 : wanted;
    }

    std::uint64_t rowBytes() const { return (std::uint64_t(h_.width) * h_.depth + 7) / 8; }

    std::vector<std::uint8_t> toPlane(const std::uint8_t* data, std::uint64_t rows) const
    {
        std::uint64_t bytes = rowBytes() * rows;
        if (h_.depth != 16)
            return std::vector<std::uint8_t>(data, data + bytes);
        std::vector<std::uint8_t> plane(std::size_t(bytes / 2));
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = data[2 * i]; // the high byte of a big-endian sample
        return plane;
    }

    std::vector<std::vector<std::uint8_t>> rawPlanes(int used)
    {
        std::vector<std::vector<std::uint8_t>> planes;
        for (int c = 0; c < used; ++c)
            planes.push_back(toPlane(in_.take(rowBytes() * std::uint64_t(h_.height)), std::uint64_t(h_.height)));
        return planes;
    }

    std::vector<std::vector<std::uint8_t>> packedPlanes(int used)
    {
        std::uint64_t rows = std::uint64_t(h_.height) * h_.channels;
        std::vector<std::uint32_t> lengths(static_cast<std::size_t>(rows));
        for (auto& length : lengths)
            length = in_.u16be();
        std::vector<std::vector<std::uint8_t>> planes;
        std::vector<std::uint8_t> unpacked(std::size_t(rowBytes() * std::uint64_t(h_.height)));
        for (int c = 0; c < used; ++c) {
            for (std::int64_t y = 0; y < h_.height; ++y) {
                std::uint32_t length = lengths[std::size_t(c * h_.height + y)];
                ByteReader row(in_.take(length), length);
                UnpackBits(row, unpacked.data() + std::size_t(y) * rowBytes(), rowBytes());
            }
            planes.push_back(toPlane(unpacked.data(), std::uint64_t(h_.height)));
        }
        return planes;
    }

    static void UnpackBits(ByteReader& row, std::uint8_t* out, std::uint64_t size)
    {
        std::uint64_t done = 0;
        while (done < size) {
            int code = row.s8();
            if (code >= 0) {
                std::uint64_t count = std::uint64_t(code) + 1;
                if (done + count > size)
                    Fail("run beyond the end of a row");
                std::memcpy(out + done, row.take(count), std::size_t(count));
                done += count;
            } else if (code != -128) {
                std::uint64_t count = std::uint64_t(1 - code);
                if (done + count > size)
                    Fail("run beyond the end of a row");
                std::memset(out + done, row.u8(), std::size_t(count));
                done += count;
            }
        }
    }

    QRgb pixel(const std::vector<std::vector<std::uint8_t>>& planes, std::size_t i, int x, std::size_t row) const
    {
        switch (h_.mode) {
        case kBitmap: {
            bool black = (planes[0][row + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
            return black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        case kIndexed: return palette_[planes[0][i]];
        case kRgb: return qRgba(planes[0][i], planes[1][i], planes[2][i], planes.size() > 3 ? planes[3][i] : 255);
        case kCmyk: {
            // Stored as 255 minus the ink, so each value is already the light that passes.
            unsigned k = planes[3][i];
            auto mix = [k](unsigned v) { return int((v * k + 127) / 255); };
            return qRgb(mix(planes[0][i]), mix(planes[1][i]), mix(planes[2][i]));
        }
        default: {
            int grey = planes[0][i];
            return qRgba(grey, grey, grey, planes.size() > 1 ? planes[1][i] : 255);
        }
        }
    }

    QImage compose(const std::vector<std::vector<std::uint8_t>>& planes) const
    {
        bool alpha = (h_.mode == kRgb && planes.size() > 3) || (h_.mode == kGreyscale && planes.size() > 1);
        QImage image = NewImage(h_.width, h_.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::size_t base = std::size_t(y) * std::size_t(h_.width);
            std::size_t row = std::size_t(y) * std::size_t(rowBytes());
            for (int x = 0; x < image.width(); ++x)
                line[x] = pixel(planes, base + std::size_t(x), x, row);
        }
        return image;
    }

    ByteReader in_;
    Header h_{};
    std::vector<QRgb> palette_;
};

} // namespace

QImage ReadPhotoshop(const PictureInput& input) { return Photoshop(input.bytes).read(); }

} // namespace platform::pictures
