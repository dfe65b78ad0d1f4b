#include <cstdlib>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "piclib/SMReg.h"
#include "platform/Registry.h"

#include "MeasuredProcess.h"

namespace {

namespace fs = std::filesystem;

// A private folder for XDG_CONFIG_HOME, removed again at the end.
class ConfigHome {
public:
    explicit ConfigHome(const std::string& name)
    {
        folder_ = fs::temp_directory_path() / ("slidemere-bench-" + std::to_string(getpid()) + "-" + name);
        fs::create_directories(folder_ / "slidemere");
        Use();
    }
    ~ConfigHome() { fs::remove_all(folder_); }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    void Use() const { setenv("XDG_CONFIG_HOME", folder_.c_str(), 1); }
    fs::path HiveFile() const { return folder_ / "slidemere" / "user.reg"; }

private:
    fs::path folder_;
};

// A user hive the size of the settings record's (about 45 values, two of 32 bytes) in a private folder.
class SettingsHive {
public:
    SettingsHive() : home_("settings")
    {
        platform::Registry registry;
        registry.OpenKey("Software\\Corvane\\Slidemere", true);
        for (int i = 0; i < 43; ++i)
            registry.WriteInteger("Value" + std::to_string(i), i);
        const char bytes[32] = {};
        registry.WriteBinaryData("GradientColors", bytes, 32);
        registry.WriteBinaryData("TransBits", bytes, 32);
    }

private:
    ConfigHome home_;
};

// What loading the settings record costs: an existence test and a read for every value.
void BM_ReadSettingsRecord(benchmark::State& state)
{
    SettingsHive hive;
    for (auto _ : state) {
        platform::Registry registry;
        registry.OpenKey("Software\\Corvane\\Slidemere", false);
        int sum = 0;
        for (int i = 0; i < 43; ++i) {
            const std::string name = "Value" + std::to_string(i);
            if (registry.ValueExists(name))
                sum += registry.ReadInteger(name);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadSettingsRecord)->Unit(benchmark::kMillisecond);

// One locked, atomic save (what the slide show does twice when it closes).
void BM_WriteOneValue(benchmark::State& state)
{
    SettingsHive hive;
    platform::Registry registry;
    registry.OpenKey("Software\\Corvane\\Slidemere", false);
    int i = 0;
    for (auto _ : state)
        registry.WriteInteger("LastDisplayed", ++i);
}
BENCHMARK(BM_WriteOneValue)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// Hives that another program has filled, beside the settings key: every save keeps its keys, so the file
// the show reads before its first picture grows with them. The sizes are measured in turn within each
// round, so that the ratio of the largest to the smallest compares times taken under the same load.

enum class Shape { ManyValues, ManyKeys };

const int HiveSizes[] = {5000, 10000, 40000};

// The settings key as a save leaves it, then count values in one key of the other program, or count keys
// of one value each.
std::string OtherProgramHive(Shape shape, int count)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere]\r\n";
    for (const char* name : {"Preview", "DisplayTime", "DisplaySequence", "SwitchGroups", "GroupSwitchTime",
                             "ShowDescription", "ShowClock", "FontSize", "FontColor", "MPRows", "MPCols"})
        text += std::string("\"") + name + "\"=dword:00000001\r\n";
    text += "\"FontName\"=\"DejaVu Sans\"\r\n\r\n";
    if (shape == Shape::ManyValues)
        text += "[HKEY_CURRENT_USER\\Software\\Other Vendor\\Their Program\\Recent]\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        if (shape == Shape::ManyKeys)
            text += "[HKEY_CURRENT_USER\\Software\\Other Vendor\\Their Program\\Item " + number + "]\r\n";
        text += "\"File " + number + "\"=\"/home/someone/Documents/Letters/letter " + number + ".odt\"\r\n";
        if (shape == Shape::ManyKeys)
            text += "\r\n";
    }
    return text;
}

double MillisecondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one round over the sizes; counters give each size's median and the ratio of the
// largest to the smallest (linear: 8; quadratic: 64).
template <typename Work>
void MeasureSizes(benchmark::State& state, Shape shape, Work&& work)
{
    std::map<int, std::unique_ptr<ConfigHome>> homes;
    for (int size : HiveSizes) {
        const std::string name = (shape == Shape::ManyValues ? "values-" : "keys-") + std::to_string(size);
        auto home = std::make_unique<ConfigHome>(name);
        std::ofstream(home->HiveFile(), std::ios::binary) << OtherProgramHive(shape, size);
        homes.emplace(size, std::move(home));
    }
    // A user's hive was written long before the show starts; one written an instant ago is read again at
    // every call, as its change time cannot yet tell a later write from it.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::map<int, std::vector<double>> times;
    for (auto _ : state) {
        for (int size : HiveSizes) {
            homes.at(size)->Use();
            times[size].push_back(MillisecondsOf([&] { work(); }));
        }
    }
    for (int size : HiveSizes)
        state.counters["ms_" + std::to_string(size)] = Median(times[size]);
    state.counters["ratio_40000_to_5000"] = Median(times[40000]) / Median(times[5000]);
}

// What the show and the settings dialog do before anything else: the settings record read from the hive.
void BM_LoadSettingsBesideOtherProgram(benchmark::State& state, Shape shape)
{
    MeasureSizes(state, shape, [] {
        TSMRegistry settings;
        settings.Load();
        benchmark::DoNotOptimize(settings.DisplayTime);
    });
}
BENCHMARK_CAPTURE(BM_LoadSettingsBesideOtherProgram, values, Shape::ManyValues)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSettingsBesideOtherProgram, keys, Shape::ManyKeys)->Iterations(9)->Unit(benchmark::kMillisecond);

// The settings dialog's OK: the record saved with one read and one replace of the hive, keeping the other
// program's keys.
void BM_SaveSettingsBesideOtherProgram(benchmark::State& state, Shape shape)
{
    MeasureSizes(state, shape, [] {
        TSMRegistry settings;
        settings.DisplayTime = 20;
        settings.Save();
    });
}
BENCHMARK_CAPTURE(BM_SaveSettingsBesideOtherProgram, values, Shape::ManyValues)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveSettingsBesideOtherProgram, keys, Shape::ManyKeys)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
