#pragma once
// A photograph of any size (colour ramps, large squares and a little noise) written as JPEG, PNG, LZW and
// deflate TIFF and Photoshop files a row at a time, so writing one does not itself raise the process's peak memory.
// Shared by the picture benchmarks; the same size always gives the same bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

// ---- the photograph, a row at a time, in RGB

inline void PhotographRow(int width, int height, int y, unsigned& seed, std::vector<unsigned char>& row)
{
    row.resize(std::size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) & 31) - 16;
        auto clamp = [](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
        row[3 * std::size_t(x)] = clamp(x * 255 / width + noise);
        row[3 * std::size_t(x) + 1] = clamp(y * 255 / height + noise);
        row[3 * std::size_t(x) + 2] = clamp(((x / 200 + y / 200) % 2) * 160 + noise);
    }
}

// Calls row(y, samples) for every row of the photograph in order.
inline void EachRow(int width, int height, const std::function<void(int, const std::vector<unsigned char>&)>& row)
{
    std::vector<unsigned char> samples;
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        PhotographRow(width, height, y, seed, samples);
        row(y, samples);
    }
}

[[noreturn]] inline void Abort(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::abort();
}

// ---- writers, each of the whole photograph at the given size

inline void WriteJpeg(const std::string& path, int width, int height)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Abort("cannot write the JPEG");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        auto* pointer = const_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &pointer, 1);
    });
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

// Interlaced, libpng picks each pass's pixels from whole rows, so the rows are made again for every pass.
// The compression level is zlib's: 0 to 9, or Z_DEFAULT_COMPRESSION.
inline void WritePng(const std::string& path, int width, int height, bool interlaced, int compressionLevel)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!out || setjmp(png_jmpbuf(png)))
        Abort("cannot write the PNG");
    png_init_io(png, out);
    png_set_compression_level(png, compressionLevel);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        EachRow(width, height, [&](int, const std::vector<unsigned char>& row) { png_write_row(png, row.data()); });
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// An 8-bit RGB TIFF compressed with LZW and the horizontal predictor, its layout still to be set.
inline TIFF* OpenTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        Abort("cannot write the TIFF");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    return tiff;
}

inline void WriteStripTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = OpenTiff(path, width, height);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        if (TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), std::uint32_t(y), 0) < 0)
            Abort("cannot write a TIFF row");
    });
    TIFFClose(tiff);
}

// How a deflate TIFF of the photograph is laid out: with or without the horizontal predictor, RGB or RGBA
// (straight alpha fading down the picture), in strips of eight rows or in one strip.
struct DeflateTiffLayout {
    bool predictor;
    bool alpha;
    bool oneStrip;
};

inline void WriteDeflateTiff(const std::string& path, int width, int height, DeflateTiffLayout layout)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        Abort("cannot write the TIFF");
    const int samples = layout.alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (layout.alpha) {
        const std::uint16_t straight = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &straight);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.oneStrip ? height : 8);
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(samples));
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        for (int x = 0; x < width; ++x) {
            std::copy_n(row.begin() + 3 * std::ptrdiff_t(x), 3, pixels.begin() + samples * std::ptrdiff_t(x));
            if (layout.alpha)
                pixels[4 * std::size_t(x) + 3] = static_cast<unsigned char>(255 - y * 191 / height);
        }
        if (TIFFWriteScanline(tiff, pixels.data(), std::uint32_t(y), 0) < 0)
            Abort("cannot write a TIFF row");
    });
    TIFFClose(tiff);
}

inline void BigEndian(std::FILE* out, unsigned value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        std::fputc(int((value >> (8 * i)) & 0xff), out);
}

inline void Zeros(std::FILE* out, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(0, out);
}

// A row of one channel packed as Photoshop packs it: runs of equal bytes, literal stretches between them.
inline void PackBits(const unsigned char* samples, int count, std::vector<unsigned char>& packed)
{
    packed.clear();
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 128 && samples[i + run] == samples[i])
            ++run;
        if (run >= 3) {
            packed.push_back(static_cast<unsigned char>(257 - run));
            packed.push_back(samples[i]);
            i += run;
            continue;
        }
        int literal = 0;
        while (i + literal < count && literal < 128
               && !(i + literal + 2 < count && samples[i + literal] == samples[i + literal + 1]
                    && samples[i + literal] == samples[i + literal + 2]))
            ++literal;
        packed.push_back(static_cast<unsigned char>(literal - 1));
        packed.insert(packed.end(), samples + i, samples + i + literal);
        i += literal;
    }
}

// An RGB document without layers, 8-bit channels packed or 16-bit ones raw. Packed, the row table comes first:
// it is written empty and filled in once every row is written, as each channel is written in turn.
inline void WritePhotoshop(const std::string& path, int width, int height, int depth)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Abort("cannot write the Photoshop document");
    std::fwrite("8BPS", 1, 4, out);
    BigEndian(out, 1, 2);
    Zeros(out, 6);
    BigEndian(out, 3, 2);
    BigEndian(out, unsigned(height), 4);
    BigEndian(out, unsigned(width), 4);
    BigEndian(out, unsigned(depth), 2);
    BigEndian(out, 3, 2);
    Zeros(out, 12); // no colour mode data, resources or layers
    const bool packed = depth == 8;
    BigEndian(out, packed ? 1 : 0, 2);
    const long table = std::ftell(out);
    std::vector<unsigned> lengths;
    if (packed)
        for (int i = 0; i < 3 * height; ++i)
            BigEndian(out, 0, 2);
    std::vector<unsigned char> channel(std::size_t(width) * std::size_t(depth / 8)), bytes;
    for (int c = 0; c < 3; ++c) {
        EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
            for (int x = 0; x < width; ++x) {
                const unsigned char sample = row[3 * std::size_t(x) + std::size_t(c)];
                if (packed)
                    channel[std::size_t(x)] = sample;
                else
                    channel[2 * std::size_t(x)] = channel[2 * std::size_t(x) + 1] = sample;
            }
            if (!packed) {
                std::fwrite(channel.data(), 1, channel.size(), out);
                return;
            }
            PackBits(channel.data(), width, bytes);
            lengths.push_back(unsigned(bytes.size()));
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        });
    }
    if (packed) {
        std::fseek(out, table, SEEK_SET);
        for (unsigned length : lengths)
            BigEndian(out, length, 2);
    }
    std::fclose(out);
}
