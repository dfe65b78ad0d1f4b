#include <vector>

#include "platform/pictures/PictureFormat.h"

// ZSoft Paintbrush: 1-bit monochrome, 16-colour planar (EGA), 256-colour with its palette at the end of
// the file, and 24/32-bit true colour held as three or four planes per row.
namespace platform::pictures {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769; // a 0x0C marker and 256 colours

struct Header {
    int version;
    bool encoded; // run-length coded; otherwise the rows are stored as they are
    int bitsPerPixel;
    std::int64_t width, height;
    const std::uint8_t* egaPalette;
    int planes;
    int bytesPerLine;
};

Header ReadHeader(ByteReader& in)
{
    if (in.u8() != 0x0A)
        Fail("not a PCX file");
    int version = in.u8();
    int encoding = in.u8();
    if (encoding != 0 && encoding != 1)
        Fail("unknown PCX encoding");
    Header h{};
    h.version = version;
    h.encoded = encoding == 1;
    h.bitsPerPixel = in.u8();
    int xMin = in.u16le(), yMin = in.u16le(), xMax = in.u16le(), yMax = in.u16le();
    h.width = std::int64_t(xMax) - xMin + 1;
    h.height = std::int64_t(yMax) - yMin + 1;
    in.skip(4); // resolution
    h.egaPalette = in.take(48);
    in.u8();
    h.planes = in.u8();
    h.bytesPerLine = in.u16le();
    in.seek(kHeaderSize);
    return h;
}

// The run-length code may run across planes and rows, so the whole picture is unpacked as one stream.
std::vector<std::uint8_t> Unpack(ByteReader& in, std::uint64_t total)
{
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(total));
    while (out.size() < total && !in.atEnd()) {
        std::uint8_t code = in.u8();
        if ((code & 0xC0) == 0xC0) {
            std::size_t count = std::min<std::size_t>(code & 0x3F, std::size_t(total - out.size()));
            out.insert(out.end(), count, in.u8());
        } else {
            out.push_back(code);
        }
    }
    if (out.size() < total)
        Fail("truncated data");
    return out;
}

std::vector<QRgb> Palette(const std::uint8_t* rgb, int count)
{
    std::vector<QRgb> palette(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        palette[std::size_t(i)] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return palette;
}

// The 256-colour palette ends the file, or at least follows the picture when a writer padded the file.
std::vector<QRgb> EndPalette(const QByteArray& bytes, std::size_t afterPicture, int version)
{
    auto size = std::size_t(bytes.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (size >= kHeaderSize + kEndPaletteSize && data[size - kEndPaletteSize] == 0x0C)
        return Palette(data + size - kEndPaletteSize + 1, 256);
    if (afterPicture + kEndPaletteSize <= size && data[afterPicture] == 0x0C)
        return Palette(data + afterPicture + 1, 256);
    if (version >= 5)
        Fail("the 256-colour palette is missing");
    std::vector<QRgb> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[std::size_t(i)] = qRgb(i, i, i);
    return grey;
}

} // namespace

QImage ReadPcx(const PictureInput& input)
{
    ByteReader in(input.bytes);
    Header h = ReadHeader(in);
    int bits = h.bitsPerPixel;
    bool trueColour = bits == 8 && (h.planes == 3 || h.planes == 4);
    bool indexed = (bits == 1 && h.planes >= 1 && h.planes <= 4) || (bits == 2 && h.planes == 1)
                   || (bits == 4 && h.planes == 1) || (bits == 8 && h.planes == 1);
    if (!trueColour && !indexed)
        Fail("unsupported PCX layout: " + std::to_string(bits) + " bits in " + std::to_string(h.planes) + " planes");
    CheckDimensions(h.width, h.height);
    std::int64_t neededPerLine = (h.width * bits + 7) / 8;
    if (h.bytesPerLine < neededPerLine)
        Fail("rows shorter than the picture's width");

    // Rows may be padded beyond the picture's width, by as much as the file can hold: a run code and its
    // byte make at most 63 bytes, so a short file cannot hold long rows or a large picture.
    std::uint64_t rowBytes = std::uint64_t(h.bytesPerLine) * h.planes;
    std::uint64_t total = rowBytes * std::uint64_t(h.height);
    if (total > std::uint64_t(in.remaining()) * (h.encoded ? 32 : 1))
        Fail("truncated data");
    std::vector<std::uint8_t> data;
    if (h.encoded) {
        data = Unpack(in, total);
    } else {
        const std::uint8_t* stored = in.take(total);
        data.assign(stored, stored + total);
    }

    std::vector<QRgb> palette;
    if (bits == 8 && h.planes == 1)
        palette = EndPalette(input.bytes, in.position(), h.version);
    else if (bits == 1 && h.planes == 1)
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    else if (indexed)
        palette = Palette(h.egaPalette, 16);

    bool alpha = trueColour && h.planes == 4;
    QImage image = NewImage(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = data.data() + rowBytes * std::uint64_t(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (trueColour) {
                const std::uint8_t* p = row + x;
                int bpl = h.bytesPerLine;
                line[x] = qRgba(p[0], p[bpl], p[2 * bpl], alpha ? p[3 * bpl] : 255);
                continue;
            }
            unsigned index = 0;
            for (int plane = 0; plane < h.planes; ++plane) {
                const std::uint8_t* planeRow = row + std::uint64_t(plane) * h.bytesPerLine;
                int bitOffset = x * bits;
                unsigned value = (planeRow[bitOffset / 8] >> (8 - bits - bitOffset % 8)) & ((1u << bits) - 1);
                index |= value << (plane * bits);
            }
            line[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        }
    }
    return image;
}

} // namespace platform::pictures
