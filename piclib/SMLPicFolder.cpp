#include "piclib/SMLPicFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "components/WildcardMatch.h"
#include "piclib/SMLXml.h"
#include "pictures/PictureReaders.h"

struct TSMPicFolder::TSMPicFolderImpl {
    std::string path;
    std::string soundFolder;
    std::string musicFolder;
    bool on = false;
    bool subdirGroups = false;
};

TSMPicFolder::TSMPicFolder() : impl_(std::make_shared<TSMPicFolderImpl>()) {}

TSMPicFolder::TSMPicFolder(const std::string& path, bool on) : TSMPicFolder()
{
    impl_->path = path;
    impl_->on = on;
}

TSMPicFolder::~TSMPicFolder() = default;

const std::string& TSMPicFolder::GetPath() const
{
    return impl_->path;
}

bool TSMPicFolder::IsOn() const
{
    return impl_->on;
}

void TSMPicFolder::SetOn(bool on)
{
    impl_->on = on;
}

bool TSMPicFolder::GetSubdirGroups() const
{
    return impl_->subdirGroups;
}

void TSMPicFolder::SetSubdirGroups(bool subdirGroups)
{
    impl_->subdirGroups = subdirGroups;
}

const std::string& TSMPicFolder::GetSoundFolder() const
{
    return impl_->soundFolder;
}

void TSMPicFolder::SetSoundFolder(const std::string& folder)
{
    impl_->soundFolder = folder;
}

const std::string& TSMPicFolder::GetMusicFolder() const
{
    return impl_->musicFolder;
}

void TSMPicFolder::SetMusicFolder(const std::string& folder)
{
    impl_->musicFolder = folder;
}

void TSMPicFolder::ReadXML(const morsk::XMLTag& tag)
{
    if (tag.name() != "picfolder")
        return;
    auto impl = std::make_shared<TSMPicFolderImpl>();
    impl->path = tag.attribute("pics");
    impl->on = smxml::IsExactly(tag, "on", "true");
    impl->soundFolder = tag.attribute("sound");
    impl->musicFolder = tag.attribute("music");
    impl->subdirGroups = smxml::IsExactly(tag, "subdir_groups", "yes");
    impl_ = std::move(impl);
}

void TSMPicFolder::WriteXML(morsk::XMLTag& tag) const
{
    tag.setName("picfolder");
    tag.setAttribute("pics", impl_->path);
    tag.setAttribute("on", impl_->on ? "true" : "false");
    tag.setAttribute("subdir_groups", impl_->subdirGroups ? "yes" : "no");
    if (!impl_->soundFolder.empty())
        tag.setAttribute("sound", impl_->soundFolder);
    if (!impl_->musicFolder.empty())
        tag.setAttribute("music", impl_->musicFolder);
}

TSMFileMasks BuildFileMasks()
{
    TSMFileMasks masks;
    for (const std::string& extension : pictures::PictureExtensions()) {
        std::string lowered = extension;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lowered != "eps")
            masks.Pictures.push_back("*." + extension);
    }
    masks.Sounds = {"*.wav"};
    masks.Music = {"*.mid", "*.rmi", "*.mp3"};
    return masks;
}

std::string JoinMasks(const TStrList& masks)
{
    std::string joined;
    for (const std::string& mask : masks) {
        if (!joined.empty())
            joined += ';';
        joined += mask;
    }
    return joined;
}

void AddPictureFile(TSMGroup& group, const std::string& path)
{
    group.AddPicture(TSMPicture(path, StripExtension(path), SMRandomSound));
}

void AddSoundFile(TSMGroup& group, const std::string& path)
{
    group.AddSound(path);
}

void AddMusicFile(TSMGroup& group, const std::string& path)
{
    group.AddMusic(path);
}

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<ino_t>()(id.inode) * 31 + std::hash<dev_t>()(id.device);
    }
};

// One entry of a folder being scanned. Its name lies in the scan's name store, ended by a zero byte and
// followed by its sort key (the name with ASCII letters lowered), whose first eight bytes are kept here as a
// number that orders as they do: most names differ there.
struct ListedEntry {
    std::size_t nameStart;
    std::size_t nameSize;
    std::uint64_t keyStart;
    bool isFolder;
    bool idKnown; // a link was followed to find what the entry is, which gave the folder's id
    FolderId id;
};

// Keeps the user interface alive during long scans without paying for an event round, or even a look at
// the clock, on every entry.
class EventPump {
public:
    EventPump()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        active_ = app && QThread::currentThread() == app->thread();
    }

    void Pump()
    {
        if (!active_ || ++entries_ % 32 != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(20))
            return;
        last_ = now;
        QCoreApplication::processEvents();
    }

