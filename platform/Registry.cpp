#include "platform/Registry.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/KeepAside.h"
#include "platform/RegistryHive.h"
#include "platform/ShellFolders.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_machineHiveWritable{false};

const char* const kHiveFolder = "slidemere";

std::vector<std::string> configDirs()
{
    std::vector<std::string> dirs;
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = value ? value : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/')
            dirs.push_back(entry);
        start = end + 1;
    }
    if (dirs.empty())
        dirs.push_back("/etc/xdg");
    return dirs;
}

std::string hivePath(RootKey root)
{
    if (root == RootKey::CurrentUser)
        return JoinPath(JoinPath(ApplicationDataFolder(), kHiveFolder), "user.reg");
    const std::vector<std::string> dirs = configDirs();
    if (!g_machineHiveWritable.load()) {
        for (const std::string& dir : dirs) {
            const std::string path = JoinPath(JoinPath(dir, kHiveFolder), "machine.reg");
            if (access(path.c_str(), F_OK) == 0)
                return path;
        }
    }
    return JoinPath(JoinPath(dirs.front(), kHiveFolder), "machine.reg");
}

const char* rootName(RootKey root)
{
    return root == RootKey::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Keys are always named from the root; stray separators at either end are not part of the name.
std::string normalizedKey(const std::string& key)
{
    std::size_t start = 0;
    std::size_t end = key.size();
    while (start < end && key[start] == '\\')
        ++start;
    while (end > start && key[end - 1] == '\\')
        --end;
    return key.substr(start, end - start);
}

std::string fullPath(RootKey root, const std::string& key)
{
    return key.empty() ? std::string(rootName(root)) : std::string(rootName(root)) + "\\" + key;
}

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// What tells whether a file changed without reading it: a replace makes a new inode, and any write changes
// the change time, which no program can set back.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
};

FileStamp stampOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_ctim};
}

bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

timespec now()
{
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

// Whether a file stamped so can be known unchanged by its stamp alone, having been read at readAt: file
// systems stamp times coarsely (to the tick, some to two seconds), so a write soon after the one the stamp
// shows might leave the stamp as it was. A few seconds apart, it cannot.
bool stampTellsChanges(const FileStamp& stamp, const timespec& readAt)
{
    return stamp.changed.tv_sec + 3 < readAt.tv_sec;
}

std::string readHiveBytes(const std::string& path, bool& exists, FileStamp* stamp = nullptr)
{
    exists = false;
    // Only a regular file is a hive: a pipe in its place would be waited on, a device read without end.
    std::string reason;
    const FileDescriptor file(OpenRegularFile(path, &reason));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return {};
        throw RegistryError("cannot read " + path + ": " + reason);
    }
    exists = true;
    struct stat info {};
    if (stamp && fstat(file.get(), &info) == 0)
        *stamp = stampOf(info);
    std::string bytes;
    if (!ReadToEnd(file.get(), bytes))
        throw RegistryError(systemError("cannot read", path));
    return bytes;
}

// What is in a hive file's place instead of a file, in words.
std::string notAFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "it is a folder, not a file";
        if (S_ISFIFO(info.st_mode))
            return "it is a pipe, not a file";
    }
    return "it is not a regular file";
}

// A parse error's text without the file's name in front: "line 3: unexpected text".
std::string parseFailure(const std::string& message, const std::string& path)
{
    std::string reason = message.rfind(path + ":", 0) == 0 ? message.substr(path.size() + 1) : message;
    const std::size_t digits = reason.find_first_not_of("0123456789");
    if (digits > 0 && digits != std::string::npos && reason.compare(digits, 2, ": ") == 0)
        return "line " + reason;
    return reason.rfind(' ', 0) == 0 ? reason.substr(1) : reason;
}

// A hive file that could be read: its bytes and what they parse to.
struct ReadableHive {
    std::string bytes;
    std::optional<RegistryHive> hive;
};

