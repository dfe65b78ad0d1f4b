#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <tiffio.h>
#include <zlib.h>

#include "LargePhotographs.h"
#include "MeasuredProcess.h"
#include "support/LargePictures.h"

// Peak memory of fitting a large picture to a 1920x1080 screen, one load per process, as the fit_picture tool
// does it (our reader, then the Lanczos3 resampler) beside vipsthumbnail with VIPS_CONCURRENCY=1 doing the
// same job, measured in turn in the same run; and of loading small hostile files for that screen. The
// pictures are written at run time into a temporary folder and removed after each benchmark.
//
// Each format is a row of kFormats, each hostile file a row of kHostileFiles: a reader's formats and faults
// are added there.
namespace {

namespace fs = std::filesystem;

const char* const kScreen = "1920x1080";
constexpr int kRuns = 5;

// ---- a tiled TIFF

// 256x256 tiles: a band of rows is gathered, then cut into its tiles.
void WriteTiledTiff(const std::string& path, int width, int height)
{
    constexpr int kTile = 256;
    TIFF* tiff = OpenTiff(path, width, height);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    std::vector<unsigned char> band(std::size_t(width) * 3 * kTile), tile(std::size_t(kTile) * kTile * 3);
    auto writeBand = [&](int top) {
        for (int left = 0; left < width; left += kTile) {
            std::fill(tile.begin(), tile.end(), 0);
            const int columns = std::min(kTile, width - left);
            for (int r = 0; r < kTile && top + r < height; ++r)
                std::copy_n(band.begin() + (std::ptrdiff_t(r) * width + left) * 3, columns * 3,
                            tile.begin() + std::ptrdiff_t(r) * kTile * 3);
            if (TIFFWriteTile(tiff, tile.data(), std::uint32_t(left), std::uint32_t(top), 0, 0) < 0)
                Abort("cannot write a TIFF tile");
        }
    };
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        std::copy(row.begin(), row.end(), band.begin() + std::ptrdiff_t(y % kTile) * width * 3);
        if (y % kTile == kTile - 1 || y == height - 1)
            writeBand(y - y % kTile);
    });
    TIFFClose(tiff);
}

// ---- writers of the formats stored a row at a time

void LittleEndian(std::FILE* out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xff), out);
}

std::FILE* OpenForWriting(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Abort("cannot write a picture");
    return out;
}

unsigned BitmapStride(int width)
{
    return (unsigned(width) * 3 + 3) / 4 * 4;
}

// The photograph as a 24-bit bitmap stored top row first (a negative height): its header of 40 bytes, then its
// rows, blue first, each padded to four bytes.
void WriteTopDownBitmap(std::FILE* out, int width, int height, unsigned pixelsPerMetre)
{
    const unsigned stride = BitmapStride(width);
    LittleEndian(out, 40, 4);
    LittleEndian(out, unsigned(width), 4);
    LittleEndian(out, unsigned(-height), 4);
    LittleEndian(out, 1, 2);
    LittleEndian(out, 24, 2);
    LittleEndian(out, 0, 4);
    LittleEndian(out, stride * unsigned(height), 4);
    LittleEndian(out, pixelsPerMetre, 4);
    LittleEndian(out, pixelsPerMetre, 4);
    LittleEndian(out, 0, 4);
    LittleEndian(out, 0, 4);
    std::vector<unsigned char> stored(stride, 0);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        for (std::size_t x = 0; x < std::size_t(width); ++x)
            for (std::size_t c = 0; c < 3; ++c)
                stored[3 * x + c] = row[3 * x + 2 - c];
        std::fwrite(stored.data(), 1, stored.size(), out);
    });
}

// A file header of 14 bytes, then the bitmap at 72 pixels an inch.
void WriteBmp(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    const unsigned pixelBytes = BitmapStride(width) * unsigned(height);
    std::fwrite("BM", 1, 2, out);
    LittleEndian(out, 54 + pixelBytes, 4);
    LittleEndian(out, 0, 4);
    LittleEndian(out, 54, 4);
    WriteTopDownBitmap(out, width, height, 2835);
    std::fclose(out);
}

// Run-length true colour, top row first, in packets of up to 128 literal pixels (noise leaves few runs).
void WriteTarga(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    const unsigned char header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(width & 0xff),
                                      static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(height & 0xff),
                                      static_cast<unsigned char>(height >> 8), 24, 0x20};
    std::fwrite(header, 1, sizeof header, out);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        for (int x = 0; x < width;) {
            const int count = std::min(128, width - x);
            std::fputc(count - 1, out);
            for (int end = x + count; x < end; ++x)
                for (int c = 2; c >= 0; --c)
                    std::fputc(row[3 * std::size_t(x) + std::size_t(c)], out);
        }
    });
    std::fclose(out);
}

