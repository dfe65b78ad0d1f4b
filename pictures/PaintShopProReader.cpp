#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <zlib.h>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Paint Shop Pro documents of file format 4 and later (Paint Shop Pro 6 on). The composite image that
// the program stores beside the layers is read when present; otherwise the visible raster layers are
// merged with their opacity and transparency masks, which is what the program itself shows. Either is
// made a row at a time, every layer's channels unpacked row by row beside the others, and goes into the
// held size as it comes.
namespace pictures {
namespace {

constexpr char kSignature[] = "Paint Shop Pro Image File\n\x1a";
constexpr std::size_t kSignatureSize = 32;

enum BlockId : std::uint16_t {
    kImageAttributes = 0,
    kPalette = 2,
    kLayerStart = 3,
    kLayer = 4,
    kChannel = 5,
    kCompositeImage = 9,
    kCompositeBank = 16,
    kCompositeAttributes = 17,
};

enum Compression : std::uint16_t { kNone = 0, kRle = 1, kLz77 = 2 };

enum ChannelType : std::uint16_t { kIndexed = 0, kRed = 1, kGreen = 2, kBlue = 3 };
enum BitmapType : std::uint16_t { kImageBitmap = 0, kTransparencyMask = 1 };

struct Block {
    std::uint16_t id;
    SourceReader body;
};

// Blocks start with "~BK\0", their kind and the length of what follows.
std::optional<Block> NextBlock(SourceReader& in)
{
    if (in.remaining() < 10)
        return std::nullopt;
    if (std::memcmp(in.take(4), "~BK\0", 4) != 0)
        Fail("damaged block header");
    std::uint16_t id = in.u16le();
    std::uint32_t length = in.u32le();
    return Block{id, in.takeReader(length)};
}

// Later formats keep blocks of their own (a layer's extension) between a block's chunks; none is needed here.
void SkipBlocks(SourceReader& body)
{
    while (body.remaining() >= 10) {
        const std::size_t start = body.position();
        if (std::memcmp(body.take(4), "~BK\0", 4) != 0) {
            body.seek(start);
            return;
        }
        body.seek(start);
        NextBlock(body);
    }
}

// A block's fixed fields sit in a chunk that begins with its own length, so later versions can add
// fields that older readers skip.
SourceReader Chunk(SourceReader& body)
{
    std::uint32_t length = body.u32le();
    if (length < 4)
        Fail("damaged chunk length");
    return body.takeReader(length - 4);
}

struct Attributes {
    std::int64_t width = 0, height = 0;
    std::uint16_t compression = kNone;
    int bitDepth = 24;
    bool greyscale = false;
};

// A channel as the file stores it; its bytes are unpacked only as its rows are painted.
struct Channel {
    std::uint16_t bitmapType;
    std::uint16_t channelType;
    std::uint16_t compression;
    std::uint32_t size; // unpacked
    SourceReader stored;
};

// A channel's rows one at a time, so that a large layer is never held unpacked beside the picture.
class ChannelRows {
public:
    ChannelRows(const Channel& channel, std::size_t stride)
        : compression_(channel.compression), stored_(channel.stored), row_(stride)
    {
        if (compression_ != kLz77)
            return;
        if (inflateInit(&stream_) != Z_OK)
            Fail("out of memory");
        inflating_ = true;
    }
    ~ChannelRows()
    {
        if (inflating_)
            inflateEnd(&stream_);
    }
    ChannelRows(const ChannelRows&) = delete;
    ChannelRows& operator=(const ChannelRows&) = delete;

    const std::uint8_t* next()
    {
        switch (compression_) {
        case kNone: return stored_.take(row_.size());
        case kRle: unpackRle(); break;
        default: inflateRow(); break;
        }
        return row_.data();
    }

private:
    // A code above 128 repeats the next byte that many times less 128, any other copies that many bytes;
    // runs may cross rows.
    void unpackRle()
    {
        for (std::size_t filled = 0; filled < row_.size();) {
            if (runLeft_ == 0) {
                const std::uint8_t code = stored_.u8();
                literal_ = code <= 128;
                runLeft_ = literal_ ? code : code - 128u;
                if (!literal_)
                    runValue_ = stored_.u8();
            }
            const std::size_t count = std::min(runLeft_, row_.size() - filled);
            if (literal_)
                std::memcpy(row_.data() + filled, stored_.take(count), count);
            else
                std::memset(row_.data() + filled, runValue_, count);
            filled += count;
            runLeft_ -= count;
        }
    }

