// Scanning a tree of 60,000 files in 600 folders into groups, a quarter of them with names that are not
// ASCII, side by side with `find -L` walking the same tree (goal: the scan within twice find's time; the
// counter times_find gives the ratio, with find measured in the same run).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"

namespace fs = std::filesystem;

namespace {

constexpr int TopFolders = 10;
constexpr int FoldersPerTop = 60;
constexpr int FilesPerFolder = 100;

// Every fourth name is not ASCII: accented Latin, Cyrillic, Greek and Japanese, some in capitals.
const char* const kNonAsciiStems[] = {"\xc3\x89t\xc3\xa9_", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe_",
                                      "\xce\xa6\xce\xa9\xce\xa4\xce\x9f_", "\xe5\x86\x99\xe7\x9c\x9f_",
                                      "M\xc3\xbcNCHEN_"};
const char* const kExtensions[] = {".jpg", ".JPG", ".png", ".txt", ".jpeg", ".wav", ".mid", ".tif", ".Psd", ".xmp"};

std::string FileName(int n)
{
    const std::string stem = n % 4 == 3 ? kNonAsciiStems[(n / 4) % 5] : "IMG_";
    return stem + std::to_string(n) + kExtensions[n % 10];
}

fs::path MakeTree()
{
    const fs::path root = fs::temp_directory_path() / ("piclib-scan-bench-" + std::to_string(::getpid()));
    for (int t = 0; t < TopFolders; ++t) {
        for (int f = 0; f < FoldersPerTop; ++f) {
            const fs::path folder = root / ("Album " + std::to_string(t)) / ("day-" + std::to_string(f));
            fs::create_directories(folder);
            for (int n = 0; n < FilesPerFolder; ++n)
                std::ofstream(folder / FileName(n));
        }
    }
    return root;
}

const fs::path& Tree()
{
    static const fs::path root = [] {
        const fs::path path = MakeTree();
        std::atexit([] {
            std::error_code error;
            fs::remove_all(Tree(), error);
        });
        return path;
    }();
    return root;
}

// One walk of the tree by find, following links as the scan does, its output thrown away.
bool RunFind()
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("find", "find", "-L", Tree().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// find's time for one walk: the best of several, as the scan's time is taken warm as well.
double FindSeconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int run = 0; run < 7; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (!RunFind())
                return 0.0;
            best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
        }
        return best;
    }();
    return seconds;
}

TStrList Split(std::string masks)
{
    ReplaceChar(masks, ';', ',');
    return SplitCommaText(masks);
}

void FindFollowingLinks(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        if (!RunFind())
            state.SkipWithError("find failed");
    }
}

void ScanIntoGroups(benchmark::State& state)
{
    std::string pictures, sounds, music;
    BuildFileMasks(pictures, sounds, music);
    const TStrList pictureMasks = Split(pictures);
    const TStrList soundMasks = Split(sounds);
    const TStrList musicMasks = Split(music);
    TSMPicFolder folder(Tree().string(), true);
    folder.SetSubdirGroups(state.range(0) != 0);
    std::size_t files = 0;
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TPictGroupDList groups;
        folder.BuildGroups(groups, pictureMasks, &soundMasks, &musicMasks);
        files = 0;
        for (const auto& group : groups)
            files += group->Count(ltPictures);
        benchmark::DoNotOptimize(groups.data());
        groups.clear();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["pictures"] = static_cast<double>(files);
    if (FindSeconds() > 0)
        state.counters["times_find"] = best / FindSeconds();
}

} // namespace

BENCHMARK(FindFollowingLinks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ScanIntoGroups)
    ->ArgName("subfolder_groups")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
