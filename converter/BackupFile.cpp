/*
 * Finds or makes a backup of a regular file in a folder under the file name or a numbered variant
 * of it, returning the path, or an empty string with the error set. Each candidate name is tried
 * in order: a name already holding the same file is reused, a free one gets a hard link, and where
 * links cannot be made the bytes are read once and written as a new file that appears only whole.
 */
#include "converter/BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "platform/ShellFolders.h"

namespace {

constexpr int MaxNumberedNames = 1000;

std::string NumberedName(const std::string& fileName, int number)
{
    // Number 1 is the plain name; later numbers go before the last dot, so "a.tar.gz" with 2
    // becomes "a.tar (2).gz" and "notes" becomes "notes (2)".
    if (number == 1)
        return fileName;
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    // Equal device and inode means the same file, such as a hard link made by an earlier backup.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::error_code SystemError(int error)
{
    return std::error_code(error, std::generic_category());
}

std::error_code ReadWhole(const std::string& path, std::string& bytes)
{
    // Opened as a regular file again: another file may have taken the name since it was checked.
    const platform::FileDescriptor file(platform::OpenRegularFile(path));
    if (file.get() < 0 || !platform::ReadToEnd(file.get(), bytes))
        return SystemError(errno);
    return {};
}

// A copy under target that appears there only whole; false with error set (file_exists when the name
// was taken meanwhile).
bool CopyAsNew(const std::string& bytes, mode_t mode, const std::string& target, std::error_code& error)
{
    try {
        platform::AtomicFile copy(target, mode);
        copy.Write(bytes);
        copy.CommitAsNew();
        return true;
    } catch (const platform::FileError& failure) {
        // EIO stands in when the failure carries no system error code.
        error = SystemError(failure.SystemError() != 0 ? failure.SystemError() : EIO);
        return false;
    }
}

} // namespace

std::string MakeBackupName(const std::string& file, const std::string& folder, const std::string& fileName,
                           std::error_code& error)
{
    error.clear();
    struct stat source {};
    if (::stat(file.c_str(), &source) != 0) {
        error = SystemError(errno);
        return {};
    }
    if (!S_ISREG(source.st_mode)) {
        error = SystemError(S_ISDIR(source.st_mode) ? EISDIR : EINVAL);
        return {};
    }
    bool linkable = true;
    std::string bytes;
    bool read = false;
    for (int number = 1; number <= MaxNumberedNames; ++number) {
        const std::string target = platform::JoinPath(folder, NumberedName(fileName, number));
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0) {
            // Reusing a link to the source means backing up the same file again returns the same
            // name.
            if (SameFile(existing, source))
                return target;
            continue;
        }
        if (linkable) {
            if (::link(file.c_str(), target.c_str()) == 0)
                return target;
            if (errno == EEXIST)
                continue;
            // Only these errors mean linking cannot work here and switch to copying; any other
            // error ends the search.
            if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS) {
                error = SystemError(errno);
                return {};
            }
            linkable = false;
        }
        // The bytes are read at most once and kept for any later numbers.
        if (!read) {
            error = ReadWhole(file, bytes);
            if (error)
                return {};
            read = true;
        }
        // Only the permission bits of the source's mode are passed on.
        if (CopyAsNew(bytes, source.st_mode & 0777, target, error))
            return target;
        if (error != std::errc::file_exists)
            return {};
    }
    // All the numbered names were taken by other files.
    error = std::make_error_code(std::errc::file_exists);
    return {};
}
