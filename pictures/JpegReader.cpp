#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "pictures/OrientedRows.h"
#include "pictures/PictureFormat.h"
#include "pictures/RowReducer.h"
#include "pictures/SourceReader.h"

// JPEG through libjpeg itself, so a picture shown small is decoded small: the DCT-domain scaling reads
// only the coefficients it needs, which is most of the saving for photographs fitted to a screen, and a
// picture still far larger than the target after it is shrunk further by a RowReducer as its rows come. Of
// a picture shown at its own size only in part, only the rows and columns about the part are decoded. Each
// scanline goes straight to its upright place, so a photograph stored turned is never held twice. The file
// is read a piece at a time through a source manager of our own.
//
// A picture whose data ends early is shown as far as it was decoded, the rest grey, as other decoders show
// it; it is refused only when its data ends before the first row of blocks of its first scan.
//
// libjpeg reports fatal errors by calling error_exit, which must not return. Ours long-jumps back into
// the small guarded functions below, in which every libjpeg call that can fail runs, its creation
// included; they hold nothing with a destructor, so the jump skips only libjpeg's own C frames, and the C++
// code around them never sees a long jump.
namespace pictures {
namespace {

// A JPEG stored in several scans (progressive ones) keeps the coefficients of the whole stored picture
// while they arrive, whatever size it is shown at; libjpeg refuses such a picture rather than let them take
// more than a picture at the pixel limit may (8 bytes a pixel, as the other decoders' buffers).
constexpr long kMaxDecoderBytes = long(kMaxPixels) * 8;

// A multi-scan picture (progressive, or one channel a scan) keeps the coefficients of the whole stored picture
// while its scans arrive. A file too small to hold a bit for each of those blocks cannot be whole and is
// refused before they are allocated; so is one whose blocks outnumber its bytes where they would take more
// than kFreeCoefficientBytes: real pictures spend bytes on their blocks, and a small file may not cost
// hundreds of megabytes.
constexpr std::uint64_t kBlocksPerStoredByte = 8;
constexpr std::uint64_t kBlocksPerFileByte = 1;
constexpr std::uint64_t kFreeCoefficientBytes = std::uint64_t(64) << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Whether the file ended early, and where the decoder first lacked data: the scan and row of blocks.
    bool fileEnded;
    char endMessage[JMSG_LENGTH_MAX];
    bool dataLacked;
    int lackedInScan;
    JDIMENSION lackedInRow;
};

extern "C" void OnJpegError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings about damaged data are passed over, as other decoders pass them; where the data ends is noted.
// The file ends when the decoder reads ahead; its data is lacking only where it is needed.
extern "C" void OnJpegMessage(j_common_ptr info, int level)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    if (level >= 0 || !info->is_decompressor)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->err->msg_code == JWRN_JPEG_EOF && !manager->fileEnded) {
        manager->fileEnded = true;
        manager->base.format_message(info, manager->endMessage);
    } else if (info->err->msg_code == JWRN_HIT_MARKER && !manager->dataLacked) {
        manager->dataLacked = true;
        manager->lackedInScan = decompress->input_scan_number;
        manager->lackedInRow = decompress->input_iMCU_row;
    }
}

extern "C" void OnJpegOutput(j_common_ptr) {}

// ---- the file, a piece at a time ----

struct SourceManager {
    jpeg_source_mgr base;
    SourceReader* in;
    char failure[256]; // why reading the file failed, if it did
};

// What libjpeg is given once the file has ended: an end-of-image marker, as its own sources do.
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

extern "C" void InitSource(j_decompress_ptr) {}