// With readable, a file that can be read is handed back parsed, so that whoever checks it first need not
// parse it again.
std::optional<HiveDamage> damageOf(const std::string& path, ReadableHive* readable = nullptr)
{
    std::string reason;
    const FileDescriptor file(OpenRegularFile(path, &reason));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENXIO)
            return HiveDamage{path, notAFile(path)};
        // A link to a file that is not there yet is where the first save makes the file, unless it leads
        // nowhere a file can be made.
        std::string linkFailure;
        if (error == ENOENT && FollowLinks(path, linkFailure).empty())
            return HiveDamage{path, linkFailure};
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        return HiveDamage{path, reason};
    }
    std::string bytes;
    if (!ReadToEnd(file.get(), bytes))
        return HiveDamage{path, std::strerror(errno)};
    try {
        RegistryHive hive = RegistryHive::Parse(bytes, path);
        if (readable) {
            readable->hive = std::move(hive);
            readable->bytes = std::move(bytes);
        }
    } catch (const RegistryError& error) {
        return HiveDamage{path, parseFailure(error.what(), path)};
    }
    return std::nullopt;
}

// Holds the hive's lock file for one read-modify-write, so writers in other processes wait their turn. The
// lock file is never reached through a link, so a planted link cannot make the saver create its target.
class HiveLock {
public:
    explicit HiveLock(const std::string& hive)
    {
        const std::string path = hive + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw RegistryError(systemError("cannot lock", path));
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const std::string message = systemError("cannot lock", path);
                close(fd_);
                throw RegistryError(message);
            }
        }
    }
    ~HiveLock() { close(fd_); }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

bool sameValue(const RegistryValue* a, const RegistryValue* b)
{
    return a == b || (a && b && a->type == b->type && a->data == b->data);
}

// Whether merged keeps every change that changed made to original: each key it made or removed, each value
// it set or deleted.
bool keepsChanges(const RegistryHive& original, const RegistryHive& changed, const RegistryHive& merged)
{
    for (const RegistryHive* side : {&original, &changed}) {
        for (const RegistryKeyEntry& key : side->keys()) {
            const RegistryKeyEntry* before = original.FindKey(key.path);
            const RegistryKeyEntry* after = changed.FindKey(key.path);
            const bool keptAsChanged = (merged.FindKey(key.path) != nullptr) == (after != nullptr);
            if ((before != nullptr) != (after != nullptr) && !keptAsChanged)
                return false;
            for (const RegistryValue& value : key.values) {
                const RegistryValue* now = changed.FindValue(key.path, value.name);
                if (!sameValue(original.FindValue(key.path, value.name), now)
                    && !sameValue(merged.FindValue(key.path, value.name), now))
                    return false;
            }
        }
    }
    return true;
}

// The hive file as it stands while its lock is held, ready to be changed and saved once. With
// keepDamagedAside a file that cannot be read is moved out of the way and the hive starts empty.
class LockedHive {
public:
    LockedHive(RootKey root, bool keepDamagedAside) : path_(hivePath(root))
    {
        if (root == RootKey::LocalMachine && !g_machineHiveWritable.load())
            throw RegistryError("HKEY_LOCAL_MACHINE is read-only");
        std::error_code error;
        fs::create_directories(fs::path(path_).parent_path(), error);
        if (error)
            throw RegistryError("cannot make the folder of " + path_ + ": " + error.message());
        lock_ = std::make_unique<HiveLock>(path_);
        if (keepDamagedAside) {
            ReadableHive readable;
            if (damageOf(path_, &readable)) {
                keptAside_ = KeepAside(path_, kDamagedHiveMark);
                if (keptAside_.empty())
                    throw RegistryError(systemError("cannot move the damaged file", path_ + " aside"));
                return;
            }
            if (readable.hive) {
                hive_ = std::move(*readable.hive);
                bytes_ = std::move(readable.bytes);
            }
            return;
        }
        bool existed = false;
        std::string bytes = readHiveBytes(path_, existed);
        if (existed) {
            hive_ = RegistryHive::Parse(bytes, path_);
            bytes_ = std::move(bytes);
        }
    }

    // Whether the hive being changed stands in a file (else the save makes one).
    bool Existed() const { return bytes_.has_value(); }
    const std::string& Path() const { return path_; }
    const std::string& KeptAside() const { return keptAside_; }
    const RegistryHive& Hive() const { return hive_; }

