#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LargePhotographs.h"
#include "MeasuredProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/Resampler.h"

// A 6000x4000 photograph fitted to a 1920x1080 screen, as JPEG, PNG, LZW TIFF, packed Photoshop,
// interlaced PNG and deflate TIFF (RGB and RGBA, with and without the predictor, in strips of a few rows and
// in one strip), by our readers (a reduced decode, then the Lanczos3 resampler) and by vipsthumbnail doing
// the same job on the same file, in one run: in this process, and as whole processes side by side.
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000, kHeight = 4000;
const QSize kScreen(1920, 1080);

// Each file is written once per machine, a row at a time, so making it does not itself raise the process's
// peak memory.
std::string BenchFile(const char* extension, const std::function<void(const std::string& path)>& write)
{
    std::string file = (fs::temp_directory_path() / (std::string("slidemere_bench_6000x4000.") + extension)).string();
    if (fs::exists(file))
        return file;
    std::string partial = file + ".part";
    write(partial);
    fs::rename(partial, file);
    return file;
}

struct DeflateTiff {
    const char* label;
    const char* extension;
    DeflateTiffLayout layout;
};

const DeflateTiff kDeflateTiffs[] = {
    {"deflate tif", "deflate.tif", {true, false, false}},
    {"deflate tif no predictor", "deflate.plain.tif", {false, false, false}},
    {"deflate tif rgba", "deflate.rgba.tif", {true, true, false}},
    {"deflate tif rgba no predictor", "deflate.rgba.plain.tif", {false, true, false}},
    {"deflate tif one strip", "deflate.strip.tif", {true, false, true}},
    {"deflate tif no predictor one strip", "deflate.plain.strip.tif", {false, false, true}},
    {"deflate tif rgba one strip", "deflate.rgba.strip.tif", {true, true, true}},
    {"deflate tif rgba no predictor one strip", "deflate.rgba.plain.strip.tif", {false, true, true}},
};

