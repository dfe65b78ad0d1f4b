#include "platform/RegularFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A file that is not a regular one is told by ENXIO, as opening a socket tells it.
int Refuse(int fd, std::string* reason, int error)
{
    if (fd >= 0)
        ::close(fd);
    if (reason)
        *reason = error == ENXIO ? "not a regular file" : std::strerror(error);
    errno = error;
    return -1;
}

// As many links as the system follows in one path before it gives up.
constexpr int MaxLinksFollowed = 40;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string FollowLinks(const std::string& path, std::string& reason)
{
    namespace fs = std::filesystem;
    std::string current = path;
    for (int links = 0; links <= MaxLinksFollowed; ++links) {
        struct stat info {};
        const bool there = ::lstat(current.c_str(), &info) == 0;
        const int lookError = there ? 0 : errno;
        if (links == 0 && (!there || !S_ISLNK(info.st_mode)))
            return path;
        std::error_code error;
        if (there && !S_ISLNK(info.st_mode)) {
            const fs::path canonical = fs::canonical(current, error);
            return error ? current : canonical.string();
        }
        if (!there) {
            // A link to a file that is not there yet (a managed dot-file before its first save) names where it
            // is made.
            const std::string folder = FolderOf(current);
            if ((lookError == ENOENT || lookError == ENOTDIR) && !IsFolder(folder)) {
                reason = "it is a link to " + current + ", whose folder " + folder + " is not there";
                return {};
            }
            const fs::path canonical = fs::canonical(folder, error);
            return error ? current : (canonical / fs::path(current).filename()).string();
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return current;
        current = target.is_absolute() ? target.string() : (fs::path(FolderOf(current)) / target).string();
    }
    reason = "it is a link that leads round in a loop";
    return {};
}

int OpenRegularFile(const std::string& path, std::string* reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A socket, or a device without a driver, cannot be opened at all.
    if (fd < 0)
        return Refuse(fd, reason, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Refuse(fd, reason, errno);
    if (!S_ISREG(info.st_mode))
        return Refuse(fd, reason, ENXIO);
    // Reads of a regular file never wait anyway; the flag is dropped so callers see a plain descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Refuse(fd, reason, errno);
    return fd;
}

bool ReadToEnd(int fd, std::string& bytes)
{
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<std::string> ReadRegularFile(const std::string& path)
{
    std::string reason;
    const FileDescriptor file(OpenRegularFile(path, &reason));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw FileError(path, "cannot read: " + reason);
    }
    std::string bytes;
    if (!ReadToEnd(file.get(), bytes))
        throw FileError(path, "cannot read", errno);
    return bytes;
}

} // namespace platform