// Three run-length planes a row.
void WritePaintbrush(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    const int bytesPerLine = (width + 1) / 2 * 2;
    unsigned char header[128] = {0x0A, 5, 1, 8};
    header[8] = static_cast<unsigned char>((width - 1) & 0xff), header[9] = static_cast<unsigned char>((width - 1) >> 8);
    header[10] = static_cast<unsigned char>((height - 1) & 0xff), header[11] = static_cast<unsigned char>((height - 1) >> 8);
    header[65] = 3, header[66] = static_cast<unsigned char>(bytesPerLine & 0xff);
    header[67] = static_cast<unsigned char>(bytesPerLine >> 8), header[68] = 1;
    std::fwrite(header, 1, sizeof header, out);
    std::vector<unsigned char> plane(static_cast<std::size_t>(bytesPerLine), 0);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t x = 0; x < std::size_t(width); ++x)
                plane[x] = row[3 * x + c];
            for (int x = 0; x < bytesPerLine;) {
                int run = 1;
                while (x + run < bytesPerLine && run < 63 && plane[std::size_t(x + run)] == plane[std::size_t(x)])
                    ++run;
                if (run > 1 || plane[std::size_t(x)] >= 0xC0)
                    std::fputc(0xC0 | run, out);
                std::fputc(plane[std::size_t(x)], out);
                x += run;
            }
        }
    });
    std::fclose(out);
}

// Run-length RGB: each channel's rows in turn, the offset and length tables filled in once all are written.
// The rows are stored bottom first, so a row's place in the tables counts from the bottom.
void WriteSgi(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    unsigned char header[512] = {474 >> 8, 474 & 0xff, 1, 1, 0, 3};
    header[6] = static_cast<unsigned char>(width >> 8), header[7] = static_cast<unsigned char>(width & 0xff);
    header[8] = static_cast<unsigned char>(height >> 8), header[9] = static_cast<unsigned char>(height & 0xff);
    header[11] = 3;
    std::fwrite(header, 1, sizeof header, out);
    const std::size_t rows = 3 * std::size_t(height);
    std::vector<unsigned> offsets(rows), lengths(rows);
    Zeros(out, int(rows * 8));
    std::vector<unsigned char> packed;
    for (std::size_t c = 0; c < 3; ++c)
        EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
            packed.clear();
            for (int x = 0; x < width;) {
                const int count = std::min(127, width - x);
                packed.push_back(static_cast<unsigned char>(0x80 | count));
                for (int end = x + count; x < end; ++x)
                    packed.push_back(row[3 * std::size_t(x) + c]);
            }
            packed.push_back(0);
            const std::size_t entry = c * std::size_t(height) + std::size_t(height - 1 - y);
            offsets[entry] = unsigned(std::ftell(out));
            lengths[entry] = unsigned(packed.size());
            std::fwrite(packed.data(), 1, packed.size(), out);
        });
    std::fseek(out, 512, SEEK_SET);
    for (const std::vector<unsigned>* table : {&offsets, &lengths})
        for (unsigned value : *table)
            BigEndian(out, value, 4);
    std::fclose(out);
}

void WritePortablePixmap(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) { std::fwrite(row.data(), 1, row.size(), out); });
    std::fclose(out);
}

void PaintShopProBlock(std::FILE* out, int kind, unsigned length)
{
    std::fwrite("~BK\0", 1, 4, out);
    LittleEndian(out, unsigned(kind), 2);
    LittleEndian(out, length, 4);
}

