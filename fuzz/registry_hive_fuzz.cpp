#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"
#include "platform/RegistryHive.h"

// Any hive that parses must save to text that parses back to the same hive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        const std::string saved = platform::RegistryHive::Parse(bytes, "fuzz").Serialize();
        if (platform::RegistryHive::Parse(saved, "fuzz").Serialize() != saved)
            std::abort();
    } catch (const platform::RegistryError&) {
    }
    return 0;
}
