#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PictureReaders.h"

// Picture loads in a child process whose address space may grow by no more than a given amount beyond what
// the test already uses, so a reader that allocates what a file merely promises runs out of memory there.

#if defined(__SANITIZE_ADDRESS__)
#define SLIDEMERE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLIDEMERE_SANITIZED 1
#endif
#endif

namespace pictures_address_space {

// The child's account of the load: "<width>x<height>" of the picture, or the refusal's text.
inline std::string LoadWithinMemory(const QByteArray& bytes, const std::string& name, QSize target, long megabytes)
{
    long currentKilobytes = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            currentKilobytes = std::stol(line.substr(7));
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(currentKilobytes + megabytes * 1024) * 1024;
        setrlimit(RLIMIT_AS, &limit);
        std::string result;
        try {
            const QImage image = platform::LoadPictureData(bytes, name.substr(name.find_last_of('.') + 1), name, target);
            result = std::to_string(image.width()) + "x" + std::to_string(image.height());
        } catch (const std::exception& error) {
            result = error.what();
        }
        const ssize_t written = write(pipeEnds[1], result.data(), result.size());
        _exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int exitStatus = 0;
    waitpid(child, &exitStatus, 0);
    if (result.empty())
        return "the child ended without a word (status " + std::to_string(exitStatus) + ")";
    return result;
}

} // namespace pictures_address_space
