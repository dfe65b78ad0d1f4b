#pragma once
#include <cstdint>
#include <string>

// Numbers as the picture formats store them, for building pictures byte by byte in tests.
namespace pictures_bytes {

inline std::string Little(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

inline std::string Big(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

} // namespace pictures_bytes
