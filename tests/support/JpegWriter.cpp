#include "support/JpegWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

namespace {

// Compresses height rows of the given colour space; configure sets the choices after the defaults, row
// fills the samples of one row.
std::string Compress(int width, int height, int components, J_COLOR_SPACE space,
                     const std::function<void(jpeg_compress_struct&)>& configure,
                     const std::function<void(int y, unsigned char* samples)>& row)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> samples(std::size_t(width) * std::size_t(components));
    while (info.next_scanline < info.image_height) {
        row(int(info.next_scanline), samples.data());
        JSAMPROW pointer = samples.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

} // namespace

std::string WriteJpeg(const QImage& picture, int hSampling, int vSampling, bool progressive)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    return Compress(
        rgb.width(), rgb.height(), 3, JCS_RGB,
        [&](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = hSampling;
            info.comp_info[0].v_samp_factor = vSampling;
            if (progressive)
                jpeg_simple_progression(&info);
        },
        [&](int y, unsigned char* samples) {
            std::memcpy(samples, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
        });
}

std::string WriteCmykJpeg(const QImage& picture, bool adobeMarker)
{
    return Compress(
        picture.width(), picture.height(), 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            info.write_Adobe_marker = adobeMarker;
            info.write_JFIF_header = !adobeMarker;
        },
        [&](int y, unsigned char* samples) {
            for (int x = 0; x < picture.width(); ++x) {
                // Inverted inks: the stored black is the lightest channel, each colour ink what is left of it.
                const QRgb colour = picture.pixel(x, y);
                const int light = std::max({qRed(colour), qGreen(colour), qBlue(colour)});
                auto ink = [light](int channel) { return light == 0 ? 0 : (channel * 255 + light / 2) / light; };
                unsigned char* inks = samples + std::size_t(x) * 4;
                inks[0] = static_cast<unsigned char>(ink(qRed(colour)));
                inks[1] = static_cast<unsigned char>(ink(qGreen(colour)));
                inks[2] = static_cast<unsigned char>(ink(qBlue(colour)));
                inks[3] = static_cast<unsigned char>(light);
            }
        });
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(6, '\0');
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + exif + jpeg.mid(2);
}

} // namespace testsupport
