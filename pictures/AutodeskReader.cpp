#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Animator's still pictures (.pic) and cels (.cel) in their three layouts:
// - the first Animator's: a 32-byte header, a 256-colour palette of 6-bit VGA values, one byte per pixel;
// - Animator Pro's pictures: a 64-byte header followed by blocks (a palette, one byte per pixel);
// - Animator Pro's cels: a one-frame animation, whose first frame holds the palette and the pixels.
// Every layout stores 256-colour pixels top row first. The palette is read first, wherever it is stored,
// so that rows go into the held size coloured as they are unpacked.
namespace pictures {
namespace {

constexpr std::uint16_t kAnimatorMagic = 0x9119;
constexpr std::uint16_t kProPictureMagic = 0x9500;
constexpr std::uint16_t kFliMagic = 0xAF11;
constexpr std::uint16_t kFlcMagic = 0xAF12;
constexpr std::uint16_t kFrameMagic = 0xF1FA;

using Palette = std::array<QRgb, 256>;

int WidenSixBits(std::uint8_t six) { return (six & 63) * 255 / 63; }

std::uint16_t U16At(const QByteArray& bytes, qsizetype at)
{
    if (bytes.size() < at + 2)
        return 0;
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

Palette BlackPalette()
{
    Palette palette;
    palette.fill(qRgb(0, 0, 0));
    return palette;
}

// Rows of one byte per pixel, as they stand; the file may end before the last of them.
QImage ReadIndexedRows(const PictureInput& input, int width, int height, SourceReader& pixels, const Palette& palette)
{
    const HeldSize held = HeldFor(input, width, height);
    CheckStoredRoom(width, height, pixels.remaining(), 1.0);
    PictureRows rows(width, height, held, RowAlpha::None);
    return rows.Read([&](PictureRows& r) {
        const std::uint8_t* indices = TakeBeforeEnd(pixels, std::uint64_t(width));
        if (r.keepsNextRow()) {
            QRgb* line = r.nextRow();
            for (int x = 0; x < width; ++x)
                line[x] = palette[indices[x]];
        }
        r.rowDone();
    });
}

QImage ReadAnimator(const PictureInput& input)
{
    SourceReader in(input.source);
    in.skip(2); // magic
    int width = in.u16le();
    int height = in.u16le();
    in.skip(4); // placement on the screen
    int bits = in.u8();
    int compression = in.u8();
    in.skip(4 + 16); // stored size, reserved
    if (bits != 8 || compression != 0)
        Fail("unsupported Autodesk Animator picture layout");
    CheckStoredDimensions(width, height);
    Palette palette;
    const std::uint8_t* vga = in.take(768);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = qRgb(WidenSixBits(vga[3 * i]), WidenSixBits(vga[3 * i + 1]), WidenSixBits(vga[3 * i + 2]));
    return ReadIndexedRows(input, width, height, in, palette);
}

// A block or chunk: its length counts its own six-byte header. The returned cursor covers the body, as much
// of it as the file holds: the last one of a file cut short ends with the file. Writers pad odd chunks to an
// even length, and some count a last pad byte that the file never got.
struct Chunk {
    int type;
    SourceReader body;
};

Chunk NextChunk(SourceReader& in)
{
    const std::uint32_t length = in.u32le();
    const int type = in.u16le();
    if (length < 6)
        Fail("invalid chunk length");
    return Chunk{type, in.takeReader(std::min<std::uint64_t>(length - 6, in.remaining()))};
}

QImage ReadProPicture(const PictureInput& input)
{
    SourceReader in(input.source);
    in.skip(6); // file size, magic
    int width = in.u16le();
    int height = in.u16le();
    in.skip(4 + 4); // placement, user id
    int bits = in.u8();
    in.skip(45);
    if (bits != 8)
        Fail("unsupported Animator Pro picture depth " + std::to_string(bits));
    CheckStoredDimensions(width, height);
    Palette palette = BlackPalette();
    std::optional<SourceReader> pixels;
    while (!in.atEnd()) {
        Chunk block = NextChunk(in);
        if (block.type == 0) {
            block.body.skip(2); // version
            const std::uint8_t* rgb = block.body.take(768);
            for (int i = 0; i < 256; ++i)
                palette[std::size_t(i)] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        } else if (block.type == 1) {
            pixels.emplace(block.body);
        }
    }
    if (!pixels)
        Fail("Animator Pro picture without pixels");
    return ReadIndexedRows(input, width, height, *pixels, palette);
}

// Palette packets: a count of entries to skip, a count to set (0 meaning 256), then the colours.
void ReadColours(SourceReader in, Palette& palette, bool sixBits)
{
    int packets = in.u16le();
    int index = 0;
    for (int p = 0; p < packets; ++p) {
        index += in.u8();
        int count = in.u8();
        if (count == 0)
            count = 256;
        if (index + count > 256)
            Fail("palette packet beyond 256 colours");
        const std::uint8_t* rgb = in.take(std::uint64_t(count) * 3);
        for (int i = 0; i < count; ++i, ++index) {
            auto level = [sixBits](std::uint8_t v) { return sixBits ? WidenSixBits(v) : int(v); };
            palette[std::size_t(index)] = qRgb(level(rgb[3 * i]), level(rgb[3 * i + 1]), level(rgb[3 * i + 2]));
        }
    }
}

// Each row starts with an obsolete packet count, then runs until the row is full: a positive count
// repeats the next byte, a negative one copies that many bytes as they stand. Runs of two bytes make at
// most 127 pixels.
QImage ReadByteRuns(const PictureInput& input, int width, int height, SourceReader& runs, const Palette& palette)
{
    const HeldSize held = HeldFor(input, width, height);
    CheckStoredRoom(width, height, runs.remaining(), 127.0 / 2);
    PictureRows rows(width, height, held, RowAlpha::None);
    std::vector<QRgb> line(static_cast<std::size_t>(width));
    return rows.Read([&](PictureRows& r) {
        ByteBeforeEnd(runs);
        int x = 0;
        while (x < width) {
            const int count = std::int8_t(ByteBeforeEnd(runs));
            if (count == 0)
                Fail("empty run in a picture row");
            const int length = count > 0 ? count : -count;
            if (x + length > width)
                Fail("run beyond the end of a row");
            if (count > 0) {
                std::fill_n(line.begin() + x, length, palette[ByteBeforeEnd(runs)]);
            } else {
                const std::uint8_t* indices = TakeBeforeEnd(runs, std::uint64_t(length));
                for (int i = 0; i < length; ++i)
                    line[std::size_t(x + i)] = palette[indices[i]];
            }
            x += length;
        }
        if (r.keepsNextRow())
            std::copy(line.begin(), line.end(), r.nextRow());
        r.rowDone();
    });
}

// A frame that is all colour 0. Nothing in the file backs it, so it is no larger than the pixel limit, and it
// costs what the picture held costs, not its rows.
QImage ReadBlackFrame(const PictureInput& input, int width, int height, const Palette& palette)
{
    CheckDimensions(width, height);
    PictureRows rows(width, height, HeldFor(input, width, height), RowAlpha::None);
    rows.fillRows(height, palette[0]);
    return rows.take();
}

enum FrameChunk { kColour256 = 4, kDeltaFlc = 7, kColour64 = 11, kDeltaFli = 12, kBlack = 13, kByteRuns = 15, kCopy = 16 };

// Only the first frame counts: a cel is a one-frame animation. Its colours are set before any of its
// pixels are read; of several chunks of pixels, each of which covers the whole frame, the last one shows.
QImage ReadAnimation(const PictureInput& input)
{
    SourceReader in(input.source);
    in.skip(4);
    int magic = in.u16le();
    in.skip(2); // frame count
    int width = in.u16le();
    int height = in.u16le();
    int depth = in.u16le();
    if (depth != 8 && depth != 0)
        Fail("unsupported Animator Pro cel depth " + std::to_string(depth));
    CheckStoredDimensions(width, height);
    std::uint64_t firstFrame = 128;
    if (magic == kFlcMagic) {
        in.seek(80);
        std::uint32_t offset = in.u32le();
        if (offset != 0)
            firstFrame = offset;
    }
    in.seek(firstFrame);
    for (;;) {
        Chunk frame = NextChunk(in);
        if (frame.type != kFrameMagic)
            continue; // a prefix chunk carries only settings
        int chunks = frame.body.u16le();
        frame.body.skip(8); // delay, reserved, size override
        Palette palette = BlackPalette();
        std::optional<Chunk> pixels;
        for (int c = 0; c < chunks && !frame.body.atEnd(); ++c) {
            Chunk chunk = NextChunk(frame.body);
            switch (chunk.type) {
            case kColour256: ReadColours(chunk.body, palette, false); break;
            case kColour64: ReadColours(chunk.body, palette, true); break;
            case kBlack:
            case kByteRuns:
            case kCopy: pixels.emplace(chunk); break;
            case kDeltaFlc:
            case kDeltaFli: Fail("Animator Pro cel whose first frame is a change to another");
            default: break;
            }
        }
        if (!pixels)
            Fail("Animator Pro cel without pixels");
        switch (pixels->type) {
        case kBlack: return ReadBlackFrame(input, width, height, palette);
        case kByteRuns: return ReadByteRuns(input, width, height, pixels->body, palette);
        default: return ReadIndexedRows(input, width, height, pixels->body, palette);
        }
    }
}

} // namespace

QImage ReadAutodesk(const PictureInput& input)
{
    const QByteArray bytes = input.source.head(6);
    if (U16At(bytes, 0) == kAnimatorMagic)
        return ReadAnimator(input);
    std::uint16_t magic = U16At(bytes, 4);
    if (magic == kProPictureMagic)
        return ReadProPicture(input);
    if (magic == kFliMagic || magic == kFlcMagic)
        return ReadAnimation(input);
    Fail("not an Autodesk Animator picture");
}

} // namespace pictures
