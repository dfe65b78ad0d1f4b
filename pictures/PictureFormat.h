#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include "pictures/PictureReaders.h"
#include "pictures/ByteFields.h"
#include "pictures/PictureSource.h"

// What every picture reader shares: the input it is given, the failure it raises, the pixel limit, and a
// bounds-checked cursor over bytes in memory. Readers only ever see bytes through a checked cursor (this one,
// or SourceReader over the source read in pieces), so an offset or count taken from a hostile file cannot
// read past the end.
namespace pictures {

class SourceReader;

// A reader's own failure; the registry adds the file's name. The text is the reason alone.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& reason) { throw FormatError(reason); }

// The caller's flag stopped the load. A failure like any other inside the readers, so that every path that
// gives up on a picture gives up on this one too; the registry tells it apart by the flag.
class LoadStopped : public FormatError {
public:
    LoadStopped() : FormatError("the load was stopped") {}
};

// Throws LoadStopped once the caller's flag is set: where readers may stop, between rows and pieces.
inline void StopIfAsked(const std::atomic<bool>* stop)
{
    if (stop && stop->load(std::memory_order_relaxed))
        throw LoadStopped();
}

// Runs a read for a C library's callback, which no exception may leave: a failure's reason goes into
// `reason` (the first one is kept) and the result is false, so that the library's own error path runs
// outside the handler that caught it.
template <std::size_t N, typename Read>
bool ReadForLibrary(char (&reason)[N], Read&& read) noexcept
{
    try {
        read();
        return true;
    } catch (const FormatError& error) {
        if (reason[0] == '\0')
            std::snprintf(reason, N, "%s", error.what());
    } catch (const std::bad_alloc&) {
        if (reason[0] == '\0')
            std::snprintf(reason, N, "%s", "out of memory");
    }
    return false;
}

// The most pixels a reader holds as a picture; a larger one is refused before anything is allocated for it.
// It limits what is held, not what is stored: a reader that shrinks a picture as it reads it may read one
// stored larger.
constexpr std::int64_t kMaxPixels = 100'000'000;

// Throws unless both sides are positive and the area is within the pixel limit: a picture to be held.
void CheckDimensions(std::int64_t width, std::int64_t height);

// Throws unless both sides are positive and neither is beyond the pixel limit: a picture stored at that size
// that is only held shrunk (the shrunk size is checked with CheckDimensions), so that each of its stored
// rows, which such a reader keeps a few of, is no larger than a picture at the limit.
void CheckStoredDimensions(std::int64_t width, std::int64_t height);

// The most bytes one byte of deflated data decodes to: two bits make a match of 258 bytes.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

// Throws "truncated data" unless storedBytes can decode to decodedBytes at the format's greatest compression
// (mostPerStoredByte, the most bytes one stored byte decodes to): what a header promises is checked against
// what the file holds before anything is allocated for it.
void CheckCompression(std::uint64_t decodedBytes, std::uint64_t storedBytes, std::uint64_t mostPerStoredByte);

// A reader holds a few stored rows of a picture whatever size it shows it at. They may take no more than
// kFreeRowBytes, or kRowBytesPerFileByte for each byte of the file: rows of millions of pixels come from
// files of matching size, and a small file may not cost hundreds of megabytes.
constexpr std::uint64_t kFreeRowBytes = std::uint64_t(32) << 20;
constexpr std::uint64_t kRowBytesPerFileByte = 64;

// Throws unless rows taking rowBytes in all are allowed to a file of fileBytes, as above.
void CheckRowBytes(std::uint64_t rowBytes, std::uint64_t fileBytes);

// A checked, allocated image of that size; a failed allocation is a clear error, not a null image.
QImage NewImage(std::int64_t width, std::int64_t height, QImage::Format format);

// The caller's choice of the part of a picture to keep. A reader that reads parts asks it once it knows the
// picture's upright size; the caller is asked only once for each size, so a second reader trying the same
// file gets the same answer.
class PartChoice {
public:
    explicit PartChoice(const PicturePart& choose, std::function<QSize(QSize)> shown = {})
        : choose_(choose), shown_(std::move(shown))
    {
    }

