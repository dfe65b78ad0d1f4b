#include "piclib/SMLConfigFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <system_error>
#include <utility>

#include "morsk/xmlparser.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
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

} // namespace

ReadResult ReadTextFile(const std::string& path, std::string& text, std::string* reason)
{
    // A pipe or a device in the file's place is no configuration to read.
    platform::FileDescriptor file(platform::OpenRegularFile(path));
    if (file.get() < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENXIO ? ReadResult::Missing
                                                                    : UnreadableBecause(reason, errno);
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return UnreadableBecause(reason, errno);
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
    DropCarriageReturns(text);
    return ReadResult::Read;
}

std::string AsideName(const std::string& path)
{
    std::string aside = path + ".damaged";
    struct stat info;
    for (int n = 1; ::lstat(aside.c_str(), &info) == 0; ++n) {
        if (n > 1000)
            return {};
        aside = path + ".damaged." + std::to_string(n);
    }
    return aside;
}

std::string KeepAside(const std::string& path)
{
    const std::string aside = AsideName(path);
    return !aside.empty() && ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

void SaveDocument(const std::string& path, morsk::XMLTree& tree)
{
    DocumentText document;
    document << tree;
    if (!document)
        throw platform::FileError(path, "cannot write the document");
    platform::ReplaceFileContents(path, document.Take());
}

} // namespace smconfig
