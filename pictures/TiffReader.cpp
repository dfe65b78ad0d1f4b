#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <libdeflate.h>
#include <tiffio.h>

#include "pictures/LabColour.h"
#include "pictures/OrientedRows.h"
#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"

// TIFF through libtiff itself, which reads the file a piece at a time through our client procedures.
// libtiff undoes the compression and the predictor; the samples it gives are turned into 8-bit rows here
// for every layout (strips or tiles, one plane or separate planes), sample kind (unsigned and signed
// integers of 1 to 32 bits, 16, 32 and 64-bit floats) and colour model (grey, RGB, palette, CMYK and CIE
// L*a*b* at 8 or 16 bits, with or without alpha). The colour models that need libtiff's own conversion
// (YCbCr stored without JPEG, old-style JPEG, LogLuv) go through its RGBA interface. Either way rows go
// into a RowReducer a band at a time, so a picture shown small is never held at full size, and each row
// goes straight to its upright place by the Orientation tag. Small deflate strips of 8-bit samples are
// inflated whole by libdeflate and their predictor undone here, faster than libtiff does it row by row.
namespace pictures {
namespace {

// Decoding buffers (a row of samples, a band of tiles, libtiff's own) never take more than eight bytes a
// pixel of the picture (16-bit RGBA), nor more than the file's bytes decode to at deflate's greatest
// compression, or kSmallBufferBytes for a small picture or file: samples that the picture does not show,
// or a compression that bounds nothing, cannot make its decoding much larger than the picture or the file.
// The small limit leaves room for the codecs' own state within 64 MB.
constexpr std::uint64_t kBufferBytesPerPixel = 8;
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t(kMaxPixels) * kBufferBytesPerPixel;
constexpr std::uint64_t kSmallBufferBytes = std::uint64_t(48) << 20;

std::uint64_t BufferLimit(std::uint32_t width, std::uint32_t height, std::uint64_t fileBytes)
{
    // Tiles are whole multiples of 16 pixels, so a band of them may reach that far beyond the picture.
    const std::uint64_t tiledWidth = (std::uint64_t(width) + 15) / 16 * 16;
    const std::uint64_t picture = tiledWidth * height * kBufferBytesPerPixel;
    const std::uint64_t file = fileBytes > kMaxBufferBytes / kMostInflatedPerByte ? kMaxBufferBytes
                                                                                   : fileBytes * kMostInflatedPerByte;
    return std::max(kSmallBufferBytes, std::min({kMaxBufferBytes, picture, file}));
}

// The most bytes one stored byte decodes to, for the compressions that have such a bound; 0 for the rest.
std::uint64_t MostBytesPerStoredByte(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64; // two bytes repeat one 128 times
    case COMPRESSION_LZW: return 3641;    // a code of at least nine bits stands for fewer than 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return kMostInflatedPerByte; // two bits make a match of 258 bytes
    default: return 0;
    }
}

// ---- the file, as libtiff's client procedures ----

struct SourceFile {
    const PictureSource* source;
    toff_t position;
    char error[256];
};

SourceFile* FileOf(thandle_t handle) { return static_cast<SourceFile*>(handle); }

// A failed read is a short one of nothing, with its reason kept: libtiff adds what a read returns to where it
// clears the rest of its buffer, so -1 would have it write a byte before the buffer.
extern "C" tsize_t ReadSource(thandle_t handle, tdata_t buffer, tsize_t count)
{
    SourceFile* file = FileOf(handle);
    if (count < 0)
        return 0;
    std::size_t got = 0;
    if (!ReadForLibrary(file->error, [&] { got = file->source->readSome(file->position, buffer, std::size_t(count)); }))
        return 0;
    file->position += got;
    return tsize_t(got);
}

extern "C" tsize_t WriteNothing(thandle_t, tdata_t, tsize_t) { return 0; }

extern "C" toff_t SeekSource(thandle_t handle, toff_t offset, int whence)
{
    SourceFile* file = FileOf(handle);
    toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->source->size() : 0;
    if (offset > std::numeric_limits<toff_t>::max() - base)
        return toff_t(-1);
    file->position = base + offset;
    return file->position;
}

extern "C" int CloseNothing(thandle_t) { return 0; }

extern "C" toff_t SizeOfSource(thandle_t handle) { return FileOf(handle)->source->size(); }

// The file is never mapped: it is read in pieces, so what is held does not grow with it.
extern "C" int MapNothing(thandle_t, tdata_t*, toff_t*) { return 0; }

extern "C" void UnmapNothing(thandle_t, tdata_t, toff_t) {}

// The first error libtiff reports is the reason given; warnings are left unsaid.
extern "C" int KeepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* file = static_cast<SourceFile*>(user);
    if (file->error[0] == '\0')
        std::vsnprintf(file->error, sizeof file->error, format, arguments);
    return 1;
}

