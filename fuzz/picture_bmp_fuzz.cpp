#include <cstddef>
#include <cstdint>

#include "pictures/PictureReaders.h"

// Arbitrary bytes through the bitmap reader: a refusal is the only acceptable failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QSize target : {QSize(), QSize(7, 5)}) {
        try {
            pictures::LoadPictureData(bytes, "bmp", "fuzz.bmp", target);
        } catch (const pictures::PictureLoadError&) {
        }
    }
    return 0;
}
