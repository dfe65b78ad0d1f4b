#pragma once
#include <string>

class QImage;

namespace platform {

// Writes a picture file in the given format ("BMP", "PNG") through the atomic replace (AtomicFile): the old
// file stays whole until the new one is complete. Raises FileError naming the file and the reason.
void SaveImageFile(const QImage& image, const std::string& path, const char* format);

} // namespace platform
