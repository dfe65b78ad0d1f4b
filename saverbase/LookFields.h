#pragma once
#include <cstdint>
#include <type_traits>
#include <variant>

#include "piclib/SMSettings.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"

// The looks that are numbers, each with its declaration and its field in the looks and in a saver file's
// settings block. The looks' defaults and every copy between the settings record, the looks and the block
// walk this table. Beside it each copy names three looks itself: the font name and the gradient colours,
// which are no numbers, and the frame overlap, which an exported saver does not apply.

struct TLookNumber {
    const TSMSetting* Setting;
    std::variant<int TDisplayLooks::*, bool TDisplayLooks::*, std::uint8_t TDisplayLooks::*> Looks;
    std::variant<std::int32_t TSMExportSettings::*, std::uint8_t TSMExportSettings::*> Block;
};

namespace lookfields {

namespace S = smsettings;
using L = TDisplayLooks;
using B = TSMExportSettings;

// In the order of the block.
inline constexpr TLookNumber Numbers[] = {
    {&S::GradDir, &L::GradDir, &B::GradDir},
    {&S::GradientCount, &L::GradientCount, &B::GradientCount},
    {&S::FontSize, &L::FontSize, &B::FontSize},
    {&S::FontColor, &L::FontColor, &B::FontColor},
    {&S::FontPos, &L::FontPos, &B::FontPos},
    {&S::ClockPos, &L::ClockPos, &B::ClockPos},
    {&S::DescHorz, &L::DescHorz, &B::DescHorz},
    {&S::ClockHorz, &L::ClockHorz, &B::ClockHorz},
    {&S::FontStyle, &L::FontStyle, &B::FontStyle},
    {&S::FontShadowPos, &L::FontShadowPos, &B::FontShadowPos},
    {&S::FontShadowColor, &L::FontShadowColor, &B::FontShadowColor},
    {&S::FontShadowSize, &L::FontShadowSize, &B::FontShadowSize},
    {&S::Font3DType, &L::Font3DType, &B::Font3DType},
    {&S::FrameType, &L::FrameType, &B::FrameType},
    {&S::FrameWidth, &L::FrameWidth, &B::FrameWidth},
    {&S::FrameDepth, &L::FrameDepth, &B::FrameDepth},
    {&S::FrameColor, &L::FrameColor, &B::FrameColor},
    {&S::StretchType, &L::StretchType, &B::StretchType},
    {&S::Proportional, &L::Proportional, &B::Proportional},
    {&S::StretchPercent, &L::StretchPercent, &B::StretchPercent},
    {&S::PicturePosition, &L::PicturePosition, &B::PicturePosition},
    {&S::MPRows, &L::MPRows, &B::MPRows},
    {&S::MPCols, &L::MPCols, &B::MPCols},
    {&S::StretchMethod, &L::StretchMethod, &B::StretchMethod},
};

// The look as a number, wherever it is held.
template <typename Holder, typename Field>
int Get(const Holder& holder, const Field& field)
{
    return std::visit([&](auto member) { return static_cast<int>(holder.*member); }, field);
}

// Sets the look wherever it is held; a truth value takes every number but 0 as true, a byte the low 8 bits.
template <typename Holder, typename Field>
void Set(Holder& holder, const Field& field, int value)
{
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(holder.*member)>;
            holder.*member = static_cast<Value>(value);
        },
        field);
}

} // namespace lookfields
