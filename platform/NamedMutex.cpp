#include "platform/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

namespace platform {

namespace {

// A folder under /tmp can be made by anyone first, so it is only used when it is ours and private.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return runtime;
    const std::string fallback = "/tmp/slidemere-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(fallback) ? fallback : std::string();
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
    const std::string folder = runtimeFolder();
    if (folder.empty()) {
        qWarning("Slidemere: no private runtime folder for the lock \"%s\"; going on without it", name.c_str());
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
