#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/pictures/OrientedRows.h"
#include "platform/pictures/PictureFormat.h"

// JPEG through libjpeg itself, so a picture shown small is decoded small: the DCT-domain scaling reads
// only the coefficients it needs, which is most of the saving for photographs fitted to a screen. Of a
// picture shown at its own size only in part, only the rows and columns about the part are decoded. Each
// scanline goes straight to its upright place, so a photograph stored turned is never held twice.
//
// libjpeg reports fatal errors by calling error_exit, which must not return. Ours long-jumps back into
// the small guarded functions below; they hold nothing with a destructor, so the jump skips only
// libjpeg's own C frames, and the C++ code around them never sees a long jump.
namespace platform::pictures {
namespace {

// A JPEG stored in several scans (progressive ones) keeps the coefficients of the whole stored picture
// while they arrive, whatever size it is shown at; libjpeg refuses such a picture rather than let them take
// more than a picture at the pixel limit may (8 bytes a pixel, as the other decoders' buffers).
constexpr long kMaxDecoderBytes = long(kMaxPixels) * 8;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// A picture that stops early would otherwise come out grey at the bottom as if nothing were wrong.
extern "C" void OnJpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        OnJpegError(info);
}

extern "C" void OnJpegOutput(j_common_ptr) {}

bool GuardedReadHeader(jpeg_decompress_struct* info, ErrorManager* errors)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(info, TRUE);
    return true;
}

bool GuardedCalculateOutput(jpeg_decompress_struct* info, ErrorManager* errors)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_calc_output_dimensions(info);
    return true;
}

bool GuardedStart(jpeg_decompress_struct* info, ErrorManager* errors)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_start_decompress(info);
    return true;
}

unsigned char Scale255(unsigned a, unsigned b) { return static_cast<unsigned char>((a * b + 127) / 255); }

// Photoshop writes CMYK with the Adobe marker and the inks inverted; without the marker they are plain.
void CmykRowToRgb32(const unsigned char* cmyk, unsigned char* out, unsigned width, bool inverted)
{
    for (unsigned x = 0; x < width; ++x, cmyk += 4, out += 4) {
        unsigned c = inverted ? cmyk[0] : 255u - cmyk[0];
        unsigned m = inverted ? cmyk[1] : 255u - cmyk[1];
        unsigned y = inverted ? cmyk[2] : 255u - cmyk[2];
        unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        std::uint32_t pixel = 0xff000000u | (std::uint32_t(Scale255(c, k)) << 16)
                              | (std::uint32_t(Scale255(m, k)) << 8) | Scale255(y, k);
        std::memcpy(out, &pixel, 4);
    }
}

// cmykRow holds one row in the decoder's own colour space when it is CMYK, and is null otherwise.
bool GuardedReadLines(jpeg_decompress_struct* info, ErrorManager* errors, OrientedRows* rows, unsigned char* cmykRow)
{
    if (setjmp(errors->jump))
        return false;
    while (info->output_scanline < info->output_height) {
        auto* row = reinterpret_cast<unsigned char*>(rows->nextRow());
        JSAMPROW target = cmykRow ? cmykRow : row;
        jpeg_read_scanlines(info, &target, 1);
        if (cmykRow)
            CmykRowToRgb32(cmykRow, row, info->output_width, info->saw_Adobe_marker);
        rows->rowDone();
    }
    jpeg_finish_decompress(info);
    return true;
}

// The stored rows and columns kept of a picture read in part, and where a decoded row holds them.
struct PartRows {
    OrientedRows* rows;
    unsigned char* line;     // one decoded row, four bytes a pixel
    JDIMENSION firstDecoded; // the first row decoded rather than skipped
    JDIMENSION top;          // the first row kept
    JDIMENSION bottom;       // the row after the last kept
    JDIMENSION left;         // the first column kept, in the decoded row
    JDIMENSION width;
    bool cmyk;
};

// Columns are decoded from whole blocks, and the rows before the part are skipped; the upsampling of colour
// near the edges of what is decoded comes out differently than in the whole picture, so a margin of
// decoded pixels lies round the part wherever the picture goes on.
bool GuardedCrop(jpeg_decompress_struct* info, ErrorManager* errors, JDIMENSION* left, JDIMENSION* width)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_crop_scanline(info, left, width);
    return true;
}

