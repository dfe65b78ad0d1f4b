#include "pictures/MetafileRasterOps.h"

#include <algorithm>

namespace pictures::metafile {
namespace {

// The truth table as masks: all ones where a row's result is 1. Every bit of the result comes at once:
// the destination chooses between the two halves, the source and the pattern within each.
class Combiner {
public:
    explicit Combiner(std::uint8_t op)
    {
        for (int row = 0; row < 8; ++row)
            rows_[row] = (op >> row) & 1 ? ~0u : 0u;
    }

    std::uint32_t operator()(std::uint32_t p, std::uint32_t s, std::uint32_t d) const
    {
        return (d & choose(p, s, 1)) | (~d & choose(p, s, 0));
    }

private:
    std::uint32_t choose(std::uint32_t p, std::uint32_t s, int d) const
    {
        std::uint32_t withSource = (p & rows_[6 + d]) | (~p & rows_[2 + d]);
        std::uint32_t withoutSource = (p & rows_[4 + d]) | (~p & rows_[d]);
        return (s & withSource) | (~s & withoutSource);
    }

    std::uint32_t rows_[8];
};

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

void ApplyRasterOperation(QImage& destination, QRect box, const QImage* area, Operand pattern, Operand source,
                          std::uint8_t op)
{
    Combiner combine(op);
    std::uint32_t fixedPattern = ColourOf(pattern.colour), fixedSource = ColourOf(source.colour);
    QRect inside = box.intersected(destination.rect());
    bool alphaOnly = area && area->format() == QImage::Format_Alpha8;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int row = y - box.top();
        auto* line = reinterpret_cast<QRgb*>(destination.scanLine(y));
        const uchar* cover = area ? area->constScanLine(row) : nullptr;
        const auto* p = pattern.patch ? reinterpret_cast<const QRgb*>(pattern.patch->constScanLine(row)) : nullptr;
        const auto* s = source.patch ? reinterpret_cast<const QRgb*>(source.patch->constScanLine(row)) : nullptr;
        for (int x = inside.left() - box.left(); x <= inside.right() - box.left(); ++x) {
            if (cover && (alphaOnly ? cover[x] : qAlpha(reinterpret_cast<const QRgb*>(cover)[x])) == 0)
                continue;
            QRgb& out = line[box.left() + x];
            std::uint32_t result = combine(p ? ColourOf(p[x]) : fixedPattern, s ? ColourOf(s[x]) : fixedSource,
                                           OnWhite(out));
            out = 0xFF000000u | (result & 0xFFFFFFu);
        }
    }
}

} // namespace pictures::metafile