    // The compressed bytes are taken a piece at a time, as inflating needs them.
    void inflateRow()
    {
        stream_.next_out = row_.data();
        stream_.avail_out = uInt(row_.size());
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !stored_.atEnd()) {
                const std::uint64_t piece = std::min<std::uint64_t>(SourceReader::kPiece, stored_.remaining());
                stream_.next_in = const_cast<Bytef*>(stored_.take(piece));
                stream_.avail_in = uInt(piece);
            }
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result != Z_OK && !(result == Z_STREAM_END && stream_.avail_out == 0))
                Fail("damaged compressed channel");
        }
    }

    std::uint16_t compression_;
    SourceReader stored_;
    std::vector<std::uint8_t> row_;
    std::size_t runLeft_ = 0;
    bool literal_ = false;
    std::uint8_t runValue_ = 0;
    z_stream stream_{};
    bool inflating_ = false;
};

// Rows of 1, 4 and 8-bit bitmaps may be padded to four bytes, as in Windows bitmaps: the channel's size
// tells which.
std::size_t RowStride(const Channel& channel, int width, int height, int depth)
{
    std::size_t plain = (std::size_t(width) * depth + 7) / 8;
    std::size_t padded = (plain + 3) / 4 * 4;
    std::size_t rows = std::size_t(height);
    if (channel.size < plain * rows)
        Fail("channel shorter than its bitmap");
    return channel.size >= padded * rows ? padded : plain;
}

