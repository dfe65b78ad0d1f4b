#include "pictures/LabColour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pictures {
namespace {

// The sRGB encoding of a linear light level, by table: Lab pictures convert every pixel through it.
class SrgbEncoding {
public:
    SrgbEncoding()
    {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            double linear = double(i) / double(table_.size() - 1);
            double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            table_[i] = std::uint8_t(std::lround(encoded * 255));
        }
    }
    int operator()(double linear) const
    {
        double clamped = std::clamp(linear, 0.0, 1.0);
        return table_[std::size_t(std::lround(clamped * double(table_.size() - 1)))];
    }

private:
    std::array<std::uint8_t, 4096> table_{};
};

const SrgbEncoding kEncode;

} // namespace

// The matrix takes D50 XYZ to linear sRGB (Bradford adapted).
QRgb LabToRgb(double lightness, double a, double b)
{
    double fy = (lightness + 16.0) / 116.0;
    double fx = fy + a / 500.0;
    double fz = fy - b / 200.0;
    constexpr double kDelta = 6.0 / 29.0;
    auto inverse = [](double t) { return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0); };
    double x = 0.9642 * inverse(fx);
    double y = inverse(fy);
    double z = 0.8249 * inverse(fz);
    double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    return qRgb(kEncode(r), kEncode(g), kEncode(bl));
}

} // namespace pictures
