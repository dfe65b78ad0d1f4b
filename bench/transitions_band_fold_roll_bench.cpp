// Compose time per frame of the band, squeeze and paper transitions on a full-HD picture. At 60 frames a
// second a frame has 16 ms for everything; composing should take a small part of it (well under 4 ms).
#include <chrono>

#include <QImage>
#include <benchmark/benchmark.h>

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"

namespace {

QImage Frame(QRgb color)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// One whole run with a clock that moves a 60 Hz frame per sleep, reporting the mean compose time per frame.
void BM_TransitionFrame(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    const QImage old = Frame(0xFF203040);
    const QImage fresh = Frame(0xFFC0A080);
    QImage prev = Frame(0xFF000000);
    std::uint32_t now = 0;
    TFXHost host;
    host.Clock = [&] { return now; };
    host.Sleep = [&](std::uint32_t) { now += 16; };
    host.ShowFrame = [](const QImage& frame) { benchmark::DoNotOptimize(frame.constBits()); };
    host.ProcessMessages = [] {};
    bool cancelled = false;
    TFXGenerator generator(1);
    double composeMs = 0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QImage work = old.copy();
        state.ResumeTiming();
        TFXTransitionRun run(host, work, fresh, prev, effect, 5, false, cancelled, generator);
        const auto start = std::chrono::steady_clock::now();
        frames += RunTransition(run, &RoutineFor);
        composeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frame_ms"] = frames > 0 ? composeMs / static_cast<double>(frames) : 0.0;
}
// One transition of each routine and manner: blinds, gates, checkerboard, interlace, rotate, unfold, fold,
// rotate sides, peel, scrape off, roll, scrape on.
BENCHMARK(BM_TransitionFrame)
    ->ArgName("transition")
    ->Arg(fxtBlindsLeft)
    ->Arg(fxtPushBlindsTop)
    ->Arg(fxtGatePushVert)
    ->Arg(fxtCheckRight)
    ->Arg(fxtHorzInterlace)
    ->Arg(fxtVertInterlace)
    ->Arg(fxtRotateFromLeft)
    ->Arg(fxtRotateToTop)
    ->Arg(fxtUnfoldHorz)
    ->Arg(fxtFoldHorz)
    ->Arg(fxtRotSidesInHorz)
    ->Arg(fxtRotSidesOutVert)
    ->Arg(fxtPeelFromLeft)
    ->Arg(fxtScrapeOffTop)
    ->Arg(fxtRollOnLeft)
    ->Arg(fxtScrapeOnTop)
    ->Unit(benchmark::kMillisecond);

} // namespace
