#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

struct RegistryKeyEntry {
    std::string path;
    std::string foldedPath;
    std::vector<RegistryValue> values;
};

class RegistryHive {
public:
    // Parses a hive file's bytes (UTF-8, or UTF-16LE with its byte order mark as the registry editor exports
    // it, or the ANSI code page of a "REGEDIT4" file). Raises RegistryError naming fileName and the line for anything it cannot read.
    static RegistryHive Parse(const std::string& bytes, const std::string& fileName);
    // The file's bytes: UTF-8 without byte order mark, CR LF line ends.
    std::string Serialize() const;

    bool KeyExists(const std::string& path) const; // the key itself or any key below it
    const RegistryKeyEntry* FindKey(const std::string& path) const;
    RegistryKeyEntry& CreateKey(const std::string& path);
    const RegistryValue* FindValue(const std::string& keyPath, const std::string& name) const;
    void SetValue(const std::string& keyPath, RegistryValue value);
    bool DeleteValue(const std::string& keyPath, const std::string& name);
    // Removes the key itself when it holds no values; the keys below it stay.
    bool RemoveKeyIfEmpty(const std::string& path);

    const std::vector<RegistryKeyEntry>& keys() const { return keys_; }

private:
    RegistryKeyEntry* findKey(const std::string& path);
    void removeKeyTree(const std::string& path);

    std::vector<RegistryKeyEntry> keys_;
};

// Case folding used for key paths and value names.
std::string FoldRegistryName(const std::string& name);

} // namespace platform
