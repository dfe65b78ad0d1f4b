#include "components/KyvFXPictureDraw.h"

#include <exception>

#include <QPainter>

#include "pictures/Resampler.h"

void DrawFXPicture(QImage& bitmap, const QImage& picture, const QRect& target, TKyvFXStretchFilter filter,
                   float radius)
{
    if (target.isEmpty() || !target.intersects(bitmap.rect()))
        return;
    // Only the part inside the bitmap is resampled: a picture far larger than the screen costs no more.
    const QRect visible = target & bitmap.rect();
    QImage scaled;
    QPoint at = visible.topLeft();
    if (filter != filtOriginal) {
        try {
            if (target.size() == picture.size()) {
                scaled = picture;
                at = target.topLeft();
            } else {
                // The resampler keeps alpha only for ARGB32 sources, so transparent pictures stay transparent.
                const auto format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
                const QImage source = picture.format() == format ? picture : picture.convertToFormat(format);
                if (!source.isNull())
                    scaled = pictures::ResamplePart(source, target.width(), target.height(),
                                                    visible.translated(-target.topLeft()),
                                                    static_cast<pictures::ResampleFilter>(filter),
                                                    static_cast<double>(radius));
            }
        } catch (const std::exception&) {
            scaled = QImage();
        }
    }
    QPainter painter(&bitmap);
    if (scaled.isNull()) {
        // The plain stretch: filtOriginal, and the way out when resampling failed or ran out of memory.
        painter.drawImage(target, picture);
    } else {
        painter.drawImage(at, scaled);
    }
}
