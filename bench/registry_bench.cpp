#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/Registry.h"

namespace {

// A user hive the size of the settings record's (about 45 values, two of 32 bytes) in a private folder.
class SettingsHive {
public:
    SettingsHive()
    {
        folder_ = std::filesystem::temp_directory_path() / ("slidemere-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        platform::Registry registry;
        registry.OpenKey("Software\\Corvane\\Slidemere", true);
        for (int i = 0; i < 43; ++i)
            registry.WriteInteger("Value" + std::to_string(i), i);
        const char bytes[32] = {};
        registry.WriteBinaryData("GradientColors", bytes, 32);
        registry.WriteBinaryData("TransBits", bytes, 32);
    }
    ~SettingsHive() { std::filesystem::remove_all(folder_); }

private:
    std::filesystem::path folder_;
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

} // namespace
