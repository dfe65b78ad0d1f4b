#include <algorithm>
#include <vector>

#include "platform/pictures/PictureFormat.h"

// Animator's still pictures (.pic) and cels (.cel) in their three layouts:
// - the first Animator's: a 32-byte header, a 256-colour palette of 6-bit VGA values, one byte per pixel;
// - Animator Pro's pictures: a 64-byte header followed by blocks (a palette, one byte per pixel);
// - Animator Pro's cels: a one-frame animation, whose first frame holds the palette and the pixels.
// Every layout stores 256-colour pixels top row first.
namespace platform::pictures {
namespace {

constexpr std::uint16_t kAnimatorMagic = 0x9119;
constexpr std::uint16_t kProPictureMagic = 0x9500;
constexpr std::uint16_t kFliMagic = 0xAF11;
constexpr std::uint16_t kFlcMagic = 0xAF12;
constexpr std::uint16_t kFrameMagic = 0xF1FA;

// The picture as palette indices, coloured once at the end. The indices live in the picture's own pixels,
// which are made only once the file has shown that it has pixels.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    QImage image;
    QRgb palette[256]{};

    explicit IndexedPicture(std::int64_t w, std::int64_t h)
    {
        CheckDimensions(w, h);
        width = int(w);
        height = int(h);
        for (QRgb& colour : palette)
            colour = qRgb(0, 0, 0);
    }

    std::size_t size() const { return std::size_t(width) * std::size_t(height); }

    QRgb* row(int y)
    {
        if (image.isNull())
            image = NewImage(width, height, QImage::Format_RGB32);
        return reinterpret_cast<QRgb*>(image.scanLine(y));
    }

    void fill(std::uint8_t index)
    {
        for (int y = 0; y < height; ++y)
            std::fill_n(row(y), width, QRgb(index));
    }

    void copy(const std::uint8_t* indices)
    {
        for (int y = 0; y < height; ++y)
            std::copy_n(indices + std::size_t(y) * std::size_t(width), width, row(y));
    }

    QImage toImage()
    {
        for (int y = 0; y < height; ++y) {
            QRgb* line = row(y);
            for (int x = 0; x < width; ++x)
                line[x] = palette[line[x] & 0xff];
        }
        return std::move(image);
    }
};

int WidenSixBits(std::uint8_t six) { return (six & 63) * 255 / 63; }

std::uint16_t U16At(const QByteArray& bytes, qsizetype at)
{
    if (bytes.size() < at + 2)
        return 0;
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

QImage ReadAnimator(const QByteArray& bytes)
{
    ByteReader in(bytes);
    in.skip(2); // magic
    int width = in.u16le();
    int height = in.u16le();
    in.skip(4); // placement on the screen
    int bits = in.u8();
    int compression = in.u8();
    in.skip(4 + 16); // stored size, reserved
    if (bits != 8 || compression != 0)
        Fail("unsupported Autodesk Animator picture layout");
    IndexedPicture picture(width, height);
    const std::uint8_t* vga = in.take(768);
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = qRgb(WidenSixBits(vga[3 * i]), WidenSixBits(vga[3 * i + 1]), WidenSixBits(vga[3 * i + 2]));
    picture.copy(in.take(picture.size()));
    return picture.toImage();
}

// A block or chunk: its length counts its own six-byte header. The returned cursor covers the body. Writers
// pad odd chunks to an even length, and some count a last pad byte that the file never got.
struct Chunk {
    int type;
    ByteReader body;
};

Chunk NextChunk(ByteReader& in)
{
    std::size_t start = in.position();
    std::uint32_t length = in.u32le();
    int type = in.u16le();
    if (length < 6)
        Fail("invalid chunk length");
    in.seek(start);
    std::uint64_t present = std::min<std::uint64_t>(length, in.remaining());
    if (length - present > 1)
        Fail("truncated data");
    const std::uint8_t* data = in.take(present);
    return Chunk{type, ByteReader(data + 6, std::size_t(present - 6))};
}

QImage ReadProPicture(const QByteArray& bytes)
{
    ByteReader in(bytes);
    in.skip(6); // file size, magic
    int width = in.u16le();
    int height = in.u16le();
    in.skip(4 + 4); // placement, user id
    int bits = in.u8();
    in.skip(45);
    if (bits != 8)
        Fail("unsupported Animator Pro picture depth " + std::to_string(bits));
    IndexedPicture picture(width, height);
    bool hasPixels = false;
    while (!in.atEnd()) {
        Chunk block = NextChunk(in);
        if (block.type == 0) {
            block.body.skip(2); // version
            const std::uint8_t* rgb = block.body.take(768);
            for (int i = 0; i < 256; ++i)
                picture.palette[i] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        } else if (block.type == 1) {
            picture.copy(block.body.take(picture.size()));
            hasPixels = true;
        }
    }
    if (!hasPixels)
        Fail("Animator Pro picture without pixels");
    return picture.toImage();
}

// Palette packets: a count of entries to skip, a count to set (0 meaning 256), then the colours.
void ReadColours(ByteReader& in, IndexedPicture& picture, bool sixBits)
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
            picture.palette[index] = qRgb(level(rgb[3 * i]), level(rgb[3 * i + 1]), level(rgb[3 * i + 2]));
        }
    }
}

