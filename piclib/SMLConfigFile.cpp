#include "piclib/SMLConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace smconfig {

namespace {

// Far above any real configuration (100,000 pictures take some 15 MB); larger files are not read into memory.
constexpr off_t MaxConfigSize = off_t(256) << 20;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void DropCarriageReturns(std::string& text)
{
    std::size_t out = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

std::string ResolveLink(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

bool SyncFile(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file.get() >= 0 && ::fsync(file.get()) == 0;
}

} // namespace

ReadResult ReadTextFile(const std::string& path, std::string& text)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return ReadResult::Unreadable;
    if (!S_ISREG(info.st_mode))
        return ReadResult::Missing;
    if (info.st_size > MaxConfigSize)
        return ReadResult::Unreadable;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadResult::Unreadable;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    DropCarriageReturns(text);
    return ReadResult::Read;
}

bool KeepAside(const std::string& path)
{
    std::string aside = path + ".damaged";
    struct stat info;
    for (int n = 1; ::lstat(aside.c_str(), &info) == 0; ++n) {
        if (n > 1000)
            return false;
        aside = path + ".damaged." + std::to_string(n);
    }
    return ::rename(path.c_str(), aside.c_str()) == 0;
}

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporaryPath)>& write)
{
    const std::string target = ResolveLink(path);
    std::string temporaryPath;
    {
        // O_EXCL with the usual creation rights: the system applies the user's umask to a new file.
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporaryPath = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        FileDescriptor file(fd);
        // The new file keeps the access rights of the one it replaces.
        struct stat info;
        if (::stat(target.c_str(), &info) == 0 && ::fchmod(file.get(), info.st_mode & 07777) != 0) {
            // the file keeps the rights it was made with
        }
    }
    bool written = false;
    try {
        written = write(temporaryPath) && SyncFile(temporaryPath);
    } catch (...) {
        written = false;
    }
    if (!written || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

} // namespace smconfig
