#include "platform/pictures/PictureFormat.h"

// The first Animator's still pictures (.pic) and cels (.cel), which share one layout: a 32-byte header,
// a 256-colour palette of 6-bit VGA values, then one byte per pixel, top row first.
namespace platform::pictures {

QImage ReadAutodesk(const PictureInput& input)
{
    constexpr std::uint16_t kMagic = 0x9119;
    ByteReader in(input.bytes);
    if (in.u16le() != kMagic)
        Fail("not an Autodesk Animator picture");
    int width = in.u16le();
    int height = in.u16le();
    in.skip(4); // placement on the screen
    int bits = in.u8();
    int compression = in.u8();
    in.skip(4 + 16); // stored size, reserved
    if (bits != 8 || compression != 0)
        Fail("unsupported Autodesk Animator picture layout");
    CheckDimensions(width, height);

    const std::uint8_t* vga = in.take(768);
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
        auto widen = [](std::uint8_t six) { return (six & 63) * 255 / 63; };
        palette[i] = qRgb(widen(vga[3 * i]), widen(vga[3 * i + 1]), widen(vga[3 * i + 2]));
    }
    const std::uint8_t* pixels = in.take(std::uint64_t(width) * height);
    QImage image = NewImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = palette[pixels[std::size_t(y) * width + x]];
    }
    return image;
}

} // namespace platform::pictures
