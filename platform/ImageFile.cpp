/*
 * Encodes the picture into an in-memory buffer, then hands the finished bytes to the atomic
 * replace.
 */
#include "platform/ImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/AtomicFile.h"

namespace platform {

void SaveImageFile(const QImage& image, const std::string& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null picture or a failed encoding throws before anything on disk is touched.
    if (image.isNull() || !image.save(&buffer, format))
        throw FileError(path, std::string("cannot encode the picture as ") + format);
    ReplaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace platform
