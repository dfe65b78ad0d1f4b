#include <cstddef>
#include <cstdint>

#include "pictures/PictureReaders.h"

// Arbitrary bytes through the JPEG reader: a refusal is the only acceptable failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QSize target : {QSize(), QSize(7, 5)}) {
        try {
            pictures::LoadPictureData(bytes, "jpg", "fuzz.jpg", target);
        } catch (const pictures::PictureLoadError&) {
        }
    }
    // The middle of the picture alone, as a cell shows a picture larger than itself.
    const auto middle = [](QSize size) {
        return QRect(size.width() / 3, size.height() / 3, size.width() / 3 + 1, size.height() / 3 + 1);
    };
    try {
        pictures::LoadPictureData(bytes, "jpg", "fuzz.jpg", QSize(), middle);
    } catch (const pictures::PictureLoadError&) {
    }
    return 0;
}
