#pragma once
#include <QImage>

namespace platform {

// The seven resampling filters, in the order the settings number them.
enum class ResampleFilter { Box = 0, Triangle, Hermite, Bell, Spline, Lanczos3, Mitchell };

// The filter's customary support radius, used when a resample is asked for with radius 0:
// box 0.5, triangle 1, Hermite 1, bell 1.5, spline 2, Lanczos3 3, Mitchell 2.
double DefaultRadius(ResampleFilter filter);

// Resamples a picture to exactly width x height with a separable filter of the given radius (0 or less: the
// filter's own). Shrinking widens the filter's support by the scale so every source pixel contributes;
// edges clamp, so no colour bleeds in. An ARGB32 source keeps its alpha (Format_ARGB32 result); any other
// source gives Format_RGB32. A null image or an empty target gives a null image.
QImage Resample(const QImage& source, int width, int height, ResampleFilter filter, double radius = 0.0);

} // namespace platform
