/*
 * Maps each registered extension to its reader through one table, which also gives the extension
 * list, and runs every load. The public loaders open a PictureSource on a file, a range of a file
 * or bytes in memory and hand it to Load, which attaches the stop flag and a PartChoice before
 * Decode runs the reader. When the extension's reader fails the file, Decode tries the reader its
 * first bytes announce, then cuts the picture to its part and makes it 32-bit. Failures leave as
 * PictureLoadError under the picture's name, or as PictureLoadStopped once the caller's flag is
 * set.
 */
#include "pictures/PictureReaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>

#include "pictures/PictureFormat.h"
#include "pictures/PictureSource.h"

namespace pictures {
namespace {

struct FormatEntry {
    const char* extension;
    ReaderFunction reader;
};

// The order is the order of the picture file masks.
constexpr std::array kFormats{
    FormatEntry{"bmp", ReadBmp},           FormatEntry{"ico", ReadIco},
    FormatEntry{"wmf", ReadMetafile},      FormatEntry{"emf", ReadMetafile},
    FormatEntry{"jfif", ReadJpeg},         FormatEntry{"jpg", ReadJpeg},
    FormatEntry{"jpe", ReadJpeg},          FormatEntry{"jpeg", ReadJpeg},
    FormatEntry{"rle", ReadBmp},           FormatEntry{"dib", ReadBmp},
    FormatEntry{"win", ReadTarga},         FormatEntry{"vst", ReadTarga},
    FormatEntry{"vda", ReadTarga},         FormatEntry{"tga", ReadTarga},
    FormatEntry{"icb", ReadTarga},         FormatEntry{"tiff", ReadTiff},
    FormatEntry{"tif", ReadTiff},          FormatEntry{"fax", ReadFax},
    FormatEntry{"eps", ReadEps},           FormatEntry{"pcx", ReadPcx},
    FormatEntry{"pcc", ReadPcx},           FormatEntry{"scr", ReadPcx},
    FormatEntry{"rpf", ReadRla},           FormatEntry{"rla", ReadRla},
    FormatEntry{"sgi", ReadSgi},           FormatEntry{"rgba", ReadSgi},
    FormatEntry{"rgb", ReadSgi},           FormatEntry{"bw", ReadSgi},
    FormatEntry{"psd", ReadPhotoshop},     FormatEntry{"pdd", ReadPhotoshop},
    FormatEntry{"ppm", ReadPortableAnymap}, FormatEntry{"pgm", ReadPortableAnymap},
    FormatEntry{"pbm", ReadPortableAnymap}, FormatEntry{"cel", ReadAutodesk},
    FormatEntry{"pic", ReadAutodesk},      FormatEntry{"pcd", ReadPhotoCd},
    FormatEntry{"cut", ReadHalo},          FormatEntry{"psp", ReadPaintShopPro},
    FormatEntry{"png", ReadPng},
};

std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lowered;
}

// Finds an extension in any letter case, with or without one leading dot, so ".JPG" and "jpg" find
// the same entry; an empty or unknown extension gives null, and a found pointer points into the
// static table.
const FormatEntry* FindFormat(const std::string& extension)
{
    std::string key = Lowered(extension);
    if (!key.empty() && key.front() == '.')
        key.erase(0, 1);
    for (const FormatEntry& entry : kFormats)
        if (key == entry.extension)
            return &entry;
    return nullptr;
}

// Takes the text after the last dot only where that dot follows the last slash: "a.b/c" and
// "photo." give an empty extension, "dir/.png" gives "png"; only '/' counts as a separator.
std::string ExtensionOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason)
{
    throw PictureLoadError(name + ": cannot read: " + reason);
}

// Callers draw on 32-bit pictures only; transparency decides between the two 32-bit forms.
QImage ToThirtyTwoBits(QImage image)
{
    if (image.hasAlphaChannel())
        return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The length is checked before comparing, so data shorter than at + length simply does not match;
// the signature at offset 40 needs 44 bytes, within kSignatureBytes.
bool StartsWith(const QByteArray& bytes, qsizetype at, const char* magic, qsizetype length)
{
    return bytes.size() >= at + length && std::memcmp(bytes.constData() + at, magic, std::size_t(length)) == 0;
}

// The first bytes of a file, enough for ReaderByContent.
constexpr std::size_t kSignatureBytes = 64;

// The reader whose format the content unmistakably announces, if any. Pictures are often saved under
// the wrong extension (a PNG named .jpg); such a file still loads when its own reader fails it.
ReaderFunction ReaderByContent(const QByteArray& bytes)
{
    if (StartsWith(bytes, 0, "\xff\xd8\xff", 3))
        return ReadJpeg;
    if (StartsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8))
        return ReadPng;
    // A BMP needs one of four values at byte 14 as well as its two letters; the 18-byte test
    // covers reading that byte.
    if (StartsWith(bytes, 0, "BM", 2) && bytes.size() >= 18 && (bytes[14] == 12 || bytes[14] == 40 || bytes[14] == 108 || bytes[14] == 124))
        return ReadBmp;
    if (StartsWith(bytes, 0, "II*\0", 4) || StartsWith(bytes, 0, "MM\0*", 4))
        return ReadTiff;
    if (StartsWith(bytes, 0, "8BPS", 4))
        return ReadPhotoshop;
    if (StartsWith(bytes, 0, "Paint Shop Pro Image File\n\x1a", 27))
        return ReadPaintShopPro;
    if (StartsWith(bytes, 0, "\xd7\xcd\xc6\x9a", 4) || StartsWith(bytes, 40, " EMF", 4))
        return ReadMetafile;
    return nullptr;
}

