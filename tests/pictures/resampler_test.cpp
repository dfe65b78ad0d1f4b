/*
 * Tests the resampler through the public Resample and ResamplePart, and through detail::Resample,
 * where the inner loop (Best, Sse2 or Portable) can be chosen. Every source picture is built in
 * place (one-colour fills, seeded noise, a ramp, a dot, alpha patterns), so each expected value
 * follows from how it was made. The checks cover exact output size and format, identical pixels
 * across kernels and between whole and windowed runs, edge clamping, alpha handling, the effect of
 * the radius, and null or degenerate input.
 */
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "pictures/Resampler.h"

using pictures::ResampleFilter;
using pictures::detail::ResampleKernel;

namespace {

// All seven filters; every filter test below loops over this list.
constexpr ResampleFilter kFilters[] = {ResampleFilter::Box,    ResampleFilter::Triangle, ResampleFilter::Hermite,
                                       ResampleFilter::Bell,   ResampleFilter::Spline,   ResampleFilter::Lanczos3,
                                       ResampleFilter::Mitchell};
// The inner loops whose results must agree pixel for pixel.
constexpr ResampleKernel kKernels[] = {ResampleKernel::Best, ResampleKernel::Sse2, ResampleKernel::Portable};

// Defaults to RGB32; the alpha tests pass ARGB32 explicitly.
QImage filled(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// The same seed always gives the same picture, since mt19937's sequence is fixed by the standard.
// Alpha is forced to 0xFF, and only the low 24 bits are random.
QImage noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return image;
}

// Exact equality, with no tolerance.
bool allPixels(const QImage& image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != color)
                return false;
    return true;
}

TEST(Resampler, EveryFilterKeepsAOneColourPictureOneColourAtTheExactSize)
{
    struct Case {
        QSize from;
        QSize to;
    };
    // The sizes cover 1x1, single rows and columns, large shrinks such as 640x480 to 17x5,
    // enlargement to 1000x3, and 250x250 to 249x251, which shrinks one axis while growing the
    // other.
    const Case cases[] = {
        {{1, 1}, {1, 1}},   {{1, 1}, {37, 23}},  {{9, 1}, {1, 12}},    {{1, 40}, {3, 1}},  {{640, 480}, {17, 5}},
        {{33, 21}, {99, 80}}, {{300, 2}, {1, 1}}, {{5, 5}, {1000, 3}}, {{250, 250}, {249, 251}},
    };
    const QRgb color = qRgb(201, 37, 120);
    for (ResampleKernel kernel : kKernels)
        for (ResampleFilter filter : kFilters)
            for (const Case& c : cases) {
                const QImage result = pictures::detail::Resample(filled(c.from.width(), c.from.height(), color),
                                                                 c.to.width(), c.to.height(), filter, 0, kernel);
                ASSERT_EQ(result.size(), c.to) << static_cast<int>(filter);
                EXPECT_EQ(result.format(), QImage::Format_RGB32);
                // The fill colour must come back exactly, with not even one unit of rounding at
                // any pixel, for every kernel, filter and size.
                EXPECT_TRUE(allPixels(result, color)) << "filter " << static_cast<int>(filter) << " kernel "
                                                      << static_cast<int>(kernel) << " from " << c.from.width() << "x"
                                                      << c.from.height() << " to " << c.to.width() << "x"
                                                      << c.to.height();
            }
}

TEST(Resampler, AllInnerLoopsGiveTheSamePixels)
{
    // One fixed 203x117 noise picture. Targets include enlargement, shrinking, and a 203x1 result
    // that keeps the width.
    const QImage source = noise(203, 117, 7);
    for (ResampleFilter filter : kFilters)
        for (QSize to : {QSize(61, 40), QSize(50, 30), QSize(25, 14), QSize(450, 300), QSize(203, 1)}) {
            const QImage best = pictures::detail::Resample(source, to.width(), to.height(), filter, 0,
                                                           ResampleKernel::Best);
            // QImage equality compares every pixel, so any difference between kernels fails.
            EXPECT_EQ(best, pictures::detail::Resample(source, to.width(), to.height(), filter, 0, ResampleKernel::Sse2))
                << static_cast<int>(filter);
            EXPECT_EQ(best,
                      pictures::detail::Resample(source, to.width(), to.height(), filter, 0, ResampleKernel::Portable))
                << static_cast<int>(filter);
            // The same call with the extra argument 3 must also give identical pixels.
            EXPECT_EQ(best,
                      pictures::detail::Resample(source, to.width(), to.height(), filter, 0, ResampleKernel::Best, 3))
                << static_cast<int>(filter);
        }
}

