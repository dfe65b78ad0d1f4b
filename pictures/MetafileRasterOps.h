#pragma once
#include <cstdint>

#include <QImage>
#include <QRect>

// Raster operations, as blits and the mix mode name them, done bit by bit on whole pixels.
//
// A ternary operation is a truth table: bit (4 p + 2 s + d) of it is the result for a bit p of the brush
// (the pattern), s of the source bitmap and d of the destination. Blits name it in bits 16..23 of their
// operation code.
namespace pictures::metafile {

constexpr std::uint8_t kLeaveDestination = 0xAA;
constexpr std::uint8_t kCopySource = 0xCC;
constexpr std::uint8_t kCopyPattern = 0xF0;
constexpr int kCopyPen = 13;

constexpr std::uint8_t TernaryOf(std::uint32_t rop) { return std::uint8_t(rop >> 16); }

// A mix mode (1..16, SetROP2) combines the pen or the brush with the destination; as a ternary operation
// it ignores the source.
std::uint8_t TernaryOfMix(int mix);

bool UsesPattern(std::uint8_t op);
bool UsesSource(std::uint8_t op);
bool UsesDestination(std::uint8_t op);

// What takes part as the pattern or the source: a patch the size of the box, or one colour everywhere.
struct Operand {
    const QImage* patch = nullptr;
    QRgb colour = 0;
};

// Within box of the destination, wherever area covers (all of box without one; area is of 8-bit alpha or
// of premultiplied colour), combines the pattern,
// source and destination pixels as op says; patches are the size of box. The destination is taken as
// lying on a white page, so an undrawn (transparent) pixel is white; every pixel that is combined becomes
// opaque.
void ApplyRasterOperation(QImage& destination, QRect box, const QImage* area, Operand pattern, Operand source,
                          std::uint8_t op);

} // namespace pictures::metafile
