#include "platform/AtomicFile.h"

#include "platform/KeepAside.h"
#include "platform/RegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Temporary files are named "<target's name>.tmp<pid>-<n>", so that the process that made one can be told.
const std::string kTemporaryMark = ".tmp";
constexpr int kMaxAttempts = 1000;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A commit tries a few times when other programs keep taking or freeing the target's name meanwhile.
constexpr int kMaxPlacings = 4;

std::mutex g_testHookLock;
std::function<void(const std::string&)> g_beforePutInPlace;
std::atomic<bool> g_nameSwapAvailable{true};

void beforePutInPlace(const std::string& target)
{
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard<std::mutex> locked(g_testHookLock);
        hook = g_beforePutInPlace;
    }
    if (hook)
        hook(target);
}

// Swaps the two names in one step; 0, or the system's error number (EINVAL where the file system cannot).
int swapNames(const std::string& a, const std::string& b)
{
    if (!g_nameSwapAvailable.load())
        return EINVAL;
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

bool cannotSwap(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// A file kept through a symbolic link (a managed dot-file) is replaced where the link points.
std::string fileBehindLinks(const std::string& path)
{
    std::string reason;
    std::string target = FollowLinks(path, reason);
    if (target.empty())
        throw FileError(path, reason);
    return target;
}

// Reads a decimal number without leading zeros from text at position; -1 when there is none or it is
// larger than limit.
long long readNumber(const std::string& text, std::size_t& position, long long limit)
{
    const std::size_t start = position;
    long long number = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        number = number * 10 + (text[position] - '0');
        if (number > limit)
            return -1;
    }
    if (position == start || (text[start] == '0' && position - start > 1))
        return -1;
    return number;
}

// The process id in a temporary file's name "<target's name>.tmp<pid>-<n>", or 0 when entry is no such name.
pid_t temporaryFileOwner(const std::string& entry)
{
    const std::size_t mark = entry.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0)
        return 0;
    std::size_t position = mark + kTemporaryMark.size();
    const long long pid = readNumber(entry, position, 0x7FFFFFFF);
    if (pid <= 0 || position >= entry.size() || entry[position] != '-')
        return 0;
    ++position;
    const long long attempt = readNumber(entry, position, kMaxAttempts - 1);
    return attempt >= 0 && position == entry.size() ? static_cast<pid_t>(pid) : 0;
}

bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes what earlier saves in folder left when their process died before the rename, whatever file they
// were replacing: only plain files of this user with a temporary file's name, never through a link.
void removeAbandonedFiles(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = temporaryFileOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || processRuns(owner))
            continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

// The rename is in place once the folder's entry is on disk; a folder that cannot be synced changes nothing
// about the file being complete.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileError::FileError(const std::string& path, const std::string& failure, int systemError)
    : std::runtime_error(path + ": " + failure + ": " + std::error_code(systemError, std::generic_category()).message())
    , systemError_(systemError)
{
}

FileError::FileError(const std::string& path, const std::string& failure) : std::runtime_error(path + ": " + failure)
{
}

AtomicFile::AtomicFile(const std::string& path, mode_t newFileMode) : target_(fileBehindLinks(path))
{
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw FileError(target_, "not a plain file");
    removeAbandonedFiles(folderOf(target_));
    const std::string stem = target_ + kTemporaryMark + std::to_string(::getpid()) + "-";
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = stem + std::to_string(attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
        if (fd_ < 0 && (errno != EEXIST || attempt + 1 >= kMaxAttempts)) {
            const int error = errno;
            temporary_.clear();
            throw FileError(target_, "cannot create", error);
        }
    }
    // The new file keeps the rights of the one it replaces; if that fails it keeps the usual ones.
    if (exists)
        ::fchmod(fd_, existing.st_mode & 07777);
}

AtomicFile::~AtomicFile()
{
    Discard();
}

void AtomicFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

void AtomicFile::Write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        throw FileError(target_, "cannot write after the file was put in place");
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw FileError(target_, "cannot write", written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
}

