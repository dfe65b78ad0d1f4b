#pragma once
#include <optional>
#include <string>

namespace platform {

// Opens a file for reading only when it is a regular file, after following links. It never blocks: a FIFO
// in a file's place would wait for a writer, and a device would never end. Returns the descriptor (the
// caller closes it), or -1 with errno set (ENXIO for a file that is not a regular one) and the reason in
// reason when it is given.
int OpenRegularFile(const std::string& path, std::string* reason = nullptr);

// Appends everything left to read from fd to bytes; false, with errno set, when a read fails.
bool ReadToEnd(int fd, std::string& bytes);

// The file that path names once its symbolic links are followed: path itself when it is no link, else the
// file the last link names, which need not exist yet. Empty, with the reason in reason, when the links lead
// where no file can be made: into a folder that is not there, or round in a loop.
std::string FollowLinks(const std::string& path, std::string& reason);

// Reads a whole regular file through OpenRegularFile. Nothing when there is no file at path; raises
// FileError (AtomicFile.h) naming the file and the reason when it is no regular file or cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path);

} // namespace platform