extern "C" boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    const std::uint64_t count = std::min<std::uint64_t>(source->in->remaining(), SourceReader::kPiece);
    if (count == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->base.next_input_byte = kEndOfImage;
        source->base.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    // libjpeg's error exit takes the reason, outside the handler that caught it.
    if (!ReadForLibrary(source->failure, [&] { source->base.next_input_byte = source->in->take(count); }))
        ERREXIT(info, JERR_FILE_READ);
    source->base.bytes_in_buffer = std::size_t(count);
    return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    if (count <= 0)
        return;
    if (std::size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const std::uint64_t beyond = std::uint64_t(count) - source->base.bytes_in_buffer;
    source->in->skip(std::min(beyond, source->in->remaining()));
    source->base.bytes_in_buffer = 0;
}

extern "C" void TermSource(j_decompress_ptr) {}

bool GuardedCreate(jpeg_decompress_struct* info, ErrorManager* errors)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    return true;
}

bool GuardedReadHeader(jpeg_decompress_struct* info, ErrorManager* errors, bool* multipleScans)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(info, TRUE);
    *multipleScans = jpeg_has_multiple_scans(info) != 0;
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

// Four-channel JPEGs hold their inks inverted, each byte 255 less the ink, as Photoshop writes them with
// the Adobe marker; writers that leave the marker out store them the same way, and other decoders take
// them so whether the marker is there or not. A plain reading would show such a picture almost black.
void CmykRowToRgb32(const unsigned char* cmyk, unsigned char* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, cmyk += 4, out += 4) {
        std::uint32_t pixel = 0xff000000u | (std::uint32_t(Scale255(cmyk[0], cmyk[3])) << 16)
                              | (std::uint32_t(Scale255(cmyk[1], cmyk[3])) << 8) | Scale255(cmyk[2], cmyk[3]);
        std::memcpy(out, &pixel, 4);
    }
}

bool AllOneColour(const QRgb* row, JDIMENSION width)
{
    return std::all_of(row, row + width, [first = row[0]](QRgb pixel) { return pixel == first; });
}

// cmykRow holds one row in the decoder's own colour space when it is CMYK, and is null otherwise. The rows
// after the end of data come out grey; libjpeg is not asked to finish, which would read on to the end.
// In a picture of one scan whose file has ended, every block from where the data was lacking on decodes
// from nothing to the same colour: once a row past the rows of blocks that the last data reaches (and their
// upsampling's neighbours) is all of one colour, the rows left are that colour, given at once rather than
// decoded one by one at the size the header promises.
bool GuardedReadLines(jpeg_decompress_struct* info, ErrorManager* errors, RowReducer* rows, unsigned char* cmykRow,
                      bool oneScan)
{
    if (setjmp(errors->jump))
        return false;
    const JDIMENSION rowsPerBlockRow = (info->output_height + info->total_iMCU_rows - 1) / info->total_iMCU_rows;
    while (info->output_scanline < info->output_height) {
        auto* row = reinterpret_cast<unsigned char*>(rows->nextRow());
        JSAMPROW target = cmykRow ? cmykRow : row;
        jpeg_read_scanlines(info, &target, 1);
        if (cmykRow)
            CmykRowToRgb32(cmykRow, row, info->output_width);
        const bool restFromNothing = oneScan && errors->fileEnded && errors->dataLacked
                                     && info->output_scanline >= (errors->lackedInRow + 3) * rowsPerBlockRow;
        const auto* pixels = reinterpret_cast<const QRgb*>(row);
        if (restFromNothing && AllOneColour(pixels, info->output_width)) {
            const QRgb colour = pixels[0];
            rows->rowDone();
            rows->fillRows(int(info->output_height - info->output_scanline), colour);
            return true;
        }
        rows->rowDone();
    }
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
            CmykRowToRgb32(kept, row, part->width);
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
    return true;
}

