#pragma once
#include <algorithm>

#include <QImage>

namespace testsupport {

// Averages blocks of factor x factor pixels, partial ones at the right and bottom edges included, each
// colour weighted by its opacity: what a picture read shrunk by whole blocks must come out as.
inline QImage BlockAverage(const QImage& picture, int factor)
{
    QImage reduced((picture.width() + factor - 1) / factor, (picture.height() + factor - 1) / factor,
                   QImage::Format_ARGB32);
    for (int by = 0; by < reduced.height(); ++by)
        for (int bx = 0; bx < reduced.width(); ++bx) {
            int sum[4] = {0, 0, 0, 0}, count = 0;
            for (int y = by * factor; y < std::min((by + 1) * factor, picture.height()); ++y)
                for (int x = bx * factor; x < std::min((bx + 1) * factor, picture.width()); ++x, ++count) {
                    const QRgb p = qPremultiply(picture.pixel(x, y));
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                }
            auto mean = [count](int total) { return (total + count / 2) / count; };
            reduced.setPixel(bx, by, qUnpremultiply(qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]))));
        }
    return reduced;
}

} // namespace testsupport
