// Peak memory of one switch of a 1920x1080 slide show: Slidemere and the exported saver showing nine
// 24-megapixel JPEG photographs in a 3x3 grid (target: the exported saver within 1.5x of Slidemere and
// under 300 MB), and the exported saver showing a hostile file of 10000x10000 pictures that asks for a
// 16x16 grid (target: under 500 MB). The peak is the process's resident high-water mark, reset before
// each show.
#include "SlideshowBenchSupport.h"

#include <QCoreApplication>

#include <fstream>

#include "components/KyvFXImage.h"
#include "saver/SMSaver.h"
#include "stub/ExpSaver.h"
#include "piclib/SMLGroup.h"
#include "saver/mtExporter.h"

namespace {

using namespace slideshowbench;

long ProcStatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Resets the resident high-water mark to the current resident size.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMegabytes()
{
    return static_cast<double>(ProcStatusKilobytes("VmHWM:")) / 1024;
}

const std::vector<fs::path>& Photographs()
{
    static const std::vector<fs::path> photographs = [] {
        std::vector<fs::path> paths;
        const fs::path folder = Home() / "pictures" / "photographs";
        fs::create_directories(folder);
        const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200)};
        for (int i = 0; i < 9; ++i) {
            paths.push_back(folder / ("photo " + std::to_string(i) + ".jpg"));
            SaveSolid(paths.back(), 6000, 4000, colours[i % 3]);
        }
        return paths;
    }();
    return photographs;
}

void BM_SlidemereGridPeak(benchmark::State& state)
{
    Group group{"photographs", Photographs()};
    WriteConfiguration("<display_options preview=\"false\" time=\"300\" sequence=\"1\" switch_groups=\"false\" "
                       "group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n"
                       "<layout stretch_type=\"3\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" "
                       "rows=\"3\" cols=\"3\" />\r\n",
                       {group});
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        TSMSaverForm form;
        form.resize(1920, 1080);
        form.PictureBox->Resize(1920, 1080);
        form.multiSwitchTimer();
        peak = PeakMegabytes();
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_SlidemereGridPeak)->Iterations(1)->Unit(benchmark::kSecond);

double ExpSaverPeak(const fs::path& saverFile)
{
    ResetPeak();
    TExpSaverForm form(nullptr, saverFile.string(), QString::fromStdString((Home() / "saver.ini").string()));
    form.resize(1920, 1080);
    form.PicViewer()->Resize(1920, 1080);
    form.SwitchTimerTimer();
    return PeakMegabytes();
}

// A saver file of the given pictures, shrunk and stretched into a rows x cols grid.
fs::path SaverFileOf(const std::string& name, const std::vector<fs::path>& pictures, int rows, int cols)
{
    const fs::path file = Home() / name;
    TSMGroup group("g");
    for (const fs::path& picture : pictures)
        group.AddPicture(TSMPicture(picture.string(), "picture", ""));
    const fs::path stub = Home() / "stub";
    std::ofstream(stub) << "#stub\n";
    TExporter exporter(file.string(), group, "Saver", "Bench", nmDescriptions, stub.string());
    {
        QMutexLocker locked(&exporter.Lock());
        TSMExportSettings& block = *exporter.GetSettings();
        block.StretchType = 3;
        block.StretchPercent = 100;
        block.Proportional = 1;
        block.PicturePosition = 4;
        block.MPRows = rows;
        block.MPCols = cols;
        block.GradientCount = 1;
    }
    exporter.start();
    exporter.wait();
    return file;
}

void BM_ExportedSaverGridPeak(benchmark::State& state)
{
    const fs::path file = SaverFileOf("photographs.scr", Photographs(), 3, 3);
    double peak = 0;
    for (auto _ : state)
        peak = ExpSaverPeak(file);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ExportedSaverGridPeak)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HostileSaverFilePeak(benchmark::State& state)
{
    const fs::path huge = Home() / "pictures" / "huge.jpg";
    if (!fs::exists(huge))
        SaveSolid(huge, 10000, 10000, QColor(90, 30, 120));
    const fs::path file = SaverFileOf("hostile.scr", std::vector<fs::path>(256, huge), 16, 16);
    double peak = 0;
    for (auto _ : state)
        peak = ExpSaverPeak(file);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_HostileSaverFilePeak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return slideshowbench::Main(argc, argv);
}
