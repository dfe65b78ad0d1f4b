#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/pictures/PictureFormat.h"
#include "platform/pictures/RowReducer.h"

// Photoshop documents: only the merged image at the end of the file is read, which every writer stores
// whatever layers it has. Bitmap, greyscale, duotone, indexed, RGB, CMYK, Lab and multichannel at 1, 8 or
// 16 bits; greyscale and RGB also as 32-bit floating point, shown by clamping each sample to 0..1.
// Channels beyond the colour ones are saved selections and spot colours, except that a negative layer
// count or a merged-transparency block says the first of them is the merged image's transparency. The
// channels are stored one after another; a row of each at a time goes into a RowReducer, so a picture shown
// small is never held at full size.
namespace platform::pictures {
namespace {

enum Mode : std::uint16_t {
    kBitmap = 0,
    kGreyscale = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

// The sRGB encoding of a linear light level, by table: Lab pictures convert every pixel through it.
class SrgbEncoding {
public:
    SrgbEncoding()
    {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            double linear = double(i) / double(table_.size() - 1);
            double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            table_[i] = std::uint8_t(std::lround(encoded * 255));
        }
    }
    int operator()(double linear) const
    {
        double clamped = std::clamp(linear, 0.0, 1.0);
        return table_[std::size_t(std::lround(clamped * double(table_.size() - 1)))];
    }

private:
    std::array<std::uint8_t, 4096> table_{};
};

// Photoshop's Lab is relative to the D50 white; the matrix takes D50 XYZ to linear sRGB (Bradford adapted).
QRgb LabToRgb(std::uint8_t lightness, std::uint8_t aStored, std::uint8_t bStored)
{
    static const SrgbEncoding encode;
    double l = lightness * 100.0 / 255.0;
    double a = double(aStored) - 128.0;
    double b = double(bStored) - 128.0;
    double fy = (l + 16.0) / 116.0;
    double fx = fy + a / 500.0;
    double fz = fy - b / 200.0;
    constexpr double kDelta = 6.0 / 29.0;
    auto inverse = [](double t) { return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0); };
    double x = 0.9642 * inverse(fx);
    double y = inverse(fy);
    double z = 0.8249 * inverse(fz);
    double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    return qRgb(encode(r), encode(g), encode(bl));
}

struct Header {
    int channels;
    std::int64_t width, height;
    int depth;
    int mode;
};

class Photoshop {
public:
    explicit Photoshop(const PictureInput& input) : input_(input), in_(input.AllBytes()) {}

    QImage read()
    {
        readHeader();
        readColourModeData();
        in_.skip(in_.u32be()); // image resources
        transparent_ = readMergedTransparency() && h_.mode != kBitmap && h_.mode != kMultichannel
                       && h_.channels > needed();
        used_ = channelsUsed();
        // Refused as too large before the file is asked whether it holds the picture's rows.
        const QSize stored(int(h_.width), int(h_.height));
        held_ = HeldSize::For(input_, stored);
        held_.check(stored);
        int compression = in_.u16be();
        if (compression == 0)
            locateRawRows();
        else if (compression == 1)
            locatePackedRows();
        else
            Fail("unsupported Photoshop compression " + std::to_string(compression));
        return readRows();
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
        if (h_.channels < 1)
            Fail("invalid channel count");
        if (h_.depth != 1 && h_.depth != 8 && h_.depth != 16 && h_.depth != 32)
            Fail("unsupported bit depth " + std::to_string(h_.depth));
        bool known = h_.mode == kBitmap || h_.mode == kGreyscale || h_.mode == kIndexed || h_.mode == kRgb
                     || h_.mode == kCmyk || h_.mode == kMultichannel || h_.mode == kDuotone || h_.mode == kLab;
        if (!known)
            Fail("unsupported colour mode " + std::to_string(h_.mode));
        if ((h_.mode == kBitmap) != (h_.depth == 1))
            Fail("bit depth does not suit the colour mode");
        if (h_.depth == 32 && h_.mode != kGreyscale && h_.mode != kRgb)
            Fail("32-bit samples in a colour mode that cannot hold them");
        CheckStoredDimensions(h_.width, h_.height);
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
        case kLab: return 3;
        case kCmyk: return 4;
        default: return 1;
        }
    }

