#include "platform/Registry.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegistryHive.h"
#include "platform/ShellFolders.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_machineHiveWritable{false};

const char* const kHiveFolder = "slidemere";
const char* const kSavingSuffix = ".saving-";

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

std::string readHiveBytes(const std::string& path, bool& exists)
{
    exists = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw RegistryError(systemError("cannot read", path));
    }
    exists = true;
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const std::string message = systemError("cannot read", path);
            close(fd);
            throw RegistryError(message);
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return bytes;
}

RegistryHive parseHiveFile(const std::string& path)
{
    bool exists = false;
    const std::string bytes = readHiveBytes(path, exists);
    return exists ? RegistryHive::Parse(bytes, path) : RegistryHive();
}

// Reading a whole record calls this once per value: the file is read every time (another process may
// have saved it), but parsed again only when its bytes changed.
std::shared_ptr<const RegistryHive> loadHive(const std::string& path)
{
    struct Cached {
        std::string path;
        std::string bytes;
        std::shared_ptr<const RegistryHive> hive;
    };
    static std::mutex mutex;
    static Cached cached;
    bool exists = false;
    const std::string bytes = readHiveBytes(path, exists);
    if (!exists)
        return std::make_shared<const RegistryHive>();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (cached.hive && cached.path == path && cached.bytes == bytes)
            return cached.hive;
    }
    auto hive = std::make_shared<const RegistryHive>(RegistryHive::Parse(bytes, path));
    std::lock_guard<std::mutex> lock(mutex);
    cached = {path, bytes, hive};
    return hive;
}

void writeAll(int fd, const std::string& bytes, const std::string& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw RegistryError(systemError("cannot write", path));
        done += static_cast<std::size_t>(count);
    }
}

// Replaces the file in one step: a reader sees the old or the new contents, never a part.
void replaceFile(const std::string& path, const std::string& bytes)
{
    std::string temporary = path + kSavingSuffix + "XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw RegistryError(systemError("cannot save", path));
    try {
        struct stat existing {};
        fchmod(fd, stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600);
        writeAll(fd, bytes, temporary);
        if (fsync(fd) != 0)
            throw RegistryError(systemError("cannot save", path));
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = systemError("cannot save", path);
        unlink(temporary.c_str());
        throw RegistryError(message);
    }
    const std::string folder = fs::path(path).parent_path().string();
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
}

// Holds the hive's lock file for one read-modify-write, so writers in other processes wait their turn.
class HiveLock {
public:
    explicit HiveLock(const std::string& hive)
    {
        const std::string path = hive + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

// A hive kept through a symbolic link (a managed dot-file) is saved where the link points.
std::string writablePath(const std::string& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        const fs::path target = fs::canonical(path, error);
        if (!error)
            return target.string();
    }
    return path;
}

// Saves happen only under the lock, so a temporary file found while holding it was left by a writer that
// died before its rename.
void removeAbandonedSaves(const std::string& path)
{
    const fs::path hive(path);
    const std::string prefix = hive.filename().string() + kSavingSuffix;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(hive.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            fs::remove(entry.path(), error);
    }
}

void modifyHive(RootKey root, const std::function<void(RegistryHive&)>& change)
{
    if (root == RootKey::LocalMachine && !g_machineHiveWritable.load())
        throw RegistryError("HKEY_LOCAL_MACHINE is read-only");
    const std::string path = writablePath(hivePath(root));
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error)
        throw RegistryError("cannot make the folder of " + path + ": " + error.message());
    HiveLock lock(path);
    removeAbandonedSaves(path);
    RegistryHive hive = parseHiveFile(path);
    change(hive);
    replaceFile(path, hive.Serialize());
}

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

Registry::Registry(RootKey root)
    : root_(root)
{
}

Registry::~Registry() = default;

bool Registry::KeyExists(const std::string& key) const
{
    return loadHive(hivePath(root_))->KeyExists(fullPath(root_, normalizedKey(key)));
}

