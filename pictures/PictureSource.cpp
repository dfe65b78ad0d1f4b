/*
 * Reads picture bytes from a file opened once and shared by each range of it, or from bytes in
 * memory viewed in place. File::readAt fills a buffer with pread at an absolute offset;
 * PictureSource keeps each range's start and size, checks every offset against them, and range()
 * makes a new source over the same file or memory carrying the same stop flag. The flag is looked
 * at before each piece is read.
 */
#include "pictures/PictureSource.h"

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

int OpenOrFail(const std::string& path)
{
    std::string reason;
    const int fd = platform::OpenRegularFile(path, &reason);
    if (fd < 0)
        Fail(reason);
    return fd;
}

} // namespace

// The open file, shared by the sources of its ranges, and its size when it was opened.
class PictureSource::File {
public:
    explicit File(const std::string& path) : descriptor_(OpenOrFail(path))
    {
        struct stat info {};
        if (::fstat(descriptor_.get(), &info) != 0)
            Fail(std::strerror(errno));
        // The size is taken once, here; a negative st_size is read as zero, giving an empty source
        // that Decode refuses.
        size_ = std::uint64_t(std::max<off_t>(info.st_size, 0));
    }

    std::uint64_t size() const { return size_; }

    // Reads until count bytes are in or the file ends; returns how many came.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const
    {
        std::size_t done = 0;
        while (done < count) {
            // pread reads at the given offset without moving the descriptor's position, so sources
            // sharing this file do not disturb one another; a read interrupted by a signal is
            // retried, and 0 bytes means the file ended.
            const ssize_t got = ::pread(descriptor_.get(), out + done, count - done, off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                Fail(std::strerror(errno));
            if (got == 0)
                break;
            done += std::size_t(got);
        }
        return done;
    }

private:
    platform::FileDescriptor descriptor_;
    std::uint64_t size_ = 0;
};

PictureSource PictureSource::OpenFile(const std::string& path)
{
    auto file = std::make_shared<const File>(path);
    const std::uint64_t size = file->size();
    return PictureSource(std::move(file), 0, size);
}

PictureSource PictureSource::OpenFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count)
{
    auto file = std::make_shared<const File>(path);
    // The test avoids offset + count, which could wrap: in a 100-byte file, offset 90 with count
    // 20 fails because 20 > 10.
    if (offset > file->size() || count > file->size() - offset)
        Fail("truncated data");
    return PictureSource(std::move(file), offset, count);
}

PictureSource::PictureSource(QByteArray bytes)
    : size_(std::uint64_t(bytes.size())), owner_(bytes), bytes_(std::move(bytes))
{
}

PictureSource::PictureSource(std::shared_ptr<const File> file, std::uint64_t offset, std::uint64_t size)
    : file_(std::move(file)), offset_(offset), size_(size)
{
}

PictureSource PictureSource::range(std::uint64_t offset, std::uint64_t count) const
{
    // Offsets are relative to this source; a file range adds its own start, so a range of a range
    // still reads the right bytes of the file.
    if (offset > size_ || count > size_ - offset)
        Fail("truncated data");
    if (file_) {
        PictureSource part(file_, offset_ + offset, count);
        part.stop_ = stop_;
        return part;
    }
    // A range in memory keeps all of owner_ alive and views its part without copying, so the view
    // stays valid as long as the new source lives.
    PictureSource part(owner_);
    part.stop_ = stop_;
    part.size_ = count;
    part.bytes_ = QByteArray::fromRawData(bytes_.constData() + offset, qsizetype(count));
    return part;
}

std::size_t PictureSource::readSome(std::uint64_t offset, void* out, std::size_t count) const
{
    StopIfAsked(stop_);
    // Past the end, or for no bytes, nothing is read and 0 is returned; otherwise count is cut at
    // the source's end.
    if (offset >= size_ || count == 0)
        return 0;
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
    if (!file_) {
        std::memcpy(out, bytes_.constData() + offset, wanted);
        return wanted;
    }
    return file_->readAt(offset_ + offset, static_cast<std::uint8_t*>(out), wanted);
}

void PictureSource::read(std::uint64_t offset, void* out, std::size_t count) const
{
    if (offset > size_ || count > size_ - offset)
        Fail("truncated data");
    // The file was cut shorter since it was opened.
    if (readSome(offset, out, count) != count)
        Fail("the file changed while it was read");
}

QByteArray PictureSource::head(std::size_t count) const
{
    // Asks only for the bytes there are, so a source shorter than count still gives its whole
    // content.
    QByteArray bytes(qsizetype(std::min<std::uint64_t>(count, size_)), Qt::Uninitialized);
    read(0, bytes.data(), std::size_t(bytes.size()));
    return bytes;
}

QByteArray PictureSource::all(std::uint64_t maxBytes) const
{
    if (size_ > maxBytes)
        Fail("the file is too large");
    // A range of bytes in memory is copied, so that what is given never outlives the bytes it shows.
    if (!file_)
        return size_ == std::uint64_t(owner_.size()) ? owner_ : QByteArray(bytes_.constData(), qsizetype(size_));
    QByteArray bytes(qsizetype(size_), Qt::Uninitialized);
    read(0, bytes.data(), std::size_t(size_));
    return bytes;
}

} // namespace pictures
