#include <vector>

#include "platform/pictures/PictureFormat.h"

// Wavefront RLA renderings: a 740-byte big-endian header, a table of scan-line offsets (bottom row
// first), and per scan line each colour and matte channel as its own run-length encoded block.
// Integer channels of up to 8 bits are read; the first matte channel becomes the transparency.
namespace platform::pictures {
namespace {

constexpr std::size_t kHeaderSize = 740;
constexpr std::size_t kChannelBitsOffset = 658;
constexpr std::size_t kMatteBitsOffset = 662;

// Each count byte, read as signed, repeats the next byte count + 1 times when not negative and
// copies -count bytes when negative.
void UnpackChannel(ByteReader& block, std::uint8_t* out, int width)
{
    int x = 0;
    while (x < width) {
        int count = block.s8();
        if (count >= 0) {
            std::uint8_t value = block.u8();
            for (int i = 0; i <= count && x < width; ++i)
                out[x++] = value;
        } else {
            const std::uint8_t* values = block.take(std::uint64_t(-count));
            for (int i = 0; i < -count && x < width; ++i)
                out[x++] = values[i];
        }
    }
}

} // namespace

QImage ReadRla(const PictureInput& input)
{
    ByteReader in(input.bytes);
    in.skip(8); // the whole window
    int activeLeft = in.s16be(), activeRight = in.s16be(), activeBottom = in.s16be(), activeTop = in.s16be();
    in.skip(2); // frame
    int storage = in.s16be();
    int colourChannels = in.s16be();
    int matteChannels = in.s16be();
    std::int64_t width = std::int64_t(activeRight) - activeLeft + 1;
    std::int64_t height = std::int64_t(activeTop) - activeBottom + 1;
    in.seek(kChannelBitsOffset);
    int colourBits = in.s16be();
    in.seek(kMatteBitsOffset);
    int matteBits = in.s16be();
    if (storage != 0 || (colourChannels != 1 && colourChannels != 3) || matteChannels < 0 || matteChannels > 8)
        Fail("unsupported RLA channel layout");
    if ((colourBits != 0 && colourBits != 8) || (matteChannels > 0 && matteBits != 0 && matteBits != 8))
        Fail("unsupported RLA sample size");
    CheckDimensions(width, height);

    in.seek(kHeaderSize);
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(height));
    for (auto& offset : offsets)
        offset = in.u32be();

    bool alpha = matteChannels > 0;
    int used = colourChannels + (alpha ? 1 : 0);
    QImage image = NewImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<std::uint8_t> channels(std::size_t(used) * std::size_t(width));
    for (std::int64_t row = 0; row < height; ++row) {
        in.seek(offsets[std::size_t(row)]);
        for (int c = 0; c < used; ++c) {
            std::uint16_t length = in.u16be();
            ByteReader block(in.take(length), length);
            UnpackChannel(block, channels.data() + std::size_t(c) * std::size_t(width), int(width));
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - row)));
        const std::uint8_t* red = channels.data();
        const std::uint8_t* green = colourChannels == 3 ? red + width : red;
        const std::uint8_t* blue = colourChannels == 3 ? red + 2 * width : red;
        const std::uint8_t* matte = alpha ? red + colourChannels * width : nullptr;
        for (int x = 0; x < int(width); ++x)
            line[x] = qRgba(red[x], green[x], blue[x], matte ? matte[x] : 255);
    }
    return image;
}

} // namespace platform::pictures
