#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QRect>

namespace testsupport {

// An enhanced metafile of 24x12 pixels: a red ellipse filling a white page. Drawn at any size its edge is a
// pixel or two wide; a picture drawn at its own size and enlarged shows each pixel of the edge as a block.
inline QByteArray EllipseMetafile()
{
    const auto longs = [](std::initializer_list<std::int64_t> values) {
        std::string out;
        for (std::int64_t value : values)
            for (int i = 0; i < 4; ++i)
                out += char((std::uint64_t(value) >> (8 * i)) & 0xff);
        return out;
    };
    std::string records;
    const auto add = [&](std::int64_t kind, const std::string& params) {
        records += longs({kind, std::int64_t(8 + params.size())}) + params;
    };
    add(39, longs({1, 0, 0xFFFFFF, 0})); // white brush
    add(37, longs({1}));
    add(37, longs({0x80000008})); // no outline
    add(43, longs({0, 0, 24, 12}));
    add(39, longs({2, 0, 0x0000FF, 0})); // red brush
    add(37, longs({2}));
    add(42, longs({0, 0, 24, 12}));
    // The frame is 24x12 pixels of 96 an inch, in hundredths of a millimetre.
    const std::string header = longs({0, 0, 23, 11, 0, 0, 635, 317, 0x464D4520, 0x10000, 0, 0})
                               + std::string("\x10\0\0\0", 4) + longs({0, 0, 0, 960, 960, 254, 254});
    const std::string file = longs({1, std::int64_t(8 + header.size())}) + header + records
                             + longs({14, 20, 0, 16, 20});
    return QByteArray::fromStdString(file);
}

// The pixels of an area of the picture that are neither white nor red: the ellipse's edge, as wide as it is
// drawn.
inline int EllipseEdgePixels(const QImage& picture, const QRect& area)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int edge = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = rgb.pixel(x, y) & 0xFFFFFF;
            edge += pixel != 0xFFFFFF && pixel != 0xFF0000;
        }
    return edge;
}

} // namespace testsupport