mode_t AtomicFile::Permissions() const
{
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

void AtomicFile::SetPermissions(mode_t mode)
{
    if (fd_ < 0 || ::fchmod(fd_, mode) != 0)
        throw FileError(target_, "cannot set the file's rights", fd_ < 0 ? EBADF : errno);
}

void AtomicFile::Flush()
{
    if (fd_ < 0)
        throw FileError(target_, "already put in place");
    if (::fsync(fd_) != 0) {
        const int error = errno;
        Discard();
        throw FileError(target_, "cannot write", error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        Discard();
        throw FileError(target_, "cannot write", error);
    }
}

void AtomicFile::PutInPlace(bool replacing)
{
    Flush();
    beforePutInPlace(target_);
    const int error = replacing ? (::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                                : RenameWithoutReplacing(temporary_, target_);
    if (error != 0) {
        Discard();
        throw FileError(target_, replacing ? "cannot replace" : "cannot create", error);
    }
    temporary_.clear();
    syncFolder(folderOf(target_));
}

void AtomicFile::Commit()
{
    PutInPlace(true);
}

void AtomicFile::CommitAsNew()
{
    PutInPlace(false);
}

std::string AtomicFile::CommitJudging(const ReplacedFileJudge& judge)
{
    Flush();
    beforePutInPlace(target_);
    bool swapping = true;
    int error = EEXIST;
    const char* failure = "cannot replace";
    for (int placing = 0; placing < kMaxPlacings; ++placing) {
        if (swapping) {
            error = swapNames(temporary_, target_);
            if (error == 0)
                return JudgeSwappedOut(judge);
            swapping = !cannotSwap(error);
            if (swapping && error != ENOENT)
                break;
        }
        std::string aside;
        if (!swapping) {
            struct stat there {};
            if (::lstat(target_.c_str(), &there) == 0) {
                // Judged right before the rename, which follows at once.
                const std::string mark = judge(target_);
                if (mark.empty()) {
                    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
                        error = errno;
                        break;
                    }
                    Placed();
                    return {};
                }
                // Moved aside first, so that a file that takes the name meanwhile is judged in its turn, not
                // replaced.
                aside = KeepAside(target_, mark);
                if (aside.empty() && errno != ENOENT) {
                    error = errno;
                    failure = "cannot keep the file in its place aside";
                    break;
                }
            } else if (errno != ENOENT) {
                error = errno;
                break;
            }
        }
        // Nothing is in the target's place: the new file takes it, unless another file does first.
        error = RenameWithoutReplacing(temporary_, target_);
        if (error == 0) {
            Placed();
            return aside;
        }
        if (!aside.empty())
            PutBack(aside, target_);
        if (error != EEXIST)
            break;
    }
    Discard();
    throw FileError(target_, failure, error);
}

std::string AtomicFile::JudgeSwappedOut(const ReplacedFileJudge& judge)
{
    std::string mark;
    try {
        mark = judge(temporary_);
    } catch (...) {
        SwapBack();
        throw;
    }
    if (mark.empty()) {
        Discard();
        syncFolder(folderOf(target_));
        return {};
    }
    const std::string aside = KeepAside(temporary_, target_, mark);
    if (aside.empty() && errno == ENOENT) {
        // It went meanwhile: there is nothing left to keep.
        Placed();
        return {};
    }
    if (aside.empty()) {
        const int error = errno;
        SwapBack();
        throw FileError(target_, "cannot keep the file in its place aside", error);
    }
    Placed();
    return aside;
}

// Gives the file that was swapped out its place again, and drops the new one.
void AtomicFile::SwapBack()
{
    if (swapNames(temporary_, target_) == 0)
        Discard();
    else
        temporary_.clear(); // what stands under the temporary name is not ours to remove
}

void AtomicFile::Placed()
{
    temporary_.clear();
    syncFolder(folderOf(target_));
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t newFileMode)
{
    AtomicFile file(path, newFileMode);
    file.Write(bytes);
    file.Commit();
}

void SetBeforePutInPlaceForTesting(std::function<void(const std::string& target)> hook)
{
    const std::lock_guard<std::mutex> locked(g_testHookLock);
    g_beforePutInPlace = std::move(hook);
}

void SetNameSwapAvailableForTesting(bool available)
{
    g_nameSwapAvailable.store(available);
}

void ReportFileSizeLimitAsError()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
