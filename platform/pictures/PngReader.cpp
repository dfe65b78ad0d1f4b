#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

#include "platform/pictures/PictureFormat.h"
#include "platform/pictures/RowReducer.h"

// PNG through libpng itself: every colour type and depth comes out as 8-bit BGRA rows (transparency from
// an alpha channel or a tRNS key), which go straight into a RowReducer, so a picture shown small is never
// held at full size (interlaced pictures excepted: their passes fill the whole picture before any row is
// complete).
//
// libpng reports fatal errors by calling the error function, which must not return. Ours long-jumps back
// into the small guarded functions below; they hold nothing with a destructor, so the jump skips only
// libpng's own C frames.
namespace platform::pictures {
namespace {

struct ErrorState {
    std::jmp_buf jump;
    char message[256];
};

struct MemorySource {
    const png_byte* data;
    std::size_t size;
    std::size_t position;
};

extern "C" void OnPngError(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

extern "C" void OnPngWarning(png_structp, png_const_charp) {}

extern "C" void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "truncated data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

class Decoder {
public:
    explicit Decoder(const QByteArray& bytes)
        : source_{reinterpret_cast<const png_byte*>(bytes.constData()), std::size_t(bytes.size()), 0}
    {
        errors_.message[0] = '\0';
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors_, OnPngError, OnPngWarning);
        if (png_)
            info_ = png_create_info_struct(png_);
        if (!png_ || !info_)
            Fail("out of memory");
        png_set_read_fn(png_, &source_, ReadFromMemory);
    }
    ~Decoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    ErrorState* errors() { return &errors_; }
    std::size_t fileSize() const { return source_.size; }

    [[noreturn]] void fail() const
    {
        Fail(errors_.message[0] ? std::string(errors_.message) : std::string("malformed PNG data"));
    }

private:
    MemorySource source_;
    ErrorState errors_{};
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Nothing but the pixels and their transparency is used, so every other chunk is skipped unread, and
// no chunk may ask for more memory than the whole file holds.
void LimitChunks(png_structp png, std::size_t fileSize)
{
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, std::max<std::size_t>(fileSize, 1));
    png_set_user_limits(png, png_uint_32(kMaxPixels), png_uint_32(kMaxPixels));
}

bool GuardedReadInfo(png_structp png, png_infop info, ErrorState* errors)
{
    if (setjmp(errors->jump))
        return false;
    png_read_info(png, info);
    return true;
}

// Every colour type and depth to 8-bit rows in QRgb's byte order, with an alpha or filler byte.
bool GuardedSetUpTransforms(png_structp png, png_infop info, ErrorState* errors, bool alpha, int* passes)
{
    if (setjmp(errors->jump))
        return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool GuardedReadRow(png_structp png, ErrorState* errors, png_bytep row)
{
    if (setjmp(errors->jump))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

void ReadRows(Decoder& decoder, RowReducer& rows, int height)
{
    for (int y = 0; y < height; ++y) {
        if (!GuardedReadRow(decoder.png(), decoder.errors(), reinterpret_cast<png_bytep>(rows.nextRow())))
            decoder.fail();
        rows.rowDone();
    }
}

// Each pass of an interlaced picture adds pixels to rows all over it, so the passes build the whole
// picture first.
void ReadInterlacedRows(Decoder& decoder, RowReducer& rows, int width, int height, int passes)
{
    std::vector<QRgb> picture(std::size_t(width) * std::size_t(height));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<png_bytep>(&picture[std::size_t(y) * std::size_t(width)]);
            if (!GuardedReadRow(decoder.png(), decoder.errors(), row))
                decoder.fail();
        }
    for (int y = 0; y < height; ++y) {
        const QRgb* row = &picture[std::size_t(y) * std::size_t(width)];
        std::copy(row, row + width, rows.nextRow());
        rows.rowDone();
    }
}

} // namespace

QImage ReadPng(const PictureInput& input)
{
    Decoder decoder(input.bytes);
    LimitChunks(decoder.png(), decoder.fileSize());
    if (!GuardedReadInfo(decoder.png(), decoder.info(), decoder.errors()))
        decoder.fail();
    const png_uint_32 width = png_get_image_width(decoder.png(), decoder.info());
    const png_uint_32 height = png_get_image_height(decoder.png(), decoder.info());
    CheckStoredDimensions(width, height);

    const png_byte colourType = png_get_color_type(decoder.png(), decoder.info());
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0
                       || png_get_valid(decoder.png(), decoder.info(), PNG_INFO_tRNS) != 0;
    int passes = 1;
    if (!GuardedSetUpTransforms(decoder.png(), decoder.info(), decoder.errors(), alpha, &passes))
        decoder.fail();
    if (png_get_rowbytes(decoder.png(), decoder.info()) != png_size_t(width) * 4)
        Fail("unsupported PNG layout");

    const int factor = RowReducer::FactorFor(QSize(int(width), int(height)), input.targetSize);
    RowReducer rows(int(width), int(height), factor, alpha ? RowAlpha::Straight : RowAlpha::None);
    if (passes > 1)
        ReadInterlacedRows(decoder, rows, int(width), int(height), passes);
    else
        ReadRows(decoder, rows, int(height));
    return rows.take();
}

} // namespace platform::pictures