extern "C" int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffFile {
public:
    // libtiff allocates no single block larger than maxAllocation for this file.
    TiffFile(const PictureSource& source, std::uint64_t maxAllocation) : file_{&source, 0, {}}
    {
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
        if (!options)
            Fail("out of memory");
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(maxAllocation));
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &file_);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
        tiff_ = TIFFClientOpenExt("picture", "rm", &file_, ReadSource, WriteNothing, SeekSource, CloseNothing,
                                  SizeOfSource, MapNothing, UnmapNothing, options.get());
        if (!tiff_)
            fail("not a valid TIFF file");
    }
    ~TiffFile()
    {
        if (tiff_)
            TIFFClose(tiff_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tiff_; }
    std::uint64_t size() const { return file_.source->size(); }

    // libtiff's own reason when it gave one, else the fallback.
    [[noreturn]] void fail(const char* fallback) const
    {
        Fail(file_.error[0] ? std::string(file_.error) : std::string(fallback));
    }

    // A strip or tile whose bytes lie beyond the end of the file, or are too few to decode to the given
    // size by the file's compression, is refused before anything is allocated for it.
    void checkStored(std::uint32_t strile, std::uint64_t decodedBytes, std::uint16_t compression) const
    {
        if (!stored(strile, decodedBytes, compression))
            Fail("truncated data");
    }
    bool stored(std::uint32_t strile, std::uint64_t decodedBytes, std::uint16_t compression) const
    {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff_, strile, &failed);
        const std::uint64_t count = failed ? 0 : TIFFGetStrileByteCountWithErr(tiff_, strile, &failed);
        if (failed || count == 0 || offset > size() || count > size() - offset)
            return false;
        const std::uint64_t most = MostBytesPerStoredByte(compression);
        return decodedBytes != 0 && (most == 0 || decodedBytes / most <= count);
    }

private:
    SourceFile file_;
    TIFF* tiff_ = nullptr;
};

// ---- what the first page holds ----

template <typename T>
T Tag(TIFF* tiff, ttag_t tag, T fallback)
{
    T value = fallback;
    if (!TIFFGetField(tiff, tag, &value))
        return fallback;
    return value;
}

template <typename T>
T DefaultedTag(TIFF* tiff, ttag_t tag)
{
    T value{};
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    bool separatePlanes = false;
    bool tiled = false;
    int orientation = ORIENTATION_TOPLEFT;
    int colourSamples = 1;
    int alphaSample = -1; // index among a pixel's samples, -1 without alpha
    bool associatedAlpha = false;
    std::uint64_t fileBytes = 0;

    int planes() const { return separatePlanes ? samples : 1; }
    int samplesPerPlane() const { return separatePlanes ? 1 : samples; }
    // Bytes of one row of one plane; rows start on a byte.
    std::uint64_t rowBytes() const { return (std::uint64_t(width) * samplesPerPlane() * bits + 7) / 8; }
    std::uint64_t bufferLimit() const { return BufferLimit(width, height, fileBytes); }

    // The samples a pixel's colour is made of, in order: its colours, then its alpha. Any others are
    // decoded where they share a row with these, and otherwise left alone.
    std::vector<int> shownSamples() const
    {
        std::vector<int> shown;
        const int colours = photometric == PHOTOMETRIC_PALETTE ? 1 : colourSamples;
        for (int s = 0; s < colours; ++s)
            shown.push_back(s);
        if (alphaSample >= 0)
            shown.push_back(alphaSample);
        return shown;
    }
    // The planes that are read: every one when they hold whole pixels, the shown samples' when apart.
    std::vector<int> planesRead() const { return separatePlanes ? shownSamples() : std::vector<int>{0}; }
};

// Which sample holds alpha. An unspecified extra sample after three or more colours is taken as alpha,
// as is a fourth sample of RGB without any note: writers leave the note out of such files.
void FindAlpha(TIFF* tiff, Layout& layout)
{
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const int firstExtra = layout.samples - extraCount;
    if (extraCount >= 1 && extraKinds && firstExtra >= layout.colourSamples) {
        switch (extraKinds[0]) {
        case EXTRASAMPLE_ASSOCALPHA:
        case EXTRASAMPLE_UNASSALPHA:
            layout.alphaSample = firstExtra;
            layout.associatedAlpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
            return;
        case EXTRASAMPLE_UNSPECIFIED:
            if (layout.samples > 3) {
                layout.alphaSample = firstExtra;
                layout.associatedAlpha = true;
            }
            return;
        default: return;
        }
    }
    if (extraCount == 0 && layout.photometric == PHOTOMETRIC_RGB && layout.samples == 4) {
        layout.alphaSample = 3;
        layout.associatedAlpha = true;
    }
}

int ColourSamples(std::uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 1;
    }
}

Layout ReadLayout(TIFF* tiff, std::uint64_t fileBytes)
{
    Layout layout;
    layout.fileBytes = fileBytes;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height))
        Fail("no picture size");
    CheckStoredDimensions(layout.width, layout.height);
    layout.samples = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL);
    layout.bits = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE);
    layout.format = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT);
    layout.compression = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_COMPRESSION);
    layout.separatePlanes = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    layout.tiled = TIFFIsTiled(tiff) != 0;
    layout.orientation = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_ORIENTATION);
    // A missing colour model is guessed the way libtiff's own conversion guesses it.
    const std::uint16_t guessed = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    layout.photometric = Tag<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, guessed);
    if (layout.samples == 0)
        Fail("no samples per pixel");
    return layout;
}

// The JPEG codec turns its YCbCr into RGB itself, upsampled; true when it was asked to.
bool DecodeJpegToRgb(TIFF* tiff)
{
    if (DefaultedTag<std::uint16_t>(tiff, TIFFTAG_COMPRESSION) != COMPRESSION_JPEG
        || Tag<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) != PHOTOMETRIC_YCBCR)
        return false;
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    return true;
}

