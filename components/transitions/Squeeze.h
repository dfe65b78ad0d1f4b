#pragma once
#include <QImage>
#include <QRect>

namespace fxstrip {

// Copies `from` of `source` into `to` of `work` with nearest-pixel scaling, as a plain stretch draw does:
// each target pixel takes the source pixel under its centre, source column (2 x offset + 1) x source width
// / (2 x target width) of `from`, and alike for rows. Parts outside either image are left out.
void Squeeze(QImage& work, const QRect& to, const QImage& source, const QRect& from);

// The whole of `source` squeezed into `to`.
inline void Squeeze(QImage& work, const QRect& to, const QImage& source)
{
    Squeeze(work, to, source, source.rect());
}

} // namespace fxstrip
