#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/IniFile.h"

// Setting a key makes it read back, leaves the keys of other sections as they were, and a second set of the
// same value changes no byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::IniFile file(std::string(reinterpret_cast<const char*>(data), size));
    const auto other = file.Value("Paths", "path");
    file.SetValue("Settings", "DisplayTime", "42");
    const std::string once = file.Bytes();
    file.SetValue("Settings", "DisplayTime", "42");
    if (file.Value("Settings", "DisplayTime") != "42" || file.Value("Paths", "path") != other || file.Bytes() != once)
        std::abort();
    return 0;
}
