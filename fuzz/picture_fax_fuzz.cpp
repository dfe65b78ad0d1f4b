#include <cstddef>
#include <cstdint>

#include "pictures/PictureReaders.h"

// Arbitrary bytes through the raw fax reader, which hands TIFF-wrapped faxes on to the TIFF reader: a
// refusal is the only acceptable failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QSize target : {QSize(), QSize(7, 5)}) {
        try {
            pictures::LoadPictureData(bytes, "fax", "fuzz.fax", target);
        } catch (const pictures::PictureLoadError&) {
        }
    }
    return 0;
}
