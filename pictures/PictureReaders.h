#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace pictures {

// The picture readers and their format list. The list is the source of the picture file masks.

// Raised when a picture cannot be read; what() reads "<path>: cannot read: <reason>".
class PictureLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a load is stopped by its caller's flag before the picture was read: not a fault of the picture.
// what() reads "<path>: the load was stopped".
class PictureLoadStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A flag a caller may set at any time, from any thread or a signal handler, to stop a load under way: the
// readers look at it between rows and between the pieces they read, and the load then raises
// PictureLoadStopped.
using LoadStopFlag = std::atomic<bool>;

// Chooses the part of a picture to keep once its upright size is known: a rectangle of the upright
// picture, or a null rectangle for the whole picture. It is asked at most once for each upright size.
using PicturePart = std::function<QRect(QSize upright)>;

// What a caller reads a picture for. `size` is the size it shows the picture no larger than (invalid where
// there is none), and where the caller places pictures itself, `shown` gives the size it shows a picture of
// a given upright size at (an invalid or empty size where it cannot say). A plain size converts to a target.
struct PictureTarget {
    PictureTarget(QSize size = QSize(), std::function<QSize(QSize upright)> shown = {})
        : size(size), shown(std::move(shown))
    {
    }

    QSize size;
    std::function<QSize(QSize upright)> shown;
};

// Every extension a reader is registered for, without the dot, in the list's order:
// bmp, ico, wmf, emf, jfif, jpg, jpe, jpeg, rle, dib, win, vst, vda, tga, icb, tiff, tif, fax, eps, pcx,
// pcc, scr, rpf, rla, sgi, rgba, rgb, bw, psd, pdd, ppm, pgm, pbm, cel, pic, pcd, cut, psp, png.
const std::vector<std::string>& PictureExtensions();

// True when a reader is registered for the extension (no dot, any letter case).
bool CanLoadExtension(const std::string& extension);

// Loads a picture file, choosing the reader by the file's extension (when that reader refuses the file
// and its content plainly is another supported format, that format's reader). A valid target size
// smaller than the picture lets a reader decode at a reduced size that still covers the target size in both
// directions (JPEG by DCT scaling and averaging whole blocks, PNG, TIFF, Photoshop and the other formats
// stored a row at a time by averaging whole blocks of rows as they come, Photo CD by its stored resolutions,
// metafiles by drawing smaller, each bitmap they hold shrunk to the size it is drawn at and cut to
// what the picture shows of it); a picture of a shape far from the target's is reduced to no more than eight
// times the target's area, covering it in its long side only. Metafiles, which can be drawn at any size, are
// drawn at the size the target shows them at where it says one (larger than their own size too; within the
// pixel limit, shrunk to it keeping their shape), so that nothing enlarges their pixels afterwards.
// A JPEG whose data ends early shows what was decoded of it (the rest grey); a bitmap, Targa, Paintbrush, SGI,
// Netpbm, Animator, Dr. Halo, RLA or Photo CD picture whose data ends early shows the rows it holds whole
// (the rest blank), and one that holds no whole row is refused.
// The result is a 32-bit image (ARGB32 where the picture has transparency, else RGB32); JPEG photographs
// are turned upright by their Exif orientation, and metafiles are drawn over a transparent background.
// Given a part, the picture is read at its own size (the target size is not used), and where the part is not
// null only the part (cut to the picture; it must not be empty) is returned: JPEG decodes little more than
// its rows and columns, the other readers keep only its pixels of the rows they decode, and metafiles are
// drawn whole and cut (where the part is null, at the size the target shows them at, as above). A picture
// that would be held above 100 megapixels at the size it is read (a larger one read reduced, or of which
// only a part is held, is not), one whose header promises more than its file can hold, and damaged files
// are refused with PictureLoadError; "eps" is listed but always refused.
// The file is read in pieces as the reader needs them (a metafile a record at a time), so what a
// load holds grows with the picture it returns, not with the file. Given pictureSize, it is set to the
// picture's own upright size, whatever size it was read at. Given stop, the load ends with PictureLoadStopped
// soon after the flag is set.
QImage LoadPicture(const std::string& path, const PictureTarget& target = {}, const PicturePart& part = {},
                   QSize* pictureSize = nullptr, const LoadStopFlag* stop = nullptr);

// The same for the size bytes of a file from offset on, as a saver file carries its pictures, with the reader
// chosen by the given extension; name is used in error messages only. A range beyond the end of the file is
// refused as truncated data.
QImage LoadPictureAt(const std::string& path, std::uint64_t offset, std::uint64_t size, const std::string& extension,
                     const std::string& name, const PictureTarget& target = {}, const PicturePart& part = {},
                     const LoadStopFlag* stop = nullptr);

// The same for bytes already in memory, with the reader chosen by the given extension; name is used in
// error messages only.
QImage LoadPictureData(const QByteArray& bytes, const std::string& extension, const std::string& name,
                       const PictureTarget& target = {}, const PicturePart& part = {},
                       const LoadStopFlag* stop = nullptr);

} // namespace pictures
