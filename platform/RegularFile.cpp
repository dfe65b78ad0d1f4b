#include "platform/RegularFile.h"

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

} // namespace platform
