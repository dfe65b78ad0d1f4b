// Fits one picture into a box as the slide show fits it into a cell: loaded reduced to no less than the
// box, then resampled with Lanczos3 to the largest size of its own shape that the box holds. One picture per
// process, so a whole-process timer or memory account sees exactly one load.
//
// fit_picture PICTURE [WxH] [--out FILE.png]
// Without a box the picture is loaded at its own size. Prints the stored result's size. As in the show, a
// GUI application exists (on the offscreen platform unless another is asked for), so metafiles draw their text.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <QString>

#include "pictures/PictureReaders.h"
#include "pictures/Resampler.h"

namespace {

QSize ParseBox(const char* text)
{
    int width = 0, height = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d", &width, &x, &height) != 3 || x != 'x' || width <= 0 || height <= 0)
        return QSize();
    return QSize(width, height);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const char* picture = nullptr;
    const char* out = nullptr;
    QSize box;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (!picture)
            picture = argv[i];
        else if (!(box = ParseBox(argv[i])).isValid()) {
            std::fprintf(stderr, "fit_picture: not a box: %s\n", argv[i]);
            return 2;
        }
    }
    if (!picture) {
        std::fprintf(stderr, "usage: fit_picture PICTURE [WxH] [--out FILE.png]\n");
        return 2;
    }
    try {
        QImage image = pictures::LoadPicture(picture, box);
        if (box.isValid()) {
            const QSize fitted = image.size().scaled(box, Qt::KeepAspectRatio);
            image = pictures::Resample(image, fitted.width(), fitted.height(), pictures::ResampleFilter::Lanczos3);
        }
        if (out && !image.save(QString::fromLocal8Bit(out))) {
            std::fprintf(stderr, "fit_picture: cannot write %s\n", out);
            return 1;
        }
        std::printf("%dx%d%s\n", image.width(), image.height(), image.hasAlphaChannel() ? " with alpha" : "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
