#include "converter/SMLegacyConfig.h"

#include "piclib/SMLPicList.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads arbitrary bytes as an old text configuration into a picture list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSMPictureList list;
    ImportLegacyText(list, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
