#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QGuiApplication>

#include "pictures/PictureReaders.h"

// Arbitrary bytes through the metafile player, both as an old and as an enhanced metafile: a refusal is
// the only acceptable failure. Text needs fonts, so a GUI application exists for the whole run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "picture_metafile_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Drawn at its own size, smaller, and at the size a caller shows it at, out of its shape.
    static const pictures::PictureTarget targets[] = {
        QSize(), QSize(7, 5),
        {QSize(), [](QSize own) { return QSize(std::min(own.width() * 3, 300), std::min(own.height() * 2, 100)); }}};
    for (const char* extension : {"wmf", "emf"}) {
        for (const pictures::PictureTarget& target : targets) {
            try {
                pictures::LoadPictureData(bytes, extension, "fuzz.wmf", target);
            } catch (const pictures::PictureLoadError&) {
            }
        }
    }
    return 0;
}
