#pragma once
#include <QImage>
#include <QRect>

#include "components/KyvFXImageTypes.h"

// Draws one picture onto rectangle `target` of `bitmap` as the FX image renders its pictures: resampled by
// `filter` with `radius` (0 the filter's own), or stretched plainly for filtOriginal and wherever resampling
// fails. Only the part of the target inside the bitmap is resampled.
void DrawFXPicture(QImage& bitmap, const QImage& picture, const QRect& target, TKyvFXStretchFilter filter,
                   float radius);