std::uint8_t SampleAt(const std::uint8_t* row, int x, int depth)
{
    std::size_t bit = std::size_t(x) * depth;
    std::uint8_t byte = row[bit / 8];
    return depth == 8 ? byte : std::uint8_t((byte >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
}

// A bitmap to paint: a layer's, or the composite image's, and where it goes on the canvas.
struct Bitmap {
    QRect place;
    int opacity = 255;
    std::vector<Channel> channels;
};

// The rows of one bitmap, unpacked one at a time from each of its channels and painted over the canvas's.
class BitmapRows {
public:
    BitmapRows(const Bitmap& bitmap, int depth, bool greyscale, const std::vector<QRgb>& palette)
        : place_(bitmap.place), opacity_(bitmap.opacity), greyscale_(greyscale), palette_(palette)
    {
        const Channel* red = nullptr;
        const Channel* green = nullptr;
        const Channel* blue = nullptr;
        const Channel* indexed = nullptr;
        const Channel* mask = nullptr;
        for (const Channel& c : bitmap.channels) {
            if (c.bitmapType == kTransparencyMask)
                mask = &c;
            else if (c.bitmapType == kImageBitmap && c.channelType == kRed)
                red = &c;
            else if (c.bitmapType == kImageBitmap && c.channelType == kGreen)
                green = &c;
            else if (c.bitmapType == kImageBitmap && c.channelType == kBlue)
                blue = &c;
            else if (c.bitmapType == kImageBitmap && c.channelType == kIndexed)
                indexed = &c;
        }
        const bool trueColour = red && green && blue;
        if (!trueColour && !indexed)
            Fail("a bitmap without colour channels");
        depth_ = trueColour ? 8 : depth == 24 ? 8 : depth;
        const int w = place_.width(), h = place_.height();
        auto rowsOf = [&](const Channel* channel, int bits) {
            return channel ? std::make_unique<ChannelRows>(*channel, RowStride(*channel, w, h, bits)) : nullptr;
        };
        if (trueColour) {
            red_ = rowsOf(red, 8);
            green_ = rowsOf(green, 8);
            blue_ = rowsOf(blue, 8);
        } else {
            indexed_ = rowsOf(indexed, depth_);
        }
        mask_ = rowsOf(mask, 8);
    }

    const QRect& place() const { return place_; }

    // Paints the bitmap's next row over the canvas row it falls on, of a canvas width pixels wide.
    void paintNextRow(QRgb* canvas, int width)
    {
        const std::uint8_t* r = red_ ? red_->next() : nullptr;
        const std::uint8_t* g = green_ ? green_->next() : nullptr;
        const std::uint8_t* b = blue_ ? blue_->next() : nullptr;
        const std::uint8_t* i = indexed_ ? indexed_->next() : nullptr;
        const std::uint8_t* m = mask_ ? mask_->next() : nullptr;
        if (!canvas)
            return;
        const int left = std::max(0, -place_.left()), right = std::min(place_.width(), width - place_.left());
        for (int x = left; x < right; ++x) {
            QRgb colour;
            if (r) {
                colour = qRgb(r[x], g[x], b[x]);
            } else {
                std::uint8_t v = SampleAt(i, x, depth_);
                colour = greyscale_ || palette_.empty() ? qRgb(v, v, v) : palette_[v];
            }
            const int alpha = (m ? m[x] : 255) * opacity_ / 255;
            QRgb& below = canvas[place_.left() + x];
            below = Over(colour, alpha, below);
        }
    }

private:
    static QRgb Over(QRgb colour, int alpha, QRgb below)
    {
        int belowAlpha = qAlpha(below);
        int outAlpha = alpha + belowAlpha * (255 - alpha) / 255;
        if (outAlpha == 0)
            return qRgba(0, 0, 0, 0);
        auto mix = [&](int top, int bottom) {
            return (top * alpha + bottom * belowAlpha * (255 - alpha) / 255) / outAlpha;
        };
        return qRgba(mix(qRed(colour), qRed(below)), mix(qGreen(colour), qGreen(below)),
                     mix(qBlue(colour), qBlue(below)), outAlpha);
    }

    QRect place_;
    int opacity_;
    bool greyscale_;
    const std::vector<QRgb>& palette_;
    int depth_ = 8;
    std::unique_ptr<ChannelRows> red_, green_, blue_, indexed_, mask_;
};

class PaintShopPro {
public:
    explicit PaintShopPro(const PictureInput& input) : input_(input), in_(input.source) {}

    QImage read()
    {
        const std::uint8_t* signature = in_.take(kSignatureSize);
        if (std::memcmp(signature, kSignature, sizeof kSignature - 1) != 0)
            Fail("not a Paint Shop Pro file");
        int major = in_.u16le();
        in_.u16le();
        if (major < 4)
            Fail("Paint Shop Pro files before version 6 are not supported");

        bool haveAttributes = false;
        std::optional<SourceReader> layers;
        while (auto block = NextBlock(in_)) {
            if (block->id == kImageAttributes) {
                readAttributes(block->body);
                haveAttributes = true;
            } else if (block->id == kPalette) {
                readPalette(block->body);
            } else if (block->id == kCompositeBank && haveAttributes) {
                if (std::optional<Bitmap> composite = readCompositeBank(block->body))
                    return paint({*composite});
            } else if (block->id == kLayerStart && haveAttributes) {
                layers.emplace(block->body);
            }
        }
        if (layers)
            return paint(readLayers(*layers));
        Fail(haveAttributes ? "no image in the file" : "the image attributes are missing");
    }

private:
    void readAttributes(SourceReader& body)
    {
        SourceReader chunk = Chunk(body);
        a_.width = chunk.s32le();
        a_.height = chunk.s32le();
        chunk.skip(8 + 1); // resolution and its unit
        a_.compression = chunk.u16le();
        a_.bitDepth = chunk.u16le();
        chunk.skip(2 + 4); // planes, colours
        a_.greyscale = chunk.u8() != 0;
        if (a_.compression > kLz77)
            Fail("unsupported Paint Shop Pro compression " + std::to_string(a_.compression));
        if (a_.bitDepth != 1 && a_.bitDepth != 4 && a_.bitDepth != 8 && a_.bitDepth != 24)
            Fail("unsupported bit depth " + std::to_string(a_.bitDepth));
        held_ = HeldFor(input_, a_.width, a_.height);
        // Deflate compresses most of the three; every channel's size is checked against its data too.
        CheckStoredRoom(a_.width, a_.height, in_.size(), kMostInflatedPerByte);
    }

    void readPalette(SourceReader& body)
    {
        SourceReader chunk = Chunk(body);
        std::uint32_t count = std::min<std::uint32_t>(chunk.u32le(), 256);
        palette_.assign(256, qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = body.take(4);
            palette_[i] = qRgb(entry[2], entry[1], entry[0]);
        }
    }

    // The channel's stored bytes, checked to be able to hold its size: a run of two bytes makes at most
    // 127, deflate at most 1032 bytes of one.
    Channel readChannel(SourceReader& body, std::uint64_t expectedPixels)
    {
        SourceReader chunk = Chunk(body);
        std::uint32_t compressedSize = chunk.u32le();
        std::uint32_t size = chunk.u32le();
        std::uint16_t bitmapType = chunk.u16le();
        std::uint16_t channelType = chunk.u16le();
        if (size > expectedPixels * 2 + 4096)
            Fail("channel larger than its bitmap");
        if (a_.compression == kRle) {
            if (size / 127 > body.remaining())
                Fail("truncated data");
            return Channel{bitmapType, channelType, kRle, size, body.takeReader(body.remaining())};
        }
        if (a_.compression == kLz77) {
            SourceReader stored = body.takeReader(compressedSize);
            if (size > std::uint64_t(compressedSize) * kMostInflatedPerByte + 64)
                Fail("damaged compressed channel");
            return Channel{bitmapType, channelType, kLz77, size, stored};
        }
        return Channel{bitmapType, channelType, kNone, size, body.takeReader(size)};
    }

    std::vector<Channel> readChannels(SourceReader& body, std::uint64_t pixels)
    {
        std::vector<Channel> channels;
        while (auto block = NextBlock(body))
            if (block->id == kChannel)
                channels.push_back(readChannel(block->body, pixels));
            else if (block->id == kPalette)
                readPalette(block->body);
        return channels;
    }

    // Each composite has an attributes block, then a block of its bitmap: its channels after a chunk of
    // their counts, or JPEG data, which is not read (the layers are then). Channels kept in the attributes
    // block itself are read too.
    std::optional<Bitmap> readCompositeBank(SourceReader& body)
    {
        Chunk(body); // the number of composites, which the blocks themselves tell
        const std::uint64_t pixels = std::uint64_t(a_.width) * std::uint64_t(a_.height);
        const QRect place(0, 0, int(a_.width), int(a_.height));
        bool wholeAttributes = false; // the last attributes were of the full-size composite
        while (auto block = NextBlock(body)) {
            if (block->id == kCompositeAttributes) {
                SourceReader chunk = Chunk(block->body);
                std::int64_t width = chunk.s32le();
                std::int64_t height = chunk.s32le();
                chunk.skip(2 + 2 + 2 + 4); // depth, compression, planes, colours
                std::uint16_t kind = chunk.u16le();
                wholeAttributes = kind == 0 && width == a_.width && height == a_.height; // else a thumbnail
                if (!wholeAttributes)
                    continue;
                std::vector<Channel> channels = readChannels(block->body, pixels);
                if (!channels.empty())
                    return Bitmap{place, 255, std::move(channels)};
            } else if (block->id == kCompositeImage && wholeAttributes) {
                Chunk(block->body); // the numbers of bitmaps and channels, which the blocks tell
                std::vector<Channel> channels = readChannels(block->body, pixels);
                if (!channels.empty())
                    return Bitmap{place, 255, std::move(channels)};
                wholeAttributes = false;
            } else {
                wholeAttributes = false;
            }
        }
        return std::nullopt;
    }

    // The raster layers that have pixels, bottom first; hidden ones only count as having been there.
    std::vector<Bitmap> readLayers(SourceReader& body)
    {
        std::vector<Bitmap> visible;
        bool anyRaster = false;
        while (auto block = NextBlock(body)) {
            if (block->id != kLayer)
                continue;
            SourceReader info = Chunk(block->body);
            info.skip(info.u16le()); // name
            info.u8();               // layer type
            QRect layer = ReadRect(info);
            QRect saved = ReadRect(info);
            int opacity = info.u8();
            info.u8(); // blend mode: every mode is drawn as normal
            bool isVisible = info.u8() & 1;
            SkipBlocks(block->body);
            SourceReader bitmapInfo = Chunk(block->body);
            (void)bitmapInfo;
            QRect place = saved.translated(layer.topLeft());
            if (saved.isEmpty())
                continue;
            CheckStoredRoom(saved.width(), saved.height(), in_.size(), kMostInflatedPerByte);
            std::vector<Channel> channels =
                readChannels(block->body, std::uint64_t(saved.width()) * std::uint64_t(saved.height()));
            if (channels.empty())
                continue;
            anyRaster = true;
            if (isVisible)
                visible.push_back(Bitmap{place, opacity, std::move(channels)});
        }
        if (!anyRaster)
            Fail("no raster layer in the file");
        return visible;
    }

    // Each canvas row starts transparent and takes the rows of the bitmaps that cross it, bottom first.
    // A bitmap's rows above the canvas are unpacked and passed over first.
    QImage paint(const std::vector<Bitmap>& bitmaps)
    {
        // Channels of deflated rows keep their compressor's state while they are read beside each other, and
        // each holds a row of its bitmap.
        std::size_t channels = 0;
        std::uint64_t rowBytes = 0;
        for (const Bitmap& bitmap : bitmaps) {
            channels += bitmap.channels.size();
            rowBytes += std::uint64_t(bitmap.place.width()) * bitmap.channels.size();
        }
        if (channels > kMaxChannelsAtOnce)
            Fail("too many layers to merge");
        CheckRowBytes(rowBytes, in_.size());
        std::vector<BitmapRows> rows;
        rows.reserve(bitmaps.size());
        for (const Bitmap& bitmap : bitmaps) {
            rows.emplace_back(bitmap, a_.bitDepth, a_.greyscale, palette_);
            for (int y = bitmap.place.top(); y < 0 && y <= bitmap.place.bottom(); ++y)
                rows.back().paintNextRow(nullptr, 0);
        }
        PictureRows canvas(int(a_.width), int(a_.height), held_, RowAlpha::Straight);
        std::vector<QRgb> line(std::size_t(a_.width));
        return canvas.ReadWhole([&](PictureRows& r) {
            const int y = r.rowsDone();
            std::fill(line.begin(), line.end(), qRgba(0, 0, 0, 0));
            for (BitmapRows& bitmap : rows)
                if (y >= bitmap.place().top() && y <= bitmap.place().bottom())
                    bitmap.paintNextRow(line.data(), r.width());
            if (r.keepsNextRow())
                std::copy(line.begin(), line.end(), r.nextRow());
            r.rowDone();
        });
    }

    static QRect ReadRect(SourceReader& in)
    {
        std::int64_t left = in.s32le(), top = in.s32le(), right = in.s32le(), bottom = in.s32le();
        if (right < left || bottom < top || right - left > kMaxPixels || bottom - top > kMaxPixels
            || std::abs(left) > kMaxPixels || std::abs(top) > kMaxPixels)
            Fail("damaged layer rectangle");
        return QRect(int(left), int(top), int(right - left), int(bottom - top));
    }

    // Bitmaps read beside each other: enough for any document a person makes, few enough that their
    // unpacking state stays small.
    static constexpr std::size_t kMaxChannelsAtOnce = 512;

    const PictureInput& input_;
    SourceReader in_;
    Attributes a_;
    HeldSize held_;
    std::vector<QRgb> palette_;
};

} // namespace

QImage ReadPaintShopPro(const PictureInput& input) { return PaintShopPro(input).read(); }

} // namespace pictures
