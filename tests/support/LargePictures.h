#pragma once
#include <string>

// Pictures of any size in few bytes, each of one flat colour, written from the formats' published layouts:
// what a reader makes of a picture too large to hold whole can be tested without a large file.
namespace testsupport {

// A baseline JPEG with its colour sampled once per 2x2 pixels, as cameras store it, of one colour given
// as luma and the two colour differences (0 to 255 each).
std::string FlatJpeg(int width, int height, int luma, int blueDifference, int redDifference);

// The start of a progressive JPEG of width x height with three full-resolution components: the header
// and an empty first scan, which is all a decoder needs to plan the whole picture.
std::string ProgressiveJpegStart(int width, int height);

// A white black-and-white PNG, plain or interlaced.
std::string WhitePng(int width, int height, bool interlaced);

// A white black-and-white TIFF, one strip packed with PackBits.
std::string WhiteTiff(int width, int height);

// An 8-bit RGB Photoshop document of one colour, its rows packed.
std::string FlatPhotoshop(int width, int height, int red, int green, int blue);

} // namespace testsupport
