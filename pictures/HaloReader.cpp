#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "pictures/PictureFile.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureRows.h"
#include "pictures/SourceReader.h"

// Dr. Halo pictures: run-length encoded rows of palette indices in the .cut file, with the colours in a
// .pal file of the same name beside it. Without that file the indices are shown as a grey ramp. Rows go into
// the held size as they are unpacked.
namespace pictures {
namespace {

constexpr std::size_t kPaletteBlock = 512;
constexpr std::size_t kPaletteHeader = 40;

// Rows: a 16-bit byte count, then codes: 0 ends the row; the low seven bits count pixels, repeated
// from one byte when the high bit is set, copied from as many bytes when it is clear. Pixels a row leaves
// out keep index 0.
void UnpackRow(SourceReader& in, std::uint8_t* out, int width)
{
    const std::uint8_t* field = TakeBeforeEnd(in, 2);
    const std::uint64_t length = std::uint64_t(field[0] | (field[1] << 8));
    ByteReader row(TakeBeforeEnd(in, length), std::size_t(length));
    std::fill(out, out + width, 0);
    int x = 0;
    while (!row.atEnd()) {
        std::uint8_t code = row.u8();
        if (code == 0)
            break;
        int count = code & 0x7f;
        if (x + count > width)
            Fail("run beyond the end of a row");
        if (code & 0x80)
            std::memset(out + x, row.u8(), std::size_t(count));
        else
            std::memcpy(out + x, row.take(std::uint64_t(count)), std::size_t(count));
        x += count;
    }
}

QByteArray CompanionPalette(const std::string& path)
{
    if (path.empty())
        return {};
    constexpr std::int64_t kMaxPaletteBytes = 64 * 1024;
    QFileInfo picture(QString::fromStdString(path));
    for (const char* suffix : {".pal", ".PAL", ".Pal"}) {
        const QString palette = picture.path() + "/" + picture.completeBaseName() + suffix;
        try {
            QByteArray bytes = ReadPictureFile(palette.toStdString(), kMaxPaletteBytes);
            if (!bytes.isEmpty())
                return bytes;
        } catch (const FormatError&) {
            // Missing, too large or no regular file: the next spelling may still be there.
        }
    }
    return {};
}

// The palette file keeps 16-bit red, green and blue triples in 512-byte blocks; a triple never spans
// two blocks, and each channel is scaled by its own maximum.
std::vector<QRgb> ReadPalette(const QByteArray& bytes)
{
    ByteReader in(bytes);
    if (in.u8() != 'A' || in.u8() != 'H')
        Fail("the palette file is not a Dr. Halo palette");
    in.skip(2 + 2 + 1 + 1 + 2 + 2);
    int maxIndex = in.s16le();
    int maxRed = in.s16le(), maxGreen = in.s16le(), maxBlue = in.s16le();
    if (maxIndex < 0 || maxIndex > 255 || maxRed <= 0 || maxGreen <= 0 || maxBlue <= 0)
        Fail("the palette file's header is damaged");
    in.seek(kPaletteHeader);
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    for (int i = 0; i <= maxIndex; ++i) {
        if (kPaletteBlock - in.position() % kPaletteBlock < 6)
            in.seek((in.position() / kPaletteBlock + 1) * kPaletteBlock);
        auto channel = [&in](int maximum) { return std::clamp(in.s16le() * 255 / maximum, 0, 255); };
        int red = channel(maxRed), green = channel(maxGreen), blue = channel(maxBlue);
        palette[std::size_t(i)] = qRgb(red, green, blue);
    }
    return palette;
}

// The ramp runs from black at index 0 to white at the highest index the rows use, which they are unpacked
// for, as far as the file holds them.
std::vector<QRgb> GreyRamp(SourceReader rows, int width, int height)
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    int top = 1;
    try {
        for (int y = 0; y < height; ++y) {
            UnpackRow(rows, indices.data(), width);
            top = std::max<int>(top, *std::max_element(indices.begin(), indices.end()));
        }
    } catch (const DataEnded&) {
    }
    std::vector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i) {
        int grey = std::min(255, i * 255 / top);
        ramp[std::size_t(i)] = qRgb(grey, grey, grey);
    }
    return ramp;
}

} // namespace

QImage ReadHalo(const PictureInput& input)
{
    SourceReader in(input.source);
    int width = in.u16le();
    int height = in.u16le();
    in.u16le();
    const HeldSize held = HeldFor(input, width, height);
    // Each row holds at least its length; a run of two bytes makes at most 127 pixels.
    CheckStoredRoom(width, height, in.remaining(), 127.0 / 2);

    QByteArray paletteFile = CompanionPalette(input.path);
    std::vector<QRgb> palette = paletteFile.isEmpty() ? GreyRamp(in, width, height) : ReadPalette(paletteFile);
    PictureRows rows(width, height, held, RowAlpha::None);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    return rows.Read([&](PictureRows& r) {
        UnpackRow(in, indices.data(), width);
        if (r.keepsNextRow()) {
            QRgb* line = r.nextRow();
            for (int x = 0; x < width; ++x)
                line[x] = palette[indices[std::size_t(x)]];
        }
        r.rowDone();
    });
}

} // namespace pictures
