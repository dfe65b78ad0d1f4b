#pragma once
#include <string>
#include <string_view>
#include <vector>

// Small text and path functions of the picture library. Paths use "/" as their only separator.

using TStrList = std::vector<std::string>;

// A copy of text without any of the given characters at its start and end.
std::string Trim(const std::string& text, const std::string& characters);

// The text after the last "/" of path, or the whole path when it has none.
std::string FileNamePart(const std::string& path);

// True when the path names an existing file or folder (links are followed).
bool PathExists(const std::string& path);

// The file name of path without its folder and without the text from its last "." on.
std::string StripExtension(const std::string& path);

// Replaces every occurrence of one character by another, in place.
void ReplaceChar(std::string& text, char from, char to);

// Splits a list the way a comma text is read: items separated by commas or blanks, a double-quoted item
// may hold both (a doubled quote inside it stands for one).
TStrList SplitCommaText(const std::string& text);

// Folder + "/" + name, with exactly one "/" between them.
std::string JoinFolder(const std::string& folder, std::string_view name);
// Appends "/" + name to the folder path, as JoinFolder joins them.
void AppendToFolder(std::string& path, std::string_view name);
