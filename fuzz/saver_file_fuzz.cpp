#include "stub/Loader.h"

#include "platform/PictureReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Reads arbitrary bytes as a stand-alone saver file: the trailer, the settings, the directory and
// every picture it names. Refusals are expected; a crash, a hang or another exception is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/slidemere-saver-file-fuzz-" + std::to_string(getpid());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TLoader loader;
    loader.Load(path);
    for (int i = 0; i < loader.Count(); ++i) {
        try {
            loader.LoadPictureImage(i);
        } catch (const platform::PictureLoadError&) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