TEST(Resampler, APartIsExactlyThatPartOfTheWholeResult)
{
    // Alpha is set to (x * 9 + y) % 256, so it varies across the picture: pixel (10, 3) gets 93.
    QImage translucent = noise(97, 61, 11).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xFFFFFFu) | (static_cast<QRgb>((x * 9 + y) % 256) << 24));
    struct Case {
        const char* what;
        QImage source;
        QSize to;
        QRect window;
    };
    // The windows include the full result, an inner rectangle, the single last pixel, a one-column
    // strip, and a strong shrink from 400x300.
    const Case cases[] = {
        {"the whole", noise(97, 61, 3), {150, 90}, {0, 0, 150, 90}},
        {"an inner part, enlarged", noise(97, 61, 3), {150, 90}, {33, 17, 40, 29}},
        {"the bottom right corner", noise(97, 61, 3), {150, 90}, {149, 89, 1, 1}},
        {"a shrink that averages blocks first", noise(400, 300, 4), {41, 29}, {7, 3, 30, 20}},
        {"one column of a slight shrink", noise(97, 61, 5), {95, 60}, {50, 0, 1, 60}},
        {"transparency", translucent, {120, 70}, {10, 30, 90, 40}},
    };
    for (const Case& c : cases)
        for (ResampleFilter filter : kFilters)
            for (ResampleKernel kernel : kKernels) {
                SCOPED_TRACE(std::string(c.what) + ", filter " + std::to_string(static_cast<int>(filter)));
                const QImage whole = pictures::detail::Resample(c.source, c.to.width(), c.to.height(), filter, 0, kernel);
                const QImage part = pictures::detail::Resample(c.source, c.to.width(), c.to.height(), filter, 0, kernel,
                                                               3, c.window);
                // The part must equal the same rectangle cut from the whole result, pixel for
                // pixel.
                ASSERT_EQ(part, whole.copy(c.window));
            }

    const QImage source = noise(50, 40, 6);
    const QImage whole = pictures::Resample(source, 80, 60, ResampleFilter::Mitchell);
    // Against the 80x60 result, the window (-20, 50, 40, 30) keeps x 0 to 19 and y 50 to 59, the
    // rectangle (0, 50, 20, 10).
    EXPECT_EQ(pictures::ResamplePart(source, 80, 60, QRect(-20, 50, 40, 30), ResampleFilter::Mitchell),
              whole.copy(0, 50, 20, 10))
        << "a window reaching outside is cut to the result";
    // A window starting at x 80 lies wholly outside an 80-wide result.
    EXPECT_TRUE(pictures::ResamplePart(source, 80, 60, QRect(80, 0, 5, 5), ResampleFilter::Mitchell).isNull());
}

TEST(Resampler, ARampStaysARampAtEveryScale)
{
    // Each output pixel takes the value the ramp has under its centre, also when a large shrink averages
    // blocks first; only the pixels next to the edges may differ.
    constexpr int kWidth = 701;
    // Red is x * 255 / 700 in integers, so column 350 has 127 and column 700 has 255.
    QImage ramp(kWidth, 6, QImage::Format_RGB32);
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < 6; ++y)
            ramp.setPixel(x, y, qRgb(x * 255 / (kWidth - 1), 0, 0));
    for (ResampleFilter filter : kFilters)
        for (int width : {64, 100, 233, 350, 1400}) {
            const QImage result = pictures::Resample(ramp, width, 3, filter);
            const double step = static_cast<double>(kWidth) / width;
            // Width 64 gives step 10.95 and margin 5; width 1400 gives step about 0.5, so 1 / step
            // is about 2 and the margin is 8.
            const int margin = static_cast<int>(4 * std::max(1.0, 1.0 / step)) + 1;
            for (int x = margin; x < width - margin; ++x) {
                // Maps the output pixel's centre into source coordinates: at width 1400, x = 100
                // gives 100.5 * 0.5007 - 0.5, about 49.82.
                const double centre = (x + 0.5) * step - 0.5;
                EXPECT_NEAR(qRed(result.pixel(x, 1)), centre * 255 / (kWidth - 1), 2.5)
                    << "filter " << static_cast<int>(filter) << " width " << width << " at " << x;
            }
        }
}

