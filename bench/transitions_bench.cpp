// What each frame of each of the 202 transitions costs to compose on a full-HD control, against the
// reference of one warm copy of a whole frame. The engine's own clock paces the run (10 ms a frame), but only
// composing is timed: from the clock read that starts a frame to the frame reaching the screen. What a
// routine does before its first frame's clock starts (a snapshot, a mask) is its set-up, reported apart.
//
// The reference is the median of many warm copies (each right after the same copy) made between the runs of
// every transition, so it is as steady as the machine allows and meets the caches in the states the frames
// meet. Per transition the average frame and the worst frame (the median over the runs of each run's worst,
// so one preempted frame does not decide it) are given as times and as ratios to the reference; a frame
// should cost at most three copies. Times are the thread's processor time, so other programs taking turns
// on the core do not count. Run it pinned to one core, since a transition must not take more than one:
//   taskset -c 3 build/bench/transitions_bench
// The summary at the end gives the reference over the whole run and the largest ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <benchmark/benchmark.h>

#include "ThreadClock.h"

#include "components/FXTransitionCatalogue.h"
#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"

namespace {

using Clock = ThreadClock;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int Speed = 5;
constexpr int Runs = 5;              // runs of each transition
constexpr int CopiesBetweenRuns = 9; // reference copies before each run
constexpr double AllowedRatio = 3.0;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// `count` warm copies: one untimed copy first, then each timed copy follows the same copy.
void MeasureWarmCopies(QImage& target, const QImage& source, int count, std::vector<double>& ms)
{
    CopyFrame(target, source);
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        CopyFrame(target, source);
        ms.push_back(MillisecondsBetween(start, Clock::now()));
    }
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

struct TTransitionResult {
    int Transition = 0;
    double AverageMs = 0;
    double WorstMs = 0;
    double FirstMs = 0;
    double SetupMs = 0;
};

// Kept over the whole process for the summary.
std::vector<double> AllCopiesMs;
std::vector<TTransitionResult> Results;

// One run's frames and set-up.
struct TRunTimes {
    std::vector<double> FramesMs;
    double SetupMs = 0;
};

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
    Clock::time_point runStart = lastClockRead;
    TRunTimes times;
    TFXHost host;
    host.Clock = [&] {
        lastClockRead = Clock::now();
        return now;
    };
    host.Sleep = [&](std::uint32_t ms) { now += ms; };
    host.ShowFrame = [&](const QImage& frame) {
        benchmark::DoNotOptimize(frame.constBits());
        if (times.FramesMs.empty())
            times.SetupMs = MillisecondsBetween(runStart, lastClockRead);
        times.FramesMs.push_back(MillisecondsBetween(lastClockRead, Clock::now()));
    };
    host.ProcessMessages = [] {};
    bool cancelled = false;
    TFXGenerator generator(1);
    TFXScratch scratch; // kept from run to run, as an FX image keeps it
    const long threadsBefore = ThreadCount();

    std::vector<double> copiesMs;
    std::vector<double> framesMs; // every frame of every run
    std::vector<double> worstMs;  // the worst frame of each run
    std::vector<double> firstMs;
    std::vector<double> setupMs;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyFrame(work, old);
        MeasureWarmCopies(copyTarget, curr, CopiesBetweenRuns, copiesMs);
        times = {};
        state.ResumeTiming();
        runStart = Clock::now();
        TFXTransitionRun run(host, work, curr, prev, effect, Speed, false, cancelled, generator, &scratch);
        frames = RunTransition(run, &RoutineFor);
        state.PauseTiming();
        // The engine's final copy is not a frame of the routine.
        times.FramesMs.resize(static_cast<std::size_t>(frames));
        if (!times.FramesMs.empty()) {
            framesMs.insert(framesMs.end(), times.FramesMs.begin(), times.FramesMs.end());
            worstMs.push_back(*std::max_element(times.FramesMs.begin(), times.FramesMs.end()));
            firstMs.push_back(times.FramesMs.front());
            setupMs.push_back(times.SetupMs);
        }
        state.ResumeTiming();
    }
    const long threadsStarted = ThreadCount() - threadsBefore;

    double sum = 0;
    for (double ms : framesMs)
        sum += ms;
    TTransitionResult result;
    result.Transition = effect;
    result.AverageMs = framesMs.empty() ? 0 : sum / static_cast<double>(framesMs.size());
    result.WorstMs = Median(worstMs);
    result.FirstMs = Median(firstMs);
    result.SetupMs = Median(setupMs);
    Results.push_back(result);
    AllCopiesMs.insert(AllCopiesMs.end(), copiesMs.begin(), copiesMs.end());

    const double copy = Median(copiesMs);
    const auto ratio = [copy](double ms) { return copy > 0 ? ms / copy : 0; };
    state.counters["frames"] = frames;
    state.counters["copy_ms"] = copy;
    state.counters["avg_ms"] = result.AverageMs;
    state.counters["worst_ms"] = result.WorstMs;
    state.counters["avg_x"] = ratio(result.AverageMs);
    state.counters["worst_x"] = ratio(result.WorstMs);
    state.counters["first_x"] = ratio(result.FirstMs);
    state.counters["setup_ms"] = result.SetupMs;
    state.counters["threads"] = static_cast<double>(threadsStarted);
}
BENCHMARK(BM_Transition)->ArgName("transition")->DenseRange(1, FXLastTransition)->Iterations(Runs)->Unit(
    benchmark::kMillisecond);

