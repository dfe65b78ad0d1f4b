#pragma once
#include <string>
#include <string_view>

namespace platform {

// Text written by programs of the Windows era, whose 8-bit files hold the ANSI code page (Windows-1252).

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// Windows-1252 text as UTF-8. The five bytes the code page leaves unassigned become the control characters
// of the same number, as the system's own conversion makes them.
std::string Windows1252ToUtf8(std::string_view bytes);

// 8-bit text of unknown kind as UTF-8: taken as it is when it is valid UTF-8, else read as Windows-1252.
std::string AnsiTextToUtf8(std::string_view bytes);

} // namespace platform