// A reader that reads whole pictures gives all of it; the caller keeps only its part.
QImage KeptPart(QImage image, const PictureInput& input)
{
    // Nothing is cut without a part, where the choice chooses nothing, or where it was already
    // asked, since a reader that asked took its part while decoding.
    if (!input.part || !input.part->Chooses() || input.part->Asked())
        return image;
    const QRect part = input.Part(image.size());
    // A null part, or one covering the whole image, keeps it as it is; otherwise part
    // (10,10,100,50) of a 400x300 image gives a 100x50 copy, and a failed copy is out of memory.
    if (part.isNull() || part == image.rect())
        return image;
    QImage kept = image.copy(part);
    if (kept.isNull())
        Fail("out of memory");
    return kept;
}

// Whatever a reader made of a picture whose load was stopped (a failure, or what a reader shows of data that
// ended early) is not the picture.
void StopIfAsked(const PictureInput& input, const std::string& name)
{
    const std::atomic<bool>* stop = input.source.stop();
    if (stop && stop->load(std::memory_order_relaxed))
        throw PictureLoadStopped(name + ": the load was stopped");
}

// The extension is checked again here because LoadPictureData reaches Decode without a check of
// its own; an empty source is refused before any reader sees it.
QImage Decode(const PictureInput& input, const std::string& extension, const std::string& name)
{
    const FormatEntry* format = FindFormat(extension);
    if (!format)
        Refuse(name, "no picture reader for the extension \"" + extension + "\"");
    if (input.source.size() == 0)
        Refuse(name, "the file is empty");
    try {
        QImage image;
        try {
            // Only a FormatError of the first reader leads to a second; out of memory and other
            // errors go on to the outer handlers.
            image = format->reader(input);
        } catch (const FormatError&) {
            StopIfAsked(input, name);
            ReaderFunction other = ReaderByContent(input.source.head(kSignatureBytes));
            // Where the content names no reader, or the same one, the first reader's error is
            // rethrown and refused below.
            if (!other || other == format->reader)
                throw;
            if (input.part)
                input.part->NextReader();
            image = other(input);
        }
        StopIfAsked(input, name);
        if (image.isNull())
            Fail("no picture in the file");
        QImage converted = ToThirtyTwoBits(KeptPart(std::move(image), input));
        if (converted.isNull())
            Fail("out of memory");
        return converted;
    } catch (const FormatError& error) {
        StopIfAsked(input, name);
        Refuse(name, error.what());
    } catch (const std::bad_alloc&) {
        // Failed allocations, and a length_error from a container asked to grow past its largest
        // size, are reported as out of memory.
        Refuse(name, "out of memory");
    } catch (const std::length_error&) {
        Refuse(name, "out of memory");
    }
}

// Opens the source, or refuses the picture with the reason it cannot be opened.
template <class Open>
PictureSource Opened(const std::string& name, const Open& open)
{
    // A FormatError from opening (a missing file, not a regular file, a range outside the file) is
    // refused under name, so LoadPictureAt reports the picture's name rather than the path.
    try {
        return open();
    } catch (const FormatError& error) {
        Refuse(name, error.what());
    } catch (const std::bad_alloc&) {
        Refuse(name, "out of memory");
    }
}

QImage Load(PictureSource source, const std::string& extension, const std::string& name, const std::string& path,
            const PictureTarget& target, const PicturePart& part, QSize* pictureSize, const LoadStopFlag* stop)
{
    source.stopWhen(stop);
    PartChoice choice(part, target.shown);
    // With a part, the target size is passed as an invalid size, so the picture is read at its own
    // size.
    const QImage image = Decode(PictureInput{source, part ? QSize() : target.size, path, &choice}, extension, name);
    if (pictureSize)
        *pictureSize = choice.Upright().isValid() ? choice.Upright() : image.size();
    return image;
}

} // namespace