// True when the samples are ones this reader turns into colours itself.
bool OwnConversion(TIFF* tiff, Layout& layout)
{
    if (layout.compression == COMPRESSION_OJPEG)
        return false;
    if (DecodeJpegToRgb(tiff))
        layout.photometric = PHOTOMETRIC_RGB;
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE: break;
    case PHOTOMETRIC_SEPARATED:
        if (DefaultedTag<std::uint16_t>(tiff, TIFFTAG_INKSET) != INKSET_CMYK)
            return false;
        break;
    // libtiff's own conversion gives Lab a warm cast (its white is not D50); this reader converts it.
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        if (layout.format == SAMPLEFORMAT_IEEEFP ? layout.bits != 32 : layout.bits != 8 && layout.bits != 16)
            return false;
        break;
    default: return false;
    }
    layout.colourSamples = ColourSamples(layout.photometric);
    if (layout.samples < layout.colourSamples)
        Fail("too few samples per pixel for the colour model");
    switch (layout.format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
        if (layout.bits < 1 || layout.bits > 32)
            Fail("unsupported bits per sample");
        break;
    case SAMPLEFORMAT_INT:
        if (layout.bits < 2 || layout.bits > 32)
            Fail("unsupported bits per sample");
        break;
    case SAMPLEFORMAT_IEEEFP:
        if (layout.bits != 16 && layout.bits != 32 && layout.bits != 64)
            Fail("unsupported floating-point samples");
        break;
    default: Fail("unsupported sample format");
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE && (layout.format == SAMPLEFORMAT_IEEEFP || layout.bits > 16))
        Fail("unsupported palette samples");
    FindAlpha(tiff, layout);
    return true;
}

// ---- samples to colours ----

