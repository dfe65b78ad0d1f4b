// Scanning a tree of 100,000 files in 1,000 folders into groups, against `find DIR -iname '*.jpg'` on the
// same tree (goal: within twice the time of find).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"

namespace fs = std::filesystem;

namespace {

constexpr int TopFolders = 10;
constexpr int FoldersPerTop = 100;
constexpr int FilesPerFolder = 100;

const fs::path& Tree()
{
    static const fs::path root = [] {
        const fs::path path = fs::temp_directory_path() / ("piclib-scan-bench-" + std::to_string(::getpid()));
        const char* extensions[] = {".jpg", ".JPG", ".png", ".txt", ".jpeg", ".wav", ".mid", ".tif"};
        for (int t = 0; t < TopFolders; ++t) {
            for (int f = 0; f < FoldersPerTop; ++f) {
                const fs::path folder = path / ("Album " + std::to_string(t)) / ("day-" + std::to_string(f));
                fs::create_directories(folder);
                for (int n = 0; n < FilesPerFolder; ++n)
                    std::ofstream(folder / ("IMG_" + std::to_string(n) + extensions[n % 8]));
            }
        }
        std::atexit([] {
            std::error_code error;
            fs::remove_all(fs::temp_directory_path() / ("piclib-scan-bench-" + std::to_string(::getpid())), error);
        });
        return path;
    }();
    return root;
}

TStrList Split(std::string masks)
{
    ReplaceChar(masks, ';', ',');
    return SplitCommaText(masks);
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
    for (auto _ : state) {
        TPictGroupDList groups;
        folder.BuildGroups(groups, pictureMasks, &soundMasks, &musicMasks);
        files = 0;
        for (const auto& group : groups)
            files += group->Count(ltPictures);
        benchmark::DoNotOptimize(groups.data());
    }
    state.counters["groups_with_subfolders"] = static_cast<double>(state.range(0));
    state.counters["pictures"] = static_cast<double>(files);
}

void FindJpegs(benchmark::State& state)
{
    const std::string command = "find '" + Tree().string() + "' -iname '*.jpg' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    }
}

} // namespace

BENCHMARK(FindJpegs)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ScanIntoGroups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
