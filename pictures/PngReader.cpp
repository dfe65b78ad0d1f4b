#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <png.h>

#include "pictures/InterlacedReducer.h"
#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"
#include "pictures/SourceReader.h"

// PNG through libpng itself: every colour type and depth comes out as 8-bit BGRA rows (transparency from
// an alpha channel or a tRNS key), which go straight into a RowReducer, or for an interlaced picture each
// pass's rows into an InterlacedReducer, so a picture shown small, or only in part, is never held whole.
// The file is read a piece at a time as libpng asks for it.
//
// libpng reports fatal errors by calling the error function, which must not return. Ours long-jumps back
// into the small guarded functions below; they hold nothing with a destructor, so the jump skips only
// libpng's own C frames.
namespace pictures {
namespace {

struct ErrorState {
    std::jmp_buf jump;
    char message[256];
};

struct FileSource {
    SourceReader* in;
    char failure[256]; // why reading the file failed, if it did
};

extern "C" void OnPngError(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// A failed read becomes libpng's own error.
extern "C" void ReadFromFile(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<FileSource*>(png_get_io_ptr(png));
    if (!ReadForLibrary(source->failure, [&] { source->in->read(out, count); }))
        png_error(png, source->failure);
}

// libpng reports a failure to make its structures through the error function too.
bool GuardedCreate(png_structpp png, ErrorState* errors)
{
    if (setjmp(errors->jump))
        return false;
    *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, OnPngError, OnPngWarning);
    return true;
}

class Decoder {
public:
    explicit Decoder(SourceReader& in) : source_{&in, {}}
    {
        errors_.message[0] = '\0';
        if (!GuardedCreate(&png_, &errors_))
            fail();
        if (png_)
            info_ = png_create_info_struct(png_);
        if (!png_ || !info_)
            Fail("out of memory");
        png_set_read_fn(png_, &source_, ReadFromFile);
    }
    ~Decoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    ErrorState* errors() { return &errors_; }
    std::uint64_t fileSize() const { return source_.in->size(); }

    [[noreturn]] void fail() const
    {
        Fail(errors_.message[0] ? std::string(errors_.message) : std::string("malformed PNG data"));
    }

private:
    FileSource source_;
    ErrorState errors_{};
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Nothing but the pixels and their transparency is used, so every other chunk is skipped unread, and
// no chunk may ask for more memory than the whole file holds.
void LimitChunks(png_structp png, std::uint64_t fileSize)
{
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::max<std::uint64_t>(fileSize, 1)));
    png_set_user_limits(png, png_uint_32(kMaxPixels), png_uint_32(kMaxPixels));
    // Compressed rows are read a small piece at a time, so a file cut short loses no more rows than its
    // last piece held.
    png_set_compression_buffer_size(png, 256);
}

bool GuardedReadInfo(png_structp png, png_infop info, ErrorState* errors)
{
    if (setjmp(errors->jump))
        return false;
    png_read_info(png, info);
    return true;
}

// Every colour type and depth to 8-bit rows in QRgb's byte order, with an alpha or filler byte. An
// interlaced picture's passes are read as they are stored, each a small picture of its own.
bool GuardedSetUpTransforms(png_structp png, png_infop info, ErrorState* errors, bool alpha)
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

// A file whose data ends, or is damaged, after its first row shows the rows decoded before, the rest blank
// (transparent where the picture has transparency, else black).
void ReadRows(Decoder& decoder, RowReducer& rows, int height)
{
    for (int y = 0; y < height; ++y) {
        if (!GuardedReadRow(decoder.png(), decoder.errors(), reinterpret_cast<png_bytep>(rows.nextRow()))) {
            if (y == 0)
                decoder.fail();
            rows.blankRest();
            return;
        }
        rows.rowDone();
    }
}

// The seven passes of an interlaced picture, each a grid spread over the whole picture, in the order they
// are stored; libpng skips a pass that has no pixels, and so does this.
QImage ReadInterlacedRows(Decoder& decoder, int width, int height, InterlacedReducer& reducer)
{
    for (int pass = 0; pass < 7; ++pass) {
        const int rows = int(PNG_PASS_ROWS(png_uint_32(height), pass));
        const int columns = int(PNG_PASS_COLS(png_uint_32(width), pass));
        if (rows == 0 || columns == 0)
            continue;
        for (int row = 0; row < rows; ++row) {
            if (!GuardedReadRow(decoder.png(), decoder.errors(), reinterpret_cast<png_bytep>(reducer.rowBuffer())))
                decoder.fail();
            reducer.addRow(int(PNG_ROW_FROM_PASS_ROW(png_uint_32(row), pass)), PNG_PASS_START_COL(pass),
                           1 << PNG_PASS_COL_SHIFT(pass), columns);
        }
    }
    return reducer.take();
}

} // namespace

QImage ReadPng(const PictureInput& input)
{
    SourceReader in(input.source);
    Decoder decoder(in);
    LimitChunks(decoder.png(), decoder.fileSize());
    if (!GuardedReadInfo(decoder.png(), decoder.info(), decoder.errors()))
        decoder.fail();
    const png_uint_32 width = png_get_image_width(decoder.png(), decoder.info());
    const png_uint_32 height = png_get_image_height(decoder.png(), decoder.info());
    CheckStoredDimensions(width, height);
    const QSize stored{int(width), int(height)};
    const HeldSize held = HeldSize::For(input, stored);
    held.check(stored);
    // Each row is its filter byte and its samples, deflated; a file too small to hold them is refused before
    // libpng allocates its rows.
    const std::uint64_t storedRowBytes = (std::uint64_t(width) * png_get_channels(decoder.png(), decoder.info())
                                              * png_get_bit_depth(decoder.png(), decoder.info())
                                          + 7)
                                         / 8;
    CheckCompression((storedRowBytes + 1) * height, decoder.fileSize(), kMostInflatedPerByte);
    // libpng keeps the row as stored and the one before it, and transforms in a row of up to four 16-bit
    // samples a pixel; ours is 8-bit BGRA.
    CheckRowBytes(2 * storedRowBytes + std::uint64_t(width) * (8 + 4), decoder.fileSize());

    const png_byte colourType = png_get_color_type(decoder.png(), decoder.info());
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0
                       || png_get_valid(decoder.png(), decoder.info(), PNG_INFO_tRNS) != 0;
    if (!GuardedSetUpTransforms(decoder.png(), decoder.info(), decoder.errors(), alpha))
        decoder.fail();
    if (png_get_rowbytes(decoder.png(), decoder.info()) != png_size_t(width) * 4)
        Fail("unsupported PNG layout");

    const RowAlpha rowAlpha = alpha ? RowAlpha::Straight : RowAlpha::None;
    if (png_get_interlace_type(decoder.png(), decoder.info()) == PNG_INTERLACE_ADAM7) {
        InterlacedReducer reducer = InterlacedReducer::Holding(stored.width(), stored.height(), held, rowAlpha);
        return ReadInterlacedRows(decoder, stored.width(), stored.height(), reducer);
    }
    RowReducer rows = RowReducer::Holding(stored.width(), stored.height(), held, rowAlpha);
    ReadRows(decoder, rows, stored.height());
    return rows.take();
}

} // namespace pictures
