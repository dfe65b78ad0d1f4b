#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>

namespace testsupport {

// Counts, by file name, the opens and the renames onto a name in one folder while it lives. The kernel
// queues each event as the call happens, so everything done before a count is in it.
class FileEvents {
public:
    explicit FileEvents(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~FileEvents() { close(fd_); }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    int Opens(const std::string& name) { return Collect().opens[name]; }
    int RenamesOnto(const std::string& name) { return Collect().renames[name]; }

private:
    struct Counts {
        std::map<std::string, int> opens;
        std::map<std::string, int> renames;
    };

    Counts& Collect()
    {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return counts_;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? std::string(event->name) : std::string();
                if (event->mask & IN_OPEN)
                    ++counts_.opens[name];
                if (event->mask & IN_MOVED_TO)
                    ++counts_.renames[name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    Counts counts_;
};

} // namespace testsupport
