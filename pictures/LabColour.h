#pragma once
#include <QColor>

// CIE L*a*b* as pictures keep it, relative to the D50 white, turned into sRGB: Photoshop documents and TIFF
// pages in Lab share it, so neutral greys come out neutral.
namespace pictures {

// lightness runs from 0 to 100; a and b are the colour differences, about -128 to 127.
QRgb LabToRgb(double lightness, double a, double b);

} // namespace pictures
