#pragma once
#include <memory>
#include <string>

namespace platform {

// A process-wide named lock: a lock file per name in the user's runtime folder, held with flock, so the
// kernel releases it when the holder ends in any way.
class NamedMutex {
public:
    // Takes the lock, or returns null when another process holds it.
    static std::unique_ptr<NamedMutex> TryAcquire(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    explicit NamedMutex(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform
