#include "platform/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view blanks = " \t\r\v\f";

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// One line of the file; positions are offsets into the file's bytes.
struct Line {
    enum Kind { Other, Comment, Section, Key };
    Kind kind = Other;
    std::size_t end = 0; // after its line end, or the end of the file
    bool ended = false;  // it has a line end
    std::string_view name;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

Line ReadLine(std::string_view bytes, std::size_t begin)
{
    Line line;
    const std::size_t newline = bytes.find('\n', begin);
    line.ended = newline != std::string_view::npos;
    line.end = line.ended ? newline + 1 : bytes.size();
    // The CR of a CR LF is a blank, so it falls away with the trailing blanks.
    const std::string_view text = bytes.substr(begin, (line.ended ? newline : bytes.size()) - begin);
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return line;
    if (text[first] == ';') {
        line.kind = Line::Comment;
        return line;
    }
    if (text[first] == '[') {
        const std::size_t close = text.find(']', first);
        if (close != std::string_view::npos) {
            line.kind = Line::Section;
            line.name = Trimmed(text.substr(first + 1, close - first - 1));
            return line;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.kind = Line::Key;
    line.name = Trimmed(text.substr(0, equals));
    const std::string_view value = Trimmed(text.substr(equals + 1));
    // An empty value is set right after the '='.
    line.valueBegin = begin + (value.empty() ? equals + 1 : static_cast<std::size_t>(value.data() - text.data()));
    line.valueEnd = line.valueBegin + value.size();
    return line;
}

// Where a key is, or where it would go.
struct Place {
    bool sectionFound = false;
    bool keyFound = false;
    Line key;
    std::size_t after = 0;     // the end of the section's last key, or of its header
    bool afterUnended = false; // the line that ends there has no line end
};

Place Locate(std::string_view bytes, std::string_view section, std::string_view key)
{
    Place place;
    bool inSection = false;
    std::size_t begin = bytes.substr(0, utf8Mark.size()) == utf8Mark ? utf8Mark.size() : 0;
    while (begin < bytes.size()) {
        const Line line = ReadLine(bytes, begin);
        begin = line.end;
        if (line.kind == Line::Section) {
            if (place.sectionFound)
                break; // only the first section of the name counts
            inSection = place.sectionFound = SameName(line.name, section);
        }
        if (!inSection || (line.kind != Line::Section && line.kind != Line::Key))
            continue;
        place.after = line.end;
        place.afterUnended = !line.ended;
        if (line.kind == Line::Key && SameName(line.name, key)) {
            place.keyFound = true;
            place.key = line;
            break;
        }
    }
    return place;
}

// The line end the file uses first; a file without one gets the Windows line end.
std::string_view LineEndOf(std::string_view bytes)
{
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos)
        return "\r\n";
    return newline > 0 && bytes[newline - 1] == '\r' ? "\r\n" : "\n";
}

} // namespace

IniFile IniFile::Read(const std::string& path)
{
    std::optional<std::string> bytes = ReadRegularFile(path);
    return bytes ? IniFile(std::move(*bytes)) : IniFile();
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    const Place place = Locate(bytes_, section, key);
    if (!place.keyFound)
        return std::nullopt;
    const Line& line = place.key;
    std::string_view value = std::string_view(bytes_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const Place place = Locate(bytes_, section, key);
    if (place.keyFound) {
        bytes_.replace(place.key.valueBegin, place.key.valueEnd - place.key.valueBegin, value);
        return;
    }
    const std::string lineEnd(LineEndOf(bytes_));
    const std::string entry = std::string(key) + "=" + std::string(value) + lineEnd;
    if (place.sectionFound) {
        bytes_.insert(place.after, (place.afterUnended ? lineEnd : std::string()) + entry);
        return;
    }
    const bool atLineStart = bytes_.empty() || bytes_.back() == '\n' || bytes_ == utf8Mark;
    bytes_ += (atLineStart ? std::string() : lineEnd) + "[" + std::string(section) + "]" + lineEnd + entry;
}

void IniFile::Write(const std::string& path) const { ReplaceFileContents(path, bytes_); }

void IniFile::Update(const std::string& path, const std::function<void(IniFile&)>& edit)
{
    // Another program that keeps writing gets its last file kept aside after this many tries.
    constexpr int kMostTries = 3;
    IniFile base = Read(path);
    // What stands in the file's place as far as this update knows: what it read, then what it wrote.
    std::string expected = base.bytes_;
    // The other program's file kept by the last try; a later file of it stands for it.
    std::string keptAside;
    const auto dropKeptAside = [&] {
        if (!keptAside.empty())
            std::remove(keptAside.c_str());
        keptAside.clear();
    };
    for (int tries = 1;; ++tries) {
        IniFile edited = base;
        edit(edited);
        AtomicFile file(path);
        file.Write(edited.bytes_);
        std::optional<std::string> theirs;
        bool replacedAnother = false;
        const std::string keptAs = file.CommitJudging([&](const std::string& replaced) {
            theirs.reset();
            try {
                theirs = ReadRegularFile(replaced);
            } catch (const FileError&) {
            }
            replacedAnother = theirs != expected;
            if (!replacedAnother)
                return std::string();
            dropKeptAside();
            return std::string(".other");
        });
        if (!replacedAnother) {
            // What the other program wrote is in the file now, with this update's keys on top.
            dropKeptAside();
            return;
        }
        keptAside = keptAs;
        if (!theirs || tries == kMostTries)
            return;
        base = IniFile(std::move(*theirs));
        expected = std::move(edited.bytes_);
    }
}

} // namespace platform
