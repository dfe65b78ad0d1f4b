#pragma once
#include <QImage>

namespace testsupport {

// A picture of one colour in the FX image's own pixel format.
inline QImage Solid(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace testsupport
