#include "platform/RegularFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>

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

} // namespace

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