const std::vector<std::string>& PictureExtensions()
{
    // Built once, on the first call, in the table's order; the language runs that build once even
    // when several threads call at once.
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list;
        for (const FormatEntry& entry : kFormats)
            list.emplace_back(entry.extension);
        return list;
    }();
    return extensions;
}

bool CanLoadExtension(const std::string& extension) { return FindFormat(extension) != nullptr; }

QImage LoadPicture(const std::string& path, const PictureTarget& target, const PicturePart& part, QSize* pictureSize,
                   const LoadStopFlag* stop)
{
    // The extension is checked before the file is opened, so a file of an unknown type is refused
    // without touching it.
    std::string extension = ExtensionOf(path);
    if (!FindFormat(extension))
        Refuse(path, "no picture reader for the extension \"" + extension + "\"");
    const PictureSource source = Opened(path, [&] { return PictureSource::OpenFile(path); });
    return Load(source, extension, path, path, target, part, pictureSize, stop);
}

QImage LoadPictureAt(const std::string& path, std::uint64_t offset, std::uint64_t size, const std::string& extension,
                     const std::string& name, const PictureTarget& target, const PicturePart& part,
                     const LoadStopFlag* stop)
{
    if (!FindFormat(extension))
        Refuse(name, "no picture reader for the extension \"" + extension + "\"");
    const PictureSource source = Opened(name, [&] { return PictureSource::OpenFileRange(path, offset, size); });
    // A range passes an empty path and no pictureSize, so its picture's own size is not reported.
    return Load(source, extension, name, {}, target, part, nullptr, stop);
}

QImage LoadPictureData(const QByteArray& bytes, const std::string& extension, const std::string& name,
                       const PictureTarget& target, const PicturePart& part, const LoadStopFlag* stop)
{
    return Load(PictureSource(bytes), extension, name, {}, target, part, nullptr, stop);
}

namespace {

std::string SizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

void CheckStoredDimensions(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        Fail("invalid picture size " + SizeText(width, height));
    if (width > kMaxPixels || height > kMaxPixels)
        Fail("the picture is too large (" + SizeText(width, height) + ")");
}

void CheckDimensions(std::int64_t width, std::int64_t height)
{
    CheckStoredDimensions(width, height);
    if (width * height > kMaxPixels)
        Fail("the picture is too large (" + SizeText(width, height) + ")");
}

// The upright size is recorded on every call for Load to report. With a chooser, the answer is
// kept per upright size: the chooser runs once for a size, and again only when asked with another.
QRect PartChoice::For(QSize upright)
{
    upright_ = upright;
    if (!choose_)
        return QRect();
    asked_ = true;
    if (!answered_ || upright != askedFor_) {
        answered_ = true;
        askedFor_ = upright;
        const QRect chosen = choose_(upright);
        // The chosen rectangle is cut to the picture: for 400x300, (350,250,100,100) becomes
        // (350,250,50,50), while (500,0,10,10) leaves nothing and is refused; a null answer stays
        // null, the whole picture.
        answer_ = chosen.isNull() ? QRect() : chosen & QRect(QPoint(0, 0), upright);
        if (!chosen.isNull() && answer_.isEmpty())
            Fail("the part to keep lies outside the picture");
    }
    return answer_;
}

QSize PartChoice::ShownSize(QSize upright) const
{
    return shown_ ? shown_(upright) : QSize();
}

void CheckCompression(std::uint64_t decodedBytes, std::uint64_t storedBytes, std::uint64_t mostPerStoredByte)
{
    // Divided rather than multiplied, so that no product can overflow.
    const std::uint64_t most = std::max<std::uint64_t>(mostPerStoredByte, 1);
    // This compares ceil(decoded / most) with the stored bytes: 1000 decoded bytes at most 64 a
    // byte need 16 stored bytes, so 15 fails; a ratio of 0 is taken as 1, so nothing divides by
    // zero.
    if (decodedBytes / most + (decodedBytes % most != 0) > storedBytes)
        Fail("truncated data");
}

void CheckRowBytes(std::uint64_t rowBytes, std::uint64_t fileBytes)
{
    // Rows up to kFreeRowBytes pass whatever the file's size; a longer row passes only while its
    // bytes divided by kRowBytesPerFileByte stay within the file's byte count.
    if (rowBytes > kFreeRowBytes && rowBytes / kRowBytesPerFileByte > fileBytes)
        Fail("the picture's rows are too long for the data its file holds");
}

QImage NewImage(std::int64_t width, std::int64_t height, QImage::Format format)
{
    CheckDimensions(width, height);
    QImage image(int(width), int(height), format);
    if (image.isNull())
        Fail("out of memory");
    return image;
}

// Encapsulated PostScript needs a PostScript interpreter, which the slide show does not carry; the
// extension stays registered so such files are recognised and refused with a reason.
QImage ReadEps(const PictureInput&)
{
    Fail("EPS pictures are not supported");
}

} // namespace pictures
