#include <algorithm>
#include <utility>
#include <vector>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits, plain, RLE8, RLE4 or with bit-field masks, with
// or without the file header (a packed DIB). Ours rather than Qt's because Qt's reader accepts pixels that
// lie outside the file, and holds the whole picture however small it is shown: here rows go into the held
// size as they come. Bitmaps that metafiles embed may also hold a whole JPEG or PNG picture as their pixels.
namespace pictures {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Mask Of(std::uint32_t mask)
    {
        Mask m{mask, 0, 0};
        if (mask == 0)
            return m;
        while (!((mask >> m.shift) & 1))
            ++m.shift;
        while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1))
            ++m.bits;
        return m;
    }

    int value(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        std::uint32_t top = (1u << std::min(bits, 31)) - 1u;
        if (bits >= 32)
            top = 0xffffffffu;
        return int((std::uint64_t(v) * 255 + top / 2) / top);
    }
};

struct Layout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    bool core = false; // the OS/2 1.x header, whose colours take three bytes
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    Mask red, green, blue, alpha;
    std::vector<QRgb> palette;

    bool wholePicture() const { return compression == kJpeg || compression == kPng; }
    bool runLength() const { return compression == kRle8 || compression == kRle4; }
    int entryBytes() const { return core ? 3 : 4; }
    int orientation() const { return topDown ? 1 : kBottomUp; }
    // The bytes of a plain row, and of its padding to four bytes.
    std::uint64_t rowBytes() const { return (std::uint64_t(width) * std::uint64_t(bits) + 7) / 8; }
    std::uint64_t stride() const { return (std::uint64_t(width) * std::uint64_t(bits) + 31) / 32 * 4; }

    // The colours the header promises: as many as it says, or all that its depth can index.
    std::uint64_t declaredColours() const
    {
        if (bits >= 1 && bits <= 8 && coloursUsed == 0)
            return 1u << bits;
        return std::min<std::uint32_t>(coloursUsed, 256);
    }

    // The fewest bytes uncompressed pixels take: the last row's padding may be missing. 0 for the others.
    std::uint64_t shortestPixelBytes() const
    {
        if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
            return 0;
        return stride() * std::uint64_t(height - 1) + rowBytes();
    }

    // The bytes the pixels take, where the header tells it; 0 where it does not.
    std::uint64_t pixelBytes() const
    {
        if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields)
            return ((std::uint64_t(width) * std::uint64_t(bits) + 31) / 32) * 4 * std::uint64_t(height);
        return imageSize;
    }
};

template <class Reader>
class HeaderReader {
public:
    HeaderReader(Reader& in, bool embedded) : in_(in), embedded_(embedded) {}

    // The info header and any masks after it; the cursor is left at the colour table.
    Layout read(const std::string& unknownSizeReason)
    {
        const std::uint64_t headerStart = in_.position();
        std::uint32_t headerSize = in_.u32le();
        if (!KnownDibHeaderSize(headerSize))
            Fail(unknownSizeReason);
        readInfo(headerSize);
        in_.seek(headerStart + headerSize);
        readMasks(headerSize);
        return l_;
    }

private:
    void readInfo(std::uint32_t headerSize)
    {
        if (headerSize == 12) {
            l_.core = true;
            l_.width = in_.u16le();
            l_.height = in_.u16le();
            in_.u16le();
            l_.bits = in_.u16le();
        } else {
            l_.width = in_.s32le();
            std::int64_t height = in_.s32le();
            in_.u16le();
            l_.bits = in_.u16le();
            if (headerSize >= 20)
                l_.compression = in_.u32le();
            if (headerSize >= 24)
                l_.imageSize = in_.u32le();
            if (headerSize >= 36) {
                in_.skip(8);
                l_.coloursUsed = in_.u32le();
            }
            l_.topDown = height < 0;
            l_.height = height < 0 ? -height : height;
        }
        // OS/2's own header numbers its compressions differently from 3 on; none of those is common.
        bool os2 = headerSize == 16 || headerSize == 64;
        bool known = l_.compression == kRgb || l_.compression == kRle8 || l_.compression == kRle4
                     || (!os2 && (l_.compression == kBitFields || l_.compression == kAlphaBitFields))
                     || (!os2 && embedded_ && l_.wholePicture());
        if (!known)
            Fail("unsupported bitmap compression " + std::to_string(l_.compression));
        if (l_.wholePicture())
            return; // the picture inside says its own depth
        int b = l_.bits;
        bool depthOk = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
        if (!depthOk || (l_.compression == kRle8 && b != 8) || (l_.compression == kRle4 && b != 4)
            || ((l_.compression == kBitFields || l_.compression == kAlphaBitFields) && b != 16 && b != 32))
            Fail("unsupported bitmap depth " + std::to_string(b));
        CheckStoredDimensions(l_.width, l_.height);
    }