std::string Photograph(const std::string& format)
{
    for (const DeflateTiff& tiff : kDeflateTiffs)
        if (format == tiff.label)
            return BenchFile(tiff.extension,
                             [&](const std::string& path) { WriteDeflateTiff(path, kWidth, kHeight, tiff.layout); });
    if (format == "png")
        return BenchFile("png", [](const std::string& path) {
            WritePng(path, kWidth, kHeight, false, Z_DEFAULT_COMPRESSION);
        });
    if (format == "interlaced png")
        return BenchFile("interlaced.png", [](const std::string& path) {
            WritePng(path, kWidth, kHeight, true, Z_DEFAULT_COMPRESSION);
        });
    if (format == "tif")
        return BenchFile("tif", [](const std::string& path) { WriteStripTiff(path, kWidth, kHeight); });
    if (format == "psd")
        return BenchFile("psd", [](const std::string& path) { WritePhotoshop(path, kWidth, kHeight, 8); });
    return BenchFile("jpg", [](const std::string& path) { WriteJpeg(path, kWidth, kHeight); });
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
constexpr int kLastFormat = int(std::size(kFormats) + std::size(kDeflateTiffs)) - 1;

const char* FormatOf(const benchmark::State& state)
{
    const auto index = std::size_t(state.range(0));
    return index < std::size(kFormats) ? kFormats[index] : kDeflateTiffs[index - std::size(kFormats)].label;
}

std::string PhotographFor(const benchmark::State& state) { return Photograph(FormatOf(state)); }

void BM_OurReaderFitsToScreen(benchmark::State& state)
{
    std::string file = PhotographFor(state);
    state.SetLabel(FormatOf(state));
    QSize target = Fitted(QSize(kWidth, kHeight));
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        QImage decoded = pictures::LoadPicture(file, target);
        QImage fitted = pictures::Resample(decoded, target.width(), target.height(),
                                           pictures::ResampleFilter::Lanczos3);
        benchmark::DoNotOptimize(fitted.constBits());
        peak = std::max(peak, PeakMegabytes());
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OurReaderFitsToScreen)->DenseRange(0, kLastFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decode alone, to show what the resampler adds.
void BM_OurDecodeAlone(benchmark::State& state)
{
    std::string file = PhotographFor(state);
    state.SetLabel(FormatOf(state));
    QSize target = Fitted(QSize(kWidth, kHeight));
    for (auto _ : state)
        benchmark::DoNotOptimize(pictures::LoadPicture(file, target).constBits());
}
BENCHMARK(BM_OurDecodeAlone)->DenseRange(0, kLastFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photograph shown at its own size on the screen, centred, as the slide show shows pictures unless told
// otherwise: only the screen's part of it read, and the whole picture read as a reference, in turn in one
// run. Reported: the medians of each and of the ratios pair by pair (below 1: the part is faster or
// smaller); the benchmark's own time is the part's.
void BM_ScreensPartBesideWholePicture(benchmark::State& state)
{
    const std::string file = PhotographFor(state);
    state.SetLabel(FormatOf(state));
    const QRect centred(QPoint((kWidth - kScreen.width()) / 2, (kHeight - kScreen.height()) / 2), kScreen);
    const pictures::PicturePart part = [&](QSize) { return centred; };
    auto measure = [](const auto& load) {
        ResetPeakMemory();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(load().constBits());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::pair(seconds, PeakMegabytes());
    };
    auto partLoad = [&] { return pictures::LoadPicture(file, QSize(), part); };
    auto wholeLoad = [&] { return pictures::LoadPicture(file); };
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
    ->DenseRange(0, kLastFormat)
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
    state.SetLabel(FormatOf(state));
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
BENCHMARK(BM_VipsThumbnailFitsToScreen)->DenseRange(0, kLastFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole job of each side as a process of its own, start-up included: our load and resample (the
// fit_picture tool) and vipsthumbnail, in turn on the same file, after one warm-up pair, so a drift in the
// machine's speed touches both alike. Reported: the medians of each side and of the ratios pair by pair
// (below 1: ours is faster or smaller); the benchmark's own time is ours. vipsthumbnail runs a third time
// on one thread, for the processor time each side spends on the job (cpu_ratio), which the machine's load
// touches less than the time that passes.
void BM_WholeProcessBesideVipsThumbnail(benchmark::State& state)
{
    const char* program = FindVipsThumbnail();
    if (!program) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    const std::string file = PhotographFor(state);
    state.SetLabel(FormatOf(state));
    const std::vector<std::string> ours{FIT_PICTURE_PROGRAM, file, kScreenArgument};
    const std::vector<std::string> theirs = VipsThumbnailArgs(program, file);
    const std::vector<std::string> oneThread{"VIPS_CONCURRENCY=1"};
    RunProcess(ours);
    RunProcess(theirs);
    std::vector<double> ourTimes, theirTimes, timeRatios, ourPeaks, theirPeaks, peakRatios, cpuRatios;
    for (auto _ : state) {
        const ProcessRun a = RunProcess(ours);
        const ProcessRun b = RunProcess(theirs);
        const ProcessRun single = RunProcess(theirs, oneThread);
        if (!a.succeeded || !b.succeeded || !single.succeeded) {
            state.SkipWithError(a.succeeded ? "vipsthumbnail failed" : "fit_picture failed");
            break;
        }
        state.SetIterationTime(a.milliseconds / 1000);
        ourTimes.push_back(a.milliseconds);
        theirTimes.push_back(b.milliseconds);
        timeRatios.push_back(a.milliseconds / b.milliseconds);
        ourPeaks.push_back(a.peakMegabytes);
        theirPeaks.push_back(b.peakMegabytes);
        peakRatios.push_back(a.peakMegabytes / b.peakMegabytes);
        cpuRatios.push_back(a.cpuMilliseconds / single.cpuMilliseconds);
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
    state.counters["cpu_ratio"] = Median(cpuRatios);
}
BENCHMARK(BM_WholeProcessBesideVipsThumbnail)
    ->DenseRange(0, kLastFormat)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
