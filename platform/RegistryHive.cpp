/*
 * Reads and writes hive files in the registry export text format. Parse turns the file's bytes
 * into UTF-8 text (UTF-16LE after a byte order mark, UTF-8, or Windows-1252 for REGEDIT4 files),
 * joins backslash-continued lines, then expects a header line before any key or value lines. Key
 * lines open a key or remove a key tree, and value lines are set in or deleted from the current
 * key. Serialize writes the keys back in the order they were first made, always with the version 5
 * header and CR LF line ends. Each key lives in keys_ and is found through keysByFoldedPath_, and
 * each value likewise through valuesByFoldedName, so every change must update a container and its
 * index together.
 */
#include "platform/RegistryHive.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QString>
#include <QStringDecoder>

#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace platform {

namespace {

// The first line that is neither empty nor a comment must be one of these; kHeader4 makes hex
// string data be read as ANSI bytes.
const char* const kHeader5 = "Windows Registry Editor Version 5.00";
const char* const kHeader4 = "REGEDIT4";
// hexList breaks lines so that no line, with its trailing backslash, passes this width.
constexpr std::size_t kLineWidth = 80;

// number is the physical line (from 1) where a joined line began, so errors point at the line a
// person would look at.
struct LogicalLine {
    int number;
    std::string text;
};

// Gives messages such as "user.reg:12: bad key line".
[[noreturn]] void fail(const std::string& fileName, int line, const std::string& reason)
{
    throw RegistryError(fileName + ":" + std::to_string(line) + ": " + reason);
}

// Only spaces and tabs count; callers strip a trailing CR first.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Whether the first line that is neither empty nor a comment is the header of the older format.
bool startsWithAnsiHeader(const std::string& text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimmed(line);
        // Only this first content line decides; nothing after it is checked.
        if (!line.empty() && line[0] != ';')
            return line == kHeader4;
    }
    return false;
}

// The file's text as UTF-8: UTF-16LE after its byte order mark, else UTF-8; a file in the older format
// that is no valid UTF-8 holds the ANSI code page.
std::string decodeText(const std::string& bytes, const std::string& fileName)
{
    // FF FE is the UTF-16LE byte order mark; an odd byte count is rejected even when the decoder
    // reports no error.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        const QString text = decoder(QByteArrayView(bytes.data() + 2, static_cast<qsizetype>(bytes.size()) - 2));
        if (decoder.hasError() || bytes.size() % 2 != 0)
            throw RegistryError(fileName + ": not UTF-16LE text");
        return text.toStdString();
    }
    // A UTF-8 byte order mark is dropped before the check; compare on text shorter than three
    // bytes simply does not match.
    const std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    if (IsUtf8(text))
        return text;
    // Invalid UTF-8 is only taken as Windows-1252 under a REGEDIT4 header, so a version 5 file
    // with stray bytes fails.
    if (startsWithAnsiHeader(text))
        return Windows1252ToUtf8(text);
    throw RegistryError(fileName + ": not UTF-8 or UTF-16LE text");
}

// Joins lines that end with a backslash (the export format's continuation) with the next one.
std::vector<LogicalLine> logicalLines(const std::string& text)
{
    std::vector<LogicalLine> lines;
    std::size_t position = 0;
    int number = 0;
    bool continuing = false;
    // With <= a text ending in "\n" yields one more, empty line (and empty text yields one), which
    // Parse skips.
    while (position <= text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        ++number;
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A continuation's indent, such as the two spaces hexList writes, is dropped.
        line = continuing ? trimmed(line) : line;
        const std::string content = trimmed(line);
        // A comment or key line ending in a backslash is not continued.
        const bool continues = !content.empty() && content.back() == '\\' && content.front() != '['
        && content.front() != ';';
        // E.g. "\"a\"=hex:01,02,\" then "  03" join into "\"a\"=hex:01,02,03"; a line that does
        // not continue keeps its spaces for Parse to trim.
        const std::string part = continues ? content.substr(0, content.size() - 1) : line;
        if (continuing)
            lines.back().text += part;
        else
            lines.push_back({number, part});
        continuing = continues;
    }
    return lines;
}

// Callers test for a negative result to reject a character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True for empty text; callers check the length themselves.
bool allHexDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(c) >= 0; });
}