    // Saves what edit makes of the hive. A program that writes the file without the lock meanwhile (an
    // editor) loses nothing: edit is made again on what it wrote, and its file is kept aside when it cannot
    // be read or when edit overwrites a change it made.
    OtherHiveWrite Save(const std::function<void(RegistryHive&)>& edit)
    {
        OtherHiveWrite other;
        // What stands in the file's place as far as this save knows, and what another write replaced.
        std::optional<std::string> expected = bytes_;
        RegistryHive expectedHive = hive_;
        RegistryHive replaced;
        for (int round = 1;; ++round) {
            RegistryHive edited = hive_;
            edit(edited);
            const bool keptAll = round > 1 && keepsChanges(replaced, hive_, edited);
            const std::string bytes = edited.Serialize();
            std::optional<std::string> theirs;
            bool writtenByAnother = false;
            const std::string keptAs = replace(bytes, [&](const std::string& file) {
                theirs.reset();
                try {
                    theirs = ReadRegularFile(file);
                } catch (const FileError&) {
                }
                writtenByAnother = !theirs || theirs != expected;
                return writtenByAnother ? std::string(kOtherHiveMark) : std::string();
            });
            if (!writtenByAnother) {
                // Every value of the file kept before is in the one saved now.
                if (keptAll && unlink(other.keptAs.c_str()) == 0)
                    other = {};
                return other;
            }
            other = {path_, keptAs, false};
            std::optional<RegistryHive> theirHive;
            try {
                if (theirs)
                    theirHive = RegistryHive::Parse(*theirs, path_);
            } catch (const RegistryError&) {
            }
            if (!theirHive || round == kMaxSaveRounds)
                return other;
            other.merged = true;
            replaced = std::move(expectedHive);
            expectedHive = edited;
            expected = bytes;
            hive_ = std::move(*theirHive);
            bytes_ = std::move(theirs);
        }
    }

    // Used when an undo leaves nothing in a file that did not exist before.
    void Remove() const
    {
        if (unlink(path_.c_str()) != 0 && errno != ENOENT)
            throw RegistryError(systemError("cannot remove", path_));
    }

private:
    // A save merges the writes of other programs this many times before it leaves the last one aside whole.
    static constexpr int kMaxSaveRounds = 3;

    std::string replace(const std::string& bytes, const AtomicFile::ReplacedFileJudge& judge) const
    {
        try {
            AtomicFile file(path_, 0600);
            file.Write(bytes);
            return file.CommitJudging(judge);
        } catch (const FileError& error) {
            throw RegistryError(error.what());
        }
    }

    std::string path_;
    // The file as it was read, nothing when there was none.
    std::optional<std::string> bytes_;
    RegistryHive hive_;
    std::string keptAside_;
    std::unique_ptr<HiveLock> lock_;
};

ValueType publicType(const RegistryValue& value)
{
    switch (value.type) {
    case kRegDword: return value.data.size() == 4 ? ValueType::DWord : ValueType::None;
    case kRegSz: return ValueType::String;
    case kRegExpandSz: return ValueType::ExpandString;
    case kRegBinary: return ValueType::Binary;
    default: return ValueType::None;
    }
}

std::string displayName(const std::string& name) { return "\"" + (name.empty() ? std::string("@") : name) + "\""; }

} // namespace

// One change of a hive: a key made, a value written or a value deleted.
struct RegistryChange {
    enum class Kind { CreateKey, SetValue, AddValue, DeleteValue };
    Kind kind;
    std::string keyPath;
    RegistryValue value; // its name only, for a deletion
};

// The state of every value and key an update touched, from before the update.
struct RegistryUndoRecord {
    struct Value {
        std::string keyPath;
        std::string name;
        std::optional<RegistryValue> before;
    };
    RootKey root = RootKey::CurrentUser;
    bool fileExisted = true;
    std::string damagedKeptAs; // where the save moved a damaged file
    std::vector<Value> values;
    std::vector<std::string> createdKeys;