    void readMasks(std::uint32_t headerSize)
    {
        if (l_.bits == 16 && l_.compression == kRgb) {
            setMasks(0x7c00, 0x03e0, 0x001f, 0);
            return;
        }
        if (l_.bits == 32 && l_.compression == kRgb) {
            setMasks(0xff0000, 0xff00, 0xff, 0);
            return;
        }
        if (l_.compression != kBitFields && l_.compression != kAlphaBitFields)
            return;
        std::uint32_t red, green, blue, alpha = 0;
        if (headerSize >= 52) {
            // The masks live inside the larger headers.
            const std::uint64_t after = in_.position();
            in_.seek(after - headerSize + 40);
            red = in_.u32le(), green = in_.u32le(), blue = in_.u32le();
            if (headerSize >= 56)
                alpha = in_.u32le();
            in_.seek(after);
        } else {
            red = in_.u32le(), green = in_.u32le(), blue = in_.u32le();
            if (l_.compression == kAlphaBitFields)
                alpha = in_.u32le();
        }
        setMasks(red, green, blue, alpha);
    }

    void setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
    {
        l_.red = Mask::Of(red);
        l_.green = Mask::Of(green);
        l_.blue = Mask::Of(blue);
        l_.alpha = Mask::Of(alpha);
    }

    Reader& in_;
    bool embedded_;
    Layout l_;
};

// The colour table: the colours the header promises, or as many of them as its room before the pixels
// holds (writers disagree on whether a count of 0 means no table or a full one).
template <class Reader>
void ReadPalette(Reader table, Layout& l)
{
    std::uint64_t count = std::min<std::uint64_t>(l.declaredColours(), table.size() / std::uint64_t(l.entryBytes()));
    const std::uint8_t* data = table.take(count * std::uint64_t(l.entryBytes()));
    l.palette.assign(256, qRgb(0, 0, 0));
    if (l.bits > 8)
        return; // a table beside direct colours only suggests colours for small displays
    int entry = l.entryBytes();
    for (std::uint64_t i = 0; i < count; ++i)
        l.palette[std::size_t(i)] = qRgb(data[i * entry + 2], data[i * entry + 1], data[i * entry]);
}

QRgb PixelOf(const Layout& l, const std::uint8_t* row, int x)
{
    switch (l.bits) {
    case 1: return l.palette[(row[x / 8] >> (7 - x % 8)) & 1];
    case 4: return l.palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15];
    case 8: return l.palette[row[x]];
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: break;
    }
    std::uint32_t value = l.bits == 16 ? std::uint32_t(row[2 * x] | (row[2 * x + 1] << 8))
                                       : std::uint32_t(row[4 * x]) | (std::uint32_t(row[4 * x + 1]) << 8)
                                             | (std::uint32_t(row[4 * x + 2]) << 16)
                                             | (std::uint32_t(row[4 * x + 3]) << 24);
    int a = l.alpha.bits > 0 ? l.alpha.value(value) : 255;
    return qRgba(l.red.value(value), l.green.value(value), l.blue.value(value), a);
}

// Whether plain pixels from in on carry alpha: a mask that names alpha but leaves it all zero is a writer's
// habit, not an invisible picture. Reads ahead on a cursor of its own.
template <class Reader>
bool AnyAlpha(Reader in, const Layout& l)
{
    if (l.alpha.bits == 0 || l.runLength() || l.wholePicture())
        return false;
    for (std::int64_t y = 0; y < l.height && in.remaining() >= l.rowBytes(); ++y) {
        const std::uint8_t* row = in.take(l.rowBytes());
        for (int x = 0; x < int(l.width); ++x)
            if (qAlpha(PixelOf(l, row, x)) != 0)
                return true;
        in.skip(std::min<std::uint64_t>(l.stride() - l.rowBytes(), in.remaining()));
    }
    return false;
}

