// Peak memory of one switch of a 1920x1080 slide show, as the process's resident high-water mark, reset
// before each show:
// - Slidemere and the exported saver showing nine 24-megapixel JPEG photographs shrunk into a 3x3 grid
//   (target: the exported saver within 1.5x of Slidemere and under 300 MB);
// - an exported saver whose hostile file holds 10000x10000 pictures and asks for a 16x16 grid (the saver
//   takes the largest it allows, 5x5), by each stretch type, at fixed and random positions, with and
//   without a frame and a resampling filter, and Slidemere showing the same pictures at their own size in
//   a 5x5 grid (target: under 500 MB, one full decode and the cells, which keep only what they show);
// - the same hostile file with pictures whose Exif orientation asks for a quarter turn, shown unstretched,
//   so the whole picture is decoded and turned (target: under 500 MB, the picture is never held twice).
#include "SlideshowBenchSupport.h"

#include <QCoreApplication>

#include <fstream>

#include "components/KyvFXImage.h"
#include "saver/SMSaver.h"
#include "stub/ExpSaver.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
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

const fs::path& HugePicture()
{
    static const fs::path huge = [] {
        const fs::path path = Home() / "pictures" / "huge.jpg";
        SaveSolid(path, 10000, 10000, QColor(90, 30, 120));
        return path;
    }();
    return huge;
}

// The huge picture stored sideways: an Exif block with the orientation 6 (turn clockwise to show) is put
// right after the start-of-image marker.
const fs::path& HugeTurnedPicture()
{
    static const fs::path turned = [] {
        std::ifstream in(HugePicture(), std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Big-endian TIFF header, one directory entry: tag 0x0112, type SHORT, count 1, value 6.
        const std::string exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
        const std::size_t length = exif.size() + 2;
        const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif;
        const fs::path path = Home() / "pictures" / "huge turned.jpg";
        std::ofstream(path, std::ios::binary) << jpeg.substr(0, 2) << segment << jpeg.substr(2);
        return path;
    }();
    return turned;
}

// Slidemere showing the group in order, centred in a grid x grid layout by the stretch type given.
void SlidemerePeak(benchmark::State& state, const Group& group, int stretchType, int grid)
{
    const std::string cells = std::to_string(grid);
    WriteConfiguration("<display_options preview=\"false\" time=\"300\" sequence=\"1\" switch_groups=\"false\" "
                       "group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n"
                       "<layout stretch_type=\"" + std::to_string(stretchType) +
                           "\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" rows=\"" + cells +
                           "\" cols=\"" + cells + "\" />\r\n",
                       {group});
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        TSMRegistry settings;
        TSMPictureList pictureList;
        TSMSaverForm form(settings, pictureList);
        form.resize(1920, 1080);
        form.PictureBox->Resize(1920, 1080);
        form.multiSwitchTimer();
        peak = PeakMegabytes();
    }
    state.counters["peak_MB"] = peak;
}

void BM_SlidemereGridPeak(benchmark::State& state)
{
    SlidemerePeak(state, {"photographs", Photographs()}, 3, 3);
}
BENCHMARK(BM_SlidemereGridPeak)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SlidemereHugePicturesPeak(benchmark::State& state)
{
    SlidemerePeak(state, {"huge", {HugePicture()}}, 0, 5);
}
BENCHMARK(BM_SlidemereHugePicturesPeak)->Iterations(1)->Unit(benchmark::kSecond);

double ExpSaverPeak(const fs::path& saverFile)
{
    ResetPeak();
    TExpSaverForm form(nullptr, saverFile.string(), QString::fromStdString((Home() / "saver.ini").string()));
    form.resize(1920, 1080);
    form.PicViewer()->Resize(1920, 1080);
    form.SwitchTimerTimer();
    return PeakMegabytes();
}

struct Layout {
    int stretchType = 3;
    int position = 4;
    bool framedAndResampled = false; // a frame of width 4 and the Lanczos filter
};

// A saver file of the given pictures in a rows x cols grid, laid out as given.
fs::path SaverFileOf(const std::string& name, const std::vector<fs::path>& pictures, int rows, int cols,
                     const Layout& layout = {})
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
        block.StretchType = layout.stretchType;
        block.StretchPercent = 100;
        block.Proportional = 1;
        block.PicturePosition = layout.position;
        block.MPRows = rows;
        block.MPCols = cols;
        block.GradientCount = 1;
        if (layout.framedAndResampled) {
            block.FrameType = 1;
            block.FrameWidth = 4;
            block.StretchMethod = 5;
        }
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

// A saver file of 256 copies of the picture in a 16x16 grid, laid out as given.
void HostileSaverFilePeak(benchmark::State& state, const fs::path& picture, const Layout& layout)
{
    const fs::path file = SaverFileOf("hostile.scr", std::vector<fs::path>(256, picture), 16, 16, layout);
    double peak = 0;
    for (auto _ : state)
        peak = ExpSaverPeak(file);
    state.counters["peak_MB"] = peak;
}

// Arguments: the stretch type and the picture position of the file, and whether it asks for a frame and a
// resampling filter.
void BM_HostileSaverFilePeak(benchmark::State& state)
{
    const Layout layout{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0};
    HostileSaverFilePeak(state, HugePicture(), layout);
}
BENCHMARK(BM_HostileSaverFilePeak)
    ->ArgNames({"stretch", "position", "framed_lanczos"})
    ->Args({0, 4, 0})
    ->Args({0, 0, 0})
    ->Args({0, 5, 0})
    ->Args({0, 4, 1})
    ->Args({2, 4, 0})
    ->Args({2, 6, 1})
    ->Args({3, 4, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_HostileSaverFileOfTurnedPicturesPeak(benchmark::State& state)
{
    HostileSaverFilePeak(state, HugeTurnedPicture(), Layout{0, 4, false});
}
BENCHMARK(BM_HostileSaverFileOfTurnedPicturesPeak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return slideshowbench::Main(argc, argv);
}