bool Registry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string name = normalizedKey(key);
    const std::string path = fullPath(root_, name);
    if (!loadHive(hivePath(root_))->KeyExists(path)) {
        if (!canCreate || (root_ == RootKey::LocalMachine && !g_machineHiveWritable.load()))
            return false;
        modifyHive(root_, [&](RegistryHive& hive) { hive.CreateKey(path); });
    }
    currentKey_ = name;
    return true;
}

void Registry::CloseKey() { currentKey_.clear(); }

bool Registry::ValueExists(const std::string& name) const { return GetDataSize(name) >= 0; }

ValueType Registry::GetDataType(const std::string& name) const
{
    const auto hive = loadHive(hivePath(root_));
    const RegistryValue* value = hive->FindValue(fullPath(root_, currentKey_), name);
    return value ? publicType(*value) : ValueType::None;
}

int Registry::GetDataSize(const std::string& name) const
{
    const auto hive = loadHive(hivePath(root_));
    const RegistryValue* value = hive->FindValue(fullPath(root_, currentKey_), name);
    if (!value)
        return -1;
    const bool text = value->type == kRegSz || value->type == kRegExpandSz;
    return static_cast<int>(value->data.size() + (text ? 1 : 0));
}

namespace {

RegistryValue readValue(RootKey root, const std::string& key, const std::string& name)
{
    const auto hive = loadHive(hivePath(root));
    const RegistryValue* value = hive->FindValue(fullPath(root, key), name);
    if (!value)
        throw RegistryError("value " + displayName(name) + " not found in " + fullPath(root, key));
    return *value;
}

[[noreturn]] void wrongType(RootKey root, const std::string& key, const std::string& name, const char* expected)
{
    throw RegistryError("value " + displayName(name) + " in " + fullPath(root, key) + " is not " + expected);
}

} // namespace

int Registry::ReadInteger(const std::string& name) const
{
    const RegistryValue value = readValue(root_, currentKey_, name);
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
    const RegistryValue value = readValue(root_, currentKey_, name);
    if (value.type != kRegSz && value.type != kRegExpandSz)
        wrongType(root_, currentKey_, name, "a string");
    return value.data;
}

int Registry::ReadBinaryData(const std::string& name, void* buffer, int bufferSize) const
{
    const RegistryValue value = readValue(root_, currentKey_, name);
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

namespace {

void writeValue(RootKey root, const std::string& key, RegistryValue value)
{
    const std::string path = fullPath(root, key);
    modifyHive(root, [&](RegistryHive& hive) { hive.SetValue(path, value); });
}

} // namespace

void Registry::WriteInteger(const std::string& name, int value)
{
    const auto number = static_cast<std::uint32_t>(value);
    std::string bytes{static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                      static_cast<char>((number >> 16) & 0xFF), static_cast<char>(number >> 24)};
    writeValue(root_, currentKey_, {name, kRegDword, bytes});
}

void Registry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void Registry::WriteString(const std::string& name, const std::string& value)
{
    writeValue(root_, currentKey_, {name, kRegSz, value});
}

void Registry::WriteExpandString(const std::string& name, const std::string& value)
{
    writeValue(root_, currentKey_, {name, kRegExpandSz, value});
}

void Registry::WriteBinaryData(const std::string& name, const void* buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
        throw RegistryError("cannot write " + displayName(name) + ": bad buffer");
    const std::string bytes = size == 0 ? std::string()
                                        : std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(size));
    writeValue(root_, currentKey_, {name, kRegBinary, bytes});
}

bool Registry::DeleteValue(const std::string& name)
{
    const std::string path = fullPath(root_, currentKey_);
    if (!loadHive(hivePath(root_))->FindValue(path, name))
        return false;
    bool deleted = false;
    modifyHive(root_, [&](RegistryHive& hive) { deleted = hive.DeleteValue(path, name); });
    return deleted;
}

void Registry::SetMachineHiveWritable(bool writable) { g_machineHiveWritable.store(writable); }

} // namespace platform
