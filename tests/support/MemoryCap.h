#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>

// The address sanitizer reserves terabytes of address space, so a cap on it cannot be combined with one.
#if defined(__SANITIZE_ADDRESS__)
#define SLIDEMERE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLIDEMERE_SANITIZED 1
#endif
#endif

namespace testsupport {

// Runs work in a child process whose address space may grow by no more than megabytes beyond what this
// process already uses, and returns what work returned there, or the text of what it threw.
inline std::string RunWithinMemory(long megabytes, const std::function<std::string()>& work)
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
    if (child < 0)
        return "no child process";
    if (child == 0) {
        close(pipeEnds[0]);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(currentKilobytes + megabytes * 1024) * 1024;
        setrlimit(RLIMIT_AS, &limit);
        std::string result;
        try {
            result = work();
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

} // namespace testsupport