// Reads a quoted string starting at text[position] == '"'; leaves position after the closing quote.
bool readQuoted(const std::string& text, std::size_t& position, std::string& result)
{
    result.clear();
    for (std::size_t i = position + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            position = i + 1;
            return true;
        }
        // Only \\ and \" are escapes; a lone backslash (a hand-typed path) stands for itself.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            result += text[++i];
            continue;
        }
        result += c;
    }
    return false;
}

// Accepts comma-separated two-digit items with spaces around them, e.g. "01, ff" gives 01 FF; an
// empty list and a trailing comma are accepted, but an empty item between commas is not.
bool parseHexBytes(const std::string& list, std::string& bytes)
{
    bytes.clear();
    std::size_t position = 0;
    while (true) {
        while (position < list.size() && (list[position] == ' ' || list[position] == '\t'))
            ++position;
        if (position >= list.size())
            return true;
        std::size_t end = list.find(',', position);
        const std::string item = trimmed(list.substr(position, end == std::string::npos ? end : end - position));
        if (item.size() != 2 || hexDigit(item[0]) < 0 || hexDigit(item[1]) < 0)
            return false;
        bytes += static_cast<char>(hexDigit(item[0]) * 16 + hexDigit(item[1]));
        if (end == std::string::npos)
            return true;
        position = end + 1;
    }
}

// Only one trailing zero unit is taken as the terminator; odd byte counts and bad surrogates fail.
bool utf16ToUtf8(const std::string& bytes, std::string& text)
{
    if (bytes.size() % 2 != 0)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return false;
    if (!decoded.isEmpty() && decoded.back() == QChar(0))
        decoded.chop(1); // the terminator; any other zero is part of the data
    text = decoded.toStdString();
    return true;
}

// Writes each UTF-16 code unit low byte first and adds a zero unit, so "A" becomes 41 00 00 00.
std::string utf8ToUtf16WithTerminator(const std::string& text)
{
    const QString string = QString::fromStdString(text);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(string.size() + 1) * 2);
    for (QChar c : string) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

// Parses the text after '=' of a value line; false when it is malformed, deleted set for "-".
bool parseData(const std::string& text, bool ansiStrings, RegistryValue& value, bool& deleted, std::string& reason)
{
    deleted = false;
    // "-" is the export format's mark for deleting a value.
    if (text == "-") {
        deleted = true;
        return true;
    }
    // Nothing but spaces may follow the closing quote; the text is already UTF-8 because
    // decodeText ran first.
    if (!text.empty() && text[0] == '"') {
        std::size_t position = 0;
        if (!readQuoted(text, position, value.data) || !trimmed(text.substr(position)).empty()) {
            reason = "badly quoted string";
            return false;
        }
        value.type = kRegSz;
        return true;
    }
    // At most 8 hex digits, stored as 4 bytes low first: "dword:0000012c" gives 2c 01 00 00.
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = trimmed(text.substr(6));
        if (digits.empty() || digits.size() > 8 || !allHexDigits(digits)) {
            reason = "bad dword value";
            return false;
        }
        const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        value.type = kRegDword;
        value.data.assign({static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                           static_cast<char>((number >> 16) & 0xFF), static_cast<char>(number >> 24)});
        return true;
    }
    // "hex:" is binary; "hex(N):" carries type N written in hex with 1 to 8 digits, which the size
    // limits 3 to 10 check.
    if (text.rfind("hex", 0) == 0) {
        std::size_t colon = text.find(':');
        std::uint32_t type = kRegBinary;
        if (colon == std::string::npos) {
            reason = "bad hex value";
            return false;
        }
        const std::string kind = text.substr(3, colon - 3);
        if (!kind.empty()) {
            if (kind.size() < 3 || kind.size() > 10 || kind.front() != '(' || kind.back() != ')'
                || !allHexDigits(kind.substr(1, kind.size() - 2))) {
                reason = "bad hex type";
                return false;
            }
            type = static_cast<std::uint32_t>(std::stoul(kind.substr(1, kind.size() - 2), nullptr, 16));
        }
        std::string bytes;
        if (!parseHexBytes(text.substr(colon + 1), bytes)) {
            reason = "bad hex byte list";
            return false;
        }
        value.type = type;
        // String types given as bytes hold UTF-16 in version 5 files and ANSI bytes in REGEDIT4
        // files; both end up as UTF-8 without the terminator.
        if (type == kRegSz || type == kRegExpandSz) {
            if (ansiStrings) {
                if (!bytes.empty() && bytes.back() == '\0')
                    bytes.pop_back();
                value.data = AnsiTextToUtf8(bytes);
            } else if (!utf16ToUtf8(bytes, value.data)) {
                reason = "bad UTF-16 string bytes";
                return false;
            }
        } else {
            // Bytes of every other type are kept unchanged, so Serialize can write them back as
            // read.
            value.data = bytes;
        }
        return true;
    }
    reason = "unknown value type";
    return false;
}