float HalfToFloat(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float magnitude = exponent == 0    ? std::ldexp(float(mantissa), -24)
                      : exponent == 31 ? (mantissa ? std::numeric_limits<float>::quiet_NaN()
                                                   : std::numeric_limits<float>::infinity())
                                       : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// A product of sizes, or the largest value when it does not fit.
std::uint64_t Times(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// Turns one row of decoded samples into QRgb pixels. The row comes as one buffer per plane read: the whole
// pixels when they are stored together, else one buffer per shown sample.
class RowConverter {
public:
    RowConverter(TIFF* tiff, const Layout& layout) : layout_(layout), shown_(layout.shownSamples())
    {
        if (layout.format == SAMPLEFORMAT_IEEEFP) {
            // Floating-point samples run from 0 to 1 unless the file gives their range.
            double low = 0, high = 1;
            TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &low);
            TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &high);
            low_ = low;
            high_ = high > low ? high : low + 1;
        } else {
            largest_ = (std::uint64_t(1) << (layout.format == SAMPLEFORMAT_INT ? layout.bits - 1 : layout.bits)) - 1;
        }
        if (layout.photometric == PHOTOMETRIC_PALETTE)
            readPalette(tiff);
    }

    // A palette's colours are whole colours: alpha beside them is taken as straight whatever it is called.
    // Deep samples are made straight here, before they are cut to 8 bits.
    RowAlpha alpha() const
    {
        if (layout_.alphaSample < 0)
            return RowAlpha::None;
        return layout_.associatedAlpha && layout_.photometric != PHOTOMETRIC_PALETTE && !unpremultipliesWide()
                   ? RowAlpha::Premultiplied
                   : RowAlpha::Straight;
    }

    void convert(const std::uint8_t* const* planes, QRgb* out) const
    {
        const bool alpha = layout_.alphaSample >= 0;
        const std::size_t alphaAt = shown_.size() - 1;
        auto alphaOf = [&](std::uint32_t x) { return alpha ? Eight(level(sample(planes, x, alphaAt))) : 255; };
        if (layout_.photometric == PHOTOMETRIC_PALETTE) {
            for (std::uint32_t x = 0; x < layout_.width; ++x)
                out[x] = (palette_[std::size_t(sample(planes, x, 0))] & 0x00ffffffu) | (QRgb(alphaOf(x)) << 24);
            return;
        }
        if (layout_.photometric == PHOTOMETRIC_CIELAB || layout_.photometric == PHOTOMETRIC_ICCLAB) {
            for (std::uint32_t x = 0; x < layout_.width; ++x) {
                const QRgb colour = labColour(sample(planes, x, 0), sample(planes, x, 1), sample(planes, x, 2));
                out[x] = (colour & 0x00ffffffu) | (QRgb(alphaOf(x)) << 24);
            }
            return;
        }
        if (layout_.bits == 8 && layout_.format != SAMPLEFORMAT_INT && !layout_.separatePlanes
            && convertEightBitQuickly(planes[0], out))
            return;
        std::array<std::uint16_t, kMostShownSamples> levels{};
        const bool unpremultiply = unpremultipliesWide();
        for (std::uint32_t x = 0; x < layout_.width; ++x) {
            for (std::size_t k = 0; k < shown_.size(); ++k)
                levels[k] = level(sample(planes, x, k));
            if (unpremultiply)
                Unpremultiply(levels.data(), layout_.colourSamples);
            out[x] = colour(levels.data());
        }
    }

private:
    // Grey and RGB of more than 8 bits with associated alpha: cut to 8 bits first, a faint pixel's colour
    // would keep only a few of its levels.
    bool unpremultipliesWide() const
    {
        return layout_.alphaSample >= 0 && layout_.associatedAlpha && layout_.bits > 8
               && (layout_.photometric == PHOTOMETRIC_MINISBLACK || layout_.photometric == PHOTOMETRIC_RGB);
    }

    // The colour levels before the alpha level that follows them, divided by it.
    static void Unpremultiply(std::uint16_t* levels, int colours)
    {
        const std::uint32_t alpha = levels[colours];
        for (int k = 0; k < colours; ++k)
            levels[k] = alpha == 0 ? 0
                                   : std::uint16_t(std::min<std::uint32_t>(
                                       65535, (std::uint32_t(levels[k]) * 65535 + alpha / 2) / alpha));
    }

    // Colours of CMYK, then alpha.
    static constexpr std::size_t kMostShownSamples = 5;

    // The common 8-bit grey and RGB layouts without the per-sample work.
    bool convertEightBitQuickly(const std::uint8_t* row, QRgb* out) const
    {
        const int samples = layout_.samples;
        const int alpha = layout_.alphaSample;
        if (layout_.photometric == PHOTOMETRIC_RGB) {
            for (std::uint32_t x = 0; x < layout_.width; ++x, row += samples)
                out[x] = qRgba(row[0], row[1], row[2], alpha < 0 ? 255 : row[alpha]);
            return true;
        }
        if (layout_.photometric == PHOTOMETRIC_MINISBLACK) {
            for (std::uint32_t x = 0; x < layout_.width; ++x, row += samples)
                out[x] = qRgba(row[0], row[0], row[0], alpha < 0 ? 255 : row[alpha]);
            return true;
        }
        return false;
    }

    // A palette with no entry above 255 was written with 8-bit entries; it is read as such.
    void readPalette(TIFF* tiff)
    {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            Fail("palette picture without a palette");
        const std::size_t entries = std::size_t(1) << layout_.bits;
        bool eightBit = true;
        for (std::size_t i = 0; i < entries && eightBit; ++i)
            eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        auto channel = [eightBit](std::uint16_t value) { return eightBit ? int(value) : (value + 128) / 257; };
        palette_.resize(entries);
        for (std::size_t i = 0; i < entries; ++i)
            palette_[i] = qRgb(channel(red[i]), channel(green[i]), channel(blue[i]));
    }

    // The raw value of shown sample k of pixel x.
    std::uint64_t sample(const std::uint8_t* const* planes, std::uint32_t x, std::size_t k) const
    {
        if (layout_.separatePlanes)
            return RawSample(planes[k], x);
        return RawSample(planes[0], std::size_t(x) * layout_.samples + std::size_t(shown_[k]));
    }

    // Integer samples of any width as libtiff leaves them: 8, 16, 24, 32 and 64 bits whole in the
    // machine's byte order, every other width packed from the most significant bit.
    std::uint64_t RawSample(const std::uint8_t* row, std::size_t index) const
    {
        switch (layout_.bits) {
        case 8: return row[index];
        case 16: return Load<std::uint16_t>(row + 2 * index);
        case 32: return Load<std::uint32_t>(row + 4 * index);
        case 64: return Load<std::uint64_t>(row + 8 * index);
        case 24: {
            const std::uint8_t* p = row + 3 * index;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
#else
            return p[2] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[0]) << 16);
#endif
        }
        default: {
            std::uint64_t bit = std::uint64_t(index) * layout_.bits;
            std::uint64_t value = 0;
            for (int i = 0; i < layout_.bits; ++i, ++bit)
                value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1);
            return value;
        }
        }
    }

    template <typename T>
    static T Load(const std::uint8_t* p)
    {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }

    // A sample as a 16-bit level: unsigned integers over their whole range, signed ones from zero to their
    // largest value (below zero is black), floating-point ones over their range.
    std::uint16_t level(std::uint64_t raw) const
    {
        if (layout_.format == SAMPLEFORMAT_IEEEFP)
            return FloatLevel(raw);
        if (layout_.format == SAMPLEFORMAT_INT && ((raw >> (layout_.bits - 1)) & 1))
            return 0;
        return std::uint16_t((raw * 65535 + largest_ / 2) / largest_);
    }

    std::uint16_t FloatLevel(std::uint64_t raw) const
    {
        double value = 0;
        if (layout_.bits == 16)
            value = HalfToFloat(std::uint16_t(raw));
        else if (layout_.bits == 32) {
            float single;
            const auto bits = std::uint32_t(raw);
            std::memcpy(&single, &bits, sizeof single);
            value = single;
        } else
            std::memcpy(&value, &raw, sizeof value);
        const double scaled = (value - low_) / (high_ - low_);
        if (!(scaled > 0))
            return 0; // also NaN
        return scaled >= 1 ? 65535 : std::uint16_t(std::lround(scaled * 65535));
    }

    static int Eight(std::uint32_t level) { return int((level + 128) / 257); }

    // Lightness runs over the samples' whole range; CIE L*a*b* keeps its colour differences as signed
    // numbers, ICC L*a*b* offset by half the range. At 16 bits they count 256ths. Floating-point samples
    // are the numbers themselves.
    QRgb labColour(std::uint64_t lightness, std::uint64_t a, std::uint64_t b) const
    {
        if (layout_.format == SAMPLEFORMAT_IEEEFP) {
            auto number = [](std::uint64_t raw) {
                float value;
                const auto bits = std::uint32_t(raw);
                std::memcpy(&value, &bits, sizeof value);
                return std::isfinite(value) ? double(value) : 0.0;
            };
            return LabToRgb(std::clamp(number(lightness), 0.0, 100.0), std::clamp(number(a), -128.0, 128.0),
                            std::clamp(number(b), -128.0, 128.0));
        }
        const double top = layout_.bits == 8 ? 255.0 : 65535.0;
        const double half = layout_.bits == 8 ? 128.0 : 32768.0;
        const double unit = layout_.bits == 8 ? 1.0 : 256.0;
        auto difference = [&](std::uint64_t raw) {
            const double value = double(raw);
            if (layout_.photometric == PHOTOMETRIC_ICCLAB)
                return (value - half) / unit;
            return (value >= half ? value - 2 * half : value) / unit;
        };
        return LabToRgb(double(lightness) * 100.0 / top, difference(a), difference(b));
    }

    // The levels of the shown samples: the colours, then alpha.
    QRgb colour(const std::uint16_t* level) const
    {
        const int alpha = layout_.alphaSample < 0 ? 255 : Eight(level[layout_.colourSamples]);
        switch (layout_.photometric) {
        case PHOTOMETRIC_MINISWHITE: {
            const int grey = Eight(65535u - level[0]);
            return qRgba(grey, grey, grey, alpha);
        }
        case PHOTOMETRIC_RGB: return qRgba(Eight(level[0]), Eight(level[1]), Eight(level[2]), alpha);
        case PHOTOMETRIC_SEPARATED: {
            const std::uint32_t white = 65535u - level[3];
            auto ink = [white](std::uint16_t value) { return Eight((65535u - value) * white / 65535u); };
            return qRgba(ink(level[0]), ink(level[1]), ink(level[2]), alpha);
        }
        default: return qRgba(Eight(level[0]), Eight(level[0]), Eight(level[0]), alpha);
        }
    }

    const Layout& layout_;
    std::vector<int> shown_;
    std::vector<QRgb> palette_;
    std::uint64_t largest_ = 1;
    double low_ = 0;
    double high_ = 1;
};

