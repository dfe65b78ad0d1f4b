#include "platform/ShellFolders.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// XDG variables only count when they hold an absolute path; anything else is ignored as the XDG rules say.
std::string absoluteEnvironmentPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return {};
    return withoutTrailingSeparators(value);
}

std::string passwordEntryHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

std::string xdgFolder(const char* variable, const char* relativeDefault)
{
    std::string folder = absoluteEnvironmentPath(variable);
    return folder.empty() ? JoinPath(HomeFolder(), relativeDefault) : folder;
}

// Reads one entry of the user-dirs.dirs file: lines of the form XDG_NAME_DIR="$HOME/Folder" or "/absolute".
std::string userDirsEntry(const std::string& variable)
{
    std::ifstream in(JoinPath(ApplicationDataFolder(), "user-dirs.dirs"));
    std::string line;
    const std::string prefix = variable + "=\"";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = HomeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return withoutTrailingSeparators(value);
    }
    return {};
}

std::string userFolder(const char* variable, const char* relativeDefault)
{
    std::string folder = absoluteEnvironmentPath(variable);
    if (folder.empty())
        folder = userDirsEntry(variable);
    return folder.empty() ? JoinPath(HomeFolder(), relativeDefault) : folder;
}

} // namespace

std::string HomeFolder()
{
    std::string home = absoluteEnvironmentPath("HOME");
    if (home.empty())
        home = withoutTrailingSeparators(passwordEntryHome());
    return home.empty() || home[0] != '/' ? std::string("/") : home;
}

std::string ApplicationDataFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string CommonApplicationDataFolder()
{
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    std::string last;
    if (value) {
        std::string list = value;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            std::string entry = list.substr(start, end - start);
            if (!entry.empty() && entry[0] == '/')
                last = withoutTrailingSeparators(entry);
            start = end + 1;
        }
    }
    return last.empty() ? std::string("/etc/xdg") : last;
}

std::string WindowsFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string MyDocumentsFolder() { return userFolder("XDG_DOCUMENTS_DIR", "Documents"); }

std::string MyPicturesFolder() { return userFolder("XDG_PICTURES_DIR", "Pictures"); }

std::string UserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name
        && result->pw_name[0] != '\0')
        return result->pw_name;
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value && value[0] != '\0')
            return value;
    }
    return std::to_string(geteuid());
}

std::string ProgramFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return HomeFolder();
    const std::string program(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return HomeFolder();
    return slash == 0 ? std::string("/") : program.substr(0, slash);
}

std::string JoinPath(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    std::size_t end = first.size();
    while (end > 0 && first[end - 1] == '/')
        --end;
    std::size_t start = 0;
    while (start < second.size() && second[start] == '/')
        ++start;
    return first.substr(0, end) + "/" + second.substr(start);
}

} // namespace platform
