#pragma once
// Running a program as a child process and measuring its time and peak memory, for the picture benchmarks
// that compare whole processes, and the median of such measurements.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ProcessRun {
    bool succeeded;
    double milliseconds; // from its start to its reaping
    double peakMegabytes; // the kernel's account of the child's largest resident size
    // The child's processor time, user and system, over all its threads: what other loads hardly change.
    double cpuMilliseconds = 0;
};

// Runs a program to its end with its output thrown away, with extra variables in its environment.
inline ProcessRun RunProcess(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // The child starts on this process's memory, whose high-water mark the kernel adds to the child's account
    // when it starts the program: without the reset, the child's peak is never below this process's own.
    std::ofstream("/proc/self/clear_refs") << "5";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {false, 0, 0, 0};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto cpu = [](const timeval& time) { return double(time.tv_sec) * 1000 + double(time.tv_usec) / 1000; };
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, milliseconds, usage.ru_maxrss / 1024.0,
            cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

// The baseline the picture benchmarks measure against; null where it is not installed.
inline const char* FindVipsThumbnail()
{
    for (const char* candidate : {"/usr/bin/vipsthumbnail", "/usr/local/bin/vipsthumbnail"})
        if (std::filesystem::exists(candidate))
            return candidate;
    return nullptr;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