template <class Reader>
class PixelDecoder {
public:
    PixelDecoder(const Layout& layout, Reader& in) : l_(layout), in_(in) {}

    // Whether the rows carry alpha; read ahead, before the pixels are.
    RowAlpha rowAlpha() const { return AnyAlpha(in_, l_) ? RowAlpha::Straight : RowAlpha::None; }

    // The pixels, row by row into rows; `whole` refuses data that ends early however much was decoded.
    QImage decode(PictureRows& rows, bool whole)
    {
        auto decodeRows = [this](PictureRows& r) { l_.runLength() ? runLengthRows(r) : plainRow(r); };
        return whole ? rows.ReadWhole(decodeRows) : rows.Read(decodeRows);
    }

    // The JPEG or PNG picture that an embedded bitmap holds as its pixels, and the rectangle of it that the
    // result shows. Its reader either keeps a part at the picture's own size or reads the whole smaller, so
    // of held's part shrunk it does whichever holds fewer pixels.
    std::pair<QImage, QRect> wholePicture(const HeldSize& held)
    {
        std::uint64_t size = l_.imageSize != 0 ? std::min<std::uint64_t>(l_.imageSize, in_.remaining()) : in_.remaining();
        const QByteArray bytes = in_.takeBytes(size);
        const PictureSource source(bytes);
        const QSize own(int(l_.width), int(l_.height));
        const QRect whole(QPoint(0, 0), own);
        QRect part = held.part.isNull() ? whole : held.part;
        const QSize shrunk = RowReducer::ReducedSize(own, held.factor);
        if (held.factor > 1 && double(shrunk.width()) * shrunk.height() <= double(part.width()) * part.height())
            part = whole;
        const bool cut = part != whole;
        const PicturePart choose = cut ? PicturePart([part](QSize) { return part; }) : PicturePart();
        PartChoice choice(choose);
        const PictureInput input{source, cut ? QSize() : shrunk, {}, &choice};
        QImage image = l_.compression == kJpeg ? ReadJpeg(input) : ReadPng(input);
        // Callers weigh the bitmap by its header's size, so the picture inside must keep to it.
        if (choice.Upright() != own)
            Fail("the picture in a bitmap is not the size its header gives");
        return {image, part};
    }

private:
    // Some writers end the file with the last pixel, leaving out the last row's padding.
    void plainRow(PictureRows& rows)
    {
        const std::uint8_t* row = TakeBeforeEnd(in_, l_.rowBytes());
        if (rows.keepsNextRow()) {
            QRgb* out = rows.nextRow();
            const QRgb opaque = rows.alpha() == RowAlpha::None ? 0xff000000u : 0u;
            for (int x = 0; x < rows.width(); ++x)
                out[x] = PixelOf(l_, row, x) | opaque;
        }
        rows.rowDone();
        in_.skip(std::min<std::uint64_t>(l_.stride() - l_.rowBytes(), in_.remaining()));
    }