    // The layer and mask section, read only for whether the merged image keeps its transparency: a negative
    // layer count says so, in the layer info or in the tagged block where 16 and 32-bit documents may keep
    // their layers instead, and so does a merged-transparency block, Photoshop's way at 16 and 32 bits, where
    // its layer count stays positive.
    bool readMergedTransparency()
    {
        std::uint32_t length = in_.u32be();
        ByteReader section = in_.takeReader(length);
        if (section.remaining() < 4)
            return false;
        std::uint32_t layerInfoLength = section.u32be();
        if (layerInfoLength > section.remaining())
            return layerInfoLength >= 2 && section.remaining() >= 2 && section.s16be() < 0;
        ByteReader layerInfo = section.takeReader(layerInfoLength);
        if (layerInfo.remaining() >= 2 && layerInfo.s16be() < 0)
            return true;
        if (section.remaining() < 4)
            return false;
        std::uint32_t globalMaskLength = section.u32be();
        if (globalMaskLength > section.remaining())
            return false;
        section.skip(globalMaskLength);
        return TaggedBlocksKeepTransparency(section);
    }

    // Tagged blocks: a signature, a key, a length and the data.
    static bool TaggedBlocksKeepTransparency(ByteReader& blocks)
    {
        auto is = [](const std::uint8_t* key, const char* name) { return std::memcmp(key, name, 4) == 0; };
        while (blocks.remaining() >= 12 && IsBlockSignature(blocks, blocks.position())) {
            blocks.skip(4);
            const std::uint8_t* key = blocks.take(4);
            std::uint32_t length = blocks.u32be();
            if (length > blocks.remaining())
                return false;
            if (is(key, "Mtrn") || is(key, "Mt16") || is(key, "Mt32"))
                return true;
            const std::size_t end = blocks.position() + length;
            if ((is(key, "Lr16") || is(key, "Lr32") || is(key, "Layr")) && length >= 2 && blocks.s16be() < 0)
                return true;
            blocks.seek(NextBlockAt(blocks, end));
        }
        return false;
    }

    // Writers differ in padding a block's data to two or four bytes, so the next block is looked for at
    // each of those places.
    static std::size_t NextBlockAt(const ByteReader& blocks, std::size_t end)
    {
        for (std::size_t align : {1, 2, 4}) {
            std::size_t at = (end + align - 1) / align * align;
            if (IsBlockSignature(blocks, at))
                return at;
        }
        return end;
    }

    static bool IsBlockSignature(ByteReader blocks, std::size_t at)
    {
        if (at > blocks.size() || blocks.size() - at < 4)
            return false;
        blocks.seek(at);
        const std::uint8_t* signature = blocks.take(4);
        return std::memcmp(signature, "8BIM", 4) == 0 || std::memcmp(signature, "8B64", 4) == 0;
    }

    // The colour channels and, when the layer count says so, the first extra channel as transparency.
    int channelsUsed() const
    {
        int wanted = needed();
        if (h_.channels < wanted)
            Fail("too few channels for the colour mode");
        if (h_.mode == kMultichannel)
            return h_.channels >= 3 ? 3 : 1; // the first three as red, green and blue, else one as grey
        return transparent_ ? wanted + 1 : wanted;
    }

    std::uint64_t rowBytes() const { return (std::uint64_t(h_.width) * h_.depth + 7) / 8; }

