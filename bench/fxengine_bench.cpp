// The transition engine's own cost per frame (clock, frame sink, bookkeeping) against the copy of one
// full-HD frame, the least work a frame of any transition does. The engine should stay below 5% of it.
#include <chrono>
#include <cstring>

#include <QImage>
#include <benchmark/benchmark.h>

#include "components/FXTransitionEngine.h"

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

QImage Frame(QRgb color)
{
    QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void CopyFrame(QImage& target, const QImage& source)
{
    std::memcpy(target.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
}

// Nanoseconds of one bare frame copy, measured here so the ratio compares figures of one run.
double MeasureCopyNs(QImage& target, const QImage& source)
{
    constexpr int copies = 50;
    CopyFrame(target, source);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        CopyFrame(target, source);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / copies;
}

TFXHost EngineOnlyHost()
{
    TFXHost host = DefaultFXHost();
    host.Sleep = [](std::uint32_t) {};
    host.ShowFrame = [](const QImage& frame) { benchmark::DoNotOptimize(frame.constBits()); };
    return host;
}

void BM_BareFrameCopy(benchmark::State& state)
{
    QImage target = Frame(0xFF000000);
    const QImage source = Frame(0xFF336699);
    for (auto _ : state) {
        CopyFrame(target, source);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}
BENCHMARK(BM_BareFrameCopy);

// One frame as a routine sees it: Flip (sink, clock) and the progress computation, with no drawing.
void BM_EngineFrame(benchmark::State& state)
{
    QImage work = Frame(0xFF000000);
    const QImage curr = Frame(0xFF336699);
    QImage prev = Frame(0xFF000000);
    const double copyNs = MeasureCopyNs(work, curr);

    const TFXHost host = EngineOnlyHost();
    bool cancelled = false;
    TFXGenerator generator(1);
    TFXTransitionRun run(host, work, curr, prev, fxtWipeLeft, 5, false, cancelled, generator);
    run.RestartClock();
    std::int64_t position = 0;
    for (auto _ : state) {
        run.Flip();
        position = run.Progress(FrameWidth * 5 * 0.25);
        benchmark::DoNotOptimize(position);
    }
    const auto start = std::chrono::steady_clock::now();
    constexpr int frames = 100000;
    for (int i = 0; i < frames && !run.Cancelled(); ++i) {
        run.Flip();
        benchmark::DoNotOptimize(run.Progress(FrameWidth * 5 * 0.25));
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    const double engineNs = elapsed.count() / frames;
    state.counters["engine_ns"] = engineNs;
    state.counters["copy_ns"] = copyNs;
    state.counters["engine_pct_of_copy"] = 100.0 * engineNs / copyNs;
}
BENCHMARK(BM_EngineFrame);

// A whole run of a transition without a routine: start, dispatch, final copy and show.
void BM_RunWithoutRoutine(benchmark::State& state)
{
    QImage work = Frame(0xFF000000);
    const QImage curr = Frame(0xFF336699);
    QImage prev = Frame(0xFF000000);
    const TFXHost host = EngineOnlyHost();
    bool cancelled = false;
    TFXGenerator generator(1);
    const TFXRoutineLookup none = [](TFXRoutineId) -> TFXRoutine { return nullptr; };
    for (auto _ : state) {
        TFXTransitionRun run(host, work, curr, prev, fxtWipeLeft, 5, false, cancelled, generator);
        benchmark::DoNotOptimize(RunTransition(run, none));
    }
}
BENCHMARK(BM_RunWithoutRoutine);

} // namespace