    // Notes what the change is about to replace, the first time it is touched.
    void Remember(const RegistryHive& hive, const RegistryChange& change)
    {
        const std::string foldedKey = FoldRegistryName(change.keyPath);
        if (!hive.FindKey(change.keyPath) && createdKeysSeen_.insert(foldedKey).second)
            createdKeys.push_back(change.keyPath);
        if (change.kind == RegistryChange::Kind::CreateKey)
            return;
        if (!valuesSeen_.emplace(foldedKey, FoldRegistryName(change.value.name)).second)
            return;
        const RegistryValue* before = hive.FindValue(change.keyPath, change.value.name);
        values.push_back({change.keyPath, change.value.name,
                          before ? std::optional<RegistryValue>(*before) : std::nullopt});
    }

private:
    // Folded key paths and value names already noted, so that an update of many values stays linear.
    std::set<std::string> createdKeysSeen_;
    std::set<std::pair<std::string, std::string>> valuesSeen_;
};

namespace {

void applyChange(RegistryHive& hive, const RegistryChange& change)
{
    switch (change.kind) {
    case RegistryChange::Kind::CreateKey: hive.CreateKey(change.keyPath); break;
    case RegistryChange::Kind::SetValue:
    case RegistryChange::Kind::AddValue: hive.SetValue(change.keyPath, change.value); break;
    case RegistryChange::Kind::DeleteValue: hive.DeleteValue(change.keyPath, change.value.name); break;
    }
}

// Applies the changes to the hive as it stands under its lock and saves it once; tells where a damaged file
// and a file that another program wrote meanwhile went.
std::unique_ptr<RegistryUndoRecord> saveChanges(RootKey root, const std::vector<RegistryChange>& changes,
                                                bool keepDamagedAside, std::string& damagedKeptAs,
                                                OtherHiveWrite& otherWrite)
{
    LockedHive locked(root, keepDamagedAside);
    std::unique_ptr<RegistryUndoRecord> record;
    // Made anew on each hive the changes are applied to: the one saved last is the one to undo.
    const auto apply = [&](RegistryHive& hive) {
        record = std::make_unique<RegistryUndoRecord>();
        record->root = root;
        record->fileExisted = locked.Existed();
        record->damagedKeptAs = locked.KeptAside();
        for (const RegistryChange& change : changes) {
            if (change.kind == RegistryChange::Kind::AddValue && hive.FindValue(change.keyPath, change.value.name))
                continue;
            record->Remember(hive, change);
            applyChange(hive, change);
        }
    };
    try {
        otherWrite = locked.Save(apply);
    } catch (const RegistryError&) {
        if (!locked.KeptAside().empty())
            PutBack(locked.KeptAside(), locked.Path());
        throw;
    }
    damagedKeptAs = locked.KeptAside();
    return record;
}

} // namespace

RegistryUndo::RegistryUndo() = default;
RegistryUndo::~RegistryUndo() = default;
RegistryUndo::RegistryUndo(RegistryUndo&&) noexcept = default;
RegistryUndo& RegistryUndo::operator=(RegistryUndo&&) noexcept = default;
RegistryUndo::RegistryUndo(std::unique_ptr<RegistryUndoRecord> record) : record_(std::move(record)) {}

void RegistryUndo::Apply()
{
    if (!record_)
        return;
    LockedHive locked(record_->root, false);
    const auto restore = [this](RegistryHive& hive) {
        for (const RegistryUndoRecord::Value& value : record_->values) {
            if (value.before)
                hive.SetValue(value.keyPath, *value.before);
            else
                hive.DeleteValue(value.keyPath, value.name);
        }
        for (const std::string& key : record_->createdKeys)
            hive.RemoveKeyIfEmpty(key);
    };
    RegistryHive restored = locked.Hive();
    restore(restored);
    if (!record_->fileExisted && restored.Empty()) {
        locked.Remove();
        if (!record_->damagedKeptAs.empty())
            PutBack(record_->damagedKeptAs, locked.Path());
    } else {
        locked.Save(restore);
    }
    record_.reset();
}

struct Registry::State {
    bool updating = false;
    bool keepStored = false;
    bool keepDamagedAside = false;
    std::string damagedKeptAs;
    OtherHiveWrite otherWrite;
    std::vector<RegistryChange> held;
    // The file's bytes and what they parse to, so that reading a whole record parses the file once.
    std::string cachedPath;
    std::string cachedBytes;
    std::shared_ptr<const RegistryHive> cachedHive;
    // The file's stamp when the bytes were read; nothing when the stamp cannot vouch for them.
    std::optional<FileStamp> cachedStamp;
};