// Escapes only backslash and quote, the two escapes readQuoted undoes, so a path like C:\x
// round-trips.
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// Writes a byte list as the registry editor does: wrapped before the line width, continued with "\".
std::string hexList(const std::string& prefix, const std::string& bytes)
{
    std::string out = prefix;
    std::size_t column = prefix.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char item[4];
        std::snprintf(item, sizeof item, "%02x", static_cast<unsigned char>(bytes[i]));
        const bool last = i + 1 == bytes.size();
        // An item takes three columns with its comma, two when it is the last.
        const std::size_t width = last ? 2 : 3;
        // The break comes when the item would pass column 77, leaving room for the backslash;
        // after "@=hex:" (6 columns) 23 bytes fit on the first line and 25 on each continuation
        // line.
        if (column + width > kLineWidth - 3) {
            out += "\\\r\n  ";
            column = 2;
        }
        out += item;
        if (!last)
            out += ',';
        column += width;
    }
    return out;
}

std::string valueLine(const RegistryValue& value)
{
    // The empty name is the key's default value, written as "@".
    const std::string name = value.name.empty() ? std::string("@") : quoted(value.name);
    switch (value.type) {
    case kRegSz:
        // Text the quoted form cannot hold goes out as UTF-16 bytes, as the registry editor does.
        if (value.data.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
            return name + "=" + quoted(value.data);
        return hexList(name + "=hex(1):", utf8ToUtf16WithTerminator(value.data));
    case kRegExpandSz:
        // Expandable strings are always written as bytes, never quoted.
        return hexList(name + "=hex(2):", utf8ToUtf16WithTerminator(value.data));
    case kRegDword:
        // DWORD data that is not exactly 4 bytes falls through to the generic hex form, so none of
        // it is lost.
        if (value.data.size() == 4) {
            std::uint32_t number = 0;
            for (int i = 3; i >= 0; --i)
                number = number << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
            char digits[16];
            std::snprintf(digits, sizeof digits, "%08x", number);
            return name + "=dword:" + digits;
        }
        break;
    case kRegBinary:
        return hexList(name + "=hex:", value.data);
    default:
        break;
    }
    // Any other type keeps its number in hex, e.g. type 7 gives "=hex(7):".
    char kind[16];
    std::snprintf(kind, sizeof kind, "=hex(%x):", value.type);
    return hexList(name + kind, value.data);
}

} // namespace

// Plain ASCII folds only A to Z; other text goes through Qt case folding, and every name or path
// is folded this way before it is used as an index key.
std::string FoldRegistryName(const std::string& name)
{
    const bool ascii
        = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string folded = name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    return QString::fromStdString(name).toCaseFolded().toStdString();
}

