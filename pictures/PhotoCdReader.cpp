#include <algorithm>
#include <array>

#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Kodak Photo CD image packs. The three smallest resolutions (Base/16, Base/4 and Base) are stored
// uncompressed at fixed places; the larger ones need Huffman tables and are left out. The smallest
// stored resolution that still covers the caller's target is read, its rows going into the held size turned
// upright as they come.
namespace pictures {
namespace {

struct Resolution {
    std::uint32_t offset;
    int width, height;
};

constexpr std::array<Resolution, 3> kResolutions{{
    {0x2000, 192, 128},  // Base/16
    {0xB800, 384, 256},  // Base/4
    {0x30000, 768, 512}, // Base
}};

constexpr std::uint32_t kSignatureOffset = 0x800;
constexpr std::uint32_t kOrientationOffset = 0xE02;

Resolution Choose(QSize target, bool turned)
{
    if (!target.isValid() || target.isEmpty())
        return kResolutions.back();
    for (const Resolution& r : kResolutions) {
        int width = turned ? r.height : r.width;
        int height = turned ? r.width : r.height;
        if (width >= target.width() && height >= target.height())
            return r;
    }
    return kResolutions.back();
}

// PhotoYCC to RGB: luma and the two chroma differences were stored scaled and offset for film's range.
QRgb YccToRgb(int y, int c1, int c2)
{
    double luma = 1.3584 * y;
    double chroma1 = 2.2179 * (c1 - 156);
    double chroma2 = 1.8215 * (c2 - 137);
    auto clamp = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    return qRgb(clamp(luma + chroma2), clamp(luma - 0.194 * chroma1 - 0.509 * chroma2), clamp(luma + chroma1));
}

// The orientation counts quarter turns anticlockwise that the picture was stored with; as OrientedRows
// takes it, the turn that stands it upright again.
int Orientation(int quarterTurns)
{
    constexpr int kOrientations[] = {1, 8, 3, 6};
    return kOrientations[quarterTurns & 3];
}

} // namespace

QImage ReadPhotoCd(const PictureInput& input)
{
    SourceReader in(input.source);
    in.seek(kSignatureOffset);
    if (std::memcmp(in.take(7), "PCD_IPI", 7) != 0)
        Fail("not a Photo CD image pack");
    in.seek(kOrientationOffset);
    int quarterTurns = in.u8() & 3;
    Resolution r = Choose(input.targetSize, quarterTurns % 2 == 1);
    const int orientation = Orientation(quarterTurns);
    const HeldSize held = HeldFor(input, r.width, r.height, orientation);
    // The picture's own size is Base's, the largest read here, whichever resolution is read.
    const Resolution base = kResolutions.back();
    input.TellSize(quarterTurns % 2 == 1 ? QSize(base.height, base.width) : QSize(base.width, base.height));

    // Each pair of rows: two rows of luma, then one row each of the two chroma channels at half width.
    if (r.offset > in.size())
        Fail("truncated data");
    in.seek(r.offset);
    PictureRows rows(r.width, r.height, held, RowAlpha::None, orientation);
    return rows.Read([&](PictureRows& pair) {
        const std::uint8_t* data = TakeBeforeEnd(in, std::uint64_t(r.width) * 3);
        const std::uint8_t* chroma1 = data + 2 * std::size_t(r.width);
        const std::uint8_t* chroma2 = chroma1 + r.width / 2;
        for (int half = 0; half < 2; ++half) {
            const std::uint8_t* luma = data + std::size_t(half) * r.width;
            if (pair.keepsNextRow()) {
                QRgb* line = pair.nextRow();
                for (int x = 0; x < r.width; ++x)
                    line[x] = YccToRgb(luma[x], chroma1[x / 2], chroma2[x / 2]);
            }
            pair.rowDone();
        }
    });
}

} // namespace pictures