Registry::Registry(RootKey root)
    : root_(root)
    , state_(std::make_unique<State>())
{
}

Registry::~Registry() = default;

// Every call sees the file as it is now (another process may have saved it). The file is read again unless
// its stamp shows it unchanged since it was read, and parsed again only when its bytes changed, so reading a
// whole record of a large file costs one read, not one for each value.
std::shared_ptr<const RegistryHive> Registry::hive() const
{
    const std::string path = hivePath(root_);
    if (state_->cachedHive && state_->cachedStamp && state_->cachedPath == path) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && stampOf(info) == *state_->cachedStamp)
            return state_->cachedHive;
    }
    const timespec readAt = now();
    bool exists = false;
    FileStamp stamp;
    std::string bytes = readHiveBytes(path, exists, &stamp);
    if (!exists)
        return std::make_shared<const RegistryHive>();
    if (!state_->cachedHive || state_->cachedPath != path || state_->cachedBytes != bytes) {
        state_->cachedHive = std::make_shared<const RegistryHive>(RegistryHive::Parse(bytes, path));
        state_->cachedPath = path;
        state_->cachedBytes = std::move(bytes);
    }
    state_->cachedStamp.reset();
    if (stampTellsChanges(stamp, readAt))
        state_->cachedStamp = stamp;
    return state_->cachedHive;
}

void Registry::change(RegistryChange change)
{
    if (state_->keepStored && change.kind == RegistryChange::Kind::SetValue)
        change.kind = RegistryChange::Kind::AddValue;
    if (state_->updating)
        state_->held.push_back(std::move(change));
    else
        saveChanges(root_, {change}, state_->keepDamagedAside, state_->damagedKeptAs, state_->otherWrite);
}

std::string Registry::FilePath() const
{
    return hivePath(root_);
}

std::optional<HiveDamage> Registry::Damage() const
{
    const std::string path = hivePath(root_);
    ReadableHive readable;
    std::optional<HiveDamage> damage = damageOf(path, &readable);
    // The reads that follow find the file as the check parsed it, unless it changes meanwhile.
    if (readable.hive) {
        state_->cachedHive = std::make_shared<const RegistryHive>(std::move(*readable.hive));
        state_->cachedPath = path;
        state_->cachedBytes = std::move(readable.bytes);
        state_->cachedStamp.reset();
    }
    return damage;
}

void Registry::KeepDamagedFileAside(bool keep) { state_->keepDamagedAside = keep; }

const std::string& Registry::DamagedFileKeptAs() const { return state_->damagedKeptAs; }

const OtherHiveWrite& Registry::OtherWrite() const { return state_->otherWrite; }

bool Registry::KeyExists(const std::string& key) const
{
    return hive()->KeyExists(fullPath(root_, normalizedKey(key)));
}

bool Registry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string name = normalizedKey(key);
    const std::string path = fullPath(root_, name);
    const bool writable = root_ == RootKey::CurrentUser || g_machineHiveWritable.load();
    if (state_->updating && canCreate && writable) {
        // Made with the update without looking: making a key that exists changes nothing.
        change({RegistryChange::Kind::CreateKey, path, {}});
    } else if (!hive()->KeyExists(path)) {
        if (!canCreate || !writable)
            return false;
        change({RegistryChange::Kind::CreateKey, path, {}});
    }
    currentKey_ = name;
    return true;
}

void Registry::CloseKey() { currentKey_.clear(); }

bool Registry::ValueExists(const std::string& name) const { return GetDataSize(name) >= 0; }

ValueType Registry::GetDataType(const std::string& name) const
{
    const RegistryValue* value = hive()->FindValue(fullPath(root_, currentKey_), name);
    return value ? publicType(*value) : ValueType::None;
}

int Registry::GetDataSize(const std::string& name) const
{
    const RegistryValue* value = hive()->FindValue(fullPath(root_, currentKey_), name);
    if (!value)
        return -1;
    const bool text = value->type == kRegSz || value->type == kRegExpandSz;
    return static_cast<int>(value->data.size() + (text ? 1 : 0));
}