RegistryHive RegistryHive::Parse(const std::string& bytes, const std::string& fileName)
{
    RegistryHive hive;
    const std::vector<LogicalLine> lines = logicalLines(decodeText(bytes, fileName));
    bool headerSeen = false;
    bool ansiStrings = false;
    RegistryKeyEntry* currentKey = nullptr;
    bool inRemovedKey = false;
    for (const LogicalLine& line : lines) {
        const std::string text = trimmed(line.text);
        if (text.empty() || text[0] == ';')
            continue;
        // The message names only the version 5 header though REGEDIT4 is accepted too.
        if (!headerSeen) {
            if (text != kHeader5 && text != kHeader4)
                fail(fileName, line.number, "not a registry file (no \"" + std::string(kHeader5) + "\" line)");
            headerSeen = true;
            ansiStrings = text == kHeader4;
            continue;
        }
        // A key line needs at least one character between the brackets; trailing backslashes are
        // dropped, and the path must start with "HKEY_", so stored paths include the root name.
        if (text[0] == '[') {
            if (text.back() != ']' || text.size() < 3)
                fail(fileName, line.number, "bad key line");
            std::string path = text.substr(1, text.size() - 2);
            const bool removal = path[0] == '-';
            if (removal)
                path.erase(0, 1);
            while (!path.empty() && path.back() == '\\')
                path.pop_back();
            if (path.empty() || path.rfind("HKEY_", 0) != 0)
                fail(fileName, line.number, "bad key name");
            // Until the next key line, values are still checked for syntax but then dropped.
            if (removal) {
                hive.removeKeyTree(path);
                currentKey = nullptr;
                inRemovedKey = true;
                continue;
            }
            // A key listed twice shares one entry, and later values overwrite earlier ones of the
            // same name.
            currentKey = &hive.createKey(path);
            inRemovedKey = false;
            continue;
        }
        if (text[0] != '"' && text[0] != '@')
            fail(fileName, line.number, "unexpected text");
        RegistryValue value{{}, kRegNone, {}};
        // After '@' the name stays empty, the default value, and parsing resumes at the next
        // character.
        std::size_t position = text[0] == '"' ? 0 : 1;
        if (position == 0 && !readQuoted(text, position, value.name))
            fail(fileName, line.number, "badly quoted value name");
        while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
            ++position;
        if (position >= text.size() || text[position] != '=')
            fail(fileName, line.number, "missing \"=\" after the value name");
        bool deleted = false;
        std::string reason;
        if (!parseData(trimmed(text.substr(position + 1)), ansiStrings, value, deleted, reason))
            fail(fileName, line.number, reason);
        if (inRemovedKey)
            continue; // values of a removed key go with it
        if (!currentKey)
            fail(fileName, line.number, "value outside any key");
        if (deleted)
            deleteValueIn(*currentKey, value.name);
        else
            setValueIn(*currentKey, std::move(value));
    }
    return hive;
}

