#pragma once
#include <QImage>

namespace testsupport {

// Colour that changes from every pixel to the next in both directions, in each channel differently, so that
// a pixel from the wrong place, or colour upsampled differently, shows.
inline QRgb DetailColour(int x, int y, bool transparent)
{
    return qRgba((x * 37 + y * 11) % 256, (x * x + y * 7) % 256, (x * 5 + y * y * 3) % 256,
                 transparent ? 40 + (x * 3 + y * 5) % 216 : 255);
}

inline QImage DetailedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, DetailColour(x, y, false));
    return picture;
}

} // namespace testsupport
