// From the start of the slide show to its first picture on the screen, for a configuration of 10,000
// pictures in ten groups. Target: under 300 ms.
#include "SlideshowBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "components/KyvFXImage.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/SMSaver.h"

namespace {

using namespace slideshowbench;

// Ten groups of a thousand pictures make the 10,000 entries of the target; the count is read back
// from the picture list after the run as the "pictures" counter.
constexpr int kGroups = 10;
constexpr int kPicturesPerGroup = 1000;

void PrepareConfiguration()
{
    // The static lambda prepares the folder and configuration once per process. Every picture is a
    // hard link to one 1600x1200 JPEG, so ten thousand entries cost one file's data on disk.
    static const bool prepared = [] {
        const fs::path folder = Home() / "pictures" / "many";
        fs::create_directories(folder);
        const fs::path original = folder / "original.jpg";
        SaveSolid(original, 1600, 1200, QColor(40, 90, 160));
        std::vector<Group> groups;
        for (int g = 0; g < kGroups; ++g) {
            Group group{"group " + std::to_string(g), {}};
            for (int p = 0; p < kPicturesPerGroup; ++p) {
                const fs::path picture = folder / ("picture " + std::to_string(g) + "-" + std::to_string(p) + ".jpg");
                fs::create_hard_link(original, picture);
                group.pictures.push_back(picture);
            }
            groups.push_back(group);
        }
        WriteConfiguration("<display_options preview=\"false\" time=\"10\" sequence=\"0\" switch_groups=\"false\" "
                           "group_time=\"0\" use_sound=\"false\" last_as_wallpaper=\"false\" />\r\n"
                           "<layout stretch_type=\"3\" proportional=\"true\" stretch_pct=\"100\" position=\"4\" "
                           "rows=\"1\" cols=\"1\" />\r\n",
                           groups);
        return true;
    }();
    (void)prepared;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    PrepareConfiguration();
    double worst = 0;
    // The settings and picture list are built once, outside the timed span, and each iteration
    // builds a new form over them.
    TSMRegistry settings;
    TSMPictureList pictureList;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // The form lives in an inner block so that its destruction falls after the iteration
            // time is recorded and is not counted.
            TSMSaverForm form(settings, pictureList);
            form.show();
            form.FormActivate();
            // Events are processed until a picture is loaded, so work the form does through the
            // event loop is counted in the time.
            while (!form.PictureBox->PictureLoaded())
                QCoreApplication::processEvents();
            // Painting right away puts the first picture on the screen inside the measured span
            // rather than at some later paint event.
            form.PictureBox->repaint();
            const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            // With UseManualTime the reported time is this span in seconds; the worst of the five
            // iterations goes to "worst_ms", next to the 300 ms target.
            state.SetIterationTime(milliseconds / 1000);
            worst = std::max(worst, milliseconds);
            form.tmSwitch->stop();
        }
        // Events left over from the destroyed form are handled here, before the next iteration's
        // timer starts.
        QCoreApplication::processEvents();
    }
    state.counters["worst_ms"] = worst;
    state.counters["target_ms"] = 300;
    unsigned pictures = 0;
    for (unsigned g = 0; g < pictureList.GroupCount(); ++g)
        pictures += pictureList.GetGroup(g).Count(ltPictures);
    state.counters["pictures"] = pictures;
}
BENCHMARK(BM_StartToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return slideshowbench::Main(argc, argv);
}
