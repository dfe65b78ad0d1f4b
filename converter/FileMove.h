#pragma once
#include <string>
#include <system_error>

// Moves a file to a path that must not exist yet; an existing file there is never replaced. Works across
// file systems (copied, flushed to disk, then the source removed). std::errc::file_exists when the target
// is taken; on any failure the source is left where it was and no partial target remains.
std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to);

// Moves the file into folder under fileName, or, when that name is taken, under the first free name of the
// form "stem (2).ext", "stem (3).ext", ... Returns the path it now has; empty, with error set, on failure.
std::string MoveToFreeName(const std::string& from, const std::string& folder, const std::string& fileName,
                           std::error_code& error);