// A key with no values is still written as an empty block, and REGEDIT4 input comes out in version
// 5 form.
std::string RegistryHive::Serialize() const
{
    std::string out = std::string(kHeader5) + "\r\n\r\n";
    for (const RegistryKeyEntry& key : keys_) {
        out += "[" + key.path + "]\r\n";
        for (const RegistryValue& value : key.values)
            out += valueLine(value) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// The index is ordered by folded path, so every key under "a\b" starts with "a\b\" and lies
// together from lower_bound on; the backslash keeps "a\bc" out.
RegistryHive::KeyIndex::const_iterator RegistryHive::firstKeyBelow(const std::string& foldedPath) const
{
    const std::string prefix = foldedPath + '\\';
    const auto found = keysByFoldedPath_.lower_bound(prefix);
    if (found != keysByFoldedPath_.end() && found->first.compare(0, prefix.size(), prefix) == 0)
        return found;
    return keysByFoldedPath_.end();
}

// A key counts as present when only keys below it are stored, e.g. "HKEY_X\A" when just
// "HKEY_X\A\B" is listed.
bool RegistryHive::KeyExists(const std::string& path) const
{
    const std::string folded = FoldRegistryName(path);
    return keysByFoldedPath_.count(folded) != 0 || firstKeyBelow(folded) != keysByFoldedPath_.end();
}

const RegistryKeyEntry* RegistryHive::FindKey(const std::string& path) const
{
    const auto found = keysByFoldedPath_.find(FoldRegistryName(path));
    return found == keysByFoldedPath_.end() ? nullptr : &*found->second;
}

// Uses the const lookup; the cast is sound because this hive itself is not const here.
RegistryKeyEntry* RegistryHive::findKey(const std::string& path)
{
    return const_cast<RegistryKeyEntry*>(static_cast<const RegistryHive*>(this)->FindKey(path));
}

// An existing key, whatever the case of its spelling, is left as it is.
void RegistryHive::CreateKey(const std::string& path)
{
    createKey(path);
}

// Rebuilds both indexes so their iterators point into this hive's own containers, not into
// other's.
RegistryHive::RegistryHive(const RegistryHive& other)
{
    for (const RegistryKeyEntry& key : other.keys_) {
        RegistryKeyEntry& copy = createKey(key.path);
        for (const RegistryValue& value : key.values)
            setValueIn(copy, value);
    }
}

// The copy is built first, so a throw while copying leaves this hive unchanged.
RegistryHive& RegistryHive::operator=(const RegistryHive& other)
{
    if (this != &other)
        *this = RegistryHive(other);
    return *this;
}

RegistryKeyEntry& RegistryHive::createKey(const std::string& path)
{
    // The first spelling of a path is kept; the index slot is filled with a placeholder and erased
    // again if the insert throws, so the index never points at a missing entry.
    const auto [slot, added] = keysByFoldedPath_.try_emplace(FoldRegistryName(path), keys_.end());
    if (added) {
        try {
            slot->second = keys_.insert(keys_.end(), RegistryKeyEntry{path, {}, {}});
        } catch (...) {
            keysByFoldedPath_.erase(slot);
            throw;
        }
    }
    return *slot->second;
}

// Null when the key or the value is missing; both are matched after folding.
const RegistryValue* RegistryHive::FindValue(const std::string& keyPath, const std::string& name) const
{
    const RegistryKeyEntry* key = FindKey(keyPath);
    if (!key)
        return nullptr;
    const auto found = key->valuesByFoldedName.find(FoldRegistryName(name));
    return found == key->valuesByFoldedName.end() ? nullptr : &*found->second;
}

// Creates the key when it is missing.
void RegistryHive::SetValue(const std::string& keyPath, RegistryValue value)
{
    setValueIn(createKey(keyPath), std::move(value));
}

// False when the key or the value is missing; a key emptied this way stays.
bool RegistryHive::DeleteValue(const std::string& keyPath, const std::string& name)
{
    RegistryKeyEntry* key = findKey(keyPath);
    return key && deleteValueIn(*key, name);
}

void RegistryHive::setValueIn(RegistryKeyEntry& key, RegistryValue value)
{
    // An existing value keeps its place and its spelling; only its type and data change.
    const auto [slot, added] = key.valuesByFoldedName.try_emplace(FoldRegistryName(value.name), key.values.end());
    if (!added) {
        // The name keeps the spelling it was first written with.
        slot->second->type = value.type;
        slot->second->data = std::move(value.data);
        return;
    }
    try {
        slot->second = key.values.insert(key.values.end(), std::move(value));
    } catch (...) {
        key.valuesByFoldedName.erase(slot);
        throw;
    }
}

// The value is erased before its index slot, whose iterator is still needed to reach it.
bool RegistryHive::deleteValueIn(RegistryKeyEntry& key, const std::string& name)
{
    const auto found = key.valuesByFoldedName.find(FoldRegistryName(name));
    if (found == key.valuesByFoldedName.end())
        return false;
    key.values.erase(found->second);
    key.valuesByFoldedName.erase(found);
    return true;
}

// Only the key's own values are checked, so a key with subkeys but no values goes, and its subkeys
// stay.
bool RegistryHive::RemoveKeyIfEmpty(const std::string& path)
{
    const auto found = keysByFoldedPath_.find(FoldRegistryName(path));
    if (found == keysByFoldedPath_.end() || !found->second->values.empty())
        return false;
    removeKey(found);
    return true;
}

// The list entry goes first, while the index iterator still leads to it.
void RegistryHive::removeKey(KeyIndex::const_iterator key)
{
    keys_.erase(key->second);
    keysByFoldedPath_.erase(key);
}

void RegistryHive::removeKeyTree(const std::string& path)
{
    const std::string folded = FoldRegistryName(path);
    const auto itself = keysByFoldedPath_.find(folded);
    if (itself != keysByFoldedPath_.end())
        removeKey(itself);
    // removeKey invalidates the found iterator, so the search starts again each round until no key
    // below is left; a missing path removes nothing.
    for (auto below = firstKeyBelow(folded); below != keysByFoldedPath_.end(); below = firstKeyBelow(folded))
        removeKey(below);
}

} // namespace platform
