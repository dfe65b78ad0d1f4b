#include "stub/Loader.h"

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFXImageLayout.h"
#include "pictures/PictureReaders.h"
#include "saverbase/DisplayLooks.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Reads arbitrary bytes as a stand-alone saver file and does what the exported saver does with it: the
// trailer, the settings and the directory; the settings applied to a picture box with its grid and to the
// caption and clock labels; every picture decoded at the size of its cell, and loaded into the settings
// dialog's preview. Refusals are expected; a crash, a hang or another exception is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "saver_file_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    static const std::string path = "/tmp/slidemere-saver-file-fuzz-" + std::to_string(getpid());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TLoader loader;
    loader.Load(path);
    TKyvFXImageCore image;
    image.Resize(320, 240);
    TKyv3DLabel caption;
    TKyv3DClockLabel clock;
    ApplyPictureBox(image, loader.Looks(), true);
    ApplyLabelLooks(loader.Looks(), &caption, &clock);
    TKyvFXImageCore preview;
    preview.Resize(280, 210);
    ApplyPictureBox(preview, loader.Looks(), false);
    const int cells = image.GetPictureRows() * image.GetPictureCols();
    for (int i = 0; i < loader.Count(); ++i) {
        const QSize cell = CellRect(i % cells, image.GetPictureRows(), image.GetPictureCols(), image.Width(),
                                    image.Height()).size();
        try {
            image.GetPictureList().SetPicture(i % cells, loader.LoadPictureImage(i, cell));
        } catch (const pictures::PictureLoadError&) {
        }
        try {
            loader.LoadPicture(i, preview);
        } catch (const pictures::PictureLoadError&) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