// ---- the stored parts, checked before anything is allocated for them ----

std::uint32_t RowsInWholeStrips(const TiffFile& file, const Layout& layout, const std::vector<int>& planes);

// Every strip or tile of the given planes that holds rows of the picture is in the file and, where the
// compression bounds what a byte decodes to, holds enough bytes for its rows.
void CheckStoredParts(const TiffFile& file, const Layout& layout, const std::vector<int>& planes)
{
    TIFF* tiff = file.get();
    if (layout.tiled) {
        const std::uint32_t tileWidth = DefaultedTag<std::uint32_t>(tiff, TIFFTAG_TILEWIDTH);
        const std::uint32_t tileLength = DefaultedTag<std::uint32_t>(tiff, TIFFTAG_TILELENGTH);
        if (tileWidth == 0 || tileLength == 0)
            Fail("invalid tile size");
        for (int plane : planes) {
            for (std::uint64_t top = 0; top < layout.height; top += tileLength) {
                const auto rows = std::uint32_t(std::min<std::uint64_t>(tileLength, layout.height - top));
                const std::uint64_t decoded = TIFFVTileSize64(tiff, rows);
                for (std::uint64_t left = 0; left < layout.width; left += tileWidth)
                    file.checkStored(TIFFComputeTile(tiff, std::uint32_t(left), std::uint32_t(top), 0,
                                                     std::uint16_t(plane)),
                                     decoded, layout.compression);
            }
        }
        return;
    }
    if (RowsInWholeStrips(file, layout, planes) < layout.height)
        Fail("truncated data");
}

// The rows from the top whose strips, in every plane read, lie whole in the file: a file cut short (or a
// strip that cannot hold its rows) ends the picture there.
std::uint32_t RowsInWholeStrips(const TiffFile& file, const Layout& layout, const std::vector<int>& planes)
{
    TIFF* tiff = file.get();
    const std::uint32_t rowsPerStrip = std::clamp<std::uint32_t>(DefaultedTag<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP), 1, layout.height);
    for (std::uint64_t top = 0; top < layout.height; top += rowsPerStrip) {
        const auto rows = std::uint32_t(std::min<std::uint64_t>(rowsPerStrip, layout.height - top));
        for (int plane : planes)
            if (!file.stored(TIFFComputeStrip(tiff, std::uint32_t(top), std::uint16_t(plane)),
                             TIFFVStripSize64(tiff, rows), layout.compression))
                return std::uint32_t(top);
    }
    return layout.height;
}

// ---- the decoded samples, a band of rows at a time ----

void CheckBufferSize(std::uint64_t bytes, const Layout& layout)
{
    if (bytes > layout.bufferLimit())
        Fail("strips or tiles too large");
}

using RowSink = std::function<void(const std::uint8_t* const* planes)>;

