// Loading and saving a configuration of 1,000 groups and 100,000 pictures (goal: under 0.5 s each), and
// reading legacy configurations of many groups, whose time must grow no faster than their size.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "converter/SMLegacyConfig.h"
#include "piclib/SMLPicList.h"

#include "MeasuredProcess.h"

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

// A legacy file of the last version with count groups of two pictures each, and a picture folder.
std::string LegacyFile(int count)
{
    std::string text = "Version=4.2\r\n";
    for (int g = 0; g < count; ++g) {
        const std::string name = "Holidays " + std::to_string(g);
        text += "[" + name + ";On]\r\n";
        for (int p = 0; p < 2; ++p)
            text += "C:\\Pictures\\" + name + "\\IMG_" + std::to_string(p) + ".jpg;<Random>;Beach " + std::to_string(p)
                + "\r\n";
    }
    return text + "[[PicFolders]]\r\nD:\\Photos;on;D:\\Sounds;D:\\Music;yes\r\n";
}

// Both sizes are read in turn within each round, so that their ratio compares times taken under the same
// load of the machine (linear: 20; quadratic: 400).
void ReadLegacyConfiguration(benchmark::State& state)
{
    const int sizes[] = {5000, 100000};
    std::map<int, std::string> files;
    for (int size : sizes)
        files[size] = LegacyFile(size);
    std::map<int, std::vector<double>> times;
    for (auto _ : state) {
        for (int size : sizes) {
            TSMPictureList list;
            const auto start = std::chrono::steady_clock::now();
            ImportLegacyText(list, files[size]);
            times[size].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (list.GroupCount() != static_cast<unsigned>(size))
                state.SkipWithError("the groups were not read");
        }
    }
    for (int size : sizes)
        state.counters["ms_" + std::to_string(size)] = Median(times[size]);
    state.counters["ratio_100000_to_5000"] = Median(times[100000]) / Median(times[5000]);
}

} // namespace

BENCHMARK(ReadLegacyConfiguration)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(SaveConfiguration)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadConfiguration)->Unit(benchmark::kMillisecond)->MinTime(2.0);
