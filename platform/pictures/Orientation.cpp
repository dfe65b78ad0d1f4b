#include <QTransform>

#include "platform/pictures/PictureFormat.h"

namespace platform::pictures {

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

QImage Upright(QImage image, int orientation)
{
    auto turned = [](const QImage& picture, int degrees) { return picture.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return turned(image, 180);
    case 4: return image.mirrored(false, true);
    case 5: return turned(image, 90).mirrored(true, false);
    case 6: return turned(image, 90);
    case 7: return turned(image, 90).mirrored(false, true);
    case 8: return turned(image, 270);
    default: return image;
    }
}

} // namespace platform::pictures
