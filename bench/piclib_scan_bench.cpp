// The picture-folder scan on three trees made here (ScanTrees.h):
//   wide   60,000 files in 600 folders, a quarter of them with names that are not ASCII;
//   deep   201,600 files in folders 28 levels deep, named the same way;
//   links  ten sibling folders with two pictures each, each folder linking to all the others.
//
// WholeProcess* run the scan as the slide show's set-up runs it, as a process of its own (the tool
// saver_scan beside this program), so that its start-up (loading its libraries, the application object)
// is part of the figure, and `find -L TREE -type f` on the same tree, in turn: scan, find, scan, find, ...
// Each command's output goes into a pipe that this program reads, as a shell pipeline would. Every
// iteration is one such pair; the counters give the medians of the pairs (scan_ms, find_ms) and the
// median of the pairs' ratios (times_find); goal: times_find within 1.5 on wide and deep. The tree is
// walked once by both before counting, so the caches are warm. peak_MiB is the scan process's peak
// resident memory. Each iteration also runs both on an empty folder, which leaves their start-up and end:
// start_ms is the scan tool's, and walk_times_find compares what the two add for the tree, pair by pair.
//
// ScanIntoGroups and ScanLinkedSiblings time the scan inside this process, warm, without start-up.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"

#include "ScanTrees.h"

namespace fs = std::filesystem;

namespace {

// The benchmark's own folder, removed with everything in it when the program ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "piclib-scan-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& Root()
{
    static const ScratchFolder folder;
    return folder.path();
}

const fs::path& WideTree()
{
    static const fs::path tree = [] {
        scantrees::MakeWideTree(Root() / "wide");
        return Root() / "wide";
    }();
    return tree;
}

const fs::path& DeepTree()
{
    static const fs::path tree = [] {
        scantrees::MakeDeepTree(Root() / "deep");
        return Root() / "deep";
    }();
    return tree;
}

constexpr int LinkedSiblings = 10;

const fs::path& LinksTree()
{
    static const fs::path tree = [] {
        scantrees::MakeSiblingLinks(Root() / "links", LinkedSiblings);
        return Root() / "links";
    }();
    return tree;
}

const fs::path& EmptyFolder()
{
    static const fs::path folder = [] {
        fs::create_directories(Root() / "empty");
        return Root() / "empty";
    }();
    return folder;
}

const fs::path& Tree(int which)
{
    return which == 0 ? WideTree() : DeepTree();
}

struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs a command to its end with its output read from a pipe and thrown away.
ProcessRun Run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (::pipe(output) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    char buffer[65536];
    while (::read(output[0], buffer, sizeof buffer) > 0) {
    }
    ::close(output[0]);
    int status = 0;
    struct rusage usage {};
    const bool reaped = child > 0 && ::wait4(child, &status, 0, &usage) == child;
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The scan tool, built beside this program.
std::string ScanTool()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "saver_scan").string();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void WholeProcessScanVersusFind(benchmark::State& state)
{
    const std::string tree = Tree(static_cast<int>(state.range(0))).string();
    const std::string empty = EmptyFolder().string();
    const std::vector<std::vector<std::string>> commands = {
        {ScanTool(), tree}, {"find", "-L", tree, "-type", "f"}, {ScanTool(), empty}, {"find", "-L", empty, "-type", "f"}};
    for (const auto& command : commands) {
        if (!Run(command).ok) {
            state.SkipWithError("the scan tool or find failed");
            return;
        }
    }
    std::vector<double> scanSeconds, findSeconds, ratios, startSeconds, walkRatios;
    double peak = 0;
    for (auto _ : state) {
        std::vector<ProcessRun> runs;
        for (const auto& command : commands)
            runs.push_back(Run(command));
        if (!std::all_of(runs.begin(), runs.end(), [](const ProcessRun& run) { return run.ok; })) {
            state.SkipWithError("the scan tool or find failed");
            return;
        }
        const double scan = runs[0].seconds, find = runs[1].seconds;
        state.SetIterationTime(scan);
        scanSeconds.push_back(scan);
        findSeconds.push_back(find);
        ratios.push_back(scan / find);
        startSeconds.push_back(runs[2].seconds);
        walkRatios.push_back((scan - runs[2].seconds) / (find - runs[3].seconds));
        peak = std::max(peak, runs[0].peakMiB);
    }
    state.counters["scan_ms"] = Median(scanSeconds) * 1000;
    state.counters["find_ms"] = Median(findSeconds) * 1000;
    state.counters["times_find"] = Median(ratios);
    state.counters["start_ms"] = Median(startSeconds) * 1000;
    state.counters["walk_times_find"] = Median(walkRatios);
    state.counters["peak_MiB"] = peak;
}

// Each real folder is scanned once however the links join them: the scan of ten siblings that all link
// to each other ends at once, with every picture once, in little memory.
void WholeProcessLinkedSiblings(benchmark::State& state)
{
    const std::vector<std::string> scan{ScanTool(), "--subfolder-groups", LinksTree().string()};
    std::vector<double> seconds;
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = Run(scan);
        if (!run.ok) {
            state.SkipWithError("the scan tool failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["scan_ms"] = Median(seconds) * 1000;
    state.counters["peak_MiB"] = peak;
}

struct Masks {
    TStrList pictures, sounds, music;
    Masks()
    {
        const TSMFileMasks masks = BuildFileMasks();
        pictures = masks.Pictures;
        sounds = masks.Sounds;
        music = masks.Music;
    }
};

void ScanInProcess(benchmark::State& state, const fs::path& tree, bool subfolderGroups)
{
    const Masks masks;
    TSMPicFolder folder(tree.string(), true);
    folder.SetSubdirGroups(subfolderGroups);
    std::size_t groupCount = 0, pictures = 0;
    for (auto _ : state) {
        TPictGroupDList groups;
        folder.BuildGroups(groups, masks.pictures, &masks.sounds, &masks.music);
        groupCount = groups.size();
        pictures = 0;
        for (const auto& group : groups)
            pictures += group->Count(ltPictures);
        benchmark::DoNotOptimize(groups.data());
    }
    state.counters["groups"] = static_cast<double>(groupCount);
    state.counters["pictures"] = static_cast<double>(pictures);
}

void ScanIntoGroups(benchmark::State& state)
{
    ScanInProcess(state, WideTree(), state.range(0) != 0);
}

void ScanLinkedSiblings(benchmark::State& state)
{
    ScanInProcess(state, LinksTree(), true);
}

} // namespace

BENCHMARK(WholeProcessScanVersusFind)
    ->ArgName("deep")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(31)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WholeProcessLinkedSiblings)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScanIntoGroups)->ArgName("subfolder_groups")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLinkedSiblings)->Unit(benchmark::kMillisecond);
