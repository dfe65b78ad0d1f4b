#pragma once
#include <functional>
#include <string>

// Reading and safe replacing of the configuration file's bytes.
namespace smconfig {

enum class ReadResult {
    Missing,    // nothing there to read (no such file, or not a file)
    Unreadable, // a file is there but its bytes cannot be had
    Read,
};

// Reads a whole file as text: CR LF line ends become LF, as when reading in text mode.
ReadResult ReadTextFile(const std::string& path, std::string& text);

// Moves a file that could not be read out of the way: to path + ".damaged", or ".damaged.N" when that is
// taken. Returns false when it cannot be moved.
bool KeepAside(const std::string& path);

// Replaces path with what write puts into the file it is given, atomically: write fills a new file beside
// the target, which is renamed over the target only when everything was written and flushed to disk. A
// link is replaced at the file it points to. Returns false, with the old file untouched, on any failure.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporaryPath)>& write);

} // namespace smconfig
