#include "platform/StepGate.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The gate's descriptor, or -1 without one.
int GateDescriptor()
{
    const char* value = std::getenv("SLIDEMERE_STEP_GATE");
    if (!value || !*value)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1 << 20)
        return -1;
    return static_cast<int>(fd);
}

// Once the other end is gone the gate stays open; the variable goes too, so no program started from here
// finds a descriptor that is not its own.
void OpenForGood(int fd)
{
    ::close(fd);
    ::unsetenv("SLIDEMERE_STEP_GATE");
}

} // namespace

void PassStep(const char* name)
{
    const int fd = GateDescriptor();
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const std::string line = std::string(name) + "\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        OpenForGood(fd);
        return;
    }
    char go = 0;
    ssize_t got = 0;
    do
        got = ::recv(fd, &go, 1, 0);
    while (got < 0 && errno == EINTR);
    if (got != 1)
        OpenForGood(fd);
}

} // namespace platform
