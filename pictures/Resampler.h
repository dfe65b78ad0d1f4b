#pragma once
#include <QImage>
#include <QRect>

namespace pictures {

// The seven resampling filters, in the order the settings number them.
enum class ResampleFilter { Box = 0, Triangle, Hermite, Bell, Spline, Lanczos3, Mitchell };

// The filter's customary support radius, used when a resample is asked for with radius 0:
// box 0.5, triangle 1, Hermite 1, bell 1.5, spline 2, Lanczos3 3, Mitchell 2.
double DefaultRadius(ResampleFilter filter);

// Resamples a picture to exactly width x height with a separable filter of the given radius (0 or less: the
// filter's own; another radius, up to 64, stretches the filter's shape to reach that far). Shrinking widens the support
// by the scale so every source pixel contributes; edges clamp, so no colour bleeds in. A source with alpha
// keeps it (Format_ARGB32, or Format_ARGB32_Premultiplied for a premultiplied source); any other source
// gives Format_RGB32. A null image or an empty target gives a null image.
QImage Resample(const QImage& source, int width, int height, ResampleFilter filter, double radius = 0.0);

// Only the part `window` of the width x height result (cut to the result), made without the rest: every
// pixel is the one Resample gives there, and only the part takes memory. An empty part gives a null image.
QImage ResamplePart(const QImage& source, int width, int height, const QRect& window, ResampleFilter filter,
                    double radius = 0.0);

namespace detail {
// The same with a chosen set of inner loops and number of threads (0: as many as the picture's size is
// worth), so tests and benchmarks can compare them on one machine; a null window is the whole result.
enum class ResampleKernel { Best, Sse2, Portable };
QImage Resample(const QImage& source, int width, int height, ResampleFilter filter, double radius,
                ResampleKernel kernel, int threads = 0, QRect window = QRect());
} // namespace detail

} // namespace pictures