TEST(Resampler, EdgesClampSoNothingBleedsInFromOutside)
{
    // Black left quarter, white elsewhere: the outer columns of the result stay pure.
    QImage source = filled(400, 50, qRgb(255, 255, 255));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            source.setPixel(x, y, qRgb(0, 0, 0));
    for (ResampleFilter filter : kFilters)
        for (int width : {97, 400, 1203}) {
            // The columns are checked on every row of the 13-row result.
            const QImage result = pictures::Resample(source, width, 13, filter);
            for (int y = 0; y < 13; ++y) {
                // The outermost columns must be exactly black and exactly white, at every width.
                EXPECT_EQ(result.pixel(0, y), qRgb(0, 0, 0)) << static_cast<int>(filter) << " " << width;
                EXPECT_EQ(result.pixel(width - 1, y), qRgb(255, 255, 255)) << static_cast<int>(filter) << " " << width;
            }
        }
}

TEST(Resampler, AlphaIsKeptAndTransparentPixelsLendNoColour)
{
    // A uniform half-transparent picture: alpha must stay exactly 128, and the colour within 2 per
    // channel.
    const QImage half = filled(20, 20, qRgba(10, 200, 90, 128), QImage::Format_ARGB32);
    const QImage smaller = pictures::Resample(half, 7, 9, ResampleFilter::Lanczos3);
    ASSERT_EQ(smaller.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = smaller.pixel(x, y);
            EXPECT_EQ(qAlpha(p), 128);
            EXPECT_NEAR(qRed(p), 10, 2);
            EXPECT_NEAR(qGreen(p), 200, 2);
            EXPECT_NEAR(qBlue(p), 90, 2);
        }

    // Invisible red beside opaque blue: the blue side never turns red.
    QImage mixed = filled(40, 10, qRgba(255, 0, 0, 0), QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            mixed.setPixel(x, y, qRgba(0, 0, 255, 255));
    for (ResampleFilter filter : kFilters) {
        const QImage result = pictures::Resample(mixed, 13, 4, filter);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 13; ++x)
                if (qAlpha(result.pixel(x, y)) > 8) {
                    EXPECT_EQ(qRed(result.pixel(x, y)), 0) << static_cast<int>(filter) << " at " << x << "," << y;
                }
        // The far corners keep their sources exactly: fully transparent on the left, opaque blue
        // on the right.
        EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);
        EXPECT_EQ(result.pixel(12, 3), qRgba(0, 0, 255, 255));
    }
}

TEST(Resampler, ALargerRadiusReachesFurther)
{
    // One white pixel in the middle of black; lit pixels in the 45x45 enlargement measure how far
    // the filter reaches.
    QImage dot = filled(15, 15, qRgb(0, 0, 0));
    dot.setPixel(7, 7, qRgb(255, 255, 255));
    auto litPixels = [](const QImage& image) {
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += qRed(image.pixel(x, y)) > 0;
        return lit;
    };
    for (ResampleFilter filter : kFilters) {
        const int own = litPixels(pictures::Resample(dot, 45, 45, filter));
        // Leaving out the radius must light the same pixels as passing DefaultRadius.
        EXPECT_EQ(own, litPixels(pictures::Resample(dot, 45, 45, filter, pictures::DefaultRadius(filter))));
        // Doubling the radius must light strictly more pixels.
        EXPECT_GT(litPixels(pictures::Resample(dot, 45, 45, filter, 2 * pictures::DefaultRadius(filter))), own)
            << static_cast<int>(filter);
    }
}

TEST(Resampler, HugeOrMissingRadiusStillGivesThePicture)
{
    const QImage picture = filled(300, 200, qRgb(9, 99, 199));
    // A very large, infinite, NaN or negative radius must still give the fill colour exactly.
    for (double radius : {1e9, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -3.0})
        EXPECT_TRUE(allPixels(pictures::Resample(picture, 40, 30, ResampleFilter::Lanczos3, radius), qRgb(9, 99, 199)))
            << radius;
}

TEST(Resampler, NullSourceOrEmptyTargetGivesANullPicture)
{
    // A null source, a zero width or a negative height each give a null picture.
    EXPECT_TRUE(pictures::Resample(QImage(), 10, 10, ResampleFilter::Box).isNull());
    EXPECT_TRUE(pictures::Resample(filled(4, 4, 0xFF000000u), 0, 10, ResampleFilter::Box).isNull());
    EXPECT_TRUE(pictures::Resample(filled(4, 4, 0xFF000000u), 10, -1, ResampleFilter::Box).isNull());
}

TEST(Resampler, OtherFormatsComeOutAsRgb32)
{
    QImage gray(30, 20, QImage::Format_Grayscale8);
    gray.fill(77);
    // A Grayscale8 source comes out as RGB32, with grey 77 kept exactly.
    const QImage result = pictures::Resample(gray, 11, 7, ResampleFilter::Mitchell);
    EXPECT_EQ(result.format(), QImage::Format_RGB32);
    EXPECT_TRUE(allPixels(result, qRgb(77, 77, 77)));
}

} // namespace
