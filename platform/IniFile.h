#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An INI file read and changed by the rules of the Windows profile functions, on its bytes as they are:
// - lines end with LF or CR LF; a UTF-8 byte-order mark at the start is skipped;
// - a line whose first non-blank character is ';' is a comment;
// - a line whose first non-blank character is '[' and that holds a ']' starts the section named by the
//   text between the two;
// - any other line holding a '=' is a key: the name before the first '=', the value after it;
// - names and values are read without the blanks around them; a value is taken as written (no escapes),
//   except that a pair of quotes (" or ') around all of it is dropped;
// - section and key names are compared without regard to case, and the first section and the first key
//   of a name count;
// - every other line, and every line before the first section, is kept and never read.
// A change touches only the bytes of the value it sets; everything else stays byte for byte. No
// encoding is assumed: names and values are bytes.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string bytes) : bytes_(std::move(bytes)) {}

    // Reads the file at path. No file gives an empty one; raises FileError (AtomicFile.h) when the file is
    // there but is no regular file or cannot be read.
    static IniFile Read(const std::string& path);

    // The value of key in section; nothing when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Sets key in section to value, which holds no line end. A key that is there gets the new value in
    // its own line; a new key goes after the last key of its section, a new section at the end of the
    // file. New lines end like the file's first line, with CR LF in a file that has none.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Bytes() const { return bytes_; }

    // Replaces the file at path with these bytes, whole (AtomicFile); raises FileError.
    void Write(const std::string& path) const;

    // Reads the file at path, lets edit change it and replaces the file with the result; raises FileError.
    // Another program that writes the file between the read and the replace (an editor) loses nothing: edit
    // is made again on what it wrote. Its file is kept beside as "<name>.other" when it cannot be read, or
    // when it is written again at every try.
    static void Update(const std::string& path, const std::function<void(IniFile&)>& edit);

private:
    std::string bytes_;
};

} // namespace platform
