#pragma once
#include <string>

#include <QByteArray>
#include <QImage>

namespace testsupport {

// The picture as a JPEG written by libjpeg at quality 90, its colour sampled once per hSampling x vSampling
// pixels (1 or 2 each), baseline or progressive.
std::string WriteJpeg(const QImage& picture, int hSampling, int vSampling, bool progressive);

// The picture as a four-channel JPEG at quality 90, its inks inverted as Photoshop stores them, with the
// Adobe marker that says so or, as some other writers leave it, with only a JFIF marker.
std::string WriteCmykJpeg(const QImage& picture, bool adobeMarker);

// The JPEG with an Exif block of the given orientation (1 to 8) right after its start-of-image marker.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

} // namespace testsupport
