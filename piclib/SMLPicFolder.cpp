#include "piclib/SMLPicFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <span>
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

// A mask prepared once per scan, with the function that adds a file it matches.
class CompiledMask {
public:
    explicit CompiledMask(const MaskEntry& entry) : entry_(entry), mask_(entry.mask) {}

    bool Matches(const WildcardName& name) const { return mask_.Matches(name); }

    void Add(TSMGroup& group, const std::string& path) const { entry_.add(group, path); }

    // The same for a group that cannot hold the path yet.
    void AddNew(TSMGroup& group, std::string path) const
    {
        if (entry_.kind == ltPictures) {
            std::string description = StripExtension(path);
            group.AppendNewPicture(TSMPicture(std::move(path), std::move(description), SMRandomSound));
        } else {
            group.AppendNewPath(entry_.kind, std::move(path));
        }
    }

private:
    const MaskEntry& entry_;
    WildcardMask mask_;
};

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    FolderId id{};
};

bool NameBefore(const FolderEntry& a, const FolderEntry& b)
{
    const std::size_t common = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = AsciiLower(a.name[i]);
        const char y = AsciiLower(b.name[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Lists a folder sorted by name without regard to case, so that groups and in-order shows come out the
// same on every run. Links are followed. Only folders and regular files are listed: a FIFO, a device or a
// socket named like a picture can never be shown, and entries that cannot be examined (dangling links)
// are left out as well.
bool ListFolder(const std::string& folder, FolderId& folderId, std::vector<FolderEntry>& entries)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::closedir(dir);
        return false;
    }
    folderId = {info.st_dev, info.st_ino};
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (item->d_type == DT_REG) {
            entries.push_back(FolderEntry{name});
            continue;
        }
        if (item->d_type != DT_DIR && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
            continue;
        if (::fstatat(fd, name, &info, 0) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        entries.push_back(FolderEntry{name, S_ISDIR(info.st_mode), {info.st_dev, info.st_ino}});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), NameBefore);
    return true;
}

// Keeps the user interface alive during long scans without paying for an event round on every entry.
class EventPump {
public:
    void Pump()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(20))
            return;
        last_ = now;
        QCoreApplication::processEvents();
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

class FolderScan {
public:
    FolderScan(TPictGroupDList& groups, std::span<const CompiledMask> masks, bool makeSubdirGroups, bool addToAll)
        : groups_(groups), masks_(masks), makeSubdirGroups_(makeSubdirGroups && !addToAll), addToAll_(addToAll)
    {
    }

    void Scan(const std::string& folder)
    {
        TSMGroup* current = groups_.empty() ? nullptr : groups_.back().get();
        FolderId id{};
        std::vector<FolderEntry> entries;
        if (!ListFolder(folder, id, entries))
            return;
        // A folder that is already being scanned further up (reached again through a link) would never end.
        if (std::find(open_.begin(), open_.end(), id) != open_.end())
            return;
        open_.push_back(id);
        for (const FolderEntry& entry : entries) {
            if (entry.isFolder)
                ScanSubfolder(folder, entry);
            else if (current || addToAll_)
                AddFile(folder, entry.name, current);
            events_.Pump();
        }
        open_.pop_back();
    }

private:
    void ScanSubfolder(const std::string& folder, const FolderEntry& entry)
    {
        if (std::find(open_.begin(), open_.end(), entry.id) != open_.end())
            return;
        const std::string path = JoinFolder(folder, entry.name);
        if (makeSubdirGroups_)
            groups_.push_back(std::make_shared<TSMGroup>(path));
        Scan(path);
    }

    void AddFile(const std::string& folder, const std::string& name, TSMGroup* current)
    {
        name_.Assign(name);
        for (const CompiledMask& mask : masks_) {
            if (!mask.Matches(name_))
                continue;
            std::string path = JoinFolder(folder, name);
            if (addToAll_) {
                for (const auto& group : groups_)
                    mask.Add(*group, path);
            } else {
                // The groups of the picture pass are made by this scan and every path of one scan is new:
                // each is its folder's path and a name from that folder's listing.
                mask.AddNew(*current, std::move(path));
            }
            return;
        }
    }

    TPictGroupDList& groups_;
    std::span<const CompiledMask> masks_;
    bool makeSubdirGroups_;
    bool addToAll_;
    std::vector<FolderId> open_;
    WildcardName name_;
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

    std::vector<CompiledMask> masks(entries.begin(), entries.end());
    const std::span<const CompiledMask> all(masks);

    groups.push_back(std::make_shared<TSMGroup>(impl_->path));
    FolderScan(groups, all, impl_->subdirGroups, false).Scan(impl_->path);
    if (!impl_->soundFolder.empty() && soundMasks)
        FolderScan(groups, all.subspan(soundStart, musicStart - soundStart), false, true).Scan(impl_->soundFolder);
    if (!impl_->musicFolder.empty() && musicMasks)
        FolderScan(groups, all.subspan(musicStart), false, true).Scan(impl_->musicFolder);
}
