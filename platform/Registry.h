#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The settings store that stands in for the system registry. Each hive is a text file in the registry
// export format: HKEY_CURRENT_USER is "$XDG_CONFIG_HOME/slidemere/user.reg", HKEY_LOCAL_MACHINE is read
// from "slidemere/machine.reg" in the XDG config dirs and is read-only unless made writable for tests.
// Key paths use "\" between their parts, as stored ("Software\Corvane\Slidemere"), are always taken from
// the root (never relative to the open key), and compare without regard to case; value names compare without
// regard to case too, and "" is the key's default value. Files are read as UTF-8 or as the UTF-16LE (with
// byte order mark) that the registry editor exports; "REGEDIT4" files of older systems hold the ANSI code
// page (Windows-1252), in their strings and in their hex(2) data. Files are written as UTF-8 with CR LF line
// ends. Values of
// other registry types in a file are kept as they are.

enum class RootKey { CurrentUser, LocalMachine };
enum class ValueType { None, DWord, String, ExpandString, Binary };

// Raised for a read of a missing value or of a value of another type, for a write that cannot be saved,
// and for a hive file that cannot be parsed (which is then left as it is).
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A hive file that is there but cannot be read: text that is no registry file, or no regular file in its
// place (a folder, a pipe, a link that leads nowhere).
struct HiveDamage {
    std::string path;   // the hive file
    std::string reason; // why it cannot be read, without the file's name
};

// What a save that keeps a damaged hive file aside calls it: "user.reg.damaged", or ".damaged.N".
inline const char* const kDamagedHiveMark = ".damaged";
// What a save calls a hive file that another program wrote in its place meanwhile without the lock (an
// editor) and that it keeps aside: "user.reg.other", or ".other.N".
inline const char* const kOtherHiveMark = ".other";

// A hive file that another program wrote without the lock while a save was under way. The save makes its
// changes on that file's values, so that they stay, and keeps the file itself aside where it could not keep
// all of them: when the file cannot be read, or when the save sets a value that the other program changed.
struct OtherHiveWrite {
    std::string file;    // the hive file
    std::string keptAs;  // where the file is kept; "" when every value of it was saved
    bool merged = false; // its values were saved, but for those the save set; false when it could not be read
};

class RegistryHive;
struct RegistryChange;
struct RegistryUndoRecord;

// What one saved update changed, kept so that the values can be put back as they were before it.
class RegistryUndo {
public:
    RegistryUndo();
    ~RegistryUndo();
    RegistryUndo(RegistryUndo&&) noexcept;
    RegistryUndo& operator=(RegistryUndo&&) noexcept;

    // Gives every value and key the update wrote its state from before (removing what it added) with one
    // replace of the hive file, keeping what others saved meanwhile; a file the update made is removed
    // again when nothing else is in it, and a damaged file that it kept aside then gets its name back.
    // Raises RegistryError when the file cannot be saved. Does nothing for an update that saved nothing, or
    // a second time.
    void Apply();

private:
    friend class Registry;
    explicit RegistryUndo(std::unique_ptr<RegistryUndoRecord> record);
    std::unique_ptr<RegistryUndoRecord> record_;
};

// Works like the class library's registry object: open one key, read and write its values, close it.
// Every write is saved at once: the hive file is re-read, changed and replaced atomically under a lock,
// so that two processes writing different values both keep theirs; a program that writes the file without
// the lock meanwhile keeps its values too (OtherHiveWrite). Between BeginUpdate and EndUpdate the
// writes are held and saved together, with one read and one replace of the file.
class Registry {
public:
    explicit Registry(RootKey root = RootKey::CurrentUser);
    ~Registry(); // drops writes held by an update that was not ended
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    RootKey root() const { return root_; }
    // The hive file of the root.
    std::string FilePath() const;
    // The hive file's damage; nothing when the file is missing or can be read.
    std::optional<HiveDamage> Damage() const;
    bool KeyExists(const std::string& key) const;
    // Opens the key; with canCreate a missing key is made and saved at once (within an update, with the
    // update). Returns false when the key does not exist and may not be made (canCreate off, or the hive
    // is read-only).
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const { return !currentKey_.empty(); }

    bool ValueExists(const std::string& name) const;
    ValueType GetDataType(const std::string& name) const; // None when absent or of another registry type
    int GetDataSize(const std::string& name) const;       // bytes (strings: UTF-8 and a terminator), -1 when absent

    // Typed reads raise RegistryError when the value is missing or stored with another type. Reads see the
    // saved file, not the writes an update still holds.
    int ReadInteger(const std::string& name) const;        // DWORD
    bool ReadBool(const std::string& name) const;          // DWORD, any non-zero is true
    std::string ReadString(const std::string& name) const; // SZ or EXPAND_SZ
    // Copies a BINARY value into buffer and returns its size; raises when it is longer than bufferSize.
    int ReadBinaryData(const std::string& name, void* buffer, int bufferSize) const;

    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value);
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteBinaryData(const std::string& name, const void* buffer, int size);
    // True when the value was there and is now gone (within an update: when it is there to be deleted).
    bool DeleteValue(const std::string& name);

    // While on, the writes that follow only add what is missing: a value that the file holds when the
    // write is saved stays as it is there.
    void KeepStoredValues(bool keep);

    // While on, a save that finds the hive file damaged moves it aside (AsideName with kDamagedHiveMark) and
    // saves into a new file, instead of failing; DamagedFileKeptAs then says where it went.
    void KeepDamagedFileAside(bool keep);
    // Where the last save kept a damaged hive file ("" when it kept none).
    const std::string& DamagedFileKeptAs() const;
    // What the last save found another program had written meanwhile without the lock.
    const OtherHiveWrite& OtherWrite() const;

    // Holds the writes, deletions and key creations that follow until EndUpdate.
    void BeginUpdate();
    // Saves what the update holds, all at once; raises RegistryError, with nothing saved, when it cannot.
    // Returns what puts the saved values back.
    RegistryUndo EndUpdate();

    // Tests only: lets HKEY_LOCAL_MACHINE be written (to the file in the first XDG config dir).
    static void SetMachineHiveWritable(bool writable);

private:
    struct State;
    std::shared_ptr<const RegistryHive> hive() const;
    void change(RegistryChange change);

    RootKey root_;
    std::string currentKey_;
    std::unique_ptr<State> state_;
};

} // namespace platform
