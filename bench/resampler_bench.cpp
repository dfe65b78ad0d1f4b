// Fitting a camera picture to a full-HD screen, on one thread: each filter of our resampler, Qt's own smooth
// scaling of the same picture, and the two side by side (counter "ratio" = our Lanczos3 time / Qt's time,
// both timed alternately in the same iterations).
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QThreadPool>

#include "pictures/Resampler.h"

namespace {

using pictures::ResampleFilter;
using pictures::detail::ResampleKernel;

const QImage& camera()
{
    static const QImage picture = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (y * 3 + x / 5) & 0xFF);
        }
        return image;
    }();
    return picture;
}

QSize fitted() { return camera().size().scaled(1920, 1080, Qt::KeepAspectRatio); }

// Qt scales large pictures on its thread pool; one pool thread keeps the comparison to one core.
void oneThread() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

QImage qtSmooth() { return camera().scaled(fitted(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }

QImage ours(ResampleFilter filter, ResampleKernel kernel = ResampleKernel::Best, int threads = 1)
{
    return pictures::detail::Resample(camera(), fitted().width(), fitted().height(), filter, 0, kernel, threads);
}

void QtSmooth(benchmark::State& state)
{
    oneThread();
    for (auto _ : state)
        benchmark::DoNotOptimize(qtSmooth());
}

void Filter(benchmark::State& state)
{
    oneThread();
    const auto filter = static_cast<ResampleFilter>(state.range(0));
    const auto kernel = static_cast<ResampleKernel>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(filter, kernel));
}

// What the slide show gets: as many threads as the picture's size is worth, Qt with its whole pool.
void Lanczos3AllThreads(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(ResampleFilter::Lanczos3, ResampleKernel::Best, 0));
}

double millisecondsOf(QImage (*work)())
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void Lanczos3VersusQtSmooth(benchmark::State& state)
{
    oneThread();
    std::vector<double> lanczos;
    std::vector<double> qt;
    for (auto _ : state) {
        lanczos.push_back(millisecondsOf([] { return ours(ResampleFilter::Lanczos3); }));
        qt.push_back(millisecondsOf(qtSmooth));
    }
    state.counters["lanczos3_ms"] = median(lanczos);
    state.counters["qt_smooth_ms"] = median(qt);
    state.counters["ratio"] = median(lanczos) / median(qt);
}

} // namespace

BENCHMARK(Lanczos3VersusQtSmooth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(QtSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Lanczos3AllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Filter)
    ->ArgNames({"filter", "kernel"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}})
    ->Args({static_cast<int>(ResampleFilter::Lanczos3), static_cast<int>(ResampleKernel::Sse2)})
    ->Args({static_cast<int>(ResampleFilter::Lanczos3), static_cast<int>(ResampleKernel::Portable)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
