#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/PictureReaders.h"
#include "platform/Resampler.h"

// A 6000x4000 photograph fitted to a 1920x1080 screen, as JPEG, PNG, LZW TIFF, packed Photoshop and
// interlaced PNG, by our readers (a reduced decode, then the Lanczos3 resampler) and by vipsthumbnail doing
// the same job on the same file, in one run: in this process, and as whole processes side by side.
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

// Interlaced, libpng picks each pass's pixels from whole rows, so the rows are made again for every pass.
void WritePng(std::FILE* out, bool interlaced)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row;
    for (int pass = 0; pass < passes; ++pass) {
        unsigned seed = 12345;
        for (unsigned y = 0; y < kHeight; ++y) {
            PhotographRow(y, seed, row);
            png_write_row(png, row.data());
        }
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

void BigEndian(std::FILE* out, unsigned value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        std::fputc(int((value >> (8 * i)) & 0xff), out);
}

void Zeros(std::FILE* out, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(0, out);
}

// A row of one channel, packed as Photoshop packs it: runs of equal bytes, literal stretches between them.
std::vector<unsigned char> PackBits(const unsigned char* samples, int count)
{
    std::vector<unsigned char> packed;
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
    return packed;
}

// An 8-bit RGB document without layers, its channels packed; the row table comes before the rows, so the
// packed rows are kept until it is written.
void WritePhotoshop(std::FILE* out)
{
    std::fwrite("8BPS", 1, 4, out);
    BigEndian(out, 1, 2);
    Zeros(out, 6);
    BigEndian(out, 3, 2);
    BigEndian(out, kHeight, 4);
    BigEndian(out, kWidth, 4);
    BigEndian(out, 8, 2);
    BigEndian(out, 3, 2);
    Zeros(out, 12); // no colour mode data, resources or layers
    BigEndian(out, 1, 2);
    std::vector<std::vector<unsigned char>> rows[3];
    std::vector<unsigned char> row, channel(kWidth);
    unsigned seed = 12345;
    for (unsigned y = 0; y < kHeight; ++y) {
        PhotographRow(y, seed, row);
        for (int c = 0; c < 3; ++c) {
            for (unsigned x = 0; x < kWidth; ++x)
                channel[x] = row[3 * x + unsigned(c)];
            rows[c].push_back(PackBits(channel.data(), kWidth));
        }
    }
    for (const auto& plane : rows)
        for (const auto& packed : plane)
            BigEndian(out, unsigned(packed.size()), 2);
    for (const auto& plane : rows)
        for (const auto& packed : plane)
            std::fwrite(packed.data(), 1, packed.size(), out);
}

std::string Photograph(const std::string& format)
{
    if (format == "png")
        return BenchFile("png", [](std::FILE* out) { WritePng(out, false); });
    if (format == "interlaced png")
        return BenchFile("interlaced.png", [](std::FILE* out) { WritePng(out, true); });
    if (format == "tif")
        return BenchFile("tif", WriteLzwTiff);
    if (format == "psd")
        return BenchFile("psd", WritePhotoshop);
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

const char* const kFormats[] = {"jpg", "png", "tif", "psd", "interlaced png"};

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
BENCHMARK(BM_OurReaderFitsToScreen)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decode alone, to show what the resampler adds.
void BM_OurDecodeAlone(benchmark::State& state)
{
    std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    QSize target = Fitted(QSize(kWidth, kHeight));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadPicture(file, target).constBits());
}
BENCHMARK(BM_OurDecodeAlone)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* FindVipsThumbnail()
{
    for (const char* candidate : {"/usr/bin/vipsthumbnail", "/usr/local/bin/vipsthumbnail"})
        if (fs::exists(candidate))
            return candidate;
    return nullptr;
}

struct ProcessRun {
    bool succeeded;
    double seconds;
    double peakMegabytes; // the kernel's account of the child's largest resident size
};

// Runs a program to its end with its output thrown away; the time is from its start to its reaping.
ProcessRun RunProcess(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {false, 0, 0};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds, usage.ru_maxrss / 1024.0};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A photograph shown at its own size on the screen, centred, as the slide show shows pictures unless told
// otherwise: only the screen's part of it read, and the whole picture read as a reference, in turn in one
// run. Reported: the medians of each and of the ratios pair by pair (below 1: the part is faster or
// smaller); the benchmark's own time is the part's.
void BM_ScreensPartBesideWholePicture(benchmark::State& state)
{
    const std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    const QRect centred(QPoint((kWidth - kScreen.width()) / 2, (kHeight - kScreen.height()) / 2), kScreen);
    const platform::PicturePart part = [&](QSize) { return centred; };
    auto measure = [](const auto& load) {
        ResetPeakMemory();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(load().constBits());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::pair(seconds, PeakMegabytes());
    };
    auto partLoad = [&] { return platform::LoadPicture(file, QSize(), part); };
    auto wholeLoad = [&] { return platform::LoadPicture(file); };
    measure(partLoad);
    measure(wholeLoad);
    std::vector<double> partTimes, wholeTimes, timeRatios, partPeaks, wholePeaks;
    for (auto _ : state) {
        const auto [partSeconds, partPeak] = measure(partLoad);
        const auto [wholeSeconds, wholePeak] = measure(wholeLoad);
        state.SetIterationTime(partSeconds);
        partTimes.push_back(partSeconds * 1000);
        wholeTimes.push_back(wholeSeconds * 1000);
        timeRatios.push_back(partSeconds / wholeSeconds);
        partPeaks.push_back(partPeak);
        wholePeaks.push_back(wholePeak);
    }
    state.counters["part_ms"] = Median(partTimes);
    state.counters["whole_ms"] = Median(wholeTimes);
    state.counters["time_ratio"] = Median(timeRatios);
    state.counters["part_peak_MB"] = Median(partPeaks);
    state.counters["whole_peak_MB"] = Median(wholePeaks);
}

BENCHMARK(BM_ScreensPartBesideWholePicture)
    ->DenseRange(0, 4)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const std::string kScreenArgument = std::to_string(kScreen.width()) + "x" + std::to_string(kScreen.height());

const std::string kVipsOutput = (fs::temp_directory_path() / "slidemere_bench_vips.v").string();

std::vector<std::string> VipsThumbnailArgs(const char* program, const std::string& file)
{
    return {program, file, "--size", kScreenArgument, "-o", kVipsOutput};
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
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = RunProcess(VipsThumbnailArgs(program, file));
        if (!run.succeeded) {
            state.SkipWithError("vipsthumbnail failed");
            break;
        }
        peak = std::max(peak, run.peakMegabytes);
    }
    fs::remove(kVipsOutput);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_VipsThumbnailFitsToScreen)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole job of each side as a process of its own, start-up included: our load and resample (the
// fit_picture tool) and vipsthumbnail, in turn on the same file, after one warm-up pair, so a drift in the
// machine's speed touches both alike. Reported: the medians of each side and of the ratios pair by pair
// (below 1: ours is faster or smaller); the benchmark's own time is ours.
void BM_WholeProcessBesideVipsThumbnail(benchmark::State& state)
{
    const char* program = FindVipsThumbnail();
    if (!program) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    const std::string file = PhotographFor(state);
    state.SetLabel(kFormats[state.range(0)]);
    const std::vector<std::string> ours{FIT_PICTURE_PROGRAM, file, kScreenArgument};
    const std::vector<std::string> theirs = VipsThumbnailArgs(program, file);
    RunProcess(ours);
    RunProcess(theirs);
    std::vector<double> ourTimes, theirTimes, timeRatios, ourPeaks, theirPeaks, peakRatios;
    for (auto _ : state) {
        const ProcessRun a = RunProcess(ours);
        const ProcessRun b = RunProcess(theirs);
        if (!a.succeeded || !b.succeeded) {
            state.SkipWithError(a.succeeded ? "vipsthumbnail failed" : "fit_picture failed");
            break;
        }
        state.SetIterationTime(a.seconds);
        ourTimes.push_back(a.seconds * 1000);
        theirTimes.push_back(b.seconds * 1000);
        timeRatios.push_back(a.seconds / b.seconds);
        ourPeaks.push_back(a.peakMegabytes);
        theirPeaks.push_back(b.peakMegabytes);
        peakRatios.push_back(a.peakMegabytes / b.peakMegabytes);
    }
    fs::remove(kVipsOutput);
    if (ourTimes.empty())
        return;
    state.counters["ours_ms"] = Median(ourTimes);
    state.counters["vips_ms"] = Median(theirTimes);
    state.counters["time_ratio"] = Median(timeRatios);
    state.counters["ours_MB"] = Median(ourPeaks);
    state.counters["vips_MB"] = Median(theirPeaks);
    state.counters["memory_ratio"] = Median(peakRatios);
}
BENCHMARK(BM_WholeProcessBesideVipsThumbnail)
    ->DenseRange(0, 4)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