// Strips, row by row: libtiff reads each strip a piece at a time and decodes a row from it, so only a row
// and a piece are held. Planes stored apart are read through a handle each, which keeps its own place in
// its plane's strips.
// Returns the rows given: those of whole strips, up to a strip that fails to decode after the first row.
std::uint32_t ReadScanlines(const PictureSource& source, const TiffFile& file, const Layout& layout,
                            std::uint32_t rowsStored, const RowSink& sink)
{
    const std::vector<int> planes = layout.planesRead();
    const std::uint64_t rowBytes = std::max<std::uint64_t>(TIFFScanlineSize64(file.get()), layout.rowBytes());
    CheckBufferSize(Times(rowBytes, planes.size()), layout);
    std::vector<std::unique_ptr<TiffFile>> moreHandles;
    std::vector<const TiffFile*> handles{&file};
    while (handles.size() < planes.size()) {
        moreHandles.push_back(std::make_unique<TiffFile>(source, layout.bufferLimit()));
        DecodeJpegToRgb(moreHandles.back()->get());
        handles.push_back(moreHandles.back().get());
    }
    std::vector<std::vector<std::uint8_t>> rows(planes.size(), std::vector<std::uint8_t>(std::size_t(rowBytes)));
    std::vector<const std::uint8_t*> pointers;
    for (const auto& row : rows)
        pointers.push_back(row.data());
    for (std::uint32_t y = 0; y < rowsStored; ++y) {
        for (std::size_t k = 0; k < planes.size(); ++k)
            if (TIFFReadScanline(handles[k]->get(), rows[k].data(), y, std::uint16_t(planes[k])) < 0) {
                if (y == 0)
                    handles[k]->fail("malformed strip data");
                return y;
            }
        sink(pointers.data());
    }
    return rowsStored;
}

// ---- deflate strips, each inflated whole ----

// Deflate strips of 8-bit samples stored together, of no more than this each, are inflated whole by
// libdeflate, more than twice as fast as libtiff inflates them a row at a time. A larger strip is still read
// a row at a time, so one strip of a large picture is never held.
constexpr std::uint64_t kMostWholeStripBytes = std::uint64_t(16) << 20;

bool InflatesStripsWhole(TIFF* tiff, const Layout& layout)
{
    const auto predictor = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_PREDICTOR);
    return (layout.compression == COMPRESSION_ADOBE_DEFLATE || layout.compression == COMPRESSION_DEFLATE)
           && !layout.separatePlanes && layout.bits == 8
           && (predictor == PREDICTOR_NONE || predictor == PREDICTOR_HORIZONTAL)
           && DefaultedTag<std::uint16_t>(tiff, TIFFTAG_FILLORDER) == FILLORDER_MSB2LSB
           && TIFFStripSize64(tiff) <= kMostWholeStripBytes;
}

class StripInflater {
public:
    StripInflater() : decompressor_(libdeflate_alloc_decompressor())
    {
        if (!decompressor_)
            Fail("out of memory");
    }
    ~StripInflater() { libdeflate_free_decompressor(decompressor_); }
    StripInflater(const StripInflater&) = delete;
    StripInflater& operator=(const StripInflater&) = delete;

    // True when the stored bytes begin with a whole zlib stream, its checksum right, of exactly out's size:
    // then libtiff would have inflated the same bytes. Anything else is left to libtiff.
    bool inflate(const std::vector<std::uint8_t>& stored, std::vector<std::uint8_t>& out) const
    {
        return libdeflate_zlib_decompress(decompressor_, stored.data(), stored.size(), out.data(), out.size(),
                                          nullptr)
               == LIBDEFLATE_SUCCESS;
    }

private:
    libdeflate_decompressor* decompressor_;
};

// Undoes the horizontal predictor of 8-bit samples, as libtiff does: each sample adds the one a pixel before.
// The running sums stay in registers, which a sum read back from the row just written would wait for.
template <std::size_t... kSample>
void AccumulateRow(std::uint8_t* row, std::size_t pixels, std::index_sequence<kSample...>)
{
    std::uint8_t sums[sizeof...(kSample)] = {};
    for (std::size_t x = 0; x < pixels; ++x, row += sizeof...(kSample))
        ((row[kSample] = sums[kSample] = std::uint8_t(sums[kSample] + row[kSample])), ...);
}

void AccumulateRows(std::uint8_t* rows, std::size_t count, std::size_t rowBytes, std::size_t samples)
{
    const std::size_t pixels = rowBytes / samples;
    for (std::size_t r = 0; r < count; ++r, rows += rowBytes) {
        switch (samples) {
        case 1: AccumulateRow(rows, pixels, std::make_index_sequence<1>()); break;
        case 2: AccumulateRow(rows, pixels, std::make_index_sequence<2>()); break;
        case 3: AccumulateRow(rows, pixels, std::make_index_sequence<3>()); break;
        case 4: AccumulateRow(rows, pixels, std::make_index_sequence<4>()); break;
        default:
            for (std::size_t i = samples; i < rowBytes; ++i)
                rows[i] = std::uint8_t(rows[i] + rows[i - samples]);
        }
    }
}

// The rows of the strip from `top` as libtiff decodes them row by row, through a handle of their own, up to
// a row that fails; returns the row after the last given.
std::uint32_t ReadStripRowByRow(const PictureSource& source, const Layout& layout, std::uint32_t top,
                                std::uint32_t rows, std::vector<std::uint8_t>& row, const RowSink& sink)
{
    const TiffFile handle(source, layout.bufferLimit());
    const std::uint8_t* pointer = row.data();
    for (std::uint32_t y = top; y < top + rows; ++y) {
        if (TIFFReadScanline(handle.get(), row.data(), y, 0) < 0) {
            if (y == 0)
                handle.fail("malformed strip data");
            return y;
        }
        sink(&pointer);
    }
    return top + rows;
}

