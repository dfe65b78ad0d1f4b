#pragma once
#include <cstdint>
#include <cstring>

// The numbers a picture file keeps, read from the next bytes of a cursor that has take(count): ByteReader over
// bytes in memory and SourceReader over a file read in pieces read them alike.
namespace pictures {

template <class Reader>
class ByteFields {
public:
    std::uint8_t u8() { return *self().take(1); }
    std::int8_t s8() { return std::int8_t(u8()); }
    std::uint16_t u16le()
    {
        const std::uint8_t* p = self().take(2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint16_t u16be()
    {
        const std::uint8_t* p = self().take(2);
        return std::uint16_t((p[0] << 8) | p[1]);
    }
    std::int16_t s16le() { return std::int16_t(u16le()); }
    std::int16_t s16be() { return std::int16_t(u16be()); }
    std::uint32_t u32le()
    {
        const std::uint8_t* p = self().take(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
               | (std::uint32_t(p[3]) << 24);
    }
    std::uint32_t u32be()
    {
        const std::uint8_t* p = self().take(4);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
               | std::uint32_t(p[3]);
    }
    std::int32_t s32le() { return std::int32_t(u32le()); }
    std::int32_t s32be() { return std::int32_t(u32be()); }
    float f32le()
    {
        std::uint32_t bits = u32le();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    Reader& self() { return static_cast<Reader&>(*this); }
};

} // namespace pictures
