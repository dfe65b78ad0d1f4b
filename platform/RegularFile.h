#pragma once
#include <string>

namespace platform {

// Opens a file for reading only when it is a regular file, after following links. It never blocks: a FIFO
// in a file's place would wait for a writer, and a device would never end. Returns the descriptor (the
// caller closes it), or -1 with errno set (ENXIO for a file that is not a regular one) and the reason in
// reason when it is given.
int OpenRegularFile(const std::string& path, std::string* reason = nullptr);

} // namespace platform
