#include "piclib/SMLConfigFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <sstream>
#include <system_error>
#include <utility>

#include "morsk/xmlparser.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/KeepAside.h"
#include "platform/RegularFile.h"

namespace smconfig {

namespace {

// Far above any real configuration (100,000 pictures take some 15 MB); larger files are not read into memory.
constexpr off_t MaxConfigSize = off_t(256) << 20;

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

ReadResult Unreadable(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return ReadResult::Unreadable;
}

ReadResult UnreadableBecause(std::string* reason, int error)
{
    return Unreadable(reason, std::error_code(error, std::generic_category()).message());
}

// The XML writer's stream with its bytes kept in memory, so that they reach the file through the
// descriptor that made it instead of a file the writer would open by name.
class DocumentText : public morsk::xml_ofstream {
public:
    DocumentText()
    {
        delete filter_;
        filter_ = new morsk::xmlobuf(&text_);
        rdbuf(filter_);
    }
    std::string Take() { return std::move(text_).str(); }

private:
    std::stringbuf text_;
};

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TFileSeen SeenOf(const struct stat& info)
{
    TFileSeen seen;
    seen.present = true;
    seen.device = info.st_dev;
    seen.inode = info.st_ino;
    seen.size = info.st_size;
    seen.modified = Nanoseconds(info.st_mtim);
    return seen;
}

// What is at path now, through a link at path.
TFileSeen Look(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? SeenOf(info) : TFileSeen();
}

// FNV-1a: enough to tell a file that another program rewrote from the one that was read.
std::uint64_t Digest(std::string_view bytes)
{
    std::uint64_t digest = 14695981039346656037ULL;
    for (const char byte : bytes) {
        digest ^= static_cast<unsigned char>(byte);
        digest *= 1099511628211ULL;
    }
    return digest;
}

// The time of the last change to the file's rights is not compared: moving the file to another name
// changes it.
bool SameIdentity(const TFileSeen& a, const TFileSeen& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified;
}

// Whether the file now at path is the one that was seen: the same bytes when the load read them, else the
// same file with the same size and times.
bool IsTheFileSeen(const TFileSeen& seen, const TFileSeen& now, const std::string& path)
{
    if (!seen.present)
        return false;
    if (!seen.contentKnown)
        return SameIdentity(seen, now);
    if (now.size != seen.size)
        return false;
    try {
        const std::optional<std::string> bytes = platform::ReadRegularFile(path);
        return bytes && static_cast<off_t>(bytes->size()) == seen.size && Digest(*bytes) == seen.digest;
    } catch (const platform::FileError&) {
        return false;
    }
}

std::string DocumentBytes(const std::string& path, morsk::XMLTree& tree)
{
    DocumentText document;
    document << tree;
    if (!document)
        throw platform::FileError(path, "cannot write the document");
    return document.Take();
}

} // namespace

ReadResult ReadTextFile(const std::string& path, std::string& text, std::string* reason, TFileSeen* seen)
{
    if (seen)
        *seen = Look(path);
    // A pipe or a device in the file's place is no configuration to read.
    platform::FileDescriptor file(platform::OpenRegularFile(path));
    if (file.get() < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENXIO ? ReadResult::Missing
                                                                    : UnreadableBecause(reason, errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return UnreadableBecause(reason, errno);
    if (seen)
        *seen = SeenOf(info);
    if (info.st_size > MaxConfigSize)
        return Unreadable(reason, "larger than " + std::to_string(MaxConfigSize >> 20) + " MB");
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return UnreadableBecause(reason, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    if (seen) {
        seen->contentKnown = true;
        seen->digest = Digest(text);
        seen->size = static_cast<off_t>(done);
    }
    DropCarriageReturns(text);
    return ReadResult::Read;
}

std::string AsideName(const std::string& path)
{
    return platform::AsideName(path, DamagedMark);
}

TSaveOutcome SaveDocument(const std::string& path, morsk::XMLTree& tree, const TFileSeen& seen, bool seenDamaged)
{
    const std::string bytes = DocumentBytes(path, tree);
    platform::AtomicFile file(path);
    file.Write(bytes);
    TSaveOutcome outcome;
    std::string* keptAs = nullptr;
    const std::string aside = file.CommitJudging([&](const std::string& replaced) {
        keptAs = nullptr;
        if (!IsTheFileSeen(seen, Look(replaced), replaced)) {
            keptAs = &outcome.otherKeptAs;
            return OtherMark;
        }
        if (seenDamaged) {
            keptAs = &outcome.damagedKeptAs;
            return DamagedMark;
        }
        return std::string();
    });
    if (keptAs)
        *keptAs = aside;
    outcome.written = Look(file.Target());
    outcome.written.contentKnown = true;
    outcome.written.digest = Digest(bytes);
    return outcome;
}

} // namespace smconfig
