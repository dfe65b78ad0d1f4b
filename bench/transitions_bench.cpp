// Frame cost of the transitions on a full-HD control, against the copy of one full frame measured in the
// same run. Frames should cost a small multiple of that copy and stay far below the 16 ms of a 60 Hz screen.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <QImage>
#include <benchmark/benchmark.h>

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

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

double MeasureCopyMs(QImage& target, const QImage& source)
{
    constexpr int copies = 30;
    const auto start = Clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(target.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / copies;
}

void BM_Transition(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    const QImage old = Picture(0x12345678);
    const QImage curr = Picture(0x9ABCDEF0);
    QImage work = old.copy();
    QImage prev = old.copy();
    const double copyMs = MeasureCopyMs(work, curr);

    // A clock that moves 16 ms per frame, as a 60 Hz screen would; frame times are measured for real.
    std::uint32_t now = 0;
    std::vector<double> frameMs;
    Clock::time_point frameStart;
    TFXHost host;
    host.Clock = [&] { return now; };
    host.Sleep = [&](std::uint32_t) {
        now += 16;
        frameStart = Clock::now();
    };
    host.ShowFrame = [&](const QImage& frame) {
        benchmark::DoNotOptimize(frame.constBits());
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
    };
    host.ProcessMessages = [] {};
    bool cancelled = false;
    TFXGenerator generator(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits(), old.constBits(), static_cast<std::size_t>(old.sizeInBytes()));
        state.ResumeTiming();
        frameStart = Clock::now();
        TFXTransitionRun run(host, work, curr, prev, effect, 5, false, cancelled, generator);
        benchmark::DoNotOptimize(RunTransition(run, &RoutineFor));
    }
    double sum = 0;
    for (double ms : frameMs)
        sum += ms;
    const double mean = frameMs.empty() ? 0 : sum / static_cast<double>(frameMs.size());
    std::sort(frameMs.begin(), frameMs.end());
    // The 95th percentile rather than the worst: on a shared machine the worst frame measures the scheduler.
    const double p95 = frameMs.empty() ? 0 : frameMs[frameMs.size() * 95 / 100];
    state.counters["frame_ms"] = mean;
    state.counters["p95_frame_ms"] = p95;
    state.counters["copy_ms"] = copyMs;
    state.counters["frame_vs_copy"] = copyMs > 0 ? mean / copyMs : 0;
}
// The heaviest variants of each family: those that move both pictures, move within the shown image, scale
// a whole picture into it, turn or roll it, or reveal it through a shape or pattern.
BENCHMARK(BM_Transition)
    ->ArgName("transition")
    ->Args({fxtPushToLeft})
    ->Args({fxtPushToBottom})
    ->Args({fxtPushOutHorz})
    ->Args({fxtPushOppVert})
    ->Args({fxtCornerSlideOut})
    ->Args({fxtCornerToCtr})
    ->Args({fxtSlideToBR})
    ->Args({fxtImplodeShrink})
    ->Args({fxtImpShrinkBR})
    ->Args({fxtExplodeStretch})
    ->Args({fxtSlatsPushTop})
    ->Args({fxtStepWipeLeft})
    ->Args({fxtVertStepsClose})
    ->Args({fxtSnakeLeft})
    ->Args({fxtHorzRandomLines})
    ->Args({fxtBlindsLeft})
    ->Args({fxtPushBlindsTop})
    ->Args({fxtGatePushVert})
    ->Args({fxtCheckRight})
    ->Args({fxtHorzInterlace})
    ->Args({fxtVertInterlace})
    ->Args({fxtRotateFromLeft})
    ->Args({fxtRotateToTop})
    ->Args({fxtUnfoldHorz})
    ->Args({fxtFoldHorz})
    ->Args({fxtRotSidesInHorz})
    ->Args({fxtRotSidesOutVert})
    ->Args({fxtPeelFromLeft})
    ->Args({fxtScrapeOffTop})
    ->Args({fxtRollOnLeft})
    ->Args({fxtScrapeOnTop})
    ->Args({fxtDissolve})
    ->Args({fxtMesh})
    ->Args({fxtPixelate})
    ->Args({fxtExplodeCircle})
    ->Args({fxtImplodeCircle})
    ->Args({fxtExplodeStar})
    ->Args({fxtJawsClose})
    ->Args({fxtJawsOpen})
    ->Args({fxtRadar})
    ->Args({fxtPinwheel})
    ->Args({fxtPuzzle})
    ->Unit(benchmark::kMillisecond);

} // namespace
