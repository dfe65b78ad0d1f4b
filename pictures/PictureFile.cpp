#include "pictures/PictureFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "pictures/PictureFormat.h"

namespace pictures {
namespace {

// How far a file may have grown between its size being taken and its end being read.
constexpr std::int64_t kGrowthMargin = 64 * 1024;

[[noreturn]] void FailWithErrno(int error)
{
    Fail(std::strerror(error));
}

// Fills bytes from the file until either ends; returns how many bytes it read.
qsizetype ReadInto(int fd, QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + offset, std::size_t(bytes.size() - offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailWithErrno(errno);
        if (got == 0)
            break;
        offset += got;
    }
    return offset;
}

} // namespace

QByteArray ReadPictureFile(const std::string& path, std::int64_t maxBytes)
{
    std::string reason;
    const platform::FileDescriptor file(platform::OpenRegularFile(path, &reason));
    if (file.get() < 0)
        Fail(reason);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        FailWithErrno(errno);
    if (info.st_size > maxBytes)
        Fail("the file is too large");

    // One byte beyond the limit tells a file that is still growing from one that merely grew a little.
    const std::int64_t limit = std::min<std::int64_t>(info.st_size + kGrowthMargin, maxBytes);
    QByteArray bytes(qsizetype(limit) + 1, Qt::Uninitialized);
    const qsizetype read = ReadInto(file.get(), bytes);
    if (read > limit)
        Fail(limit == maxBytes ? "the file is too large" : "the file grew while it was read");
    bytes.truncate(read);
    return bytes;
}

} // namespace pictures