// The rows ReadScanlines gives, each strip inflated whole. A strip that does not inflate whole (damaged, or
// holding more than its rows) is read row by row by libtiff instead, so every picture shows exactly what it
// shows read so throughout.
std::uint32_t ReadWholeStrips(const PictureSource& source, const TiffFile& file, const Layout& layout,
                              std::uint32_t rowsStored, const RowSink& sink)
{
    TIFF* tiff = file.get();
    const std::uint32_t rowsPerStrip
        = std::clamp<std::uint32_t>(DefaultedTag<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP), 1, layout.height);
    const std::uint64_t rowBytes = layout.rowBytes();
    const bool predicted = DefaultedTag<std::uint16_t>(tiff, TIFFTAG_PREDICTOR) == PREDICTOR_HORIZONTAL;
    const StripInflater inflater;
    std::vector<std::uint8_t> stored, strip, row;
    for (std::uint32_t top = 0; top < rowsStored; top += rowsPerStrip) {
        const std::uint32_t rows = std::min(rowsPerStrip, rowsStored - top);
        const std::uint32_t index = TIFFComputeStrip(tiff, top, 0);
        int failed = 0;
        const std::uint64_t storedBytes = TIFFGetStrileByteCountWithErr(tiff, index, &failed);
        strip.resize(std::size_t(rowBytes * rows));
        bool whole = !failed && storedBytes <= kMostWholeStripBytes;
        if (whole) {
            stored.resize(std::size_t(storedBytes));
            whole = TIFFReadRawStrip(tiff, index, stored.data(), tmsize_t(storedBytes)) == tmsize_t(storedBytes)
                    && inflater.inflate(stored, strip);
        }
        if (!whole) {
            row.resize(std::size_t(std::max<std::uint64_t>(TIFFScanlineSize64(tiff), rowBytes)));
            const std::uint32_t end = ReadStripRowByRow(source, layout, top, rows, row, sink);
            if (end < top + rows)
                return end;
            continue;
        }
        if (predicted)
            AccumulateRows(strip.data(), rows, std::size_t(rowBytes), layout.samples);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* pointer = strip.data() + r * rowBytes;
            sink(&pointer);
        }
    }
    return rowsStored;
}

// Tiles: a row of tiles is decoded into a band as wide as the picture. Only the rows of a tile that lie
// inside the picture are decoded, and its columns beyond the picture are dropped. A picture one tile wide
// is decoded straight into its band.
void ReadTileBands(const TiffFile& file, const Layout& layout, const RowSink& sink)
{
    TIFF* tiff = file.get();
    const std::uint32_t tileWidth = DefaultedTag<std::uint32_t>(tiff, TIFFTAG_TILEWIDTH);
    const std::uint32_t tileLength = DefaultedTag<std::uint32_t>(tiff, TIFFTAG_TILELENGTH);
    const std::uint64_t tileRowBits = Times(Times(tileWidth, std::uint64_t(layout.samplesPerPlane())), layout.bits);
    if (tileRowBits % 8 != 0)
        Fail("unsupported tile width");
    const std::uint64_t tileRowBytes = tileRowBits / 8;
    const std::uint64_t rowBytes = layout.rowBytes();
    const std::uint32_t bandRows = std::min(tileLength, layout.height);
    const bool oneAcross = tileWidth >= layout.width;
    const std::uint64_t stride = oneAcross ? tileRowBytes : rowBytes;
    const std::vector<int> planes = layout.planesRead();
    const std::uint64_t tileBytes = oneAcross ? 0 : Times(tileRowBytes, bandRows);
    const std::uint64_t bandBytes = Times(stride, bandRows);
    const std::uint64_t allBands = Times(bandBytes, planes.size());
    CheckBufferSize(tileBytes, layout);
    CheckBufferSize(allBands, layout);
    CheckBufferSize(tileBytes + allBands, layout);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
    std::vector<std::vector<std::uint8_t>> bands(planes.size(), std::vector<std::uint8_t>(std::size_t(bandBytes)));
    std::vector<const std::uint8_t*> pointers(planes.size());
    for (std::uint64_t top = 0; top < layout.height; top += tileLength) {
        const auto rows = std::uint32_t(std::min<std::uint64_t>(tileLength, layout.height - top));
        const auto wanted = tmsize_t(tileRowBytes * rows);
        for (std::size_t k = 0; k < planes.size(); ++k) {
            std::uint8_t* band = bands[k].data();
            for (std::uint64_t left = 0; left < layout.width; left += tileWidth) {
                const std::uint32_t index = TIFFComputeTile(tiff, std::uint32_t(left), std::uint32_t(top), 0,
                                                            std::uint16_t(planes[k]));
                if (TIFFReadEncodedTile(tiff, index, oneAcross ? band : tile.data(), wanted) != wanted)
                    file.fail("truncated data");
                if (oneAcross)
                    continue;
                const std::uint64_t start = left * layout.samplesPerPlane() * layout.bits / 8;
                const std::uint64_t length = std::min(tileRowBytes, rowBytes - start);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band + r * rowBytes + start, tile.data() + r * tileRowBytes, std::size_t(length));
            }
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::size_t k = 0; k < planes.size(); ++k)
                pointers[k] = bands[k].data() + r * stride;
            sink(pointers.data());
        }
    }
}