    // Codes of a count and a colour, or of 0 and an escape: end of row, end of picture, a move right and
    // down, or a literal run. Runs beyond a row's end are cut off; pixels a move or an early end skips keep
    // colour 0. Rows that nothing was drawn on cost what their held rows cost, however wide they are stored.
    void runLengthRows(PictureRows& rows)
    {
        const bool four = l_.compression == kRle4;
        const QRgb blank = l_.palette[0];
        std::vector<QRgb> line(std::size_t(rows.width()), blank);
        bool drawn = false;
        int x = 0;
        auto endRow = [&] {
            if (!drawn) {
                rows.fillRows(1, blank);
                return;
            }
            if (rows.keepsNextRow())
                std::copy(line.begin(), line.end(), rows.nextRow());
            rows.rowDone();
            std::fill(line.begin(), line.end(), blank);
            drawn = false;
        };
        auto put = [&](std::uint8_t index) {
            if (x < rows.width()) {
                line[std::size_t(x)] = l_.palette[index];
                drawn = true;
            }
            ++x;
        };
        while (!rows.done()) {
            const std::uint8_t count = ByteBeforeEnd(in_);
            const std::uint8_t value = ByteBeforeEnd(in_);
            if (count > 0) {
                for (int i = 0; i < count && x < rows.width(); ++i)
                    put(four ? std::uint8_t(i % 2 ? value & 15 : value >> 4) : value);
            } else if (value == 0) {
                endRow();
                x = 0;
            } else if (value == 1) {
                endRow();
                rows.fillRows(rows.height() - rows.rowsDone(), blank);
            } else if (value == 2) {
                const int right = ByteBeforeEnd(in_);
                const int down = ByteBeforeEnd(in_);
                if (down > 0) {
                    endRow();
                    rows.fillRows(std::min(down - 1, rows.height() - rows.rowsDone()), blank);
                }
                x += right;
            } else {
                const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
                const std::uint8_t* literal = TakeBeforeEnd(in_, bytes);
                for (int i = 0; i < value; ++i)
                    put(four ? std::uint8_t(i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
                in_.skip(std::min<std::uint64_t>(bytes % 2, in_.remaining()));
            }
        }
    }

    const Layout& l_;
    Reader& in_;
};

// The most pixels a byte of the pixels may make: a run-length code of two bytes makes 255.
double PixelsPerByte(const Layout& l) { return l.runLength() ? 255.0 / 2 : 8.0 / l.bits; }

// Whether an icon's mask lets the background through any pixel; the bits of its rows' padding do not count.
template <class Reader>
bool AnyMasked(Reader mask, QSize size)
{
    const std::uint64_t stride = (std::uint64_t(size.width()) + 31) / 32 * 4;
    for (int y = 0; y < size.height(); ++y) {
        const std::uint8_t* bits = mask.take(stride);
        for (int x = 0; x < size.width(); ++x)
            if ((bits[x / 8] >> (7 - x % 8)) & 1)
                return true;
    }
    return false;
}

// The rectangle of a bitmap's upright pixels that the picture held of part shrunk by factor shows: blocks
// start at the part's first stored row, the bottom one where rows are stored bottom-up.
QRectF ShownRect(const QRect& part, int factor, bool bottomUp)
{
    const QSize blocks = RowReducer::ReducedSize(part.size(), factor);
    const double width = double(blocks.width()) * factor, height = double(blocks.height()) * factor;
    const double top = bottomUp ? part.top() + part.height() - height : part.top();
    return QRectF(part.left(), top, width, height);
}

// A bitmap that a metafile draws, held as holding asks.
template <class Reader>
Dib HeldDib(const Layout& layout, Reader& pixels, const DibHolding& holding)
{
    CheckStoredDimensions(layout.width, layout.height);
    const QSize size(int(layout.width), int(layout.height));
    Dib dib{QImage(), !layout.wholePicture() && !layout.topDown, size, QRectF()};
    const std::optional<HeldSize> held = holding(size, dib.bottomUp);
    if (!held)
        return dib;
    held->check(size);
    const QRect part = held->part.isNull() ? QRect(QPoint(0, 0), size) : held->part;
    PixelDecoder<Reader> decoder(layout, pixels);
    if (layout.wholePicture()) {
        auto [image, shown] = decoder.wholePicture(*held);
        dib.image = image;
        dib.shows = QRectF(shown);
        return dib;
    }
    PictureRows rows(size.width(), size.height(), *held, decoder.rowAlpha(), layout.orientation());
    dib.image = decoder.decode(rows, true);
    dib.shows = ShownRect(part, held->factor, dib.bottomUp);
    return dib;
}

} // namespace

bool KnownDibHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108
           || size == 124;
}

QImage ReadBmp(const PictureInput& input)
{
    SourceReader in(input.source);
    std::uint64_t pixelOffset = 0;
    bool fileHeader = in.size() >= 2 && in.u8() == 'B' && in.u8() == 'M';
    if (fileHeader) {
        in.skip(8);
        pixelOffset = in.u32le();
    } else {
        in.seek(0);
    }
    std::string unknown = fileHeader ? "unknown bitmap header size" : "not a bitmap file";
    Layout layout = HeaderReader<SourceReader>(in, false).read(unknown);
    // Pixels that start after the headers end the colour table, however many colours the header declared.
    // A pixel offset no further than the headers' end leaves the table out of its count: the pixels follow
    // the table the header declares.
    std::uint64_t table = layout.declaredColours() * std::uint64_t(layout.entryBytes());
    bool offsetHolds = fileHeader && pixelOffset > in.position();
    if (offsetHolds)
        table = std::min<std::uint64_t>(pixelOffset - in.position(), in.remaining());
    // Beside direct colours the table is a suggestion for small displays, and writers count colours they
    // never wrote: where the offset says so, or the pixels do not fit after the table, they follow the headers.
    else if (layout.bits > 8
             && ((fileHeader && pixelOffset == in.position()) || table > in.remaining()
                 || in.remaining() - table < layout.shortestPixelBytes()))
        table = 0;
    ReadPalette(in.takeReader(table), layout);
    if (offsetHolds)
        in.seek(pixelOffset);

    const HeldSize held = HeldFor(input, layout.width, layout.height, layout.orientation());
    CheckStoredRoom(layout.width, layout.height, in.remaining(), PixelsPerByte(layout));
    PixelDecoder<SourceReader> decoder(layout, in);
    PictureRows rows(int(layout.width), int(layout.height), held, decoder.rowAlpha(), layout.orientation());
    return decoder.decode(rows, false);
}

