#include <algorithm>
#include <array>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// ZSoft Paintbrush: 1-bit monochrome, 16-colour planar (EGA), 256-colour with its palette at the end of
// the file, and 24/32-bit true colour held as three or four planes per row. Rows go into the held size as
// they are unpacked.
namespace pictures {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769; // a 0x0C marker and 256 colours

struct Header {
    int version;
    bool encoded; // run-length coded; otherwise the rows are stored as they are
    int bitsPerPixel;
    std::int64_t width, height;
    std::array<std::uint8_t, 48> egaPalette;
    int planes;
    int bytesPerLine;
};

Header ReadHeader(SourceReader& in)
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
    std::copy_n(in.take(48), 48, h.egaPalette.begin());
    in.u8();
    h.planes = in.u8();
    h.bytesPerLine = in.u16le();
    in.seek(kHeaderSize);
    return h;
}

// The stored rows, every plane of a row after another, run-length coded or as they stand. A run may cross
// planes and rows.
class RowUnpacker {
public:
    RowUnpacker(SourceReader in, bool encoded) : in_(in), encoded_(encoded) {}

    // Fills out with the next count bytes of rows; DataEnded where the file ends first.
    void next(std::uint8_t* out, std::size_t count)
    {
        if (!encoded_) {
            std::copy_n(TakeBeforeEnd(in_, count), count, out);
            return;
        }
        for (std::size_t filled = 0; filled < count;) {
            if (runLeft_ == 0) {
                const std::uint8_t code = ByteBeforeEnd(in_);
                if ((code & 0xC0) != 0xC0) {
                    out[filled++] = code;
                    continue;
                }
                runLeft_ = code & 0x3F;
                runValue_ = ByteBeforeEnd(in_);
            }
            const std::size_t run = std::min<std::size_t>(runLeft_, count - filled);
            std::fill_n(out + filled, run, runValue_);
            filled += run;
            runLeft_ -= run;
        }
    }

    std::uint64_t position() const { return in_.position(); }

private:
    SourceReader in_;
    bool encoded_;
    std::size_t runLeft_ = 0;
    std::uint8_t runValue_ = 0;
};

std::vector<QRgb> Palette(const std::uint8_t* rgb, int count)
{
    std::vector<QRgb> palette(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        palette[std::size_t(i)] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return palette;
}

// Where a 256-colour palette that does not end the file starts: right after the picture's rows, which are
// unpacked to find it.
std::uint64_t PictureEnd(RowUnpacker rows, std::uint64_t rowBytes, int height)
{
    std::vector<std::uint8_t> row(rowBytes);
    try {
        for (int y = 0; y < height; ++y)
            rows.next(row.data(), row.size());
    } catch (const DataEnded&) {
    }
    return rows.position();
}

// The 256-colour palette ends the file, or at least follows the picture when a writer padded the file.
std::vector<QRgb> EndPalette(const PictureSource& source, const RowUnpacker& rows, std::uint64_t rowBytes, int height,
                             int version)
{
    SourceReader in(source);
    const std::uint64_t size = in.size();
    if (size >= kHeaderSize + kEndPaletteSize) {
        in.seek(size - kEndPaletteSize);
        if (in.u8() == 0x0C)
            return Palette(in.take(768), 256);
    }
    const std::uint64_t afterPicture = PictureEnd(rows, rowBytes, height);
    if (afterPicture + kEndPaletteSize <= size) {
        in.seek(afterPicture);
        if (in.u8() == 0x0C)
            return Palette(in.take(768), 256);
    }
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
    SourceReader in(input.source);
    Header h = ReadHeader(in);
    int bits = h.bitsPerPixel;
    bool trueColour = bits == 8 && (h.planes == 3 || h.planes == 4);
    bool indexed = (bits == 1 && h.planes >= 1 && h.planes <= 4) || (bits == 2 && h.planes == 1)
                   || (bits == 4 && h.planes == 1) || (bits == 8 && h.planes == 1);
    if (!trueColour && !indexed)
        Fail("unsupported PCX layout: " + std::to_string(bits) + " bits in " + std::to_string(h.planes) + " planes");
    const HeldSize held = HeldFor(input, h.width, h.height);
    std::int64_t neededPerLine = (h.width * bits + 7) / 8;
    if (h.bytesPerLine < neededPerLine)
        Fail("rows shorter than the picture's width");

    // Rows may be padded beyond the picture's width, by as much as the file can hold: a run code and its
    // byte make at most 63 bytes, so a short file cannot hold long rows or a large picture.
    const std::uint64_t rowBytes = std::uint64_t(h.bytesPerLine) * h.planes;
    const double bytesPerByte = h.encoded ? 63.0 / 2 : 1.0;
    CheckStoredRoom(std::int64_t(rowBytes), h.height, in.remaining(), bytesPerByte);
    CheckStoredRoom(h.width, h.height, in.remaining(), bytesPerByte * 8 / (bits * h.planes));
    const RowUnpacker stored(in, h.encoded);

    std::vector<QRgb> palette;
    if (bits == 8 && h.planes == 1)
        palette = EndPalette(input.source, stored, rowBytes, int(h.height), h.version);
    else if (bits == 1 && h.planes == 1)
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    else if (indexed)
        palette = Palette(h.egaPalette.data(), 16);

    const bool alpha = trueColour && h.planes == 4;
    PictureRows rows(int(h.width), int(h.height), held, alpha ? RowAlpha::Straight : RowAlpha::None);
    RowUnpacker unpacker = stored;
    std::vector<std::uint8_t> row(rowBytes);
    return rows.Read([&](PictureRows& r) {
        unpacker.next(row.data(), row.size());
        if (!r.keepsNextRow()) {
            r.rowDone();
            return;
        }
        QRgb* line = r.nextRow();
        const int bpl = h.bytesPerLine;
        for (int x = 0; x < r.width(); ++x) {
            if (trueColour) {
                const std::uint8_t* p = row.data() + x;
                line[x] = qRgba(p[0], p[bpl], p[2 * bpl], alpha ? p[3 * bpl] : 255);
                continue;
            }
            unsigned index = 0;
            for (int plane = 0; plane < h.planes; ++plane) {
                const std::uint8_t* planeRow = row.data() + std::size_t(plane) * std::size_t(bpl);
                int bitOffset = x * bits;
                unsigned value = (planeRow[bitOffset / 8] >> (8 - bits - bitOffset % 8)) & ((1u << bits) - 1);
                index |= value << (plane * bits);
            }
            line[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        }
        r.rowDone();
    });
}

} // namespace pictures