    // A big-endian float; light beyond white (and anything not a number) is clamped.
    static std::uint8_t FloatToByte(const std::uint8_t* p)
    {
        std::uint32_t bits = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
                             | std::uint32_t(p[3]);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!(value > 0.0f))
            return 0;
        return value >= 1.0f ? 255 : std::uint8_t(std::lround(value * 255.0f));
    }

    // Raw rows lie one after another, channel after channel; all those of the channels used must be in the
    // file before anything is read.
    void locateRawRows()
    {
        rawRows_ = in_.take(rowBytes() * std::uint64_t(h_.height) * std::uint64_t(used_));
    }

    // Every row's packed length comes first, for all channels; the rows of the channels used must be in the
    // file, each long enough for its unpacked size, before anything is unpacked.
    void locatePackedRows()
    {
        std::uint64_t tableRows = std::uint64_t(h_.height) * std::uint64_t(h_.channels);
        ByteReader table = in_.takeReader(tableRows * 2);
        std::uint64_t shortestRow = (rowBytes() + 127) / 128 * 2;
        std::uint64_t total = 0;
        for (int c = 0; c < used_; ++c) {
            packedAt_.push_back(std::size_t(total));
            for (std::int64_t y = 0; y < h_.height; ++y) {
                std::uint16_t length = table.u16be();
                if (length < shortestRow)
                    Fail("packed row shorter than its picture row");
                total += length;
            }
        }
        if (total > in_.remaining())
            Fail("truncated data");
        table.seek(0);
        packedLengths_ = table.take(tableRows * 2);
        packedRows_ = in_.take(total);
        unpacked_.assign(std::size_t(used_), std::vector<std::uint8_t>(std::size_t(rowBytes())));
    }

    // Row after row of every channel used, shrunk on the way in when the picture is shown smaller.
    QImage readRows()
    {
        const int width = int(h_.width), height = int(h_.height);
        const RowAlpha alpha = transparent_ ? RowAlpha::Straight : RowAlpha::None;
        RowReducer rows = RowReducer::Holding(width, height, held_, alpha);
        if (h_.depth == 16 || h_.depth == 32)
            samples_.assign(std::size_t(used_), std::vector<std::uint8_t>(std::size_t(width)));
        std::vector<const std::uint8_t*> channels(static_cast<std::size_t>(used_));
        for (int y = 0; y < height; ++y) {
            for (int c = 0; c < used_; ++c)
                channels[std::size_t(c)] = channelRow(c, y);
            if (rows.keepsNextRow())
                composeRow(channels.data(), rows.nextRow());
            rows.rowDone();
        }
        return rows.take();
    }

    // Row y of channel c as 8-bit samples (bitmaps: as stored, a bit a pixel); rows are asked for in order.
    const std::uint8_t* channelRow(int c, int y)
    {
        const std::uint64_t bytes = rowBytes();
        const std::uint8_t* stored = nullptr;
        if (rawRows_) {
            stored = rawRows_ + (std::uint64_t(c) * std::uint64_t(h_.height) + std::uint64_t(y)) * bytes;
        } else {
            const std::uint8_t* at = packedLengths_ + 2 * (std::size_t(c) * std::size_t(h_.height) + std::size_t(y));
            const std::uint16_t length = std::uint16_t((at[0] << 8) | at[1]);
            ByteReader row(packedRows_ + packedAt_[std::size_t(c)], length);
            packedAt_[std::size_t(c)] += length;
            stored = unpacked_[std::size_t(c)].data();
            UnpackBits(row, unpacked_[std::size_t(c)].data(), bytes);
        }
        if (h_.depth == 1 || h_.depth == 8)
            return stored;
        std::vector<std::uint8_t>& samples = samples_[std::size_t(c)];
        for (std::size_t x = 0; x < samples.size(); ++x)
            samples[x] = h_.depth == 16 ? stored[2 * x] : FloatToByte(stored + 4 * x); // 16 bits: the high byte
        return samples.data();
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

    // One row of pixels from the same row of each channel used; the transparency channel, when there is
    // one, follows the colour channels.
    void composeRow(const std::uint8_t* const* s, QRgb* out) const
    {
        const int width = int(h_.width);
        switch (h_.mode) {
        case kBitmap:
            for (int x = 0; x < width; ++x)
                out[x] = (s[0][x / 8] >> (7 - x % 8)) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            break;
        case kIndexed:
            for (int x = 0; x < width; ++x)
                out[x] = palette_[s[0][x]];
            break;
        case kRgb:
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(s[0][x], s[1][x], s[2][x]);
            break;
        case kLab:
            for (int x = 0; x < width; ++x)
                out[x] = LabToRgb(s[0][x], s[1][x], s[2][x]);
            break;
        case kCmyk:
            // Stored as 255 minus the ink, so each value is already the light that passes.
            for (int x = 0; x < width; ++x) {
                const unsigned k = s[3][x];
                auto mix = [k](unsigned v) { return int((v * k + 127) / 255); };
                out[x] = qRgb(mix(s[0][x]), mix(s[1][x]), mix(s[2][x]));
            }
            break;
        default:
            if (h_.mode == kMultichannel && used_ >= 3) {
                for (int x = 0; x < width; ++x)
                    out[x] = qRgb(s[0][x], s[1][x], s[2][x]);
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = qRgb(s[0][x], s[0][x], s[0][x]);
            }
        }
        if (transparent_) {
            const std::uint8_t* alpha = s[used_ - 1];
            for (int x = 0; x < width; ++x)
                out[x] = (out[x] & 0x00ffffffu) | (QRgb(alpha[x]) << 24);
        }
    }

    const PictureInput& input_;
    ByteReader in_;
    Header h_{};
    bool transparent_ = false;
    int used_ = 0;
    HeldSize held_;
    std::vector<QRgb> palette_;
    const std::uint8_t* rawRows_ = nullptr;
    const std::uint8_t* packedRows_ = nullptr;
    const std::uint8_t* packedLengths_ = nullptr;
    std::vector<std::size_t> packedAt_; // where each channel's next packed row starts
    std::vector<std::vector<std::uint8_t>> unpacked_;
    std::vector<std::vector<std::uint8_t>> samples_;
};

} // namespace

QImage ReadPhotoshop(const PictureInput& input) { return Photoshop(input).read(); }

} // namespace platform::pictures
