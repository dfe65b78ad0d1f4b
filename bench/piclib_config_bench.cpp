// Loading and saving a configuration of 1,000 groups and 100,000 pictures (goal: under 0.5 s each).
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "piclib/SMLPicList.h"

namespace fs = std::filesystem;

namespace {

constexpr int Groups = 1000;
constexpr int PicturesPerGroup = 100;

// A sandbox folder that is also the current folder, so that no stray configuration is found there.
struct Sandbox {
    Sandbox()
    {
        root = fs::temp_directory_path() / ("piclib-config-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "cwd");
        fs::current_path(root / "cwd");
    }
    ~Sandbox()
    {
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(root, error);
    }
    std::string User() const { return (root / "user").string(); }
    std::string Common() const { return (root / "common").string(); }
    fs::path root;
};

void Fill(TSMPictureList& list)
{
    for (int g = 0; g < Groups; ++g) {
        const std::string name = "Group " + std::to_string(g) + " & friends";
        int index = 0;
        list.AddGroup(name, g % 3 != 0, &index);
        TSMGroup& group = list.GetGroup(static_cast<unsigned>(index));
        for (int p = 0; p < PicturesPerGroup; ++p) {
            const std::string file = "/home/someone/Pictures/" + std::to_string(g) + "/IMG_" + std::to_string(p) + ".jpg";
            group.AddPicture(TSMPicture(file, "Picture <" + std::to_string(p) + "> of \"" + name + "\"",
                                        p % 2 ? SMRandomSound : std::string()));
        }
        group.AddSound("/home/someone/Sounds/click.wav");
        group.AddMusic("/home/someone/Music/theme.mid");
    }
    list.AddPicFolder("/home/someone/Pictures");
}

void SaveConfiguration(benchmark::State& state)
{
    Sandbox sandbox;
    TSMPictureList list;
    list.Load(sandbox.User(), sandbox.Common(), "/home/someone/Pictures");
    Fill(list);
    for (auto _ : state)
        list.Save();
    state.counters["bytes"] = static_cast<double>(fs::file_size(sandbox.root / "user/Slidemere/Slidemere.xml"));
}

void LoadConfiguration(benchmark::State& state)
{
    Sandbox sandbox;
    unsigned groups = 0;
    {
        TSMPictureList list;
        list.Load(sandbox.User(), sandbox.Common(), "/home/someone/Pictures");
        Fill(list);
        list.Save();
        groups = list.GroupCount();
    }
    for (auto _ : state) {
        TSMPictureList list;
        list.Load(sandbox.User(), sandbox.Common(), "/home/someone/Pictures");
        if (!list.IsLoaded() || list.GroupCount() != groups)
            state.SkipWithError("the configuration did not load");
        benchmark::DoNotOptimize(list.GroupCount());
    }
}

} // namespace

BENCHMARK(SaveConfiguration)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadConfiguration)->Unit(benchmark::kMillisecond)->MinTime(2.0);
