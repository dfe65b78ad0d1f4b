#include "support/JpegWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

std::string WriteJpeg(const QImage& picture, int hSampling, int vSampling, bool progressive)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = hSampling;
    info.comp_info[0].v_samp_factor = vSampling;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

std::string WriteCmykJpeg(const QImage& picture, bool adobeMarker)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.write_Adobe_marker = adobeMarker;
    info.write_JFIF_header = !adobeMarker;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < picture.width(); ++x) {
            // Inverted inks: the stored black is the lightest channel, each colour ink what is left of it.
            const QRgb colour = picture.pixel(x, int(info.next_scanline));
            const int light = std::max({qRed(colour), qGreen(colour), qBlue(colour)});
            auto ink = [light](int channel) { return light == 0 ? 0 : (channel * 255 + light / 2) / light; };
            unsigned char* inks = row.data() + std::size_t(x) * 4;
            inks[0] = static_cast<unsigned char>(ink(qRed(colour)));
            inks[1] = static_cast<unsigned char>(ink(qGreen(colour)));
            inks[2] = static_cast<unsigned char>(ink(qBlue(colour)));
            inks[3] = static_cast<unsigned char>(light);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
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
