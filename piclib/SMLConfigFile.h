#pragma once
#include <string>

namespace morsk {
class XMLTree;
}

// Reading and safe replacing of the configuration file's bytes.
namespace smconfig {

enum class ReadResult {
    Missing,    // nothing there to read (no such file, or not a file)
    Unreadable, // a file is there but its bytes cannot be had
    Read,
};

// Reads a whole file as text: CR LF line ends become LF, as when reading in text mode. For an unreadable
// file, reason (when given) says why.
ReadResult ReadTextFile(const std::string& path, std::string& text, std::string* reason = nullptr);

// The name a file that could not be read is kept under: path + ".damaged", or ".damaged.N" when that is
// taken; empty when a thousand such names are taken.
std::string AsideName(const std::string& path);
// Moves a file that could not be read out of the way, to AsideName(path). Returns the name it now has, or
// an empty text when it cannot be moved.
std::string KeepAside(const std::string& path);

// Replaces path with the XML document of tree, atomically (platform::AtomicFile): the old file stays whole
// until the new one is complete on disk. Raises platform::FileError naming the file and the reason.
void SaveDocument(const std::string& path, morsk::XMLTree& tree);

} // namespace smconfig