QImage ReadOwnConversion(const PictureSource& source, const TiffFile& file, const Layout& layout, const HeldSize& held)
{
    // Strips stop where the file does: the rows before are shown, the rest blank. Tiles must all be there.
    std::uint32_t rowsStored = layout.height;
    if (layout.tiled)
        CheckStoredParts(file, layout, layout.planesRead());
    else if ((rowsStored = RowsInWholeStrips(file, layout, layout.planesRead())) == 0)
        Fail("truncated data");
    RowConverter converter(file.get(), layout);
    RowReducer rows = RowReducer::Holding(int(layout.width), int(layout.height), held, converter.alpha(),
                                          layout.orientation);
    RowSink sink = [&](const std::uint8_t* const* planes) {
        if (rows.keepsNextRow())
            converter.convert(planes, rows.nextRow());
        rows.rowDone();
    };
    if (layout.tiled) {
        ReadTileBands(file, layout, sink);
        return rows.take();
    }
    if (InflatesStripsWhole(file.get(), layout))
        ReadWholeStrips(source, file, layout, rowsStored, sink);
    else
        ReadScanlines(source, file, layout, rowsStored, sink);
    rows.blankRest();
    return rows.take();
}

// ---- libtiff's RGBA interface, for the colour models it converts itself ----

class RgbaImage {
public:
    explicit RgbaImage(TIFF* tiff)
    {
        char message[1024] = "";
        if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image_, tiff, 1, message))
            Fail(message[0] ? message : "unsupported TIFF layout");
    }
    ~RgbaImage() { TIFFRGBAImageEnd(&image_); }
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;

    TIFFRGBAImage& get() { return image_; }

private:
    TIFFRGBAImage image_{};
};

// libtiff's conversion reads strips and tiles without asking whether they are whole, and old-style JPEG
// decodes whatever is there as if it were all: every part is checked against the file first.
void CheckEveryPartInFile(const TiffFile& file, const Layout& layout)
{
    TIFF* tiff = file.get();
    std::vector<int> planes(std::size_t(layout.planes()));
    std::iota(planes.begin(), planes.end(), 0);
    CheckStoredParts(file, layout, planes);
    std::uint64_t streamOffset = 0, streamLength = 0;
    if (layout.compression == COMPRESSION_OJPEG && TIFFGetField(tiff, TIFFTAG_JPEGIFOFFSET, &streamOffset)
        && TIFFGetField(tiff, TIFFTAG_JPEGIFBYTECOUNT, &streamLength)
        && (streamOffset > file.size() || streamLength > file.size() - streamOffset))
        Fail("truncated data");
}

QImage ReadRgbaInterface(const TiffFile& file, const Layout& layout, const HeldSize& held)
{
    TIFF* tiff = file.get();
    CheckEveryPartInFile(file, layout);
    RgbaImage rgba(tiff);
    TIFFRGBAImage& image = rgba.get();
    // Rows in the order they are stored; the orientation is applied with every other layout's.
    image.req_orientation = image.orientation;
    const bool alpha = image.alpha != 0;
    RowReducer rows = RowReducer::Holding(int(layout.width), int(layout.height), held,
                                          alpha ? RowAlpha::Premultiplied : RowAlpha::None, layout.orientation);

    const std::uint32_t bandRows = std::clamp<std::uint32_t>(
        layout.tiled ? DefaultedTag<std::uint32_t>(tiff, TIFFTAG_TILELENGTH)
                     : DefaultedTag<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP),
        1, layout.height);
    const std::uint64_t bandBytes = std::uint64_t(bandRows) * layout.width * 4;
    CheckBufferSize(bandBytes, layout);
    std::vector<std::uint32_t> band(std::size_t(bandBytes / 4));
    for (std::uint32_t top = 0; top < layout.height; top += bandRows) {
        const std::uint32_t count = std::min(bandRows, layout.height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, band.data(), layout.width, count))
            file.fail("malformed image data");
        for (std::uint32_t r = 0; r < count; ++r) {
            if (!rows.keepsNextRow()) {
                rows.rowDone();
                continue;
            }
            const std::uint32_t* in = band.data() + std::size_t(r) * layout.width;
            QRgb* out = rows.nextRow();
            for (std::uint32_t x = 0; x < layout.width; ++x)
                out[x] = qRgba(TIFFGetR(in[x]), TIFFGetG(in[x]), TIFFGetB(in[x]), alpha ? TIFFGetA(in[x]) : 255);
            rows.rowDone();
        }
    }
    return rows.take();
}

} // namespace

QImage ReadTiff(const PictureInput& input)
{
    // The layout comes through a handle held to the smallest limit: the directory of any picture this
    // reader shows fits in it, so a directory that promises more is refused before it is read.
    Layout layout = [&input] {
        TiffFile probe(input.source, kSmallBufferBytes);
        return ReadLayout(probe.get(), input.source.size());
    }();
    TiffFile file(input.source, layout.bufferLimit());
    const QSize stored(int(layout.width), int(layout.height));
    const HeldSize held = HeldSize::For(input, stored, layout.orientation);
    // A picture too large to hold even shrunk is refused for that, before its strips are looked at.
    held.check(stored);
    return OwnConversion(file.get(), layout) ? ReadOwnConversion(input.source, file, layout, held)
                                             : ReadRgbaInterface(file, layout, held);
}

} // namespace pictures
