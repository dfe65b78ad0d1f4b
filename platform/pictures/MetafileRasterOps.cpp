#include "platform/pictures/MetafileRasterOps.h"

#include <algorithm>

namespace platform::pictures::metafile {
namespace {

// Every bit of the result at once: the union of the truth table's rows that are set.
std::uint32_t Combine(std::uint8_t op, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t result = 0;
    for (int row = 0; row < 8; ++row) {
        if (op & (1 << row))
            result |= ((row & 4) ? p : ~p) & ((row & 2) ? s : ~s) & ((row & 1) ? d : ~d);
    }
    return result;
}

// A premultiplied pixel as it shows on white.
std::uint32_t OnWhite(QRgb pixel)
{
    int cover = 255 - qAlpha(pixel);
    return std::uint32_t(qRgb(qRed(pixel) + cover, qGreen(pixel) + cover, qBlue(pixel) + cover));
}

std::uint32_t ColourOf(QRgb premultiplied) { return qUnpremultiply(premultiplied); }

} // namespace

std::uint8_t TernaryOfMix(int mix)
{
    // The mix mode's number less one is its truth table over (pen, destination): bit 2 p + d.
    int table = std::clamp(mix, 1, 16) - 1;
    std::uint8_t op = 0;
    for (int row = 0; row < 8; ++row) {
        int p = (row >> 2) & 1, d = row & 1;
        if ((table >> (2 * p + d)) & 1)
            op = std::uint8_t(op | (1 << row));
    }
    return op;
}

bool UsesPattern(std::uint8_t op) { return ((op >> 4) ^ op) & 0x0F; }
bool UsesSource(std::uint8_t op) { return ((op >> 2) ^ op) & 0x33; }
bool UsesDestination(std::uint8_t op) { return ((op >> 1) ^ op) & 0x55; }

void ApplyRasterOperation(QImage& destination, QPoint at, const QImage& area, const QImage* pattern,
                          const QImage* source, std::uint8_t op)
{
    int top = std::max(0, -at.y()), bottom = std::min(area.height(), destination.height() - at.y());
    int left = std::max(0, -at.x()), right = std::min(area.width(), destination.width() - at.x());
    for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<QRgb*>(destination.scanLine(at.y() + y)) + at.x();
        const auto* cover = reinterpret_cast<const QRgb*>(area.constScanLine(y));
        const auto* p = pattern ? reinterpret_cast<const QRgb*>(pattern->constScanLine(y)) : nullptr;
        const auto* s = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y)) : nullptr;
        for (int x = left; x < right; ++x) {
            if (qAlpha(cover[x]) == 0)
                continue;
            std::uint32_t result = Combine(op, p ? ColourOf(p[x]) : 0, s ? ColourOf(s[x]) : 0, OnWhite(out[x]));
            out[x] = 0xFF000000u | (result & 0xFFFFFFu);
        }
    }
}

} // namespace platform::pictures::metafile