namespace {

[[noreturn]] void wrongType(RootKey root, const std::string& key, const std::string& name, const char* expected)
{
    throw RegistryError("value " + displayName(name) + " in " + fullPath(root, key) + " is not " + expected);
}

RegistryValue foundValue(const RegistryHive& hive, RootKey root, const std::string& key, const std::string& name)
{
    const RegistryValue* value = hive.FindValue(fullPath(root, key), name);
    if (!value)
        throw RegistryError("value " + displayName(name) + " not found in " + fullPath(root, key));
    return *value;
}

} // namespace

int Registry::ReadInteger(const std::string& name) const
{
    const RegistryValue value = foundValue(*hive(), root_, currentKey_, name);
    if (publicType(value) != ValueType::DWord)
        wrongType(root_, currentKey_, name, "a DWORD");
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
        number = number << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
    return static_cast<int>(number);
}

bool Registry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

std::string Registry::ReadString(const std::string& name) const
{
    const RegistryValue value = foundValue(*hive(), root_, currentKey_, name);
    if (value.type != kRegSz && value.type != kRegExpandSz)
        wrongType(root_, currentKey_, name, "a string");
    return value.data;
}

int Registry::ReadBinaryData(const std::string& name, void* buffer, int bufferSize) const
{
    const RegistryValue value = foundValue(*hive(), root_, currentKey_, name);
    if (value.type != kRegBinary)
        wrongType(root_, currentKey_, name, "binary data");
    if (bufferSize < 0 || value.data.size() > static_cast<std::size_t>(bufferSize))
        throw RegistryError("value " + displayName(name) + " in " + fullPath(root_, currentKey_) + " holds "
                            + std::to_string(value.data.size()) + " bytes, more than "
                            + std::to_string(bufferSize < 0 ? 0 : bufferSize));
    if (!value.data.empty())
        std::memcpy(buffer, value.data.data(), value.data.size());
    return static_cast<int>(value.data.size());
}

void Registry::WriteInteger(const std::string& name, int value)
{
    const auto number = static_cast<std::uint32_t>(value);
    std::string bytes{static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                      static_cast<char>((number >> 16) & 0xFF), static_cast<char>(number >> 24)};
    change({RegistryChange::Kind::SetValue, fullPath(root_, currentKey_), {name, kRegDword, bytes}});
}

void Registry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void Registry::WriteString(const std::string& name, const std::string& value)
{
    change({RegistryChange::Kind::SetValue, fullPath(root_, currentKey_), {name, kRegSz, value}});
}

void Registry::WriteExpandString(const std::string& name, const std::string& value)
{
    change({RegistryChange::Kind::SetValue, fullPath(root_, currentKey_), {name, kRegExpandSz, value}});
}

void Registry::WriteBinaryData(const std::string& name, const void* buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
        throw RegistryError("cannot write " + displayName(name) + ": bad buffer");
    const std::string bytes = size == 0 ? std::string()
                                        : std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(size));
    change({RegistryChange::Kind::SetValue, fullPath(root_, currentKey_), {name, kRegBinary, bytes}});
}

bool Registry::DeleteValue(const std::string& name)
{
    const std::string path = fullPath(root_, currentKey_);
    if (!hive()->FindValue(path, name))
        return false;
    change({RegistryChange::Kind::DeleteValue, path, {name, kRegNone, {}}});
    return true;
}

void Registry::KeepStoredValues(bool keep) { state_->keepStored = keep; }

void Registry::BeginUpdate()
{
    state_->updating = true;
    state_->held.clear();
}

RegistryUndo Registry::EndUpdate()
{
    state_->updating = false;
    const std::vector<RegistryChange> held = std::move(state_->held);
    state_->held.clear();
    state_->damagedKeptAs.clear();
    state_->otherWrite = {};
    if (held.empty())
        return RegistryUndo();
    return RegistryUndo(
        saveChanges(root_, held, state_->keepDamagedAside, state_->damagedKeptAs, state_->otherWrite));
}

void Registry::SetMachineHiveWritable(bool writable) { g_machineHiveWritable.store(writable); }

} // namespace platform
