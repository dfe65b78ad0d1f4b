#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

// The picture readers and their format list. The list is the source of the picture file masks.

// Raised when a picture cannot be read; what() reads "<path>: cannot read: <reason>".
class PictureLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every extension a reader is registered for, without the dot, in the list's order:
// bmp, ico, wmf, emf, jfif, jpg, jpe, jpeg, rle, dib, win, vst, vda, tga, icb, tiff, tif, fax, eps, pcx,
// pcc, scr, rpf, rla, sgi, rgba, rgb, bw, psd, pdd, ppm, pgm, pbm, cel, pic, pcd, cut, psp, png.
const std::vector<std::string>& PictureExtensions();

// True when a reader is registered for the extension (no dot, any letter case).
bool CanLoadExtension(const std::string& extension);

// Loads a picture file, choosing the reader by the file's extension (when that reader refuses the file
// and its content plainly is another supported format, that format's reader). A valid targetSize
// smaller than the picture lets a reader decode at a reduced size that still covers targetSize in both
// directions (JPEG by DCT scaling, PNG, TIFF and Photoshop by averaging whole blocks, Photo CD by its
// stored resolutions, metafiles by drawing smaller).
// The result is a 32-bit image (ARGB32 where the picture has transparency, else RGB32); JPEG photographs
// are turned upright by their Exif orientation, and metafiles are drawn over a transparent background.
// A picture that would be held above 100 megapixels at the size it is read (a larger one read reduced is
// not) and damaged files are refused with PictureLoadError; "eps" is listed but always refused.
QImage LoadPicture(const std::string& path, QSize targetSize = QSize());

// The same for bytes already in memory, with the reader chosen by the given extension; name is used in
// error messages only.
QImage LoadPictureData(const QByteArray& bytes, const std::string& extension, const std::string& name,
                       QSize targetSize = QSize());

} // namespace platform
