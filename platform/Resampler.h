#pragma once
#include <QImage>

namespace platform {

// The seven resampling filters, in the order the settings number them.
enum class ResampleFilter { Box = 0, Triangle, Hermite, Bell, Spline, Lanczos3, Mitchell };

// Resamples a picture to exactly width x height with a separable filter. Shrinking widens the filter's
// support by the scale so every source pixel contributes; edges clamp, so no colour bleeds in.
// A null image or an empty target gives a null image.
QImage Resample(const QImage& source, int width, int height, ResampleFilter filter);

} // namespace platform
