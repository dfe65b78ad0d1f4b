#include "platform/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include "platform/ShellFolders.h"

namespace platform {

namespace {

// A lock folder that someone else made or can write into could hand out or take away the lock at will, so
// only a folder that is the user's own and closed to others is used.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string environmentFolder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

// The folder "slidemere" below base, made private when missing; empty when it is not the user's own.
std::string ownFolderBelow(const std::string& base)
{
    const std::string folder = JoinPath(base, "slidemere");
    mkdir(base.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return isPrivateFolder(folder) ? folder : std::string();
}

// The user's runtime folder; without a trustworthy one, a folder of the user's own below the cache or the
// configuration folder, so that every instance of the user finds the same lock files.
std::string lockFolder()
{
    const std::string runtime = environmentFolder("XDG_RUNTIME_DIR", std::string());
    if (!runtime.empty() && isPrivateFolder(runtime))
        return runtime;
    const std::string cache = ownFolderBelow(environmentFolder("XDG_CACHE_HOME", JoinPath(HomeFolder(), ".cache")));
    return cache.empty() ? ownFolderBelow(ApplicationDataFolder()) : cache;
}

// Mutex names are free text; only plain file-name characters reach the file system.
std::string lockFileName(const std::string& name)
{
    std::string file;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
        file += plain ? c : '_';
    }
    return (file.empty() ? std::string("_") : file) + ".lock";
}

} // namespace

std::unique_ptr<NamedMutex> NamedMutex::TryAcquire(const std::string& name)
{
    const std::string folder = lockFolder();
    if (folder.empty()) {
        qWarning("Slidemere: no private folder for the lock \"%s\"; going on without it", name.c_str());
        return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
    }
    const std::string path = folder + "/" + lockFileName(name);
    // Each call opens its own file description, so two holders in one process conflict as well.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning("Slidemere: cannot open the lock %s: %s; going on without it", path.c_str(), std::strerror(errno));
        return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        qWarning("Slidemere: cannot lock %s: %s; going on without it", path.c_str(), std::strerror(error));
        return std::unique_ptr<NamedMutex>(new NamedMutex(-1));
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd));
}

NamedMutex::~NamedMutex()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace platform
