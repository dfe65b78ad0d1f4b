#pragma once
#include <memory>
#include <string>

namespace platform {

// A process-wide named lock: a lock file per name in the user's runtime folder (or, when that is missing or
// not the user's own, in a private folder below the user's cache folder), held with flock, so the kernel
// releases it when the holder ends in any way.
class NamedMutex {
public:
    // Takes the lock, or returns null when another holder (another process, or another object in this one)
    // has it. When no lock file can be made at all, the object holds nothing and the program goes on, as a
    // failed mutex creation never stopped a program from starting.
    static std::unique_ptr<NamedMutex> TryAcquire(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    explicit NamedMutex(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform
