#include "support/LargePictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

void BigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xff);
}

void LittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// ---- JPEG: every block after the first of its component repeats its predecessor's average and has no
// detail, so with one-bit codes for "no change" and "end of block" the rest of the picture is zero bits.

class JpegBits {
public:
    void put(std::uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((bits >> i) & 1);
    }
    void bit(std::uint32_t value)
    {
        byte_ = (byte_ << 1) | value;
        if (++filled_ == 8) {
            out_ += char(byte_);
            if (byte_ == 0xff)
                out_ += '\0';
            byte_ = 0;
            filled_ = 0;
        }
    }
    std::string finish()
    {
        while (filled_ != 0)
            bit(1);
        return std::move(out_);
    }

private:
    std::string out_;
    std::uint32_t byte_ = 0;
    int filled_ = 0;
};

int Category(int value)
{
    int magnitude = value < 0 ? -value : value, bits = 0;
    for (; magnitude; magnitude >>= 1)
        ++bits;
    return bits;
}

void Marker(std::string& out, int code, const std::string& body)
{
    out += '\xff';
    out += char(code);
    BigEndian(out, std::uint32_t(body.size() + 2), 2);
    out += body;
}

// Every quantiser 1, so a block's first coefficient is eight times its average's distance from 128.
std::string UnitQuantisers() { return std::string(1, '\0') + std::string(64, '\1'); }

std::string FrameBody(int width, int height, bool subsampled)
{
    std::string body(1, '\x08');
    BigEndian(body, std::uint32_t(height), 2);
    BigEndian(body, std::uint32_t(width), 2);
    body += '\x03';
    for (int id = 1; id <= 3; ++id)
        body += std::string{char(id), char(subsampled && id == 1 ? 0x22 : 0x11), '\0'};
    return body;
}

std::string ScanBody(int lastCoefficient)
{
    std::string body(1, '\x03');
    for (int id = 1; id <= 3; ++id)
        body += std::string{char(id), '\0'};
    body += std::string{'\0', char(lastCoefficient), '\0'};
    return body;
}

// A table of canonical codes: the first symbol one bit ("0"), the others three ("100", "101", "110").
std::string HuffmanTable(int tableClass, const std::vector<int>& symbols)
{
    std::string body(1, char(tableClass << 4));
    std::string counts(16, '\0');
    counts[0] = 1;
    counts[2] = char(symbols.size() - 1);
    body += counts;
    for (int symbol : symbols)
        body += char(symbol);
    return body;
}

// ---- PNG and TIFF

void Chunk(std::string& out, const char* type, const std::string& data)
{
    BigEndian(out, std::uint32_t(data.size()), 4);
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    BigEndian(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))), 4);
}

class Deflater {
public:
    Deflater()
    {
        if (deflateInit(&stream_, 9) != Z_OK)
            throw std::runtime_error("no deflate");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(const std::string& data, bool last = false)
    {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream_.avail_in = uInt(data.size());
        char buffer[16384];
        int result = Z_OK;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer);
            stream_.avail_out = sizeof buffer;
            result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            out_.append(buffer, sizeof buffer - stream_.avail_out);
        } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    const std::string& out() const { return out_; }

private:
    z_stream stream_{};
    std::string out_;
};

// A PNG of the given depth and colour type whose stored rows, without their filter byte, row() gives: the
// count pixels of row y at x = left, left + step, ...; the whole picture as one pass or the seven passes of
// interlacing.
std::string Png(int width, int height, int depth, int colourType, bool interlaced,
                const std::function<std::string(int y, int left, int step, int count)>& row)
{
    std::string header;
    BigEndian(header, std::uint32_t(width), 4);
    BigEndian(header, std::uint32_t(height), 4);
    header += std::string{char(depth), char(colourType), '\0', '\0', char(interlaced ? 1 : 0)};

    struct Pass {
        int left, top, across, down;
    };
    const std::vector<Pass> adam7{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const std::vector<Pass> passes = interlaced ? adam7 : std::vector<Pass>{{0, 0, 1, 1}};
    Deflater data;
    for (const Pass& pass : passes) {
        const int passWidth = width > pass.left ? (width - pass.left + pass.across - 1) / pass.across : 0;
        if (passWidth == 0)
            continue;
        for (int y = pass.top; y < height; y += pass.down)
            data.add(std::string(1, '\0') + row(y, pass.left, pass.across, passWidth));
    }
    data.add({}, true);

    std::string out = "\x89PNG\r\n\x1a\n";
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", data.out());
    Chunk(out, "IEND", {});
    return out;
}

// PackBits: runs of up to 128 equal bytes.
std::string PackedRun(std::size_t length, char value)
{
    std::string packed;
    while (length > 0) {
        const std::size_t count = length < 128 ? length : 128;
        packed += count == 1 ? '\0' : char(257 - count);
        packed += value;
        length -= count;
    }
    return packed;
}

} // namespace

