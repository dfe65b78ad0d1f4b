#pragma once
#include <string>

#include <QByteArray>
#include <QImage>

namespace testsupport {

// The picture as a JPEG written by libjpeg at quality 90, its colour sampled once per hSampling x vSampling
// pixels (1 or 2 each), baseline or progressive.
std::string WriteJpeg(const QImage& picture, int hSampling, int vSampling, bool progressive);

// The JPEG with an Exif block of the given orientation (1 to 8) right after its start-of-image marker.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

} // namespace testsupport
