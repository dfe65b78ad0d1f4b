// Memory over many switches of 6000x4000 JPEG photographs in a 3x3 grid on a 1920x1080 screen: the
// resident size after the run against the size after a warm-up. Target: within 10 percent.
// The argument is the number of switches. The target speaks of 1,000; the default is 100, because each
// switch decodes nine large photographs and 1,000 switches take about three minutes.
#include "SlideshowBenchSupport.h"

#include <QCoreApplication>

#include <fstream>

#include "components/KyvFXImage.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/SMSaver.h"

namespace {

using namespace slideshowbench;

constexpr int kWarmUpSwitches = 10;

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void PrepareConfiguration()
{
    static const bool prepared = [] {
        const fs::path folder = Home() / "pictures" / "large";
        fs::create_directories(folder);
        const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200), QColor(220, 200, 40)};
        Group group{"large", {}};
        for (int i = 0; i < 4; ++i) {
            const fs::path original = folder / ("photo " + std::to_string(i) + ".jpg");
            SaveSolid(original, 6000, 4000, colours[i]);
            // Thirteen entries: no two switches of nine cells show the same arrangement.
            for (int copy = 0; copy < (i == 0 ? 4 : 3); ++copy) {
                const fs::path picture = folder / ("photo " + std::to_string(i) + " " + std::to_string(copy) + ".jpg");
                fs::create_hard_link(original, picture);
                group.pictures.push_back(picture);
            }
        }
        WriteConfiguration("<display_options preview=\"false\" time=\"300\" sequence=\"1\" switch_groups=\"false\" "
                           "group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n"
                           "<layout stretch_type=\"3\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" "
                           "rows=\"3\" cols=\"3\" />\r\n",
                           {group});
        return true;
    }();
    (void)prepared;
}

void BM_MemoryOverSwitches(benchmark::State& state)
{
    PrepareConfiguration();
    TSMRegistry settings;
    TSMPictureList pictureList;
    TSMSaverForm form(settings, pictureList);
    form.resize(1920, 1080);
    form.PictureBox->Resize(1920, 1080);
    for (int i = 0; i < kWarmUpSwitches; ++i)
        form.multiSwitchTimer();
    QCoreApplication::processEvents();
    const long before = ResidentKilobytes();
    long peak = before;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            form.multiSwitchTimer();
            peak = std::max(peak, ResidentKilobytes());
        }
    }
    QCoreApplication::processEvents();
    const long after = ResidentKilobytes();
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024;
    state.counters["rss_after_MB"] = static_cast<double>(after) / 1024;
    state.counters["rss_peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["growth_pct"] = before > 0 ? 100.0 * static_cast<double>(after - before) / static_cast<double>(before) : 0;
    state.counters["switches_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryOverSwitches)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return slideshowbench::Main(argc, argv);
}
