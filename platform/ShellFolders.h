#pragma once
#include <string>

namespace platform {

// The user's folders, following the XDG variables so that tests can move them. None is ever empty (the
// home folder stands in) and none ends with a separator.
std::string HomeFolder();
std::string ApplicationDataFolder();       // XDG config home (~/.config)
std::string CommonApplicationDataFolder(); // last entry of the XDG config dirs (/etc/xdg)
std::string WindowsFolder();               // XDG data home (~/.local/share)
std::string MyDocumentsFolder();           // XDG documents folder
std::string MyPicturesFolder();            // XDG pictures folder
std::string UserName();                    // the login name
std::string ProgramFolder();               // folder of the running program

// Joins two path parts with exactly one "/" between them; an empty part gives the other one.
std::string JoinPath(const std::string& first, const std::string& second);

} // namespace platform
