#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "pictures/LabColour.h"
#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"
#include "pictures/SourceReader.h"

// Photoshop documents: only the merged image at the end of the file is read, which every writer stores
// whatever layers it has. Bitmap, greyscale, duotone, indexed, RGB, CMYK, Lab and multichannel at 1, 8 or
// 16 bits; greyscale and RGB also as 32-bit floating point, shown by clamping each sample to 0..1.
// Channels beyond the colour ones are saved selections and spot colours, except that a negative layer
// count or a merged-transparency block says the first of them is the merged image's transparency. The
// channels are stored one after another, so each is read through a cursor of its own, a row at a time; the
// rows of all go into a RowReducer, so a picture shown small is never held at full size, nor the file.
// Where the merged image has transparency, its colours are stored matted with white; they are un-matted.
namespace pictures {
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

struct Header {
    int channels;
    std::int64_t width, height;
    int depth;
    int mode;
};

class Photoshop {
public:
    explicit Photoshop(const PictureInput& input) : input_(input), in_(input.source) {}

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
        // A row of each channel used as stored, as 8-bit samples and (to un-matte) as 16-bit levels, and one
        // of pixels.
        const std::uint64_t levelBytes = unmattesWide() ? 2 * std::uint64_t(h_.width) : 0;
        CheckRowBytes(std::uint64_t(used_) * (rowBytes() + std::uint64_t(h_.width) + levelBytes)
                          + std::uint64_t(h_.width) * 4,
                      input_.source.size());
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
        if (h_.mode != kIndexed) {
            in_.skip(length);
            return;
        }
        if (length < 768)
            Fail("indexed picture without a palette");
        const std::uint8_t* data = in_.take(768);
        in_.skip(length - 768);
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
        SourceReader section = in_.takeReader(length);
        if (section.remaining() < 4)
            return false;
        std::uint32_t layerInfoLength = section.u32be();
        if (layerInfoLength > section.remaining())
            return layerInfoLength >= 2 && section.remaining() >= 2 && section.s16be() < 0;
        SourceReader layerInfo = section.takeReader(layerInfoLength);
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
    static bool TaggedBlocksKeepTransparency(SourceReader& blocks)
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
            const std::uint64_t end = blocks.position() + length;
            if ((is(key, "Lr16") || is(key, "Lr32") || is(key, "Layr")) && length >= 2 && blocks.s16be() < 0)
                return true;
            blocks.seek(NextBlockAt(blocks, end));
        }
        return false;
    }

    // Writers differ in padding a block's data to two or four bytes, so the next block is looked for at
    // each of those places.
    static std::uint64_t NextBlockAt(SourceReader& blocks, std::uint64_t end)
    {
        for (std::uint64_t align : {1, 2, 4}) {
            std::uint64_t at = (end + align - 1) / align * align;
            if (IsBlockSignature(blocks, at))
                return at;
        }
        return end;
    }

    // Looks without moving: the reader stays where it was.
    static bool IsBlockSignature(SourceReader& blocks, std::uint64_t at)
    {
        if (at > blocks.size() || blocks.size() - at < 4)
            return false;
        const std::uint64_t was = blocks.position();
        blocks.seek(at);
        const std::uint8_t* signature = blocks.take(4);
        const bool found = std::memcmp(signature, "8BIM", 4) == 0 || std::memcmp(signature, "8B64", 4) == 0;
        blocks.seek(was);
        return found;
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

    // A big-endian float as a level from 0 to top; light beyond white (and anything not a number) is clamped.
    template <typename Level>
    static Level FloatToLevel(const std::uint8_t* p, float top)
    {
        std::uint32_t bits = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
                             | std::uint32_t(p[3]);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!(value > 0.0f))
            return 0;
        return value >= 1.0f ? Level(top) : Level(std::lround(value * top));
    }

    // Deeper samples are un-matted before they are cut to 8 bits: cut first, a faint pixel's colour would
    // come out many levels off.
    bool unmattesWide() const { return transparent_ && h_.mode != kIndexed && (h_.depth == 16 || h_.depth == 32); }

    // Raw rows lie one after another, channel after channel; all those of the channels used must be in the
    // file before anything is read. Each channel is read through a cursor of its own.
    void locateRawRows()
    {
        const std::uint64_t channelBytes = rowBytes() * std::uint64_t(h_.height);
        if (channelBytes * std::uint64_t(used_) > in_.remaining())
            Fail("truncated data");
        for (int c = 0; c < used_; ++c)
            rows_.emplace_back(in_.takeReader(channelBytes));
    }

    // Every row's packed length comes first, for all channels; the rows of the channels used must be in the
    // file, each long enough for its unpacked size, before anything is unpacked. Each channel's lengths and
    // rows are read through cursors of their own.
    void locatePackedRows()
    {
        const std::uint64_t tableBytes = std::uint64_t(h_.height) * 2;
        SourceReader table = in_.takeReader(tableBytes * std::uint64_t(h_.channels));
        const std::uint64_t shortestRow = (rowBytes() + 127) / 128 * 2;
        std::vector<std::uint64_t> channelBytes;
        for (int c = 0; c < used_; ++c) {
            std::uint64_t total = 0;
            for (std::int64_t y = 0; y < h_.height; ++y) {
                std::uint16_t length = table.u16be();
                if (length < shortestRow)
                    Fail("packed row shorter than its picture row");
                total += length;
            }
            channelBytes.push_back(total);
        }
        std::uint64_t total = 0;
        for (std::uint64_t bytes : channelBytes)
            total += bytes;
        if (total > in_.remaining())
            Fail("truncated data");
        table.seek(0);
        for (int c = 0; c < used_; ++c) {
            lengths_.emplace_back(table.takeReader(tableBytes));
            rows_.emplace_back(in_.takeReader(channelBytes[std::size_t(c)]));
        }
        unpacked_.assign(std::size_t(used_), std::vector<std::uint8_t>(std::size_t(rowBytes())));
    }

    // Row after row of every channel used, shrunk on the way in when the picture is shown smaller.
    QImage readRows()
    {
        const int width = int(h_.width), height = int(h_.height);
        const RowAlpha alpha = transparent_ ? RowAlpha::Straight : RowAlpha::None;
        RowReducer rows = RowReducer::Holding(width, height, held_, alpha);
        if (h_.depth == 16 || h_.depth == 32 || transparent_)
            samples_.assign(std::size_t(used_), std::vector<std::uint8_t>(std::size_t(width)));
        if (unmattesWide())
            levels_.assign(std::size_t(used_), std::vector<std::uint16_t>(std::size_t(width)));
        std::vector<const std::uint8_t*> channels(static_cast<std::size_t>(used_));
        for (int y = 0; y < height; ++y) {
            for (int c = 0; c < used_; ++c)
                channels[std::size_t(c)] = channelRow(c);
            if (rows.keepsNextRow()) {
                if (transparent_ && h_.mode != kIndexed)
                    unmatte();
                composeRow(channels.data(), rows.nextRow());
            }
            rows.rowDone();
        }
        return rows.take();
    }

    // The next row of channel c as 8-bit samples (bitmaps: as stored, a bit a pixel), in samples_ where it
    // had to be made or is to be un-matted.
    const std::uint8_t* channelRow(int c)
    {
        const std::uint64_t bytes = rowBytes();
        SourceReader& in = rows_[std::size_t(c)];
        const std::uint8_t* stored = nullptr;
        if (lengths_.empty()) {
            stored = in.take(bytes);
        } else {
            const std::uint16_t length = lengths_[std::size_t(c)].u16be();
            ByteReader row(in.take(length), length);
            stored = unpacked_[std::size_t(c)].data();
            UnpackBits(row, unpacked_[std::size_t(c)].data(), bytes);
        }
        if (samples_.empty() || h_.depth == 1)
            return stored;
        std::vector<std::uint8_t>& samples = samples_[std::size_t(c)];
        for (std::size_t x = 0; x < samples.size(); ++x)
            samples[x] = h_.depth == 8    ? stored[x]
                         : h_.depth == 16 ? stored[2 * x] // the high byte
                                          : FloatToLevel<std::uint8_t>(stored + 4 * x, 255.0f);
        if (!levels_.empty()) {
            std::vector<std::uint16_t>& levels = levels_[std::size_t(c)];
            for (std::size_t x = 0; x < levels.size(); ++x)
                levels[x] = h_.depth == 16 ? std::uint16_t((stored[2 * x] << 8) | stored[2 * x + 1])
                                           : FloatToLevel<std::uint16_t>(stored + 4 * x, 65535.0f);
        }
        return samples.data();
    }

    // Photoshop mattes the merged image's colours with white where it is transparent: colour = stored
    // less the white that shows through, over the alpha. White is 255 in every stored channel (CMYK keeps
    // 255 for no ink), but 128 in Lab's colour differences; palette indices are no colours to un-matte.
    void unmatte()
    {
        if (!levels_.empty()) {
            unmatteWide();
            return;
        }
        const int colours = used_ - 1;
        const std::uint8_t* alpha = samples_[std::size_t(colours)].data();
        for (int c = 0; c < colours; ++c) {
            std::uint8_t* samples = samples_[std::size_t(c)].data();
            const int white = h_.mode == kLab && c > 0 ? 128 : 255;
            for (std::int64_t x = 0; x < h_.width; ++x) {
                // Where nothing shows or all of it does, there is nothing to un-matte.
                const int a = alpha[x];
                if (a == 0 || a == 255)
                    continue;
                const int colour = ((samples[x] * 255 - (255 - a) * white) * 2 + a) / (2 * a);
                samples[x] = std::uint8_t(std::clamp(colour, 0, 255));
            }
        }
    }

    // The same on 16-bit levels, each result cut to 8 bits; Lab's colour differences are white at 32768.
    void unmatteWide()
    {
        const int colours = used_ - 1;
        const std::uint16_t* alpha = levels_[std::size_t(colours)].data();
        for (int c = 0; c < colours; ++c) {
            const std::uint16_t* levels = levels_[std::size_t(c)].data();
            std::uint8_t* samples = samples_[std::size_t(c)].data();
            const std::int64_t white = h_.mode == kLab && c > 0 ? 32768 : 65535;
            for (std::int64_t x = 0; x < h_.width; ++x) {
                const std::int64_t a = alpha[x];
                if (a == 0 || a == 65535)
                    continue;
                const std::int64_t shown = std::int64_t(levels[x]) * 65535 - (65535 - a) * white;
                const std::int64_t colour = (2 * shown + 257 * a) / (2 * 257 * a);
                samples[x] = std::uint8_t(std::clamp<std::int64_t>(shown < 0 ? 0 : colour, 0, 255));
            }
        }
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
                out[x] = LabToRgb(s[0][x] * 100.0 / 255.0, s[1][x] - 128.0, s[2][x] - 128.0);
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
    SourceReader in_;
    Header h_{};
    bool transparent_ = false;
    int used_ = 0;
    HeldSize held_;
    std::vector<QRgb> palette_;
    std::vector<SourceReader> rows_;    // each channel's rows, packed or raw
    std::vector<SourceReader> lengths_; // each channel's packed row lengths; none for raw rows
    std::vector<std::vector<std::uint8_t>> unpacked_;
    std::vector<std::vector<std::uint8_t>> samples_;
    std::vector<std::vector<std::uint16_t>> levels_; // 16-bit levels of each channel used, kept to un-matte
};

} // namespace

QImage ReadPhotoshop(const PictureInput& input) { return Photoshop(input).read(); }

} // namespace pictures
