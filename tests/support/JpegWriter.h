#pragma once
#include <string>

#include <QImage>

namespace testsupport {

// The picture as a JPEG written by libjpeg at quality 90, its colour sampled once per hSampling x vSampling
// pixels (1 or 2 each), baseline or progressive.
std::string WriteJpeg(const QImage& picture, int hSampling, int vSampling, bool progressive);

} // namespace testsupport
