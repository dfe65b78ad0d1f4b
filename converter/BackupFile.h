#pragma once
#include <string>
#include <system_error>

// Gives file a second name in folder: fileName, or, when that is taken, the first free name of the form
// "stem (2).ext", "stem (3).ext", ... The second name is a hard link where the file system allows one, else
// a copy that takes its name only once it is complete on disk. The file keeps its own name, and no file
// that is there is replaced; a name that already is this very file (left by a run that was cut off) is taken
// as it is. Returns the path of the second name; empty, with error set, on failure.
std::string MakeBackupName(const std::string& file, const std::string& folder, const std::string& fileName,
                           std::error_code& error);