Dib ReadDib(SourceReader header, SourceReader pixels, const DibHolding& holding)
{
    Layout layout = HeaderReader<SourceReader>(header, true).read("not a bitmap");
    ReadPalette(header.takeReader(header.remaining()), layout);
    return HeldDib(layout, pixels, holding);
}

// Icons store the colours and, after them, a one-bit mask of the pixels that let the background through,
// both in the height the header gives half of. 32-bit colours carry their own alpha; the mask counts only
// where that alpha is all zero.
QImage ReadIconBitmap(SourceReader block, const PictureInput& input)
{
    Layout layout = HeaderReader<SourceReader>(block, false).read("not an icon bitmap");
    if (layout.compression != kRgb && layout.compression != kBitFields)
        Fail("unsupported icon bitmap compression " + std::to_string(layout.compression));
    layout.height /= 2;
    CheckStoredDimensions(layout.width, layout.height);
    if (layout.bits == 32 && layout.compression == kRgb)
        layout.alpha = Mask::Of(0xff000000u);
    ReadPalette(block.takeReader(layout.declaredColours() * std::uint64_t(layout.entryBytes())), layout);
    if (layout.shortestPixelBytes() > block.remaining())
        Fail("truncated data");
    SourceReader colours = block.takeReader(std::min<std::uint64_t>(layout.pixelBytes(), block.remaining()));
    const QSize stored(int(layout.width), int(layout.height));
    const HeldSize held = HeldFor(input, stored.width(), stored.height(), layout.orientation());

    PixelDecoder<SourceReader> decoder(layout, colours);
    if (decoder.rowAlpha() == RowAlpha::Straight) {
        PictureRows rows(stored.width(), stored.height(), held, RowAlpha::Straight, layout.orientation());
        return decoder.decode(rows, true);
    }
    const std::uint64_t maskStride = (std::uint64_t(layout.width) + 31) / 32 * 4;
    SourceReader mask = block.takeReader(maskStride * std::uint64_t(layout.height));
    if (!AnyMasked(mask, stored)) {
        PictureRows rows(stored.width(), stored.height(), held, RowAlpha::None, layout.orientation());
        return decoder.decode(rows, true);
    }
    PictureRows rows(stored.width(), stored.height(), held, RowAlpha::Straight, layout.orientation());
    std::vector<QRgb> line(std::size_t(stored.width()));
    return rows.ReadWhole([&](PictureRows& r) {
        const std::uint8_t* pixels = colours.take(layout.stride());
        for (int x = 0; x < r.width(); ++x)
            line[std::size_t(x)] = PixelOf(layout, pixels, x) | 0xff000000u;
        const std::uint8_t* bits = mask.take(maskStride);
        if (r.keepsNextRow()) {
            QRgb* out = r.nextRow();
            for (int x = 0; x < r.width(); ++x)
                out[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? qRgba(0, 0, 0, 0) : line[std::size_t(x)];
        }
        r.rowDone();
    });
}

Dib ReadPackedDib(SourceReader block, const DibHolding& holding)
{
    Layout layout = HeaderReader<SourceReader>(block, true).read("not a bitmap");
    std::uint64_t entry = std::uint64_t(layout.entryBytes());
    std::uint64_t table = layout.declaredColours() * entry;
    std::uint64_t pixels = layout.pixelBytes();
    // Where the header tells the pixels' size, they end the block (up to the padding of its last word)
    // and the table is whatever comes before them.
    if (pixels != 0 && pixels <= block.remaining())
        table = (block.remaining() - pixels) / entry * entry;
    ReadPalette(block.takeReader(table), layout);
    return HeldDib(layout, block, holding);
}

} // namespace pictures