    // The part of an upright picture of that size to keep, cut to the picture; a null rectangle for the whole
    // picture (also when there is no choice to make).
    QRect For(QSize upright);
    // Notes the picture's own upright size without asking for a part.
    void Saw(QSize upright) { upright_ = upright; }
    // The upright size a reader last told, asking or not; invalid when none did.
    QSize Upright() const { return upright_; }
    // Whether the caller chooses a part at all.
    bool Chooses() const { return bool(choose_); }
    // Whether the reader reading now asked for the part.
    bool Asked() const { return asked_; }
    void NextReader() { asked_ = false; }
    // The size the caller shows a picture of that upright size at; invalid where it does not say one.
    QSize ShownSize(QSize upright) const;

private:
    const PicturePart& choose_;
    std::function<QSize(QSize)> shown_;
    bool asked_ = false;
    bool answered_ = false;
    QSize askedFor_;
    QRect answer_;
    QSize upright_;
};

// What a reader gets: the source of its bytes, the size the caller will show it at (may be invalid), when the
// picture came from a file its path (some formats keep a companion file beside the picture), and the
// caller's choice of the part to keep, if any.
struct PictureInput {
    const PictureSource& source;
    QSize targetSize;
    std::string path;
    PartChoice* part = nullptr;

    // The part of the upright picture of that size to keep, or a null rectangle for the whole picture: a
    // reader that keeps a part reads it at the picture's own size. Asking also tells the caller the size.
    QRect Part(QSize upright) const { return part ? part->For(upright) : QRect(); }
    // Tells the caller the picture's own upright size, for a reader that reads it smaller without asking for
    // a part; the caller otherwise takes the size of the picture returned.
    void TellSize(QSize upright) const
    {
        if (part)
            part->Saw(upright);
    }
    // The size the caller shows the picture of that upright size at, for a reader that can draw it at any
    // size; invalid where the caller does not say.
    QSize ShownSize(QSize upright) const { return part ? part->ShownSize(upright) : QSize(); }
};

using ReaderFunction = QImage (*)(const PictureInput& input);

class ByteReader : public ByteFields<ByteReader> {
public:
    explicit ByteReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), size_(std::size_t(bytes.size()))
    {
    }
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }

    void seek(std::uint64_t offset)
    {
        if (offset > size_)
            Fail("offset beyond the end of the file");
        pos_ = std::size_t(offset);
    }
    void skip(std::uint64_t count) { seek(std::uint64_t(pos_) + count); }

    // The next count bytes, checked; the pointer stays valid as long as the bytes do.
    const std::uint8_t* take(std::uint64_t count)
    {
        if (count > remaining())
            Fail("truncated data");
        const std::uint8_t* start = data_ + pos_;
        pos_ += std::size_t(count);
        return start;
    }
    // The next count bytes, checked, as a reader of their own.
    ByteReader takeReader(std::uint64_t count) { return ByteReader(take(count), std::size_t(count)); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A device-independent bitmap as metafiles embed it, held as far as its drawing needs it: image shows the
// rectangle `shows` of the bitmap's own upright pixels (all of them or a part, shrunk or not), and is null
// where nothing of it is drawn. Source rectangles on a bottom-up bitmap count their rows from the bottom.
struct Dib {
    QImage image;
    bool bottomUp = false;
    QSize size; // the bitmap's own
    QRectF shows;
};

struct HeldSize;

// How much of a bitmap of the given size, whose rows are stored bottom-up or not, to hold: the part of its
// upright picture (null for all of it) shrunk by a factor, or nothing.
using DibHolding = std::function<std::optional<HeldSize>(QSize size, bool bottomUp)>;

// The bitmap's header (with its masks and colour table) and its pixels apart, as enhanced metafiles keep
// them; the colour table is what the header's part holds after the header. The pixels are read only when
// something of the bitmap is held.
Dib ReadDib(SourceReader header, SourceReader pixels, const DibHolding& holding);

// Whether a bitmap's header of that size is one of the sizes bitmaps have.
bool KnownDibHeaderSize(std::uint32_t size);

// Header, colour table and pixels in one block, as old metafiles keep them.
Dib ReadPackedDib(SourceReader block, const DibHolding& holding);

// The bitmap of one picture in an icon file: header, colour table, colours, then the transparency mask;
// held as input asks.
QImage ReadIconBitmap(SourceReader block, const PictureInput& input);

// The readers, one per format family.
QImage ReadJpeg(const PictureInput& input);
QImage ReadPng(const PictureInput& input);
QImage ReadBmp(const PictureInput& input);
QImage ReadIco(const PictureInput& input);
QImage ReadTiff(const PictureInput& input);
QImage ReadFax(const PictureInput& input);
QImage ReadPortableAnymap(const PictureInput& input);
QImage ReadTarga(const PictureInput& input);
QImage ReadPcx(const PictureInput& input);
QImage ReadSgi(const PictureInput& input);
QImage ReadPhotoshop(const PictureInput& input);
QImage ReadAutodesk(const PictureInput& input);
QImage ReadPhotoCd(const PictureInput& input);
QImage ReadHalo(const PictureInput& input);
QImage ReadRla(const PictureInput& input);
QImage ReadPaintShopPro(const PictureInput& input);
QImage ReadMetafile(const PictureInput& input);
QImage ReadEps(const PictureInput& input);

} // namespace pictures
