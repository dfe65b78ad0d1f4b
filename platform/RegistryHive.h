#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

namespace platform {

// The contents of one hive file in the registry export format, kept in the file's order so that a save
// changes only what was written. Key paths are full ("HKEY_CURRENT_USER\Software\Corvane\Slidemere");
// keys and value names compare without regard to case.

enum RegistryTypeCode : std::uint32_t {
    kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
};

struct RegistryValue {
    std::string name;   // "" is the key's default value ("@" in the file)
    std::uint32_t type; // the registry's own type number; other types than the four above are kept as bytes
    std::string data;   // UTF-8 text for the two string types, the raw bytes otherwise (a DWORD little-endian)
};

using RegistryValueList = std::list<RegistryValue>;

// One key: its values in the file's order, and an index of them by folded name, so that a key of many values
// is read and changed in time linear in its size.
struct RegistryKeyEntry {
    std::string path;
    RegistryValueList values;
    std::unordered_map<std::string, RegistryValueList::iterator> valuesByFoldedName;
};

class RegistryHive {
public:
    RegistryHive() = default;
    RegistryHive(RegistryHive&&) = default;
    RegistryHive& operator=(RegistryHive&&) = default;
    // The indexes point into the lists, so a copy builds its own.
    RegistryHive(const RegistryHive& other);
    RegistryHive& operator=(const RegistryHive& other);

    // Parses a hive file's bytes (UTF-8, or UTF-16LE with its byte order mark as the registry editor exports
    // it, or the ANSI code page of a "REGEDIT4" file). Raises RegistryError naming fileName and the line for anything it cannot read.
    static RegistryHive Parse(const std::string& bytes, const std::string& fileName);
    // The file's bytes: UTF-8 without byte order mark, CR LF line ends.
    std::string Serialize() const;

    bool KeyExists(const std::string& path) const; // the key itself or any key below it
    const RegistryKeyEntry* FindKey(const std::string& path) const;
    void CreateKey(const std::string& path);
    const RegistryValue* FindValue(const std::string& keyPath, const std::string& name) const;
    void SetValue(const std::string& keyPath, RegistryValue value);
    bool DeleteValue(const std::string& keyPath, const std::string& name);
    // Removes the key itself when it holds no values; the keys below it stay.
    bool RemoveKeyIfEmpty(const std::string& path);

    bool Empty() const { return keys_.empty(); }
    // The keys in the file's order.
    const std::list<RegistryKeyEntry>& keys() const { return keys_; }

private:
    using KeyList = std::list<RegistryKeyEntry>;
    using KeyIndex = std::map<std::string, KeyList::iterator>;

    RegistryKeyEntry* findKey(const std::string& path);
    RegistryKeyEntry& createKey(const std::string& path);
    // The first key below the folded path, or the index's end.
    KeyIndex::const_iterator firstKeyBelow(const std::string& foldedPath) const;
    void removeKey(KeyIndex::const_iterator key);
    void removeKeyTree(const std::string& path);
    static void setValueIn(RegistryKeyEntry& key, RegistryValue value);
    static bool deleteValueIn(RegistryKeyEntry& key, const std::string& name);

    KeyList keys_; // in the file's order
    // By folded path, sorted, so that the keys below a key lie together.
    KeyIndex keysByFoldedPath_;
};

// Case folding used for key paths and value names.
std::string FoldRegistryName(const std::string& name);

} // namespace platform