// One layer of three deflated channels and no composite image, as Paint Shop Pro saves a single layer. Each
// channel is deflated in a pass over the rows of its own; its sizes are filled in once it is written.
void WritePaintShopPro(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    char signature[32] = "Paint Shop Pro Image File\n\x1a";
    std::fwrite(signature, 1, sizeof signature, out);
    LittleEndian(out, 6, 2);
    LittleEndian(out, 0, 2);
    PaintShopProBlock(out, 0, 46);
    LittleEndian(out, 46, 4);
    LittleEndian(out, unsigned(width), 4);
    LittleEndian(out, unsigned(height), 4);
    const double resolution = 72;
    std::fwrite(&resolution, 1, sizeof resolution, out);
    std::fputc(1, out);
    LittleEndian(out, 2, 2); // deflated
    LittleEndian(out, 24, 2);
    LittleEndian(out, 3, 2);
    LittleEndian(out, 1u << 24, 4);
    std::fputc(0, out);
    LittleEndian(out, 0, 4);
    LittleEndian(out, 0, 4);
    LittleEndian(out, 1, 2);
    LittleEndian(out, 1, 4);
    const long layerStart = std::ftell(out);
    PaintShopProBlock(out, 3, 0);
    PaintShopProBlock(out, 4, 0);
    LittleEndian(out, 4 + 2 + 4 + 1 + 32 + 5 + 35, 4);
    LittleEndian(out, 4, 2);
    std::fwrite("quad", 1, 4, out);
    std::fputc(1, out);
    for (int rect = 0; rect < 2; ++rect)
        for (unsigned value : {0u, 0u, unsigned(width), unsigned(height)})
            LittleEndian(out, value, 4);
    for (int value : {255, 0, 1, 0, 0})
        std::fputc(value, out);
    Zeros(out, 35);
    LittleEndian(out, 8, 4);
    LittleEndian(out, 1, 2);
    LittleEndian(out, 3, 2);
    std::vector<unsigned char> plane(static_cast<std::size_t>(width)), deflated(1 << 16);
    for (unsigned c = 0; c < 3; ++c) {
        const long block = std::ftell(out);
        PaintShopProBlock(out, 5, 0);
        LittleEndian(out, 16, 4);
        LittleEndian(out, 0, 4);
        LittleEndian(out, unsigned(width) * unsigned(height), 4);
        LittleEndian(out, 0, 2);
        LittleEndian(out, c + 1, 2);
        z_stream stream{};
        deflateInit(&stream, 1);
        unsigned compressed = 0;
        EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
            for (std::size_t x = 0; x < std::size_t(width); ++x)
                plane[x] = row[3 * x + c];
            stream.next_in = plane.data();
            stream.avail_in = uInt(width);
            const int flush = y == height - 1 ? Z_FINISH : Z_NO_FLUSH;
            int result;
            do {
                stream.next_out = deflated.data();
                stream.avail_out = uInt(deflated.size());
                result = deflate(&stream, flush);
                const std::size_t made = deflated.size() - stream.avail_out;
                std::fwrite(deflated.data(), 1, made, out);
                compressed += unsigned(made);
            } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        });
        deflateEnd(&stream);
        const long end = std::ftell(out);
        std::fseek(out, block + 6, SEEK_SET);
        LittleEndian(out, unsigned(end - block - 10), 4);
        std::fseek(out, block + 14, SEEK_SET);
        LittleEndian(out, compressed, 4);
        std::fseek(out, end, SEEK_SET);
    }
    const long end = std::ftell(out);
    std::fseek(out, layerStart + 6, SEEK_SET);
    LittleEndian(out, unsigned(end - layerStart - 10), 4);
    std::fseek(out, layerStart + 16, SEEK_SET);
    LittleEndian(out, unsigned(end - layerStart - 20), 4);
    std::fclose(out);
}

// Each channel of a row as its own block of literal spans; the table of rows, bottom first, filled in last.
void WriteRla(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    unsigned char header[740] = {};
    auto put = [&header](int at, int value) {
        header[at] = static_cast<unsigned char>((value >> 8) & 0xff), header[at + 1] = static_cast<unsigned char>(value & 0xff);
    };
    put(2, width - 1), put(6, height - 1), put(10, width - 1), put(14, height - 1), put(20, 3), put(26, 0xfffe);
    put(658, 8);
    std::fwrite(header, 1, sizeof header, out);
    Zeros(out, 4 * height);
    std::vector<unsigned> offsets(static_cast<std::size_t>(height));
    std::vector<unsigned char> block;
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        offsets[std::size_t(height - 1 - y)] = unsigned(std::ftell(out));
        for (std::size_t c = 0; c < 3; ++c) {
            block.clear();
            for (int x = 0; x < width;) {
                const int count = std::min(128, width - x);
                block.push_back(static_cast<unsigned char>(-count));
                for (int end = x + count; x < end; ++x)
                    block.push_back(row[3 * std::size_t(x) + c]);
            }
            BigEndian(out, unsigned(block.size()), 2);
            std::fwrite(block.data(), 1, block.size(), out);
        }
    });
    std::fseek(out, 740, SEEK_SET);
    for (unsigned offset : offsets)
        BigEndian(out, offset, 4);
    std::fclose(out);
}

// An Animator Pro picture: a grey palette block, then the pixel block of the photograph's green channel.
void WriteAnimatorPicture(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    unsigned char header[64] = {0, 0, 0, 0, 0x00, 0x95};
    header[6] = static_cast<unsigned char>(width & 0xff), header[7] = static_cast<unsigned char>(width >> 8);
    header[8] = static_cast<unsigned char>(height & 0xff), header[9] = static_cast<unsigned char>(height >> 8);
    header[18] = 8;
    std::fwrite(header, 1, sizeof header, out);
    LittleEndian(out, 6 + 2 + 768, 4);
    LittleEndian(out, 0, 2);
    LittleEndian(out, 0, 2);
    for (int level = 0; level < 256; ++level)
        for (int c = 0; c < 3; ++c)
            std::fputc(level, out);
    LittleEndian(out, 6 + unsigned(width) * unsigned(height), 4);
    LittleEndian(out, 1, 2);
    std::vector<unsigned char> green(static_cast<std::size_t>(width));
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        for (std::size_t x = 0; x < std::size_t(width); ++x)
            green[x] = row[3 * x + 1];
        std::fwrite(green.data(), 1, green.size(), out);
    });
    std::fclose(out);
}

