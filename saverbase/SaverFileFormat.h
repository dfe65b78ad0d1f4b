#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The records of a standalone saver file: the stub program, the picture files one after another, the
// settings block, one directory entry per picture and the trailer as the file's last bytes. Integers
// are little-endian, offsets absolute from the start of the file, texts zero-terminated in their fields.
// The records are kept in the file's byte layout so they can be read and written whole.

static_assert(std::endian::native == std::endian::little, "the saver file records are little-endian");

// Where the saver's settings snapshot stands; written by the exporter, read by the stub.
struct TSMExportSettings {
    std::int32_t GradDir;
    std::int32_t GradientCount;
    std::int32_t GradientColors[8];
    char FontName[128];
    std::int32_t FontSize;
    std::int32_t FontColor;
    std::uint8_t FontPos;  // caption at the top (1) or the bottom (0)
    std::uint8_t ClockPos; // clock at the top (1) or the bottom (0)
    std::uint8_t Padding1[2];
    std::int32_t DescHorz; // 0 left, 1 centred, 2 right
    std::int32_t ClockHorz;
    std::uint8_t FontStyle; // bit 0 bold, 1 italic, 2 underline, 3 transparent labels
    std::uint8_t Padding2[3];
    std::int32_t FontShadowPos; // 0 none, else the 3D direction + 1
    std::int32_t FontShadowColor;
    std::int32_t FontShadowSize;
    std::int32_t Font3DType;
    std::int32_t FrameType; // 0 none, else the frame type + 1
    std::int32_t FrameWidth;
    std::int32_t FrameDepth;
    std::int32_t FrameColor;
    std::int32_t FrameOverlap;
    std::int32_t StretchType;
    std::uint8_t Proportional;
    std::uint8_t Padding3[3];
    std::int32_t StretchPercent;
    std::int32_t PicturePosition;
    std::int32_t MPRows;
    std::int32_t MPCols;
    std::int32_t StretchMethod;
    std::uint8_t UseTransitions; // 0 when transitions were disabled for the saver
    std::uint8_t Padding4;
    std::uint8_t TransBits[32]; // bit (n-1) mod 8 of byte (n-1) div 8 enables transition n
    std::uint8_t DispClock;
    std::uint8_t UserChangeClock;
    std::uint8_t DispDesc;
    std::uint8_t UserChangeDesc;
    char Description[128];
    char Creator[128];
    std::uint8_t Padding5[2];
};

struct TSMDirEntry {
    std::uint32_t Index; // the picture's place in the exported group
    std::uint32_t Size;
    std::uint32_t Offset;
    char Extension[8]; // with its dot, lower case
    char Caption[256];
};

struct TSMExportTrailer {
    std::uint32_t DataStart; // the length of the stub
    std::uint32_t SettingsOffset;
    std::uint32_t DirectoryOffset;
    std::uint32_t Count;
    char Magic[8];
};

static_assert(sizeof(TSMExportSettings) == 552);
static_assert(offsetof(TSMExportSettings, FontName) == 40);
static_assert(offsetof(TSMExportSettings, FontPos) == 176);
static_assert(offsetof(TSMExportSettings, DescHorz) == 180);
static_assert(offsetof(TSMExportSettings, FontStyle) == 188);
static_assert(offsetof(TSMExportSettings, FontShadowPos) == 192);
static_assert(offsetof(TSMExportSettings, Proportional) == 232);
static_assert(offsetof(TSMExportSettings, StretchPercent) == 236);
static_assert(offsetof(TSMExportSettings, StretchMethod) == 252);
static_assert(offsetof(TSMExportSettings, UseTransitions) == 256);
static_assert(offsetof(TSMExportSettings, TransBits) == 258);
static_assert(offsetof(TSMExportSettings, DispClock) == 290);
static_assert(offsetof(TSMExportSettings, Description) == 294);
static_assert(offsetof(TSMExportSettings, Creator) == 422);
static_assert(sizeof(TSMDirEntry) == 276);
static_assert(offsetof(TSMDirEntry, Extension) == 12);
static_assert(offsetof(TSMDirEntry, Caption) == 20);
static_assert(sizeof(TSMExportTrailer) == 24);
static_assert(offsetof(TSMExportTrailer, Magic) == 16);

// The trailer's magic: seven characters and the zero byte.
inline constexpr char SMExportMagic[8] = {'S', 'M', '4', 'X', 'F', 'I', 'L', '\0'};

// The stub's file in the support folder.
inline constexpr const char* SMStubFileName = "ostrel";

// The largest offset a 32-bit field can hold; a saver file may not grow past it.
inline constexpr std::uint64_t SMMaxSaverFileSize = 0xFFFFFFFFu;

// The text of a field: up to its zero byte and never beyond the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, std::find(field, field + N, '\0'));
}

// The longest start of text that fits maxBytes without splitting a UTF-8 character.
inline std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Stores text in a field, zero-terminated and zero-padded, cut to the field's room.
template <std::size_t N>
void SetFieldText(char (&field)[N], const std::string& text)
{
    const std::string cut = CutUtf8(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}