private:
    bool active_ = false;
    unsigned entries_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// An open folder, closed when the object ends.
class FolderHandle {
public:
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { Close(); }

    int fd() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

int OpenFolder(int parentFd, const char* name)
{
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

// One pass over a folder tree. Links are followed, but every real folder (device and inode) is scanned
// once per pass, where the walk first reaches it in its sorted order: links between folders, however many,
// cost no more than the folders they join, and a link back up ends at once.
class FolderScan {
public:
    FolderScan(TPictGroupDList& groups, std::span<const MaskEntry> entries, bool makeSubdirGroups, bool addToAll)
        : groups_(groups), entries_(entries), masks_(MaskTexts(entries)),
          makeSubdirGroups_(makeSubdirGroups && !addToAll), addToAll_(addToAll)
    {
    }

    void Scan(const std::string& folder)
    {
        path_ = folder;
        FolderHandle handle(OpenFolder(AT_FDCWD, path_.c_str()));
        FolderId id;
        if (handle.fd() >= 0 && IdOf(handle.fd(), id))
            ScanFolder(handle, id, groups_.empty() ? nullptr : groups_.back().get());
    }

private:
    // Sub-folders are opened through their open parent, which spares the system a walk along the whole
    // path each time; parents deeper than this are closed once listed, and their sub-folders opened by path.
    static constexpr std::size_t HeldFolders = 64;

    static TStrList MaskTexts(std::span<const MaskEntry> entries)
    {
        TStrList texts;
        for (const MaskEntry& entry : entries)
            texts.push_back(entry.mask);
        return texts;
    }

    static bool IdOf(int fd, FolderId& id)
    {
        struct stat info;
        if (::fstat(fd, &info) != 0)
            return false;
        id = {info.st_dev, info.st_ino};
        return true;
    }

    std::string_view NameOf(const ListedEntry& entry) const
    {
        return std::string_view(names_.data() + entry.nameStart, entry.nameSize);
    }

    std::string_view KeyOf(const ListedEntry& entry) const
    {
        return std::string_view(names_.data() + entry.nameStart + entry.nameSize + 1, entry.nameSize);
    }

    // Scans the open folder path_ into current, unless it was scanned already. The folder's entries stay on
    // the scan's stacks while its sub-folders are scanned above them.
    void ScanFolder(FolderHandle& folder, const FolderId& id, TSMGroup* current)
    {
        if (!scanned_.insert(id).second)
            return;
        const std::size_t first = listed_.size();
        const std::size_t namesSize = names_.size();
        if (!ListFolder(folder.fd())) {
            listed_.resize(first);
            names_.resize(namesSize);
            return;
        }
        if (++depth_ > HeldFolders)
            folder.Close();
        const std::size_t end = listed_.size();
        for (std::size_t i = first; i < end; ++i) {
            const ListedEntry entry = listed_[i];
            if (entry.isFolder)
                ScanSubfolder(folder.fd(), entry, current);
            else if (current || addToAll_)
                AddFile(entry, current);
            events_.Pump();
        }
        --depth_;
        listed_.resize(first);
        names_.resize(namesSize);
    }

    // A sub-folder that cannot be opened still gets its group, empty, unless it is known to be a folder
    // scanned already.
    void ScanSubfolder(int parentFd, const ListedEntry& entry, TSMGroup* current)
    {
        if (entry.idKnown && scanned_.count(entry.id) != 0)
            return;
        const std::size_t pathSize = path_.size();
        AppendToFolder(path_, NameOf(entry));
        FolderHandle folder(parentFd >= 0 ? OpenFolder(parentFd, NameOf(entry).data())
                                          : OpenFolder(AT_FDCWD, path_.c_str()));
        FolderId id = entry.id;
        const bool opened = folder.fd() >= 0 && IdOf(folder.fd(), id);
        if (!opened || scanned_.count(id) == 0) {
            if (makeSubdirGroups_) {
                groups_.push_back(std::make_shared<TSMGroup>(path_));
                current = groups_.back().get();
            }
            if (opened)
                ScanFolder(folder, id, current);
        }
        path_.resize(pathSize);
    }

    void AddFile(const ListedEntry& entry, TSMGroup* current)
    {
        const std::string_view name = NameOf(entry);
        const std::size_t index = masks_.FirstMatch(name);
        if (index == WildcardMaskList::NoMatch)
            return;
        const MaskEntry& mask = entries_[index];
        std::string path = JoinFolder(path_, name);
        if (addToAll_) {
            for (const auto& group : groups_)
                mask.add(*group, path);
        } else if (mask.kind == ltPictures) {
            // The groups of the picture pass are made by this scan and every path of one pass is new: each
            // is its folder's path and a name from that folder's listing, and no folder is listed twice.
            const std::string_view description = name.substr(0, std::min(name.rfind('.'), name.size()));
            current->AppendNewPicture(TSMPicture(std::move(path), std::string(description), SMRandomSound));
        } else {
            current->AppendNewPath(mask.kind, std::move(path));
        }
    }

    // Lists the open folder onto the scan's stacks, sorted by name without regard to case, so that groups
    // and in-order shows come out the same on every run; false when the listing fails. Only folders and
    // regular files are listed, after following links: a FIFO, a device or a socket named like a picture
    // can never be shown, and entries that cannot be examined (dangling links) are left out as well.
    bool ListFolder(int fd)
    {
        const std::size_t first = listed_.size();
        for (;;) {
            const ssize_t bytes = ::getdents64(fd, buffer_.data(), buffer_.size());
            if (bytes == 0)
                break;
            if (bytes < 0)
                return false;
            for (ssize_t offset = 0; offset < bytes;) {
                const auto* item = reinterpret_cast<const struct dirent64*>(buffer_.data() + offset);
                offset += item->d_reclen;
                Take(fd, *item);
            }
        }
        std::sort(listed_.begin() + static_cast<std::ptrdiff_t>(first), listed_.end(),
                  [this](const ListedEntry& a, const ListedEntry& b) {
                      if (a.keyStart != b.keyStart)
                          return a.keyStart < b.keyStart;
                      const int byKey = KeyOf(a).compare(KeyOf(b));
                      return byKey != 0 ? byKey < 0 : NameOf(a) < NameOf(b);
                  });
        return true;
    }

    void Take(int fd, const struct dirent64& item)
    {
        const char* name = item.d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            return;
        ListedEntry entry{names_.size(), std::strlen(name), 0, item.d_type == DT_DIR, false, {}};
        if (item.d_type != DT_REG && item.d_type != DT_DIR) {
            struct stat info;
            if (item.d_type != DT_LNK && item.d_type != DT_UNKNOWN)
                return;
            if (::fstatat(fd, name, &info, 0) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
                return;
            entry.isFolder = S_ISDIR(info.st_mode);
            entry.idKnown = true;
            entry.id = {info.st_dev, info.st_ino};
        }
        names_.resize(entry.nameStart + 2 * entry.nameSize + 1);
        char* stored = names_.data() + entry.nameStart;
        std::memcpy(stored, name, entry.nameSize + 1);
        char* key = stored + entry.nameSize + 1;
        for (std::size_t i = 0; i < entry.nameSize; ++i)
            key[i] = AsciiLower(name[i]);
        for (std::size_t i = 0; i < 8 && i < entry.nameSize; ++i)
            entry.keyStart |= std::uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * i);
        listed_.push_back(entry);
    }

    TPictGroupDList& groups_;
    std::span<const MaskEntry> entries_;
    WildcardMaskList masks_;
    bool makeSubdirGroups_;
    bool addToAll_;
    std::string path_;                // the folder being listed
    std::size_t depth_ = 0;           // of path_ below the scanned folder
    std::vector<ListedEntry> listed_; // the entries of the folders being scanned, outermost first
    std::string names_;               // their names, each ended by a zero byte and followed by its sort key
    std::unordered_set<FolderId, FolderIdHash> scanned_;
    std::vector<char> buffer_ = std::vector<char>(32768); // for the system's directory listing
    EventPump events_;
};

} // namespace

void TSMPicFolder::BuildGroups(TPictGroupDList& groups, const TStrList& pictureMasks, const TStrList* soundMasks,
                               const TStrList* musicMasks) const
{
    std::vector<MaskEntry> entries;
    for (const std::string& mask : pictureMasks)
        entries.push_back({mask, AddPictureFile, ltPictures});
    const std::size_t soundStart = entries.size();
    if (soundMasks)
        for (const std::string& mask : *soundMasks)
            entries.push_back({mask, AddSoundFile, ltSounds});
    const std::size_t musicStart = entries.size();
    if (musicMasks)
        for (const std::string& mask : *musicMasks)
            entries.push_back({mask, AddMusicFile, ltMusic});
    const std::span<const MaskEntry> all(entries);

    groups.push_back(std::make_shared<TSMGroup>(impl_->path));
    FolderScan(groups, all, impl_->subdirGroups, false).Scan(impl_->path);
    if (!impl_->soundFolder.empty() && soundMasks)
        FolderScan(groups, all.subspan(soundStart, musicStart - soundStart), false, true).Scan(impl_->soundFolder);
    if (!impl_->musicFolder.empty() && musicMasks)
        FolderScan(groups, all.subspan(musicStart), false, true).Scan(impl_->musicFolder);
}
