#include <cstddef>
#include <cstdint>

#include "platform/PictureReaders.h"

// Arbitrary bytes through the icon reader: a refusal is the only acceptable failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QSize target : {QSize(), QSize(7, 5)}) {
        try {
            platform::LoadPictureData(bytes, "ico", "fuzz.ico", target);
        } catch (const platform::PictureLoadError&) {
        }
    }
    return 0;
}
