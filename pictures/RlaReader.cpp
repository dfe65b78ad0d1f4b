#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Wavefront RLA renderings: a 740-byte big-endian header, a table of scan-line offsets (bottom row
// first), and per scan line each colour and matte channel as its own block. Integer channels of 1 to 32
// bits and 32-bit floating-point channels are read; the first matte channel becomes the transparency.
// Colour is stored premultiplied by the matte raised to the gamma the header gives (writers that give a
// gamma of 2.2 multiply by the matte's 2.2th power; without a gamma, by the matte itself), so that is
// divided out again.
namespace pictures {
namespace {

constexpr std::size_t kHeaderSize = 740;
constexpr std::size_t kGammaOffset = 28;
constexpr std::size_t kGammaLength = 16;
constexpr std::size_t kColourBitsOffset = 658;
// Gammas outside these are no display's, and the header is taken to give none.
constexpr double kLeastGamma = 0.1;
constexpr double kMostGamma = 10.0;

enum ChannelType : std::int16_t { kByte = 0, kWord = 1, kDoubleWord = 2, kFloat = 4 };

// How one group of channels (colour or matte) is stored.
struct ChannelFormat {
    int type = kByte;
    int bits = 8;

    int sampleBytes() const
    {
        if (type == kFloat)
            return 4;
        if (type == kWord)
            return 2;
        if (type == kDoubleWord)
            return 4;
        return bits > 16 ? 4 : bits > 8 ? 2 : 1; // some writers leave the type at bytes for deeper samples
    }
    double maximum() const { return type == kFloat ? 1.0 : std::ldexp(1.0, bits) - 1.0; }

    static ChannelFormat Read(int type, int bits)
    {
        ChannelFormat format{type, bits == 0 ? 8 : bits};
        bool known = type == kByte || type == kWord || type == kDoubleWord || type == kFloat;
        bool fits = type == kFloat ? format.bits == 32 : format.bits >= 1 && format.bits <= format.sampleBytes() * 8;
        if (!known || !fits)
            Fail("unsupported RLA sample format");
        return format;
    }
};

// Each count byte, read as signed, repeats the next byte count + 1 times when not negative and copies
// -count bytes when negative. One span fills one byte of every sample in the row.
void UnpackSpan(ByteReader& block, std::uint8_t* out, int width, int stride)
{
    int x = 0;
    while (x < width) {
        int count = block.s8();
        if (count >= 0) {
            std::uint8_t value = block.u8();
            for (int i = 0; i <= count && x < width; ++i)
                out[std::size_t(x++) * std::size_t(stride)] = value;
        } else {
            const std::uint8_t* values = block.take(std::uint64_t(-count));
            for (int i = 0; i < -count && x < width; ++i)
                out[std::size_t(x++) * std::size_t(stride)] = values[i];
        }
    }
}

// Floating-point samples are stored whole, not run-length encoded. Writers disagree on their byte order
// and the file does not say it; of the two, the order that gives more samples of a picture's magnitude over
// the whole file is taken, ties going to the format's own big-endian order. A single row can tie where the
// file does not. Light is not negative: read in the wrong order, half the samples would be.
struct FloatOrderVotes {
    std::int64_t big = 0, little = 0;

    void count(const std::uint8_t* data, int width)
    {
        auto plausible = [](std::uint32_t bits) {
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value == 0.0f || (value > 1e-6f && value < 1e6f);
        };
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = data + 4 * std::size_t(x);
            big += plausible((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]);
            little += plausible((std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0]);
        }
    }
    bool littleEndian() const { return little > big; }
};

// A scan line starts at its offset; one whose offset or data lies beyond the end is where a file cut short
// ends.
void SeekScanLine(SourceReader& in, std::uint32_t offset)
{
    if (offset >= in.size())
        throw DataEnded();
    in.seek(offset);
}

// The next block of one channel of a scan line: its length, then its bytes, valid until in is read again.
ByteReader ChannelBlock(SourceReader& in)
{
    const std::uint8_t* field = TakeBeforeEnd(in, 2);
    const std::uint64_t length = std::uint64_t(field[0]) << 8 | field[1];
    return ByteReader(TakeBeforeEnd(in, length), std::size_t(length));
}

// One channel of one row, as fractions of its maximum; floating-point samples in the file's byte order.
void ReadChannel(SourceReader& in, const ChannelFormat& format, int width, bool littleEndianFloats,
                 std::vector<std::uint8_t>& bytes, double* out)
{
    ByteReader block = ChannelBlock(in);
    const std::size_t length = block.size();
    int size = format.sampleBytes();
    bytes.resize(std::size_t(width) * std::size_t(size));
    if (format.type == kFloat) {
        if (length != bytes.size())
            Fail("damaged floating-point RLA channel");
        const std::uint8_t* data = block.take(length);
        const bool little = littleEndianFloats;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = data + 4 * std::size_t(x);
            std::uint32_t bits = little ? (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16)
                                              | (std::uint32_t(p[1]) << 8) | p[0]
                                        : (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
                                              | (std::uint32_t(p[2]) << 8) | p[3];
            float value;
            std::memcpy(&value, &bits, sizeof value);
            out[x] = std::isfinite(value) ? double(value) : 0.0;
        }
        return;
    }
    // Deeper samples are stored as one span per byte, the most significant first.
    for (int b = 0; b < size; ++b)
        UnpackSpan(block, bytes.data() + b, width, size);
    double maximum = format.maximum();
    for (int x = 0; x < width; ++x) {
        std::uint32_t value = 0;
        for (int b = 0; b < size; ++b)
            value = value << 8 | bytes[std::size_t(x) * std::size_t(size) + std::size_t(b)];
        out[x] = std::min(double(value), maximum) / maximum;
    }
}

// The byte order of the file's floating-point samples, from the votes of every row.
bool LittleEndianFloats(SourceReader in, SourceReader table, std::int64_t height, const ChannelFormat& colour,
                        int colourChannels, const ChannelFormat* matte, int width)
{
    if (colour.type != kFloat && (!matte || matte->type != kFloat))
        return false;
    FloatOrderVotes votes;
    const int used = colourChannels + (matte ? 1 : 0);
    try {
        for (std::int64_t row = 0; row < height; ++row) {
            SeekScanLine(in, table.u32be());
            for (int c = 0; c < used; ++c) {
                const ChannelFormat& format = c < colourChannels ? colour : *matte;
                ByteReader block = ChannelBlock(in);
                if (format.type == kFloat && block.size() == std::size_t(width) * 4)
                    votes.count(block.take(block.size()), width);
            }
        }
    } catch (const DataEnded&) {
        // The rows the file holds have voted.
    }
    return votes.littleEndian();
}

// The gamma the header gives as text ("2.2", "       2.200000"), or 1 where it gives none.
double HeaderGamma(SourceReader& in)
{
    in.seek(kGammaOffset);
    const auto* field = reinterpret_cast<const char*>(in.take(kGammaLength));
    const char* last = std::find(field, field + kGammaLength, '\0');
    const char* first = std::find_if(field, last, [](char c) { return c != ' '; });
    double gamma = 1.0;
    if (std::from_chars(first, last, gamma).ec != std::errc() || !(gamma >= kLeastGamma && gamma <= kMostGamma))
        return 1.0;
    return gamma;
}

int ToByte(double fraction) { return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0)); }

} // namespace