// Dr. Halo rows of literal runs of the green channel, shown as a grey ramp without a palette file.
void WriteHalo(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    LittleEndian(out, unsigned(width), 2);
    LittleEndian(out, unsigned(height), 2);
    LittleEndian(out, 0, 2);
    std::vector<unsigned char> codes;
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        codes.clear();
        for (int x = 0; x < width;) {
            const int count = std::min(127, width - x);
            codes.push_back(static_cast<unsigned char>(count));
            for (int end = x + count; x < end; ++x)
                codes.push_back(row[3 * std::size_t(x) + 1]);
        }
        codes.push_back(0);
        LittleEndian(out, unsigned(codes.size()), 2);
        std::fwrite(codes.data(), 1, codes.size(), out);
    });
    std::fclose(out);
}

// ---- enhanced metafiles

// The header record of an enhanced metafile whose frame is width x height pixels on a device of 96 pixels an
// inch, with room for the given objects.
std::string EmfHeader(int width, int height, int objects)
{
    auto little = [](unsigned value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    std::string header = little(1, 4) + little(88, 4);
    for (unsigned value : {0u, 0u, unsigned(width - 1), unsigned(height - 1), 0u, 0u, unsigned(width) * 2540 / 96,
                           unsigned(height) * 2540 / 96, 0x464D4520u, 0x10000u, 0u, 0u})
        header += little(value, 4);
    header += little(unsigned(objects), 2) + little(0, 2);
    for (unsigned value : {0u, 0u, 0u, 960u, 960u, 254u, 254u})
        header += little(value, 4);
    return header;
}

const char kEmfEnd[20] = {14, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0};

// The fields of a StretchDIBits record that copies the whole of a bitmap of width x height onto the frame
// from (0, 0), its header of 40 bytes and pixels of pixelBytes following at once.
std::string StretchDibFields(int width, int height, unsigned pixelBytes)
{
    std::string fields;
    auto put = [&fields](unsigned value) {
        for (int i = 0; i < 4; ++i)
            fields += char((value >> (8 * i)) & 0xff);
    };
    put(81);
    put(80 + 40 + pixelBytes);
    for (unsigned value : {0u, 0u, unsigned(width - 1), unsigned(height - 1), 0u, 0u, 0u, 0u, unsigned(width),
                           unsigned(height), 80u, 40u, 120u, pixelBytes, 0u, 0x00CC0020u, unsigned(width),
                           unsigned(height)})
        put(value);
    return fields;
}

// The photograph as a 24-bit bitmap stored top row first, drawn over the whole frame of a metafile of its size.
void WriteMetafile(const std::string& path, int width, int height)
{
    std::FILE* out = OpenForWriting(path);
    const std::string header = EmfHeader(width, height, 1);
    std::fwrite(header.data(), 1, header.size(), out);
    const std::string fields = StretchDibFields(width, height, BitmapStride(width) * unsigned(height));
    std::fwrite(fields.data(), 1, fields.size(), out);
    WriteTopDownBitmap(out, width, height, 0);
    std::fwrite(kEmfEnd, 1, sizeof kEmfEnd, out);
    std::fclose(out);
}

// ---- the formats: each that can hold a 12000x9000 photograph

using Writer = void (*)(const std::string& path, int width, int height);

struct BenchFormat {
    const char* name;
    const char* extension; // of the file, which chooses our reader
    Writer write;
    // Null where vipsthumbnail reads the file itself (with a loader of its own, not through ImageMagick);
    // else the format of kFormats whose file of the same picture it reads instead.
    const char* vipsReadsInstead;
};

const BenchFormat kFormats[] = {
    {"jpeg", "jpg", WriteJpeg, nullptr},
    {"png", "png", [](const std::string& p, int w, int h) { WritePng(p, w, h, false, 1); }, nullptr},
    {"interlaced png", "png", [](const std::string& p, int w, int h) { WritePng(p, w, h, true, 1); }, nullptr},
    {"tiff strips", "tif", WriteStripTiff, nullptr},
    {"tiff tiles", "tif", WriteTiledTiff, nullptr},
    {"psd 8-bit packed", "psd", [](const std::string& p, int w, int h) { WritePhotoshop(p, w, h, 8); }, "tiff strips"},
    {"psd 16-bit raw", "psd", [](const std::string& p, int w, int h) { WritePhotoshop(p, w, h, 16); }, "tiff strips"},
    {"bmp", "bmp", WriteBmp, "tiff strips"},
    {"targa rle", "tga", WriteTarga, "tiff strips"},
    {"pcx rle", "pcx", WritePaintbrush, "tiff strips"},
    {"sgi rle", "sgi", WriteSgi, "tiff strips"},
    {"ppm", "ppm", WritePortablePixmap, nullptr},
    {"psp deflated layer", "psp", WritePaintShopPro, "tiff strips"},
    {"rla", "rla", WriteRla, "tiff strips"},
    {"animator pro pic", "pic", WriteAnimatorPicture, "tiff strips"},
    {"dr halo cut", "cut", WriteHalo, "tiff strips"},
    {"emf bitmap", "emf", WriteMetafile, "tiff strips"},
};

const BenchFormat& FormatNamed(const std::string& name)
{
    for (const BenchFormat& format : kFormats)
        if (name == format.name)
            return format;
    Abort("no such format");
}

// ---- the folder the pictures are written into, removed when the run ends

class BenchFolder {
public:
    BenchFolder() : path_(fs::temp_directory_path() / ("slidemere_memory_bench." + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

const BenchFolder kFolder;

// A picture written for one benchmark and removed after it.
class WrittenPicture {
public:
    WrittenPicture(const BenchFormat& format, int width, int height)
        : path_(kFolder.file(std::string(format.name) + "_" + std::to_string(width) + "x" + std::to_string(height) + "."
                             + format.extension))
    {
        std::replace(path_.begin() + std::ptrdiff_t(path_.rfind('/')), path_.end(), ' ', '_');
        const std::string partial = path_ + ".part";
        format.write(partial, width, height);
        fs::rename(partial, path_);
    }
    ~WrittenPicture() { fs::remove(path_); }
    WrittenPicture(const WrittenPicture&) = delete;
    WrittenPicture& operator=(const WrittenPicture&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- processes

ProcessRun FitPicture(const std::string& path)
{
    return RunProcess({FIT_PICTURE_PROGRAM, path, kScreen});
}

ProcessRun VipsThumbnail(const char* program, const std::string& path)
{
    return RunProcess({program, path, "--size", kScreen, "-o", kFolder.file("vips_out.v")}, {"VIPS_CONCURRENCY=1"});
}

// ---- the benchmarks

// One format at one size: our load and vipsthumbnail's in turn, kRuns times, the order swapped each time.
// Reported: the medians of each one's peak and time, and vips's peak plus 20 MB as the budget.
void FitToScreenBesideVips(benchmark::State& state, const char* formatName, int width, int height)
{
    const char* vips = FindVipsThumbnail();
    if (!vips) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    const BenchFormat& format = FormatNamed(formatName);
    const WrittenPicture picture(format, width, height);
    std::unique_ptr<WrittenPicture> standIn;
    if (format.vipsReadsInstead)
        standIn = std::make_unique<WrittenPicture>(FormatNamed(format.vipsReadsInstead), width, height);
    const std::string vipsFile = standIn ? standIn->path() : picture.path();
    std::vector<double> ourPeaks, vipsPeaks, ourTimes, vipsTimes;
    for (auto _ : state) {
        ProcessRun ours{}, theirs{};
        if (ourPeaks.size() % 2 == 0) {
            ours = FitPicture(picture.path());
            theirs = VipsThumbnail(vips, vipsFile);
        } else {
            theirs = VipsThumbnail(vips, vipsFile);
            ours = FitPicture(picture.path());
        }
        if (!ours.succeeded || !theirs.succeeded) {
            state.SkipWithError(ours.succeeded ? "vipsthumbnail failed" : "fit_picture failed");
            break;
        }
        state.SetIterationTime(ours.milliseconds / 1000);
        ourPeaks.push_back(ours.peakMegabytes);
        vipsPeaks.push_back(theirs.peakMegabytes);
        ourTimes.push_back(ours.milliseconds);
        vipsTimes.push_back(theirs.milliseconds);
    }
    if (ourPeaks.empty())
        return;
    state.SetLabel(format.vipsReadsInstead ? std::string("vips reads it as ") + format.vipsReadsInstead : "");
    state.counters["peak_MB"] = Median(ourPeaks);
    state.counters["vips_peak_MB"] = Median(vipsPeaks);
    state.counters["budget_MB"] = Median(vipsPeaks) + 20;
    state.counters["ms"] = Median(ourTimes);
    state.counters["vips_ms"] = Median(vipsTimes);
}

// ---- hostile files: under a megabyte, each describing a picture far larger than its bytes

struct HostileFile {
    const char* name; // with the extension that chooses the reader
    std::function<std::string()> bytes;
};

// A flat JPEG of width x height whose data ends after its first row of blocks.
std::string JpegOfOneRowOfBlocks(int width, int height)
{
    std::string jpeg = testsupport::FlatJpeg(width, 16, 200, 128, 128);
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xff);
    return jpeg.substr(0, jpeg.size() - 2);
}

std::string Little(unsigned value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

std::string Big(unsigned value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

// An 8-bit run-length bitmap of two colours with the given codes.
std::string RunLengthBitmap(int width, int height, const std::string& codes)
{
    const std::string info = Little(40, 4) + Little(unsigned(width), 4) + Little(unsigned(height), 4) + Little(1, 2)
                             + Little(8, 2) + Little(1, 4) + Little(unsigned(codes.size()), 4) + std::string(8, '\0')
                             + Little(2, 4) + Little(0, 4);
    const std::string table = std::string{0, 0, char(0xff), 0} + std::string{char(0xff), 0, 0, 0};
    return "BM" + Little(unsigned(62 + codes.size()), 4) + Little(0, 4) + Little(62, 4) + info + table + codes;
}

// A row of runs of 255 of colour 1, with its end of line.
std::string FullRuns(int width)
{
    std::string row;
    for (int left = width; left > 0; left -= 255)
        row += std::string{char(std::min(left, 255)), 1};
    return row + std::string(2, '\0');
}

std::string Repeated(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// An Animator Pro cel whose only frame is black: a few bytes for any size.
std::string BlackFrameCel(int side)
{
    std::string header = Little(0, 4) + Little(0xAF12, 2) + Little(1, 2) + Little(unsigned(side), 2)
                         + Little(unsigned(side), 2) + Little(8, 2);
    header.resize(128, '\0');
    const std::string body = Little(1, 2) + std::string(8, '\0') + Little(6, 4) + Little(13, 2);
    return header + Little(unsigned(6 + body.size()), 4) + Little(0xF1FA, 2) + body;
}

// Run-length RGB whose every row of every channel is the same stored row of grey runs.
std::string SharedRowsSgi(int side)
{
    std::string header = Big(474, 2) + "\x01\x01" + Big(3, 2) + Big(unsigned(side), 2) + Big(unsigned(side), 2) + Big(3, 2);
    header.resize(512, '\0');
    std::string row;
    for (int left = side; left > 0; left -= 127)
        row += std::string{char(std::min(left, 127)), char(0x80)};
    row += '\0';
    const int rows = side * 3;
    return header + Repeated(Big(unsigned(512 + rows * 8), 4), rows) + Repeated(Big(unsigned(row.size()), 4), rows) + row;
}

// Run-length 32-bit pixels in packets of 128 alike.
std::string RunsTarga(int side)
{
    const std::string header = std::string{0, 0, 10} + std::string(9, '\0') + Little(unsigned(side), 2)
                               + Little(unsigned(side), 2) + "\x20\x28";
    return header + Repeated(std::string{char(0xff), 0x40, 0x40, 0x40, 0}, (side * side + 127) / 128);
}

// Every scan line the same run-length row of three byte channels.
std::string SharedRowsRla(int side)
{
    std::string header(740, '\0');
    const std::string window = Big(0, 2) + Big(unsigned(side - 1), 2) + Big(0, 2) + Big(unsigned(side - 1), 2);
    header.replace(0, 28, window + window + Big(1, 2) + Big(0, 2) + Big(3, 2) + Big(0, 2) + Big(0, 2) + Big(0xfffe, 2));
    header.replace(658, 2, Big(8, 2));
    std::string channel;
    for (int left = side; left > 0; left -= 128)
        channel += std::string{char(std::min(left, 128) - 1), char(0x60)};
    const std::string row = Repeated(Big(unsigned(channel.size()), 2) + channel, 3);
    return header + Repeated(Big(unsigned(740 + side * 4), 4), side) + row;
}

// A one-bit picture of runs of 63 bytes.
std::string RunsPaintbrush(int side)
{
    const int bytesPerLine = (side + 15) / 16 * 2;
    std::string header = std::string{0x0A, 5, 1, 1} + Little(0, 4) + Little(unsigned(side - 1), 2)
                         + Little(unsigned(side - 1), 2) + Little(72, 2) + Little(72, 2) + std::string(49, '\0') + "\x01"
                         + Little(unsigned(bytesPerLine), 2) + Little(1, 2);
    header.resize(128, '\0');
    std::string row;
    for (int left = bytesPerLine; left > 0; left -= 63)
        row += std::string{char(0xC0 | std::min(left, 63)), char(0x55)};
    return header + Repeated(row, side);
}

// Rows of runs of 127 of index 1.
std::string RunsHalo(int side)
{
    std::string row;
    for (int left = side; left > 0; left -= 127)
        row += std::string{char(0x80 | std::min(left, 127)), 1};
    row += '\0';
    return Little(unsigned(side), 2) + Little(unsigned(side), 2) + Little(0, 2) + Repeated(Little(unsigned(row.size()), 2) + row, side);
}

// A raw fax page of white rows as long as the pixel limit allows, each a white run of 1728 and one of 0.
std::string WhiteFaxPage()
{
    const std::string endOfLine = "000000000001", whiteRow = "010011011" "00110101";
    std::string bits = endOfLine;
    for (int y = 0; y < 100'000'000 / 1728; ++y)
        bits += whiteRow + endOfLine;
    for (int i = 0; i < 5; ++i)
        bits += endOfLine;
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    std::string page(bits.size() / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            page[i / 8] = char(page[i / 8] | (0x80 >> (i % 8)));
    return page;
}

// A metafile of the given frame drawing a bitmap of width x height that run-length codes fill in few bytes: its
// rows are runs of 255 of colour 1, or none at all (the codes end it at once).
std::string MetafileOfRunLengthBitmap(int frame, int width, int height, bool rows)
{
    std::string codes = rows ? Repeated(FullRuns(width), height) : std::string();
    codes += std::string{0, 1};
    const std::string bitmap = RunLengthBitmap(width, height, codes).substr(14);
    const unsigned pixels = unsigned(bitmap.size() - 48);
    std::string fields = StretchDibFields(width, height, pixels);
    fields.replace(4, 4, Little(unsigned(80 + bitmap.size()), 4));
    fields.replace(52, 8, Little(48, 4) + Little(128, 4)); // a colour table of two follows the header
    fields.replace(72, 8, Little(unsigned(frame), 4) + Little(unsigned(frame), 4)); // drawn over the frame
    return EmfHeader(frame, frame, 1) + fields + bitmap + std::string(kEmfEnd, sizeof kEmfEnd);
}

// Pattern brushes of a bitmap as large as the frame, each in a slot of its own, then a rectangle over the frame.
std::string MetafileOfPatternBrushes(int frame, int brushes)
{
    const std::string bitmap = RunLengthBitmap(frame, frame, std::string{0, 1}).substr(14);
    std::string records;
    for (int slot = 1; slot <= brushes; ++slot) {
        records += Little(94, 4) + Little(unsigned(32 + bitmap.size()), 4) + Little(unsigned(slot), 4) + Little(0, 4)
                   + Little(32, 4) + Little(48, 4) + Little(80, 4) + Little(unsigned(bitmap.size() - 48), 4) + bitmap;
        records += Little(37, 4) + Little(12, 4) + Little(unsigned(slot), 4);
    }
    records += Little(43, 4) + Little(24, 4) + Little(0, 4) + Little(0, 4) + Little(unsigned(frame), 4)
               + Little(unsigned(frame), 4);
    return EmfHeader(frame, frame, brushes + 1) + records + std::string(kEmfEnd, sizeof kEmfEnd);
}

// A deflated grey TIFF of side x side in strips of 16 rows, of which only the first is in the file: the other
// strips' offsets point past its end, or, shared, at the first strip's data.
std::string OneStripTiff(unsigned side, bool shared)
{
    const unsigned stripRows = 16, strips = (side + stripRows - 1) / stripRows;
    std::vector<Bytef> deflated(compressBound(uLong(side) * stripRows));
    uLongf deflatedSize = uLongf(deflated.size());
    const std::vector<Bytef> white(std::size_t(side) * stripRows, 0xff);
    compress2(deflated.data(), &deflatedSize, white.data(), uLong(white.size()), 9);
    const std::string strip(reinterpret_cast<const char*>(deflated.data()), deflatedSize);
    const unsigned offsets = 8 + unsigned(strip.size()), counts = offsets + 4 * strips, directory = counts + 4 * strips;
    std::string out = "II*" + std::string(1, '\0') + Little(directory, 4) + strip;
    for (unsigned i = 0; i < strips; ++i)
        out += Little(i == 0 || shared ? 8 : 0xfffffff0u, 4);
    for (unsigned i = 0; i < strips; ++i)
        out += Little(i == 0 || shared ? unsigned(strip.size()) : 1000, 4);
    auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
        return Little(tag, 2) + Little(type, 2) + Little(count, 4) + Little(value, 4);
    };
    out += Little(9, 2) + entry(256, 4, 1, side) + entry(257, 4, 1, side) + entry(258, 3, 1, 8) + entry(259, 3, 1, 8)
           + entry(262, 3, 1, 1) + entry(273, 4, strips, offsets) + entry(277, 3, 1, 1) + entry(278, 4, 1, stripRows)
           + entry(279, 4, strips, counts) + Little(0, 4);
    return out;
}

const HostileFile kHostileFiles[] = {
    {"tiff_one_strip_of_100000x100000.tif", [] { return OneStripTiff(100000, false); }},
    {"tiff_shared_strips_of_100000x100000.tif", [] { return OneStripTiff(100000, true); }},
    {"emf_bitmap_runs_10000x10000.emf", [] { return MetafileOfRunLengthBitmap(2048, 10000, 10000, false); }},
    {"emf_bitmap_full_runs_9000x9000.emf", [] { return MetafileOfRunLengthBitmap(2048, 9000, 9000, true); }},
    {"emf_40_pattern_brushes_2048x2048.emf", [] { return MetafileOfPatternBrushes(2048, 40); }},
    {"png_promising_100000000x1.png", [] { return testsupport::PngPromise(100'000'000, 1); }},
    {"png_white_100000000x1.png", [] { return testsupport::WhitePng(100'000'000, 1, false); }},
    {"png_white_30000x30000_interlaced.png", [] { return testsupport::WhitePng(30000, 30000, true); }},
    {"jpeg_one_row_of_60000x60000.jpg", [] { return JpegOfOneRowOfBlocks(60000, 60000); }},
    {"jpeg_progressive_start_30000x30000.jpg", [] { return testsupport::ProgressiveJpegStart(30000, 30000); }},
    {"tiff_white_1966335x42.tif", [] { return testsupport::WhiteTiff(1966335, 42); }},
    {"tiff_white_20000x20000.tif", [] { return testsupport::WhiteTiff(20000, 20000); }},
    {"psd_flat_8000x2000.psd", [] { return testsupport::FlatPhotoshop(8000, 2000, 10, 200, 30); }},
    {"bmp_120_bytes_of_runs_for_10000x10000.bmp", [] { return RunLengthBitmap(10000, 10000, Repeated(std::string{char(0xff), 1}, 29)); }},
    {"bmp_rows_ended_10000x10000.bmp", [] { return RunLengthBitmap(10000, 10000, Repeated(std::string(2, '\0'), 9999) + std::string{0, 1}); }},
    {"bmp_runs_92000x1080.bmp", [] { return RunLengthBitmap(92000, 1080, Repeated(FullRuns(92000), 1080)); }},
    {"bmp_runs_100000000x1.bmp", [] { return RunLengthBitmap(100'000'000, 1, FullRuns(100'000'000)); }},
    {"cel_black_frame_10000x10000.cel", [] { return BlackFrameCel(10000); }},
    {"sgi_shared_rows_8000x8000.sgi", [] { return SharedRowsSgi(8000); }},
    {"tga_runs_5000x5000.tga", [] { return RunsTarga(5000); }},
    {"rla_shared_rows_10000x10000.rla", [] { return SharedRowsRla(10000); }},
    {"pcx_runs_10000x10000.pcx", [] { return RunsPaintbrush(10000); }},
    {"cut_runs_6000x6000.cut", [] { return RunsHalo(6000); }},
    {"fax_white_page_of_57870_rows.fax", [] { return WhiteFaxPage(); }},
};

// A hostile file loaded for the screen, kRuns times. Reported: the median peak, whether it stayed under
// 150 MB, the median time from start to end and of processor time, whether that stayed within 2 s, and
// whether the file was refused. The processor time is the figure to compare: it hardly depends on what else
// the machine runs, where the time to the end grows with its load.
void HostileFileForScreen(benchmark::State& state, const HostileFile* file)
{
    const std::string bytes = file->bytes();
    if (bytes.size() >= (1u << 20)) {
        state.SkipWithError("the hostile file is not under 1 MB");
        return;
    }
    const std::string path = kFolder.file(file->name);
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<double> peaks, times, processorTimes;
    bool refused = false;
    for (auto _ : state) {
        const ProcessRun run = FitPicture(path);
        state.SetIterationTime(run.milliseconds / 1000);
        peaks.push_back(run.peakMegabytes);
        times.push_back(run.milliseconds);
        processorTimes.push_back(run.cpuMilliseconds);
        refused = !run.succeeded;
    }
    fs::remove(path);
    state.counters["file_KB"] = double(bytes.size()) / 1024;
    state.counters["peak_MB"] = Median(peaks);
    state.counters["under_150MB"] = Median(peaks) < 150 ? 1 : 0;
    state.counters["ms"] = Median(times);
    state.counters["cpu_ms"] = Median(processorTimes);
    state.counters["within_2s"] = Median(processorTimes) <= 2000 ? 1 : 0;
    state.counters["refused"] = refused ? 1 : 0;
}

const bool kRegistered = [] {
    for (const auto& [width, height] : {std::pair(6000, 4000), std::pair(12000, 9000)})
        for (const BenchFormat& format : kFormats)
            benchmark::RegisterBenchmark(("FitToScreenBesideVips/" + std::string(format.name) + "/"
                                          + std::to_string(width) + "x" + std::to_string(height))
                                             .c_str(),
                                         FitToScreenBesideVips, format.name, width, height)
                ->Iterations(kRuns)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const HostileFile& file : kHostileFiles)
        benchmark::RegisterBenchmark(("HostileFileForScreen/" + std::string(file.name)).c_str(), HostileFileForScreen,
                                     &file)
            ->Iterations(kRuns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