// The set-up of one run of `effect` from `old` to `curr`: from the run's start to the clock read that
// starts its first frame.
double SetupMsOfRun(int effect, const QImage& old, const QImage& curr, QImage& work, QImage& prev,
                    TFXScratch& scratch)
{
    CopyFrame(work, old);
    Clock::time_point lastClockRead = Clock::now();
    double setupMs = -1;
    std::uint32_t now = 0;
    TFXHost host;
    host.Clock = [&] {
        lastClockRead = Clock::now();
        return now;
    };
    host.Sleep = [&](std::uint32_t ms) { now += ms; };
    host.ProcessMessages = [] {};
    bool cancelled = false;
    TFXGenerator generator(1);
    const Clock::time_point runStart = Clock::now();
    host.ShowFrame = [&](const QImage& frame) {
        benchmark::DoNotOptimize(frame.constBits());
        if (setupMs < 0)
            setupMs = MillisecondsBetween(runStart, lastClockRead);
    };
    TFXTransitionRun run(host, work, curr, prev, effect, Speed, false, cancelled, generator, &scratch);
    RunTransition(run, &RoutineFor);
    return setupMs;
}

// What a transition's first run in a program costs before its first frame, while its scratch is still empty
// (the puzzle builds the map of its tiles for the control's size there), against its set-up once the
// scratch holds it and against the reference copy of a frame. Each iteration measures the three in turn:
// reference copies, a run with a new scratch, a run with that scratch kept. A set-up should fit in one frame
// at 60 Hz, 16.7 ms; medians are given, as processor time of the thread.
//   taskset -c 3 build/bench/transitions_bench --benchmark_filter=FirstUse
void BM_FirstUseSetup(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    const QImage old = Picture(0x12345678);
    const QImage curr = Picture(0x9ABCDEF0);
    QImage work = old.copy();
    QImage prev = old.copy();
    QImage copyTarget = old.copy();
    std::vector<double> copiesMs;
    std::vector<double> firstMs;
    std::vector<double> steadyMs;
    const long threadsBefore = ThreadCount();
    for (auto _ : state) {
        MeasureWarmCopies(copyTarget, curr, CopiesBetweenRuns, copiesMs);
        TFXScratch scratch;
        firstMs.push_back(SetupMsOfRun(effect, old, curr, work, prev, scratch));
        steadyMs.push_back(SetupMsOfRun(effect, old, curr, work, prev, scratch));
    }
    const double copy = Median(copiesMs);
    const double first = Median(firstMs);
    state.counters["copy_ms"] = copy;
    state.counters["first_setup_ms"] = first;
    state.counters["steady_setup_ms"] = Median(steadyMs);
    state.counters["first_setup_x"] = copy > 0 ? first / copy : 0;
    state.counters["frame_60hz_ms"] = 1000.0 / 60;
    state.counters["threads"] = static_cast<double>(ThreadCount() - threadsBefore);
}
BENCHMARK(BM_FirstUseSetup)->ArgName("transition")->Arg(fxtPuzzle)->Iterations(15)->Unit(benchmark::kMillisecond);

// Every transition against the reference of the whole run, the largest worst frames first.
void PrintSummary()
{
    const double copy = Median(AllCopiesMs);
    if (copy <= 0 || Results.empty())
        return;
    std::vector<double> sorted = AllCopiesMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nreference copy of one %dx%d frame: median %.3f ms of %zu warm copies (quartiles %.3f, %.3f)\n",
                FrameWidth, FrameHeight, copy, sorted.size(), sorted[sorted.size() / 4],
                sorted[sorted.size() * 3 / 4]);
    std::vector<TTransitionResult> byWorst = Results;
    std::sort(byWorst.begin(), byWorst.end(),
              [](const TTransitionResult& a, const TTransitionResult& b) { return a.WorstMs > b.WorstMs; });
    int over = 0;
    double largestAverage = 0;
    for (const TTransitionResult& r : byWorst) {
        over += r.WorstMs / copy > AllowedRatio ? 1 : 0;
        largestAverage = std::max(largestAverage, r.AverageMs / copy);
    }
    std::printf("transitions whose worst frame is over %.1f copies: %d of %zu; largest average frame %.2f copies\n",
                AllowedRatio, over, byWorst.size(), largestAverage);
    std::printf("%4s  %-32s %9s %9s %9s %9s %9s\n", "no", "transition", "avg_ms", "avg_x", "worst_ms", "worst_x",
                "setup_ms");
    for (const TTransitionResult& r : byWorst)
        std::printf("%4d  %-32s %9.3f %9.2f %9.3f %9.2f %9.3f\n", r.Transition,
                    std::string(TransitionName(r.Transition)).c_str(), r.AverageMs, r.AverageMs / copy, r.WorstMs,
                    r.WorstMs / copy, r.SetupMs);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
