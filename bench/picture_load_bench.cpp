#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/PictureReaders.h"
#include "platform/Resampler.h"

// A 6000x4000 photograph fitted to a 1920x1080 screen, as JPEG, PNG and LZW TIFF, by our readers (a
// reduced decode, then the Lanczos3 resampler) and by vipsthumbnail doing the same job on the same file,
// in one run.
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000, kHeight = 4000;
const QSize kScreen(1920, 1080);

// One row of the photograph: colour ramps, large squares and a little noise, in RGB.
void PhotographRow(unsigned y, unsigned& seed, std::vector<unsigned char>& row)
{
    row.resize(kWidth * 3);
    for (unsigned x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        int noise = int((seed >> 16) & 31) - 16;
        auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
        row[3 * x] = clamp(int(x * 255 / kWidth) + noise);
        row[3 * x + 1] = clamp(int(y * 255 / kHeight) + noise);
        row[3 * x + 2] = clamp(int(((x / 200 + y / 200) % 2) * 160) + noise);
    }
}

// Each file is written a row at a time, once per machine, so making it does not itself raise the
// process's peak memory.
std::string BenchFile(const char* extension, void (*write)(std::FILE*))
{
    std::string file = (fs::temp_directory_path() / (std::string("slidemere_bench_6000x4000.") + extension)).string();
    if (fs::exists(file))
        return file;
    std::string partial = file + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        std::abort();
    write(out);
    std::fclose(out);
    fs::rename(partial, file);
    return file;
}

void WriteJpeg(std::FILE* out)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    unsigned seed = 12345;
    while (info.next_scanline < info.image_height) {
        PhotographRow(info.next_scanline, seed, row);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

void WritePng(std::FILE* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row;
    unsigned seed = 12345;
    for (unsigned y = 0; y < kHeight; ++y) {
        PhotographRow(y, seed, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void WriteLzwTiff(std::FILE* out)
{
    TIFF* tiff = TIFFFdOpen(fileno(out), "bench.tif", "w");
    if (!tiff)
        std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<unsigned char> row;
    unsigned seed = 12345;
    for (unsigned y = 0; y < kHeight; ++y) {
        PhotographRow(y, seed, row);
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0)
            std::abort();
    }
    TIFFFlush(tiff);
    TIFFCleanup(tiff);
}

std::string Photograph(const std::string& extension)
{
    if (extension == "png")
        return BenchFile("png", WritePng);
    if (extension == "tif")
        return BenchFile("tif", WriteLzwTiff);
    return BenchFile("jpg", WriteJpeg);
}

QSize Fitted(QSize picture) { return picture.scaled(kScreen, Qt::KeepAspectRatio); }

// The kernel's high-water mark of this process, reset before each measured load.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

const char* const kFormats[] = {"jpg", "png", "tif"};

std::string PhotographFor(const benchmark::State& state)
{
    const char* extension = kFormats[state.range(0)];
    return Photograph(extension);
}

void BM_OurReaderFitsToScreen(benchmark::State& state)
{
    std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    QSize target = Fitted(QSize(kWidth, kHeight));
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        QImage decoded = platform::LoadPicture(file, target);
        QImage fitted = platform::Resample(decoded, target.width(), target.height(),
                                           platform::ResampleFilter::Lanczos3);
        benchmark::DoNotOptimize(fitted.constBits());
        peak = std::max(peak, PeakMegabytes());
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OurReaderFitsToScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decode alone, to show what the resampler adds.
void BM_OurDecodeAlone(benchmark::State& state)
{
    std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    QSize target = Fitted(QSize(kWidth, kHeight));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadPicture(file, target).constBits());
}
BENCHMARK(BM_OurDecodeAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* FindVipsThumbnail()
{
    for (const char* candidate : {"/usr/bin/vipsthumbnail", "/usr/local/bin/vipsthumbnail"})
        if (fs::exists(candidate))
            return candidate;
    return nullptr;
}

// The baseline runs as its own process; its peak memory comes from the kernel's account of the child.
void BM_VipsThumbnailFitsToScreen(benchmark::State& state)
{
    const char* program = FindVipsThumbnail();
    if (!program) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    std::string output = (fs::temp_directory_path() / "slidemere_bench_vips.v").string();
    std::string size = std::to_string(kScreen.width()) + "x" + std::to_string(kScreen.height());
    double peak = 0;
    for (auto _ : state) {
        std::vector<std::string> args{program, file, "--size", size, "-o", output};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("vipsthumbnail could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
        peak = std::max(peak, usage.ru_maxrss / 1024.0);
    }
    fs::remove(output);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_VipsThumbnailFitsToScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
