#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <QByteArray>

// Where a picture reader's bytes come from: a file, a range of a file (the pictures a saver file carries), or
// bytes already in memory (pictures inside other pictures, tests). The bytes are read in pieces at any
// offset when they are asked for, so a reader holds only what it works on, never the file. Every read is
// checked against the end: an offset or count taken from a hostile file cannot read past it.
namespace pictures {

class PictureSource {
public:
    // The regular file at path, after following links; FIFOs, devices and folders are refused with
    // FormatError("not a regular file"), a missing file with the system's reason. Its size is taken once,
    // when it is opened: a file that grows meanwhile is read as it was.
    static PictureSource OpenFile(const std::string& path);
    // The count bytes of that file from offset on; FormatError("truncated data") unless they are in the file.
    static PictureSource OpenFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count);
    // Bytes in memory, shared with the caller (no copy is made).
    explicit PictureSource(QByteArray bytes);

    // The count bytes from offset on, as a source of their own that reads this one's file or bytes in place
    // (a picture inside another); FormatError("truncated data") unless they are in this source.
    PictureSource range(std::uint64_t offset, std::uint64_t count) const;

    std::uint64_t size() const { return size_; }

    // The caller's flag that stops the load reading this source (and ranges of it): every read after it is
    // set fails with LoadStopped.
    void stopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
    const std::atomic<bool>* stop() const { return stop_; }

    // Copies the count bytes at offset into out; FormatError("truncated data") unless they are all there.
    void read(std::uint64_t offset, void* out, std::size_t count) const;
    // Copies up to count bytes at offset into out, fewer at the end; returns how many.
    std::size_t readSome(std::uint64_t offset, void* out, std::size_t count) const;
    // The first count bytes, or all of them when there are fewer: enough to tell a format by.
    QByteArray head(std::size_t count) const;
    // Every byte, for a reader that reads a picture whole; FormatError("the file is too large") beyond
    // maxBytes. A source of all the bytes in memory gives them without copying them.
    QByteArray all(std::uint64_t maxBytes) const;
    // The bytes themselves when the source is in memory, else null: a reader may then use them in place
    // while the source lives.
    const QByteArray* memory() const { return file_ ? nullptr : &bytes_; }

private:
    class File;
    PictureSource(std::shared_ptr<const File> file, std::uint64_t offset, std::uint64_t size);

    std::shared_ptr<const File> file_; // null for bytes in memory
    std::uint64_t offset_ = 0;         // where the range starts in the file
    std::uint64_t size_ = 0;
    QByteArray owner_; // all the bytes in memory, kept alive for a range of them
    QByteArray bytes_; // the source's own bytes in memory: owner_, or a view of a range of it
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace pictures
