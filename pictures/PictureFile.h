#pragma once
#include <cstdint>
#include <string>

#include <QByteArray>

namespace pictures {

// Reads a picture file, or a file that goes with one, whole. Only a regular file is read, after following
// links: a FIFO named like a picture would block the reader and a device would never end. The file is
// opened without blocking, and no more is read than the size it had when opened plus a small margin.
// A file larger than maxBytes, or one that cannot be read, fails with FormatError giving the reason.
QByteArray ReadPictureFile(const std::string& path, std::int64_t maxBytes);

} // namespace pictures
