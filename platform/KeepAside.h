#pragma once
#include <string>

namespace platform {

// Moves a file out of the way under a free name beside it, so that a new file can take its place and
// nothing of the old one is lost: path + mark ("Slidemere.xml.damaged"), else path + mark + ".1", ".2"...

// The first of those names that is free; empty when a thousand are taken.
std::string AsideName(const std::string& path, const std::string& mark);
// Renames path (a link itself, not what it points to) to the first free name, never replacing a file that
// takes that name meanwhile. Returns the new name, or an empty text with errno set when it cannot.
std::string KeepAside(const std::string& path, const std::string& mark);
// The same for a file that has left path's place for another name (from), as a file that a new one was
// swapped in for: it takes the first free name of path's.
std::string KeepAside(const std::string& from, const std::string& path, const std::string& mark);
// Gives a file kept aside its old name again, unless something has taken that name meanwhile.
bool PutBack(const std::string& aside, const std::string& path);

// Renames from to to only when nothing is at to; returns 0, or the system's error number (EEXIST when the
// name is taken).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace platform
