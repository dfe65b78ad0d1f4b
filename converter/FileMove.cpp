#include "converter/FileMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/ShellFolders.h"

namespace {

constexpr int MaxNumberedNames = 1000;

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failed close (a lost write on some file systems) can be seen.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies into a target made exclusively, so that a file that appears there meanwhile is not replaced.
std::error_code CopyToNewFile(const std::string& from, const std::string& to)
{
    TFileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0)
        return LastError();
    TFileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (target.get() < 0)
        return LastError();
    std::vector<char> buffer(1 << 16);
    std::error_code error;
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !WriteAll(target.get(), buffer.data(), static_cast<std::size_t>(got)))) {
            error = LastError();
            break;
        }
        if (got == 0)
            break;
    }
    if (!error && ::fsync(target.get()) != 0)
        error = LastError();
    if (!target.Close() && !error)
        error = LastError();
    if (error)
        ::unlink(to.c_str());
    return error;
}

// For file systems that cannot rename without replacing: a second name, then the first one removed.
std::error_code LinkThenUnlink(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) != 0)
        return LastError();
    if (::unlink(from.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

std::string NumberedName(const std::string& fileName, int number)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

} // namespace

std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int renameError = errno;
    if (renameError == EINVAL || renameError == ENOSYS || renameError == ENOTSUP)
        return LinkThenUnlink(from, to);
    if (renameError != EXDEV)
        return std::error_code(renameError, std::generic_category());
    if (const std::error_code error = CopyToNewFile(from, to))
        return error;
    if (::unlink(from.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

std::string MoveToFreeName(const std::string& from, const std::string& folder, const std::string& fileName,
                           std::error_code& error)
{
    for (int number = 1; number <= MaxNumberedNames; ++number) {
        const std::string target = platform::JoinPath(folder, number == 1 ? fileName : NumberedName(fileName, number));
        error = MoveWithoutReplacing(from, target);
        if (!error)
            return target;
        if (error != std::errc::file_exists)
            return {};
    }
    return {};
}
