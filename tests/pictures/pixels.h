#pragma once
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

// Checks of a decoded picture's pixels that the format tests share.
namespace pictures_pixels {

inline std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

struct Expected {
    QPoint at;
    QRgb colour; // compared whole, alpha included; a transparent pixel's colour is not compared
};

inline void ExpectPixels(const QImage& image, QSize size, const std::vector<Expected>& pixels, const std::string& what)
{
    ASSERT_EQ(image.size(), size) << what;
    for (const Expected& e : pixels) {
        const QRgb actual = image.pixel(e.at);
        if (qAlpha(e.colour) == 0)
            EXPECT_EQ(qAlpha(actual), 0) << what << " at " << e.at.x() << "," << e.at.y() << ": " << Hex(actual);
        else
            EXPECT_EQ(actual, e.colour) << what << " at " << e.at.x() << "," << e.at.y() << ": " << Hex(actual);
    }
}

} // namespace pictures_pixels
