// What one frame of each of the 202 transitions costs to compose on a full-HD control, against a warm copy
// of one whole frame measured in the same run. The engine's own clock paces the run (10 ms a frame), but
// only composing is timed: from the clock read that starts a frame to the frame reaching the screen. Times
// are the thread's processor time, so other programs taking turns on the core do not count. A frame
// should cost at most three copies; run it pinned to one core (taskset -c N), since a transition must not
// take more than one.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include <QImage>
#include <benchmark/benchmark.h>

#include "ThreadClock.h"

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"

namespace {

using Clock = ThreadClock;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int Speed = 5;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A picture with detail everywhere, so no copy meets uniform rows.
QImage Picture(std::uint32_t seed)
{
    QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
    for (int y = 0; y < FrameHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < FrameWidth; ++x)
            row[x] = 0xFF000000u | ((static_cast<std::uint32_t>(x * 7 + y * 13) * 2654435761u) ^ seed);
    }
    return image;
}

void CopyFrame(QImage& target, const QImage& source)
{
    std::memcpy(target.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    benchmark::ClobberMemory();
}

// One warm copy: the same copy made just before, so both images sit in the caches as a frame's do.
double WarmCopyMs(QImage& target, const QImage& source)
{
    CopyFrame(target, source);
    const auto start = Clock::now();
    CopyFrame(target, source);
    return MillisecondsBetween(start, Clock::now());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Threads of this process, to show that a run starts none.
long ThreadCount()
{
    long count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

void BM_Transition(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    const QImage old = Picture(0x12345678);
    const QImage curr = Picture(0x9ABCDEF0);
    QImage work = old.copy();
    QImage prev = old.copy();
    QImage copyTarget = old.copy();

    std::uint32_t now = 0;
    Clock::time_point lastClockRead = Clock::now();
    std::vector<double> runFrames; // compose time of every frame shown in one run
    std::vector<double> composeMs;
    std::vector<double> copyMs;
    double setupMs = 0; // the longest a run took before its first frame
    Clock::time_point runStart = Clock::now();
    TFXHost host;
    host.Clock = [&] {
        lastClockRead = Clock::now();
        return now;
    };
    host.Sleep = [&](std::uint32_t ms) { now += ms; };
    host.ShowFrame = [&](const QImage& frame) {
        benchmark::DoNotOptimize(frame.constBits());
        if (runFrames.empty())
            setupMs = std::max(setupMs, MillisecondsBetween(runStart, lastClockRead));
        runFrames.push_back(MillisecondsBetween(lastClockRead, Clock::now()));
    };
    host.ProcessMessages = [] {};
    bool cancelled = false;
    TFXGenerator generator(1);
    TFXScratch scratch; // kept from run to run, as an FX image keeps it
    const long threadsBefore = ThreadCount();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyFrame(work, old);
        copyMs.push_back(WarmCopyMs(copyTarget, curr));
        runFrames.clear();
        state.ResumeTiming();
        runStart = Clock::now();
        TFXTransitionRun run(host, work, curr, prev, effect, Speed, false, cancelled, generator, &scratch);
        frames = RunTransition(run, &RoutineFor);
        state.PauseTiming();
        // The engine's final copy is not a frame of the routine.
        runFrames.resize(static_cast<std::size_t>(frames));
        composeMs.insert(composeMs.end(), runFrames.begin(), runFrames.end());
        state.ResumeTiming();
    }
    const long threadsStarted = ThreadCount() - threadsBefore;

    double sum = 0;
    for (double ms : composeMs)
        sum += ms;
    const double mean = composeMs.empty() ? 0 : sum / static_cast<double>(composeMs.size());
    std::vector<double> sorted = composeMs;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100];
    const double copy = Median(copyMs);
    state.counters["frames"] = frames;
    state.counters["frame_ms"] = mean;
    state.counters["p95_ms"] = p95;
    state.counters["copy_ms"] = copy;
    state.counters["ratio"] = copy > 0 ? mean / copy : 0;
    state.counters["setup_ms"] = setupMs;
    state.counters["threads"] = static_cast<double>(threadsStarted);
}
BENCHMARK(BM_Transition)->ArgName("transition")->DenseRange(1, FXLastTransition)->Iterations(3)->Unit(
    benchmark::kMillisecond);

} // namespace
