#pragma once
#include <sys/types.h>

#include <cstdint>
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

// What a load saw at a place where a configuration file may be, so that a save can tell whether another
// program has written there since: a digest of the bytes it read, or, for a file it could not read, the
// file's identity, size and times.
struct TFileSeen {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds, of the contents
    bool contentKnown = false;
    std::uint64_t digest = 0;
};

// Reads a whole file as text: CR LF line ends become LF, as when reading in text mode. For an unreadable
// file, reason (when given) says why. seen (when given) tells what was there.
ReadResult ReadTextFile(const std::string& path, std::string& text, std::string* reason = nullptr,
                        TFileSeen* seen = nullptr);

// What a file kept aside is named after: path + mark, or path + mark + ".N" when that is taken.
inline const std::string DamagedMark = ".damaged";
inline const std::string OtherMark = ".other";

// The name a file that could not be read is kept under: path + ".damaged", or ".damaged.N" when that is
// taken; empty when a thousand such names are taken.
std::string AsideName(const std::string& path);

// What a save found in its file's place and moved aside before putting its own file there.
struct TSaveOutcome {
    std::string damagedKeptAs; // the file that the load saw and could not read
    std::string otherKeptAs;   // a file that another program wrote there after the load
    TFileSeen written;         // the new file, as the next save compares it
};

// Replaces path with the XML document of tree, atomically (platform::AtomicFile): the old file stays whole
// until the new one is complete on disk. The file it takes the place of is dropped only when it is the one
// the load saw (seen: the same file, or the same bytes); one that another program wrote since, up to the
// moment of the swap, is kept (path + ".other"), and so is the one the load saw when it could not read it
// (seenDamaged; path + ".damaged"). Raises platform::FileError naming the file and the reason, leaving the
// file in path's place as it was.
TSaveOutcome SaveDocument(const std::string& path, morsk::XMLTree& tree, const TFileSeen& seen, bool seenDamaged);

} // namespace smconfig
