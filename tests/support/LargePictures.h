#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Pictures written from the formats' published layouts: of any size in few bytes, each of one flat colour,
// so what a reader makes of a picture too large to hold whole can be tested without a large file; and
// small ones of any content in layouts the fixture tools do not write.
namespace testsupport {

// A baseline JPEG with its colour sampled once per 2x2 pixels, as cameras store it, of one colour given
// as luma and the two colour differences (0 to 255 each).
std::string FlatJpeg(int width, int height, int luma, int blueDifference, int redDifference);

// The start of a progressive JPEG of width x height with three full-resolution components: the header
// and an empty first scan, which is all a decoder needs to plan the whole picture.
std::string ProgressiveJpegStart(int width, int height);

// A white black-and-white PNG, plain or interlaced.
std::string WhitePng(int width, int height, bool interlaced);

// The header of an 8-bit RGB PNG of width x height, an empty image data chunk and its end: a picture its
// file cannot hold.
std::string PngPromise(int width, int height);

// An 8-bit RGBA PNG, plain or interlaced, whose pixels colour(x, y) gives as 0xAARRGGBB.
std::string RgbaPng(int width, int height, bool interlaced, const std::function<std::uint32_t(int, int)>& colour);

// A white black-and-white TIFF, one strip packed with PackBits.
std::string WhiteTiff(int width, int height);

// An 8-bit RGB Photoshop document of one colour, its rows packed.
std::string FlatPhotoshop(int width, int height, int red, int green, int blue);

} // namespace testsupport
