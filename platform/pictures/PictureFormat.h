#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/PictureReaders.h"

// What every picture reader shares: the input it is given, the failure it raises, the pixel limit, and a
// bounds-checked cursor over the file's bytes. Readers only ever see bytes through this cursor, so an
// offset or count taken from a hostile file cannot read past the end.
namespace platform::pictures {

// A reader's own failure; the registry adds the file's name. The text is the reason alone.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& reason) { throw FormatError(reason); }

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

// A checked, allocated image of that size; a failed allocation is a clear error, not a null image.
QImage NewImage(std::int64_t width, std::int64_t height, QImage::Format format);

// The caller's choice of the part of a picture to keep. A reader that reads parts asks it once it knows the
// picture's upright size; the caller is asked only once for each size, so a second reader trying the same
// file gets the same answer.
class PartChoice {
public:
    explicit PartChoice(const PicturePart& choose) : choose_(choose) {}

    // The part of an upright picture of that size to keep, cut to the picture; a null rectangle for the whole
    // picture (also when there is no choice to make).
    QRect For(QSize upright);
    // Whether the reader reading now asked for the part.
    bool Asked() const { return asked_; }
    void NextReader() { asked_ = false; }

private:
    const PicturePart& choose_;
    bool asked_ = false;
    bool answered_ = false;
    QSize askedFor_;
    QRect answer_;
};

// What a reader gets: the bytes, the size the caller will show it at (may be invalid), when the picture came
// from a file its path (some formats keep a companion file beside the picture), and the caller's choice of
// the part to keep, if any.
struct PictureInput {
    const QByteArray& bytes;
    QSize targetSize;
    std::string path;
    PartChoice* part = nullptr;

    // The part of the upright picture of that size to keep, or a null rectangle for the whole picture: a
    // reader that keeps a part reads it at the picture's own size.
    QRect Part(QSize upright) const { return part ? part->For(upright) : QRect(); }
};

using ReaderFunction = QImage (*)(const PictureInput& input);

class ByteReader {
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

    std::uint8_t u8() { return *take(1); }
    std::int8_t s8() { return std::int8_t(u8()); }
    std::uint16_t u16le()
    {
        const std::uint8_t* p = take(2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint16_t u16be()
    {
        const std::uint8_t* p = take(2);
        return std::uint16_t((p[0] << 8) | p[1]);
    }
    std::int16_t s16le() { return std::int16_t(u16le()); }
    std::int16_t s16be() { return std::int16_t(u16be()); }
    std::uint32_t u32le()
    {
        const std::uint8_t* p = take(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
               | (std::uint32_t(p[3]) << 24);
    }
    std::uint32_t u32be()
    {
        const std::uint8_t* p = take(4);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
               | std::uint32_t(p[3]);
    }
    std::int32_t s32le() { return std::int32_t(u32le()); }
    std::int32_t s32be() { return std::int32_t(u32be()); }
    float f32le()
    {
        std::uint32_t bits = u32le();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A device-independent bitmap as metafiles embed it. Source rectangles on a bottom-up bitmap count their
// rows from the bottom.
struct Dib {
    QImage image;
    bool bottomUp;
};

// The bitmap's header (with its masks and colour table) and its pixels apart, as enhanced metafiles keep
// them; the colour table is what the header's part holds after the header.
Dib ReadDib(ByteReader header, ByteReader pixels);

// Header, colour table and pixels in one block, as old metafiles keep them.
Dib ReadPackedDib(ByteReader block);

// The bitmap of one picture in an icon file: header, colour table, colours, then the transparency mask;
// held as input asks.
QImage ReadIconBitmap(ByteReader block, const PictureInput& input);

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

} // namespace platform::pictures