// Each row starts with an obsolete packet count, then runs until the row is full: a positive count
// repeats the next byte, a negative one copies that many bytes as they stand.
void ReadByteRuns(ByteReader& in, IndexedPicture& picture)
{
    // A row takes its count byte and at least two bytes for every 127 pixels.
    std::uint64_t shortestRow = 1 + 2 * ((std::uint64_t(picture.width) + 126) / 127);
    if (in.remaining() / shortestRow < std::uint64_t(picture.height))
        Fail("truncated data");
    for (int y = 0; y < picture.height; ++y) {
        QRgb* row = picture.row(y);
        in.skip(1);
        int x = 0;
        while (x < picture.width) {
            int count = in.s8();
            if (count == 0)
                Fail("empty run in a picture row");
            int length = count > 0 ? count : -count;
            if (x + length > picture.width)
                Fail("run beyond the end of a row");
            if (count > 0)
                std::fill_n(row + x, length, QRgb(in.u8()));
            else
                std::copy_n(in.take(std::uint64_t(length)), length, row + x);
            x += length;
        }
    }
}

// Only the first frame counts: a cel is a one-frame animation.
QImage ReadAnimation(const QByteArray& bytes)
{
    ByteReader in(bytes);
    in.skip(4);
    int magic = in.u16le();
    in.skip(2); // frame count
    int width = in.u16le();
    int height = in.u16le();
    int depth = in.u16le();
    if (depth != 8 && depth != 0)
        Fail("unsupported Animator Pro cel depth " + std::to_string(depth));
    std::uint64_t firstFrame = 128;
    if (magic == kFlcMagic) {
        in.seek(80);
        std::uint32_t offset = in.u32le();
        if (offset != 0)
            firstFrame = offset;
    }
    IndexedPicture picture(width, height);
    in.seek(firstFrame);
    for (;;) {
        Chunk frame = NextChunk(in);
        if (frame.type != kFrameMagic)
            continue; // a prefix chunk carries only settings
        int chunks = frame.body.u16le();
        frame.body.skip(8); // delay, reserved, size override
        bool hasPixels = false;
        for (int c = 0; c < chunks; ++c) {
            Chunk chunk = NextChunk(frame.body);
            switch (chunk.type) {
            case 4: ReadColours(chunk.body, picture, false); break;
            case 11: ReadColours(chunk.body, picture, true); break;
            case 13: picture.fill(0); hasPixels = true; break;
            case 15: ReadByteRuns(chunk.body, picture); hasPixels = true; break;
            case 16: picture.copy(chunk.body.take(picture.size())); hasPixels = true; break;
            case 7:
            case 12: Fail("Animator Pro cel whose first frame is a change to another");
            default: break;
            }
        }
        if (!hasPixels)
            Fail("Animator Pro cel without pixels");
        return picture.toImage();
    }
}

} // namespace

QImage ReadAutodesk(const PictureInput& input)
{
    const QByteArray& bytes = input.AllBytes();
    if (U16At(bytes, 0) == kAnimatorMagic)
        return ReadAnimator(bytes);
    std::uint16_t magic = U16At(bytes, 4);
    if (magic == kProPictureMagic)
        return ReadProPicture(bytes);
    if (magic == kFliMagic || magic == kFlcMagic)
        return ReadAnimation(bytes);
    Fail("not an Autodesk Animator picture");
}

} // namespace platform::pictures