std::string FlatJpeg(int width, int height, int luma, int blueDifference, int redDifference)
{
    const int firsts[3] = {8 * (luma - 128), 8 * (blueDifference - 128), 8 * (redDifference - 128)};
    std::vector<int> dcSymbols{0};
    for (int first : firsts)
        if (Category(first) != 0 && std::find(dcSymbols.begin(), dcSymbols.end(), Category(first)) == dcSymbols.end())
            dcSymbols.push_back(Category(first));
    auto dcCode = [&](int category) {
        const auto at = std::find(dcSymbols.begin(), dcSymbols.end(), category) - dcSymbols.begin();
        return at == 0 ? std::pair(0u, 1) : std::pair(std::uint32_t(0b100 + at - 1), 3);
    };

    std::string out = "\xff\xd8";
    Marker(out, 0xdb, UnitQuantisers());
    Marker(out, 0xc0, FrameBody(width, height, true));
    Marker(out, 0xc4, HuffmanTable(0, dcSymbols));
    Marker(out, 0xc4, HuffmanTable(1, {0x00}));
    Marker(out, 0xda, ScanBody(63));

    JpegBits bits;
    const long units = long((width + 15) / 16) * long((height + 15) / 16);
    for (long unit = 0; unit < units; ++unit)
        for (int block = 0; block < 6; ++block) {
            const int component = block < 4 ? 0 : block - 3;
            const bool first = unit == 0 && (component != 0 || block == 0);
            const int difference = first ? firsts[component] : 0;
            const int category = Category(difference);
            const auto [code, length] = dcCode(category);
            bits.put(code, length);
            bits.put(std::uint32_t(difference < 0 ? difference + (1 << category) - 1 : difference), category);
            bits.bit(0); // end of block
        }
    out += bits.finish();
    out += "\xff\xd9";
    return out;
}

std::string ProgressiveJpegStart(int width, int height)
{
    std::string out = "\xff\xd8";
    Marker(out, 0xdb, UnitQuantisers());
    Marker(out, 0xc2, FrameBody(width, height, false));
    Marker(out, 0xc4, HuffmanTable(0, {0}));
    Marker(out, 0xda, ScanBody(0));
    return out;
}

std::string WhitePng(int width, int height, bool interlaced)
{
    return Png(width, height, 1, 0, interlaced,
               [](int, int, int, int count) { return std::string(std::size_t(count + 7) / 8, '\xff'); });
}

std::string PngPromise(int width, int height)
{
    std::string header;
    BigEndian(header, std::uint32_t(width), 4);
    BigEndian(header, std::uint32_t(height), 4);
    header += std::string{8, 2, 0, 0, 0};
    std::string out = "\x89PNG\r\n\x1a\n";
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", {});
    Chunk(out, "IEND", {});
    return out;
}

std::string RgbaPng(int width, int height, bool interlaced, const std::function<std::uint32_t(int, int)>& colour)
{
    return Png(width, height, 8, 6, interlaced, [&](int y, int left, int step, int count) {
        std::string row;
        for (int k = 0; k < count; ++k) {
            const std::uint32_t argb = colour(left + k * step, y);
            BigEndian(row, (argb << 8) | (argb >> 24), 4);
        }
        return row;
    });
}

std::string WhiteTiff(int width, int height)
{
    const std::string row = PackedRun(std::size_t(width + 7) / 8, '\0'); // 0 is white
    const std::uint32_t entries = 9, stripAt = 8 + 2 + entries * 12 + 4;
    std::string out = "II*";
    out += '\0';
    LittleEndian(out, 8, 4);
    LittleEndian(out, entries, 2);
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
        LittleEndian(out, tag, 2);
        LittleEndian(out, type, 2);
        LittleEndian(out, 1, 4);
        LittleEndian(out, value, 4);
    };
    const std::uint32_t kShort = 3, kLong = 4;
    entry(256, kLong, std::uint32_t(width));
    entry(257, kLong, std::uint32_t(height));
    entry(258, kShort, 1);
    entry(259, kShort, 32773);
    entry(262, kShort, 0);
    entry(273, kLong, stripAt);
    entry(277, kShort, 1);
    entry(278, kLong, std::uint32_t(height));
    entry(279, kLong, std::uint32_t(row.size() * std::size_t(height)));
    LittleEndian(out, 0, 4);
    out.reserve(out.size() + row.size() * std::size_t(height));
    for (int y = 0; y < height; ++y)
        out += row;
    return out;
}

std::string FlatPhotoshop(int width, int height, int red, int green, int blue)
{
    std::string out = "8BPS";
    BigEndian(out, 1, 2);
    out += std::string(6, '\0');
    BigEndian(out, 3, 2);
    BigEndian(out, std::uint32_t(height), 4);
    BigEndian(out, std::uint32_t(width), 4);
    BigEndian(out, 8, 2);
    BigEndian(out, 3, 2);
    out += std::string(12, '\0'); // no colour mode data, no resources, no layers
    BigEndian(out, 1, 2);
    const std::string rows[] = {PackedRun(std::size_t(width), char(red)), PackedRun(std::size_t(width), char(green)),
                                PackedRun(std::size_t(width), char(blue))};
    for (const std::string& row : rows)
        for (int y = 0; y < height; ++y)
            BigEndian(out, std::uint32_t(row.size()), 2);
    for (const std::string& row : rows)
        for (int y = 0; y < height; ++y)
            out += row;
    return out;
}

} // namespace testsupport
