#include "piclib/SMLPicFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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
#include "platform/PictureReaders.h"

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

void BuildFileMasks(std::string& pictures, std::string& sounds, std::string& music)
{
    for (const std::string& extension : platform::PictureExtensions()) {
        std::string lowered = extension;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lowered == "eps")
            continue;
        if (!pictures.empty())
            pictures += ';';
        pictures += "*.";
        pictures += extension;
    }
    sounds = "*.wav";
    music = "*.mid;*.rmi;*.mp3";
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

// One entry of a folder being scanned. Its name lies in the scan's name store, followed by its sort key
// (the name with ASCII letters lowered), whose first eight bytes are kept here as a number that orders as
// they do: most names differ there.
struct ListedEntry {
    std::size_t nameStart;
    std::size_t nameSize;
    std::uint64_t keyStart;
    bool isFolder;
    FolderId id; // of a folder, after following links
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
        ScanFolder(groups_.empty() ? nullptr : groups_.back().get());
    }

private:
    static TStrList MaskTexts(std::span<const MaskEntry> entries)
    {
        TStrList texts;
        for (const MaskEntry& entry : entries)
            texts.push_back(entry.mask);
        return texts;
    }

    std::string_view NameOf(const ListedEntry& entry) const
    {
        return std::string_view(names_.data() + entry.nameStart, entry.nameSize);
    }

    std::string_view KeyOf(const ListedEntry& entry) const
    {
        return std::string_view(names_.data() + entry.nameStart + entry.nameSize, entry.nameSize);
    }

    // Scans the folder path_ into current. The folder's entries stay on the scan's stacks while its
    // sub-folders are scanned above them.
    void ScanFolder(TSMGroup* current)
    {
        const std::size_t first = listed_.size();
        const std::size_t namesSize = names_.size();
        if (!ListFolder())
            return;
        const std::size_t end = listed_.size();
        for (std::size_t i = first; i < end; ++i) {
            const ListedEntry entry = listed_[i];
            if (entry.isFolder)
                ScanSubfolder(entry, current);
            else if (current || addToAll_)
                AddFile(entry, current);
            events_.Pump();
        }
        listed_.resize(first);
        names_.resize(namesSize);
    }

    void ScanSubfolder(const ListedEntry& entry, TSMGroup* current)
    {
        if (scanned_.count(entry.id) != 0)
            return;
        const std::size_t pathSize = path_.size();
        AppendName(path_, NameOf(entry));
        if (makeSubdirGroups_) {
            groups_.push_back(std::make_shared<TSMGroup>(path_));
            current = groups_.back().get();
        }
        ScanFolder(current);
        path_.resize(pathSize);
    }

    void AddFile(const ListedEntry& entry, TSMGroup* current)
    {
        const std::string_view name = NameOf(entry);
        const std::size_t index = masks_.FirstMatch(name);
        if (index == WildcardMaskList::NoMatch)
            return;
        const MaskEntry& mask = entries_[index];
        std::string path;
        path.reserve(path_.size() + 1 + name.size());
        path = path_;
        AppendName(path, name);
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

    // As JoinFolder joins a folder and a name.
    static void AppendName(std::string& path, std::string_view name)
    {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
    }

    // Lists path_ onto the scan's stacks, sorted by name without regard to case, so that groups and in-order
    // shows come out the same on every run; false for a folder that cannot be listed or was scanned
    // already. Only folders and regular files are listed, after following links: a FIFO, a device or a
    // socket named like a picture can never be shown, and entries that cannot be examined (dangling links)
    // are left out as well.
    bool ListFolder()
    {
        DIR* dir = ::opendir(path_.c_str());
        if (!dir)
            return false;
        const int fd = ::dirfd(dir);
        struct stat info;
        if (::fstat(fd, &info) != 0 || !scanned_.insert(FolderId{info.st_dev, info.st_ino}).second) {
            ::closedir(dir);
            return false;
        }
        const std::size_t first = listed_.size();
        while (const dirent* item = ::readdir(dir)) {
            const char* name = item->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            ListedEntry entry{names_.size(), std::strlen(name), 0, false, {}};
            if (item->d_type != DT_REG) {
                if (item->d_type != DT_DIR && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
                    continue;
                if (::fstatat(fd, name, &info, 0) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
                    continue;
                entry.isFolder = S_ISDIR(info.st_mode);
                entry.id = {info.st_dev, info.st_ino};
            }
            names_.resize(entry.nameStart + 2 * entry.nameSize);
            char* stored = names_.data() + entry.nameStart;
            std::memcpy(stored, name, entry.nameSize);
            char* key = stored + entry.nameSize;
            for (std::size_t i = 0; i < entry.nameSize; ++i)
                key[i] = AsciiLower(name[i]);
            for (std::size_t i = 0; i < 8 && i < entry.nameSize; ++i)
                entry.keyStart |= std::uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * i);
            listed_.push_back(entry);
        }
        ::closedir(dir);
        std::sort(listed_.begin() + static_cast<std::ptrdiff_t>(first), listed_.end(),
                  [this](const ListedEntry& a, const ListedEntry& b) {
                      if (a.keyStart != b.keyStart)
                          return a.keyStart < b.keyStart;
                      const int byKey = KeyOf(a).compare(KeyOf(b));
                      return byKey != 0 ? byKey < 0 : NameOf(a) < NameOf(b);
                  });
        return true;
    }

    TPictGroupDList& groups_;
    std::span<const MaskEntry> entries_;
    WildcardMaskList masks_;
    bool makeSubdirGroups_;
    bool addToAll_;
    std::string path_;               // the folder being listed
    std::vector<ListedEntry> listed_; // the entries of the folders being scanned, outermost first
    std::string names_;              // their names and sort keys
    std::unordered_set<FolderId, FolderIdHash> scanned_;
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