class Decompressor {
public:
    explicit Decompressor(SourceReader& in)
    {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = OnJpegError;
        errors_.base.emit_message = OnJpegMessage;
        errors_.base.output_message = OnJpegOutput;
        if (!GuardedCreate(&info_, &errors_))
            fail();
        created_ = true;
        info_.mem->max_memory_to_use = kMaxDecoderBytes;
        source_.in = &in;
        source_.base.init_source = InitSource;
        source_.base.fill_input_buffer = FillInputBuffer;
        source_.base.skip_input_data = SkipInputData;
        source_.base.resync_to_restart = jpeg_resync_to_restart;
        source_.base.term_source = TermSource;
        info_.src = &source_.base;
    }
    ~Decompressor()
    {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& info() { return info_; }
    ErrorManager& errors() { return errors_; }
    [[noreturn]] void fail() const
    {
        if (source_.failure[0])
            Fail(source_.failure);
        Fail(errors_.message[0] ? std::string(errors_.message) : std::string("malformed JPEG data"));
    }
    // Refuses a picture whose data ended before anything of it was decoded: within the first row of blocks
    // of its first scan.
    void checkSomethingDecoded() const
    {
        if (errors_.fileEnded && errors_.dataLacked && errors_.lackedInScan <= 1 && errors_.lackedInRow == 0)
            Fail(errors_.endMessage);
    }

private:
    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
    SourceManager source_{};
    bool created_ = false;
};

// The blocks of every component of the stored picture, which a multi-scan picture keeps while it is read.
std::uint64_t StoredBlocks(const jpeg_decompress_struct& info)
{
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks;
}

void CheckCoefficientsAgainstFile(const jpeg_decompress_struct& info, std::uint64_t fileBytes)
{
    const std::uint64_t blocks = StoredBlocks(info);
    const bool beyondFormat = blocks / kBlocksPerStoredByte > fileBytes;
    const bool beyondRealPictures
        = blocks * sizeof(JBLOCK) > kFreeCoefficientBytes && blocks / kBlocksPerFileByte > fileBytes;
    if (beyondFormat || beyondRealPictures)
        Fail("the picture is too large (" + std::to_string(info.image_width) + "x" + std::to_string(info.image_height)
             + ") for the data its file holds");
}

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
    // A picture inside another file may hold no bytes at all.
    if (input.source.size() == 0)
        Fail("no JPEG data");
    SourceReader in(input.source);
    Decompressor decompressor(in);
    jpeg_decompress_struct& info = decompressor.info();
    bool multipleScans = false;
    if (!GuardedReadHeader(&info, &decompressor.errors(), &multipleScans))
        decompressor.fail();
    CheckStoredDimensions(info.image_width, info.image_height);
    if (multipleScans)
        CheckCoefficientsAgainstFile(info, input.source.size());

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
    const QSize scaled(int(info.output_width), int(info.output_height));
    const int factor = part.isNull() ? RowReducer::FactorFor(scaled, target) : 1;
    const QSize held = part.isNull() ? RowReducer::ReducedSize(scaled, factor) : part.size();
    CheckDimensions(held.width(), held.height());
    if (!GuardedStart(&info, &decompressor.errors())) {
        if (decompressor.errors().base.msg_code == JERR_NO_BACKING_STORE)
            Fail("the picture is too large (" + std::to_string(info.image_width) + "x"
                 + std::to_string(info.image_height) + ") for the memory its scans need");
        decompressor.fail();
    }
    // A multi-scan picture has been read whole by now.
    decompressor.checkSomethingDecoded();
    if (!part.isNull()) {
        QImage image = ReadPart(decompressor, StoredRect(part, stored, orientation), orientation, cmyk);
        decompressor.checkSomethingDecoded();
        return image;
    }

    RowReducer rows(scaled.width(), scaled.height(), factor, RowAlpha::None, orientation);
    rows.stopWhen(input.source.stop());
    std::vector<unsigned char> cmykRow(cmyk ? std::size_t(info.output_width) * 4 : 0);
    if (!GuardedReadLines(&info, &decompressor.errors(), &rows, cmyk ? cmykRow.data() : nullptr, !multipleScans))
        decompressor.fail();
    decompressor.checkSomethingDecoded();
    return rows.take();
}

} // namespace pictures