// Every row is still decoded or skipped to the end, so a picture damaged after its part is refused as
// when it is read whole.
bool GuardedReadPart(jpeg_decompress_struct* info, ErrorManager* errors, const PartRows* part)
{
    if (setjmp(errors->jump))
        return false;
    if (part->firstDecoded > 0)
        jpeg_skip_scanlines(info, part->firstDecoded);
    while (info->output_scanline < part->bottom) {
        JSAMPROW target = part->line;
        jpeg_read_scanlines(info, &target, 1);
        if (info->output_scanline <= part->top)
            continue;
        auto* row = reinterpret_cast<unsigned char*>(part->rows->nextRow());
        const unsigned char* kept = part->line + std::size_t(part->left) * 4;
        if (part->cmyk)
            CmykRowToRgb32(kept, row, part->width, info->saw_Adobe_marker);
        else
            std::memcpy(row, kept, std::size_t(part->width) * 4);
        part->rows->rowDone();
    }
    // Skipping to the very end would take the rest as read; the last row is decoded so that it is.
    if (info->output_scanline + 1 < info->output_height)
        jpeg_skip_scanlines(info, info->output_height - info->output_scanline - 1);
    while (info->output_scanline < info->output_height) {
        JSAMPROW target = part->line;
        jpeg_read_scanlines(info, &target, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

class Decompressor {
public:
    explicit Decompressor(const QByteArray& bytes)
    {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = OnJpegError;
        errors_.base.emit_message = OnJpegMessage;
        errors_.base.output_message = OnJpegOutput;
        errors_.message[0] = '\0';
        jpeg_create_decompress(&info_);
        info_.mem->max_memory_to_use = kMaxDecoderBytes;
        jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& info() { return info_; }
    ErrorManager& errors() { return errors_; }
    [[noreturn]] void fail() const
    {
        Fail(errors_.message[0] ? std::string(errors_.message) : std::string("malformed JPEG data"));
    }

private:
    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
};

// The camera's orientation from the Exif block (1 to 8; 1 when absent or unreadable): photographs taken
// with the camera turned are stored sideways and would otherwise be shown so.
int ExifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14
            || std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        ByteReader tiff(marker->data + 6, marker->data_length - 6);
        try {
            const std::uint8_t* order = tiff.take(2);
            bool little = order[0] == 'I' && order[1] == 'I';
            if (!little && !(order[0] == 'M' && order[1] == 'M'))
                return 1;
            auto u16 = [&] { return little ? tiff.u16le() : tiff.u16be(); };
            auto u32 = [&] { return little ? tiff.u32le() : tiff.u32be(); };
            u16();
            tiff.seek(u32());
            int entries = u16();
            for (int i = 0; i < entries; ++i) {
                std::uint16_t tag = u16();
                tiff.skip(6); // type and count
                std::uint16_t value = u16();
                tiff.skip(2);
                if (tag == 0x0112)
                    return value >= 1 && value <= 8 ? value : 1;
            }
        } catch (const FormatError&) {
            return 1; // a damaged Exif block does not spoil the picture
        }
    }
    return 1;
}

// The smallest eighth scale that still covers the target in both directions.
unsigned ScaleNumerator(unsigned width, unsigned height, QSize target)
{
    if (!target.isValid() || target.isEmpty())
        return 8;
    for (unsigned numerator = 1; numerator < 8; ++numerator) {
        unsigned scaledWidth = (width * numerator + 7) / 8;
        unsigned scaledHeight = (height * numerator + 7) / 8;
        if (scaledWidth >= unsigned(target.width()) && scaledHeight >= unsigned(target.height()))
            return numerator;
    }
    return 8;
}

// Pixels decoded beyond a part wherever the picture goes on: more than the largest block of upsampled colour.
constexpr JDIMENSION kPartMargin = 32;

QImage ReadPart(Decompressor& decompressor, const QRect& stored, int orientation, bool cmyk)
{
    jpeg_decompress_struct& info = decompressor.info();
    const auto left = JDIMENSION(stored.left()), top = JDIMENSION(stored.top());
    const auto right = JDIMENSION(stored.right()) + 1, bottom = JDIMENSION(stored.bottom()) + 1;
    JDIMENSION cropLeft = left > kPartMargin ? left - kPartMargin : 0;
    JDIMENSION cropWidth = std::min(info.output_width, right + kPartMargin) - cropLeft;
    if (!GuardedCrop(&info, &decompressor.errors(), &cropLeft, &cropWidth))
        decompressor.fail();
    if (cropLeft > left || cropLeft + cropWidth < right)
        Fail("malformed JPEG data");
    std::vector<unsigned char> line(std::size_t(info.output_width) * 4);
    OrientedRows rows(stored.width(), stored.height(), orientation, QImage::Format_RGB32);
    const PartRows part{&rows, line.data(), top > kPartMargin ? top - kPartMargin : 0, top, bottom,
                        left - cropLeft, JDIMENSION(stored.width()), cmyk};
    if (!GuardedReadPart(&info, &decompressor.errors(), &part))
        decompressor.fail();
    return rows.take();
}

} // namespace

QImage ReadJpeg(const PictureInput& input)
{
    Decompressor decompressor(input.AllBytes());
    jpeg_decompress_struct& info = decompressor.info();
    if (!GuardedReadHeader(&info, &decompressor.errors()))
        decompressor.fail();
    CheckStoredDimensions(info.image_width, info.image_height);

    int orientation = ExifOrientation(info);
    const QSize stored(int(info.image_width), int(info.image_height));
    const QRect part = input.Part(SwapsSides(orientation) ? stored.transposed() : stored);
    QSize target = SwapsSides(orientation) ? input.targetSize.transposed() : input.targetSize;
    info.scale_num = part.isNull() ? ScaleNumerator(info.image_width, info.image_height, target) : 8;
    info.scale_denom = 8;
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
#else
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
    if (!GuardedCalculateOutput(&info, &decompressor.errors()))
        decompressor.fail();
    if (part.isNull())
        CheckDimensions(info.output_width, info.output_height);
    else
        CheckDimensions(part.width(), part.height());
    if (!GuardedStart(&info, &decompressor.errors())) {
        if (decompressor.errors().base.msg_code == JERR_NO_BACKING_STORE)
            Fail("the picture is too large (" + std::to_string(info.image_width) + "x"
                 + std::to_string(info.image_height) + ") for the memory its scans need");
        decompressor.fail();
    }
    if (!part.isNull())
        return ReadPart(decompressor, StoredRect(part, stored, orientation), orientation, cmyk);

    OrientedRows rows(int(info.output_width), int(info.output_height), orientation, QImage::Format_RGB32);
    std::vector<unsigned char> cmykRow(cmyk ? std::size_t(info.output_width) * 4 : 0);
    if (!GuardedReadLines(&info, &decompressor.errors(), &rows, cmyk ? cmykRow.data() : nullptr))
        decompressor.fail();
    return rows.take();
}

} // namespace platform::pictures