QImage ReadRla(const PictureInput& input)
{
    SourceReader in(input.source);
    in.skip(8); // the whole window
    int activeLeft = in.s16be(), activeRight = in.s16be(), activeBottom = in.s16be(), activeTop = in.s16be();
    in.skip(2); // frame
    int colourType = in.s16be();
    int colourChannels = in.s16be();
    int matteChannels = in.s16be();
    std::int64_t width = std::int64_t(activeRight) - activeLeft + 1;
    std::int64_t height = std::int64_t(activeTop) - activeBottom + 1;
    const double gamma = HeaderGamma(in);
    in.seek(kColourBitsOffset);
    int colourBits = in.s16be();
    int matteType = in.s16be();
    int matteBits = in.s16be();
    if ((colourChannels != 1 && colourChannels != 3) || matteChannels < 0 || matteChannels > 8)
        Fail("unsupported RLA channel layout");
    ChannelFormat colourFormat = ChannelFormat::Read(colourType, colourBits);
    bool alpha = matteChannels > 0;
    ChannelFormat matteFormat = alpha ? ChannelFormat::Read(matteType, matteBits) : colourFormat;
    // Rows are stored bottom first, the picture upside down, each at the offset its entry in a table gives;
    // rows may share their data, and a span of two bytes fills 128 samples of a byte.
    const HeldSize held = HeldFor(input, width, height, kBottomUp);
    const int used = colourChannels + (alpha ? 1 : 0);
    const std::uint64_t data = in.size() > kHeaderSize ? in.size() - kHeaderSize : 0;
    CheckStoredRoom(width, height, data, 64.0 / (used * std::max(colourFormat.sampleBytes(), matteFormat.sampleBytes())));

    in.seek(kHeaderSize);
    SourceReader table = in.takeReader(std::uint64_t(height) * 4);
    const bool littleEndianFloats = LittleEndianFloats(in, table, height, colourFormat, colourChannels,
                                                       alpha ? &matteFormat : nullptr, int(width));
    PictureRows rows(int(width), int(height), held, alpha ? RowAlpha::Straight : RowAlpha::None, kBottomUp);
    std::vector<double> channels(std::size_t(used) * std::size_t(width));
    std::vector<std::uint8_t> bytes;
    return rows.Read([&](PictureRows& r) {
        SeekScanLine(in, table.u32be());
        for (int c = 0; c < used; ++c) {
            const ChannelFormat& format = c < colourChannels ? colourFormat : matteFormat;
            ReadChannel(in, format, int(width), littleEndianFloats, bytes,
                        channels.data() + std::size_t(c) * std::size_t(width));
        }
        if (r.keepsNextRow()) {
            QRgb* line = r.nextRow();
            const double* red = channels.data();
            const double* green = colourChannels == 3 ? red + width : red;
            const double* blue = colourChannels == 3 ? red + 2 * width : red;
            const double* matte = alpha ? red + colourChannels * width : nullptr;
            for (int x = 0; x < int(width); ++x) {
                double coverage = matte ? std::clamp(matte[x], 0.0, 1.0) : 1.0;
                double weight = gamma == 1.0 ? coverage : std::pow(coverage, gamma);
                double scale = weight > 0 ? 1.0 / weight : 0.0;
                line[x] = qRgba(ToByte(red[x] * scale), ToByte(green[x] * scale), ToByte(blue[x] * scale),
                                ToByte(coverage));
            }
        }
        r.rowDone();
    });
}

} // namespace pictures
