/*
 * Exercises the registry emulation end to end: values written through a Registry land in a
 * per-user hive file in the registry export text format and read back, and RegistryHive is driven
 * directly to check key removal, value order and copying. Each test makes a ScopedUserFolders
 * first, and the hive path it uses is derived from that object's root through userHive. Later
 * tests cover damaged or unusual hive files, the BeginUpdate/EndUpdate batch and its RegistryUndo,
 * concurrent writers in two processes, files changed by other programs between reads, symbolic
 * links, and the machine hive read from XDG_CONFIG_DIRS.
 */
#include "platform/Registry.h"
#include "platform/RegistryHive.h"

#include <climits>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FileEvents.h"
#include "support/TempDir.h"
#include "support/WriteBeforeSwap.h"

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegistryError;
using platform::RootKey;
using platform::ValueType;

namespace {

const char* const kKey = "Software\\Corvane\\Slidemere";

// Path of the current-user hive below the scoped folder root; tests compare this path with what
// Registry reports and read or plant files there.
fs::path userHive(const testsupport::ScopedUserFolders& folders)
{
    return folders.root().path() / "config" / "slidemere" / "user.reg";
}

// Whole file as raw bytes, so line endings and encodings can be compared exactly; a file that
// cannot be opened reads as an empty string.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the call and returns the RegistryError's text; fails the test when nothing is raised.
template <typename Call>
std::string registryErrorOf(Call call)
{
    // Only RegistryError is caught, so any other exception still propagates and fails the test.
    try {
        call();
    } catch (const RegistryError& error) {
        return error.what();
    }
    // The empty string returned next cannot contain the file path or reason the callers search
    // for, so their own checks fail too.
    ADD_FAILURE() << "no RegistryError";
    return {};
}

// The first block writes and lets its Registry go out of scope before the file is read and a new
// Registry reads it back, so the values come from the file.
TEST(Registry, EveryTypeRoundTripsThroughTheFileInTheExportFormat)
{
    testsupport::ScopedUserFolders folders;
    std::string binary40;
    // Byte i is i*7 and wraps past 255; for example i=37 gives 259, stored as 3. The first three
    // bytes, 0, 7 and 14, are the 00,07,0e checked in the file text.
    for (int i = 0; i < 40; ++i)
        binary40 += static_cast<char>(i * 7);
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        registry.WriteInteger("DisplayTime", 10);
        registry.WriteInteger("LastDisplayed", -1);
        registry.WriteInteger("Lowest", INT_MIN);
        registry.WriteBool("Preview", true);
        registry.WriteString("FontName", "Arial");
        registry.WriteString("StartupDirectory", "C:\\Users\\Ann \"Holiday\" Pictures");
        registry.WriteString("Caption", "Café\r\nZürich");
        registry.WriteString("Empty", "");
        registry.WriteExpandString("SupportDir", "%ProgramFiles%\\Slidemere\\");
        registry.WriteBinaryData("TransBits", binary40.data(), 40);
        registry.WriteBinaryData("Nothing", nullptr, 0);
    }

    // Fragments, not whole lines, are matched: a negative dword is stored as its 32-bit pattern
    // (-1 as ffffffff), quotes and backslashes in strings are doubled with backslashes, an expand
    // string is stored as two bytes per character ('%' and 'P' give 25,00,50,00), long hex data
    // wraps with a trailing backslash and an indented next line, and empty binary data is just
    // hex: with nothing after it.
    const std::string file = readBytes(userHive(folders));
    for (const char* line : {"Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere]\r\n",
                             "\"DisplayTime\"=dword:0000000a\r\n", "\"LastDisplayed\"=dword:ffffffff\r\n",
                             "\"FontName\"=\"Arial\"\r\n",
                             "\"StartupDirectory\"=\"C:\\\\Users\\\\Ann \\\"Holiday\\\" Pictures\"\r\n",
                             "\"SupportDir\"=hex(2):25,00,50,00,", "\"TransBits\"=hex:00,07,0e,",
                             ",\\\r\n  ", "\"Nothing\"=hex:\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\nin\n" << file;

    // A fresh Registry opened without create, so every value below has to come back from the file.
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 10);
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), -1);
    EXPECT_EQ(registry.ReadInteger("Lowest"), INT_MIN);
    EXPECT_TRUE(registry.ReadBool("Preview"));
    EXPECT_EQ(registry.ReadString("FontName"), "Arial");
    EXPECT_EQ(registry.ReadString("StartupDirectory"), "C:\\Users\\Ann \"Holiday\" Pictures");
    EXPECT_EQ(registry.ReadString("Caption"), "Café\r\nZürich");
    EXPECT_EQ(registry.ReadString("Empty"), "");
    EXPECT_EQ(registry.ReadString("SupportDir"), "%ProgramFiles%\\Slidemere\\");
    EXPECT_EQ(registry.GetDataType("SupportDir"), ValueType::ExpandString);
    char buffer[64] = {};
    // The buffer is larger than the data; the return is the number of bytes stored, 40, not the
    // buffer size.
    ASSERT_EQ(registry.ReadBinaryData("TransBits", buffer, sizeof buffer), 40);
    EXPECT_EQ(std::string(buffer, 40), binary40);
    EXPECT_EQ(registry.ReadBinaryData("Nothing", buffer, sizeof buffer), 0);
    EXPECT_EQ(registry.GetDataSize("TransBits"), 40);
    EXPECT_EQ(registry.GetDataSize("DisplayTime"), 4);
    // The string size counts a terminator: "Arial" has 5 characters and reports 6, while a DWORD
    // reports its 4 bytes.
    EXPECT_EQ(registry.GetDataSize("FontName"), 6);
}

// Each case must raise RegistryError rather than convert: integers, bools, strings and binary data
// are read only from their own stored types, binary reads need a big enough buffer, and missing
// values are errors.
TEST(Registry, TypedReadsRefuseMissingValuesAndOtherTypes)
{
    testsupport::ScopedUserFolders folders;
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("Int", 1);
    registry.WriteString("Sz", "1");
    registry.WriteExpandString("Expand", "1");
    // Zero-filled source; "Long" takes 33 bytes so that it is one byte bigger than the 32-byte
    // buffer used below.
    const char bytes[33] = {};
    registry.WriteBinaryData("Bin", bytes, 4);
    registry.WriteBinaryData("Long", bytes, 33);
    char buffer[32];

    struct Case {
        const char* what;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"int from SZ", [&] { registry.ReadInteger("Sz"); }},
        {"int from binary", [&] { registry.ReadInteger("Bin"); }},
        {"bool from SZ", [&] { registry.ReadBool("Sz"); }},
        {"string from DWORD", [&] { registry.ReadString("Int"); }},
        {"string from binary", [&] { registry.ReadString("Bin"); }},
        {"binary from DWORD", [&] { registry.ReadBinaryData("Int", buffer, 32); }},
        {"binary from SZ", [&] { registry.ReadBinaryData("Sz", buffer, 32); }},
        {"binary longer than the buffer", [&] { registry.ReadBinaryData("Long", buffer, 32); }},
        {"missing int", [&] { registry.ReadInteger("Absent"); }},
        {"missing string", [&] { registry.ReadString("Absent"); }},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.read(), RegistryError) << c.what;

    // An expand string is accepted by ReadString, unlike a DWORD or binary value.
    EXPECT_EQ(registry.ReadString("Expand"), "1");
    EXPECT_EQ(registry.ReadBinaryData("Bin", buffer, 32), 4);
    // Asking for the type or size of a missing value does not throw; it gives None and -1 instead.
    EXPECT_EQ(registry.GetDataType("Absent"), ValueType::None);
    EXPECT_EQ(registry.GetDataSize("Absent"), -1);
}

// Besides case-insensitive lookup, this checks that reading and a failed open without create leave
// no hive file behind, and that the user and machine roots are kept apart.
TEST(Registry, KeysAndValuesAreFoundWithoutRegardToCaseAndCanBeDeleted)
{
    testsupport::ScopedUserFolders folders;
    Registry registry;
    EXPECT_FALSE(registry.KeyExists(kKey));
    EXPECT_FALSE(registry.OpenKey(kKey, false));
    EXPECT_FALSE(registry.HasCurrentKey());
    // Only the OpenKey with create on the next line brings the file into being.
    EXPECT_FALSE(fs::exists(userHive(folders))) << "looking must not make the file";

    ASSERT_TRUE(registry.OpenKey(kKey, true));
    EXPECT_TRUE(fs::exists(userHive(folders)));
    EXPECT_TRUE(registry.KeyExists("SOFTWARE\\corvane\\SLIDEMERE"));
    // A prefix that matches whole path components is an existing key, while "Slide", which only
    // matches part of a name, is not.
    EXPECT_TRUE(registry.KeyExists("Software\\Corvane")) << "a parent of a key exists";
    EXPECT_FALSE(registry.KeyExists("Software\\Corvane\\Slide"));
    registry.WriteInteger("DisplayTime", 3);
    // A write under a name that differs only in case replaces the value written on the line
    // before, so the read on the next line returns 4.
    registry.WriteInteger("DISPLAYTIME", 4);
    EXPECT_EQ(registry.ReadInteger("displaytime"), 4);
    // The file keeps the first spelling, "DisplayTime", even though the later write used capitals.
    EXPECT_EQ(readBytes(userHive(folders)).find("DISPLAYTIME"), std::string::npos) << "the first spelling stays";

    EXPECT_TRUE(registry.DeleteValue("DisplayTime"));
    EXPECT_FALSE(registry.ValueExists("DisplayTime"));
    // Deleting again reports false instead of throwing.
    EXPECT_FALSE(registry.DeleteValue("DisplayTime"));
    registry.CloseKey();
    // Removing a key's last value does not remove the key.
    EXPECT_TRUE(registry.KeyExists(kKey)) << "an empty key stays";

    // Same key path in the LocalMachine root finds nothing written under the current user.
    Registry machine(RootKey::LocalMachine);
    EXPECT_FALSE(machine.KeyExists(kKey)) << "the hives are separate";
}

// Works on RegistryHive directly with full root-prefixed key paths, parsing text in memory instead
// of going through a file.
TEST(RegistryHive, KeysBelowAKeyGoWithItAndOrderStaysAsWritten)
{
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    // "B!x" and "BC" sort between "B" and the keys below it, and are no part of it.
    const std::string text = header
        + "[HKEY_CURRENT_USER\\A\\B!x]\r\n\"v\"=dword:00000001\r\n"
          "[HKEY_CURRENT_USER\\A\\B\\C]\r\n\"v\"=dword:00000002\r\n"
          "[HKEY_CURRENT_USER\\A\\BC]\r\n\"v\"=dword:00000003\r\n"
          "[HKEY_CURRENT_USER\\A\\b\\c\\D]\r\n\"v\"=dword:00000004\r\n"
          "[HKEY_CURRENT_USER\\Only\\Below\\It]\r\n"
          "[HKEY_CURRENT_USER\\Z]\r\n\"second\"=dword:00000001\r\n\"First\"=dword:00000002\r\n"
          "\"SECOND\"=-\r\n\"Second\"=dword:00000009\r\n\"first\"=dword:00000003\r\n";
    // The name "test.reg" is passed alongside the text.
    platform::RegistryHive hive = platform::RegistryHive::Parse(text, "test.reg");
    EXPECT_TRUE(hive.KeyExists("HKEY_CURRENT_USER\\a\\b")) << "a key with keys below it";
    EXPECT_TRUE(hive.KeyExists("HKEY_CURRENT_USER\\Only\\Below"));
    EXPECT_FALSE(hive.KeyExists("HKEY_CURRENT_USER\\Only\\Bel"));
    // KeyExists is true for A\B because keys sit below it, but FindKey finds no entry of its own
    // for it.
    EXPECT_FALSE(hive.FindKey("HKEY_CURRENT_USER\\A\\B")) << "exists only through the keys below it";

    // A key line beginning with a minus removes the key, matched without regard to case, and every
    // key below it (A\B\C and A\b\c\D), but leaves B!x and BC, whose names only start with the
    // same letters.
    hive = platform::RegistryHive::Parse(text + "[-HKEY_CURRENT_USER\\a\\b]\r\n", "test.reg");
    EXPECT_FALSE(hive.KeyExists("HKEY_CURRENT_USER\\A\\B"));
    EXPECT_TRUE(hive.KeyExists("HKEY_CURRENT_USER\\A"));
    // Output puts a blank line after each key. For Z: "second"=1 and "First"=2 are read,
    // "SECOND"=- deletes the first, "Second"=9 is added after First, and "first"=3 overwrites
    // First in place under its first spelling, giving First=3 then Second=9.
    EXPECT_EQ(hive.Serialize(),
              header
                  + "[HKEY_CURRENT_USER\\A\\B!x]\r\n\"v\"=dword:00000001\r\n\r\n"
                    "[HKEY_CURRENT_USER\\A\\BC]\r\n\"v\"=dword:00000003\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Only\\Below\\It]\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Z]\r\n\"First\"=dword:00000003\r\n\"Second\"=dword:00000009\r\n\r\n")
        << "a value deleted and written again comes last, one written again keeps its place and first spelling";

    // A key with no values can be removed, found without regard to case; a key holding values is
    // refused with false.
    EXPECT_TRUE(hive.RemoveKeyIfEmpty("HKEY_CURRENT_USER\\only\\below\\it"));
    EXPECT_FALSE(hive.RemoveKeyIfEmpty("HKEY_CURRENT_USER\\Z")) << "a key with values stays";
    // Made again after removal, the key is serialized after Z instead of in its old place.
    hive.CreateKey("HKEY_CURRENT_USER\\Only\\Below\\It");
    EXPECT_TRUE(hive.Serialize().ends_with("[HKEY_CURRENT_USER\\Z]\r\n\"First\"=dword:00000003\r\n\"Second\"="
                                          "dword:00000009\r\n\r\n[HKEY_CURRENT_USER\\Only\\Below\\It]\r\n\r\n"))
        << "a key made again comes last";

    // A copy is a hive of its own, found through its own indexes.
    const platform::RegistryHive copy = hive;
    // Four little-endian bytes, the DWORD 7, written under "first" in the original only.
    hive.SetValue("HKEY_CURRENT_USER\\Z", {"first", platform::kRegDword, std::string("\x07\0\0\0", 4)});
    hive.DeleteValue("HKEY_CURRENT_USER\\A\\BC", "v");
    ASSERT_TRUE(copy.FindValue("HKEY_CURRENT_USER\\z", "FIRST"));
    // The copy still holds 3 from the parsed text, and still finds A\BC's "v" after it was deleted
    // from the original, so writes to one hive never show in the other.
    EXPECT_EQ(copy.FindValue("HKEY_CURRENT_USER\\z", "FIRST")->data, std::string("\x03\0\0\0", 4));
    EXPECT_TRUE(copy.FindValue("HKEY_CURRENT_USER\\a\\bc", "V"));
    EXPECT_TRUE(copy.Serialize().ends_with("[HKEY_CURRENT_USER\\Only\\Below\\It]\r\n\r\n"));
}

// Reads an export saved as UTF-16 text, copied into the hive's place before any Registry exists.
TEST(Registry, ReadsTheRegistryEditorsUtf16Export)
{
    testsupport::ScopedUserFolders folders;
    fs::create_directories(userHive(folders).parent_path());
    fs::copy_file(fs::path(SLIDEMERE_FIXTURES) / "registry" / "regedit_export_utf16.reg", userHive(folders));

    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 10);
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), -1);
    EXPECT_EQ(registry.ReadString("FontName"), "Arial");
    EXPECT_EQ(registry.ReadString("StartupDirectory"), "C:\\Users\\Ann \"Holiday\" Pictures");
    // The expected caption has no line break in it.
    EXPECT_EQ(registry.ReadString("Caption"), "Café Zürich");
    // An empty value name reads the key's unnamed value.
    EXPECT_EQ(registry.ReadString(""), "default text");
    EXPECT_EQ(registry.GetDataType("SupportDir"), ValueType::ExpandString);
    EXPECT_EQ(registry.ReadString("SupportDir"), "%ProgramFiles%\\Slidemere\\");
    // The loop below expects byte i of the value to equal i for all 32 bytes.
    unsigned char colours[32] = {};
    ASSERT_EQ(registry.ReadBinaryData("GradientColors", colours, 32), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(colours[i], i);

    // A write keeps everything else, and the file is UTF-8 from then on.
    registry.WriteInteger("LastGroup", 2);
    // rfind at position 0 tests the prefix: after one write the file begins with the version 5.00
    // header as single-byte text.
    EXPECT_EQ(readBytes(userHive(folders)).rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    Registry again;
    // A key from another part of the imported file survives the rewrite, as do the non-ASCII and
    // expand-string values.
    ASSERT_TRUE(again.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", false));
    EXPECT_EQ(again.ReadInteger("Password Delay"), 5);
    ASSERT_TRUE(again.OpenKey(kKey, false));
    EXPECT_EQ(again.ReadString("Caption"), "Café Zürich");
    EXPECT_EQ(again.ReadString("SupportDir"), "%ProgramFiles%\\Slidemere\\");
    EXPECT_EQ(again.ReadInteger("LastGroup"), 2);
}

// The older REGEDIT4 header with bare \n endings, a comment line, a removed key whose later value
// line is dropped, a key path ending in a backslash, spaces around '=', a short dword, a deleted
// value and a hex line continued after a backslash.
TEST(Registry, ReadsHandWrittenFilesInEitherHeaderWithCommentsAndRemovals)
{
    testsupport::ScopedUserFolders folders;
    const std::string text =
        "REGEDIT4\n"
        "; a comment\n"
        "[HKEY_CURRENT_USER\\Software\\Old]\n"
        "\"Gone\"=dword:1\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\n"
        "\"Ignored\"=dword:2\n"
        "[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere\\]\n"
        "\"Path\"=\"C:\\Photos\"\n"
        "\"Spaced\" = dword:000000FF\n"
        "\"Expand\"=hex(2):41,42,00\n"
        "\"Dropped\"=\"x\"\n"
        "\"Dropped\"=-\n"
        "\"Wrapped\"=hex:01,\\\n"
        "    02\n";
    fs::create_directories(userHive(folders).parent_path());
    // The temporary ofstream writes and closes the file before the Registry below is made.
    std::ofstream(userHive(folders), std::ios::binary) << text;

    Registry registry;
    // The key was removed by the [-...] line, and "Ignored", which follows that line, brings it
    // back neither.
    EXPECT_FALSE(registry.KeyExists("Software\\Old"));
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadString("Path"), "C:\\Photos") << "a lone backslash stands for itself";
    // dword:000000FF is read as hex, giving 255.
    EXPECT_EQ(registry.ReadInteger("Spaced"), 255);
    // hex(2):41,42,00 yields "AB": in this format each byte is one character and the 00 ends the
    // string.
    EXPECT_EQ(registry.ReadString("Expand"), "AB") << "REGEDIT4 keeps expand strings in single bytes";
    EXPECT_FALSE(registry.ValueExists("Dropped"));
    char bytes[2];
    // The value continued onto the next line yields both bytes, 01 and 02.
    ASSERT_EQ(registry.ReadBinaryData("Wrapped", bytes, 2), 2);
    EXPECT_EQ(bytes[1], 2);
}

// For each damaged text the error must carry the hive path followed by ":line:", and any write
// must fail without touching the file.
TEST(Registry, DamagedFileIsReportedWithItsLineAndNeverOverwritten)
{
    struct Case {
        const char* trait;
        std::string text;
        const char* line;
    };
    const std::string header = "Windows Registry Editor Version 5.00\r\n";
    const std::string key = "[HKEY_CURRENT_USER\\X]\r\n";
    const Case cases[] = {
        {"no header", key, ":1:"},
        {"bad dword", header + "\r\n" + key + "\"A\"=dword:12345678Z\r\n", ":4:"},
        {"open string", header + key + "\"A\"=\"abc\r\n", ":3:"},
        {"value before a key", header + "\"A\"=dword:1\r\n", ":2:"},
        {"odd UTF-16 bytes", header + key + "\r\n\"A\"=hex(2):41\r\n", ":4:"},
        {"bad hex byte", header + key + "\"A\"=hex:1,2\r\n", ":3:"},
        {"stray text", header + key + "DisplayTime=10\r\n", ":3:"},
        {"truncated key line", header + "[HKEY_CURRENT_USER\\X\r\n", ":2:"},
        {"not text", "\xff\xfe\x41", ""},
    };
    // Folders are made per case so that every case starts from its own hive file.
    for (const Case& c : cases) {
        testsupport::ScopedUserFolders folders;
        fs::create_directories(userHive(folders).parent_path());
        std::ofstream(userHive(folders), std::ios::binary) << c.text;
        const std::string file = userHive(folders).string();

        Registry registry;
        // Only reading is asked for here, so the error comes from parsing the file, not from a
        // write.
        const std::string readError = registryErrorOf([&] { registry.KeyExists("X"); });
        EXPECT_NE(readError.find(file + c.line), std::string::npos) << c.trait << ": " << readError;
        // Even creating a key is refused while the file is unreadable.
        EXPECT_THROW(registry.OpenKey("Y", true), RegistryError) << c.trait;
        EXPECT_THROW(registry.WriteInteger("A", 1), RegistryError) << c.trait;
        // After the failed create and write, the file still holds the exact bytes written at the
        // start of the case.
        EXPECT_EQ(readBytes(file), c.text) << c.trait;
    }
}

// Only a regular file is a hive: a pipe in its place would hold the reader, a device would never end.
TEST(Registry, AHiveThatIsNoRegularFileIsRefusedAtOnce)
{
    struct Case {
        const char* trait;
        std::function<void(const fs::path&)> make;
    };
    // A named pipe and a symbolic link to /dev/zero both stand at the hive path; each must be
    // refused with "not a regular file" and writes must throw.
    const Case cases[] = {
        {"pipe", [](const fs::path& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& hive) { fs::create_symlink("/dev/zero", hive); }},
    };
    for (const Case& c : cases) {
        testsupport::ScopedUserFolders folders;
        fs::create_directories(userHive(folders).parent_path());
        // The hive's folder must exist before the pipe or link can be made in it.
        c.make(userHive(folders));
        Registry registry;
        const std::string error = registryErrorOf([&] { registry.KeyExists("X"); });
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << c.trait << ": " << error;
        EXPECT_THROW(registry.WriteInteger("A", 1), RegistryError) << c.trait;
    }
}

// Little-endian UTF-16 with a byte order mark, made by appending a zero byte after each character,
// which is right only for ASCII input.
std::string utf16(const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// The settings dialog's save keeps whatever stands in the hive file's place and cannot be read, and saves.
TEST(Registry, ASaveThatKeepsDamageAsideMovesItOutOfTheWayAndItsUndoPutsItBack)
{
    // Each case puts something unreadable in the hive's place, and its reason is a fragment that
    // Damage must report.
    struct Case {
        const char* trait;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const std::string header = "Windows Registry Editor Version 5.00\r\n";
    // Returns a maker that writes the given bytes as the hive file.
    const auto write = [](std::string bytes) {
        return [bytes](const fs::path& hive) { std::ofstream(hive, std::ios::binary) << bytes; };
    };
    // The odd-length case adds one stray byte to an even-length UTF-16 text, and the dangling link
    // case expects a reason naming the missing folder.
    const Case cases[] = {
        {"not UTF-8", write(header + "[HKEY_CURRENT_USER\\X]\r\n\"A\"=\"caf\xe9\"\r\n"), "not UTF-8 or UTF-16LE text"},
        {"junk", write("\x01\x02junk"), "line 1: not a registry file"},
        {"no header", write("[HKEY_CURRENT_USER\\X]\r\n"), "line 1: not a registry file"},
        {"odd-length UTF-16", write(utf16(header) + "x"), "not UTF-16LE text"},
        {"value outside any key", write(header + "\"A\"=dword:1\r\n"), "line 2: value outside any key"},
        {"pipe", [](const fs::path& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }, "it is a pipe, not a file"},
        {"folder", [](const fs::path& hive) { fs::create_directories(hive / "inside"); }, "it is a folder, not a file"},
        {"link into a folder not there",
         [](const fs::path& hive) { fs::create_symlink(hive.parent_path() / "gone" / "user.reg", hive); },
         "whose folder"},
    };
    for (const Case& c : cases) {
        testsupport::ScopedUserFolders folders;
        const fs::path hive = userHive(folders);
        fs::create_directories(hive.parent_path());
        c.make(hive);
        // symlink_status does not follow a link, so the link case records a symlink and the folder
        // case a directory.
        const fs::file_status before = fs::symlink_status(hive);
        // Only a regular file has bytes to compare later; pipes, folders and links leave this
        // empty and skip the content checks.
        const std::string bytes = fs::is_regular_file(before) ? readBytes(hive) : std::string();

        Registry registry;
        // Damage is asked for before any read or write and reports the path and reason of the
        // unreadable hive.
        const std::optional<platform::HiveDamage> damage = registry.Damage();
        ASSERT_TRUE(damage.has_value()) << c.trait;
        EXPECT_EQ(damage->path, hive.string()) << c.trait;
        EXPECT_NE(damage->reason.find(c.reason), std::string::npos) << c.trait << ": " << damage->reason;

        // With keeping aside switched on, the save moves the damaged item to the hive path plus
        // ".damaged" and then writes a new hive.
        registry.KeepDamagedFileAside(true);
        registry.BeginUpdate();
        ASSERT_TRUE(registry.OpenKey(kKey, true)) << c.trait;
        registry.WriteInteger("DisplayTime", 42);
        // The undo object from EndUpdate is kept to put the damaged item back later.
        platform::RegistryUndo undo = registry.EndUpdate();
        const fs::path kept = hive.string() + ".damaged";
        EXPECT_EQ(registry.DamagedFileKeptAs(), kept.string()) << c.trait;
        // What was moved keeps its kind, so a pipe stays a pipe and a link stays a link.
        EXPECT_EQ(fs::symlink_status(kept).type(), before.type()) << c.trait;
        if (!bytes.empty()) {
            EXPECT_EQ(readBytes(kept), bytes) << c.trait;
        }
        // After the save the hive is readable, so no damage is reported and the written value
        // reads back.
        EXPECT_FALSE(registry.Damage().has_value()) << c.trait;
        EXPECT_EQ(registry.ReadInteger("DisplayTime"), 42) << c.trait;

        // The other store could not be saved: the damaged file is back as it was.
        undo.Apply();
        // Undo puts the moved item back at the hive path with its original kind and bytes.
        EXPECT_EQ(fs::symlink_status(hive).type(), before.type()) << c.trait;
        if (!bytes.empty()) {
            EXPECT_EQ(readBytes(hive), bytes) << c.trait;
        }
        // Checked through symlink_status so that a dangling link left at the kept name would still
        // count as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(kept))) << c.trait;
    }
}

TEST(Registry, AReadableHiveIsNoDamageAndAnotherDamagedNameIsNotTaken)
{
    testsupport::ScopedUserFolders folders;
    Registry registry;
    // A hive that does not exist yet counts as no damage.
    EXPECT_FALSE(registry.Damage().has_value()) << "no file is no damage";
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("DisplayTime", 5);
    EXPECT_FALSE(registry.Damage().has_value());

    // An earlier damaged file keeps its name; the next one takes the next free name.
    const fs::path hive = userHive(folders);
    // A file already using the ".damaged" name must keep it, so the new damage goes to
    // ".damaged.1".
    std::ofstream(hive.string() + ".damaged", std::ios::binary) << "kept before";
    std::ofstream(hive, std::ios::binary) << "junk";
    registry.KeepDamagedFileAside(true);
    registry.WriteInteger("DisplayTime", 6);
    // A write outside an update also moves the damaged hive aside when keeping aside is on.
    EXPECT_EQ(registry.DamagedFileKeptAs(), hive.string() + ".damaged.1");
    EXPECT_EQ(readBytes(hive.string() + ".damaged"), "kept before");
    EXPECT_EQ(readBytes(hive.string() + ".damaged.1"), "junk");
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 6);
    registry.WriteInteger("DisplayTime", 7);
    // DamagedFileKeptAs is reset by the next save; a readable hive gives an empty name.
    EXPECT_EQ(registry.DamagedFileKeptAs(), "") << "a readable file is not moved";
}

// Parent and child each write 40 values to the same key at once; none may be lost, and stray
// temporary files must be gone when both are done.
TEST(Registry, TwoProcessesWritingAtOnceBothKeepTheirValues)
{
    testsupport::ScopedUserFolders folders;
    // The block below creates the key first, so both processes can open it without create.
    constexpr int kWrites = 40;
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kKey, true));
    }
    // This first child exits at once and is reaped, so its pid belongs to no running process when
    // a temporary file named after it is planted.
    const pid_t died = fork();
    ASSERT_GE(died, 0);
    if (died == 0)
        _exit(0);
    ASSERT_EQ(waitpid(died, nullptr, 0), died);
    // A temporary file in the pattern user.reg.tmp<pid>-0 left by that dead writer must be cleared
    // away, as the directory check at the end shows.
    folders.root().write("config/slidemere/user.reg.tmp" + std::to_string(died) + "-0", "left by a writer that died");
    folders.root().write("config/slidemere/user.reg.backup", "the user's own");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Both processes run the same code from here; the prefix keeps their value names apart.
    const std::string prefix = child == 0 ? "Child" : "Parent";
    bool written = true;
    try {
        Registry registry;
        // Opened without create because the key was made before the fork.
        registry.OpenKey(kKey, false);
        for (int i = 0; i < kWrites; ++i)
            registry.WriteInteger(prefix + std::to_string(i), i);
    } catch (const RegistryError&) {
        written = false;
    }
    // The child leaves through _exit with its result as exit status, so it never returns into the
    // test framework.
    if (child == 0)
        _exit(written ? 0 : 1);
    int status = 0;
    // The parent reaps the child before its own checks, then needs its own writes and a zero exit
    // from the child.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(written);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(registry.ReadInteger("Child" + std::to_string(i)), i);
        EXPECT_EQ(registry.ReadInteger("Parent" + std::to_string(i)), i);
    }
    // Only the hive, its lock file and the planted backup may remain in the folder.
    for (const auto& entry : fs::directory_iterator(userHive(folders).parent_path()))
        EXPECT_TRUE(entry.path().filename() == "user.reg" || entry.path().filename() == "user.reg.lock"
                    || entry.path().filename() == "user.reg.backup")
            << "left behind: " << entry.path();
    EXPECT_TRUE(fs::exists(userHive(folders).string() + ".backup"));
}

// A registry object reads an unchanged file once for many reads; whatever another program does to the file
// afterwards is still seen at the next read: a write in place of the same size, or a replace. The file is
// left a few seconds first, so that its stamp alone may vouch for it.
TEST(Registry, ReadsSeeEveryLaterWriteOfAFileLeftAWhile)
{
    // Each version of the file has a five-letter font name, so every rewrite is exactly the same
    // size as the one before.
    testsupport::ScopedUserFolders folders;
    const auto hive = [](const char* value) {
        return std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\"
                           "Slidemere]\r\n\"FontName\"=\"") + value + "\"\r\n";
    };
    // Written before the sleep so that its modification time is already several seconds old when
    // first read.
    folders.root().write("config/slidemere/user.reg", hive("Alpha"));
    sleep(5);
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadString("FontName"), "Alpha");

    {
        // Opened for input and output, so the file is overwritten in place without truncation and
        // its size stays the same.
        std::fstream inPlace(userHive(folders), std::ios::in | std::ios::out | std::ios::binary);
        const std::string text = hive("Bravo");
        inPlace.write(text.data(), std::streamsize(text.size()));
    }
    EXPECT_EQ(registry.ReadString("FontName"), "Bravo");

    // The replacement is written under another name and renamed over the hive, giving the same
    // path a new file.
    folders.root().write("config/slidemere/user.reg.new", hive("Delta"));
    fs::rename(userHive(folders).string() + ".new", userHive(folders));
    EXPECT_EQ(registry.ReadString("FontName"), "Delta");
}

// FileEvents watches the hive's folder and counts opens of, and renames onto, user.reg.
TEST(Registry, AnUpdateSavesAllItsWritesWithOneReadAndOneReplace)
{
    testsupport::ScopedUserFolders folders;
    {
        Registry other;
        ASSERT_TRUE(other.OpenKey("Software\\Other", true));
        other.WriteString("Kept", "as it was");
    }
    // The hive already holds Software\Other, which the update below must keep.
    testsupport::FileEvents events(userHive(folders).parent_path().string());
    Registry registry;
    registry.BeginUpdate();
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    for (int i = 0; i < 40; ++i)
        registry.WriteInteger("Value" + std::to_string(i), i);
    registry.WriteString("FontName", "Arial");
    // Writes inside an update open the hive file zero times.
    EXPECT_EQ(events.Opens("user.reg"), 0);
    // Another Registry does not see the key while the update is open, and its check opens the
    // file, so those opens are counted before EndUpdate.
    EXPECT_FALSE(Registry().KeyExists(kKey)) << "held until the update ends";
    const int readsOfTheCheck = events.Opens("user.reg");
    registry.EndUpdate();
    // Ending the update reads the file once and replaces it by one rename.
    EXPECT_EQ(events.Opens("user.reg") - readsOfTheCheck, 1);
    EXPECT_EQ(events.RenamesOnto("user.reg"), 1);

    Registry reader;
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_EQ(reader.ReadInteger("Value39"), 39);
    EXPECT_EQ(reader.ReadString("FontName"), "Arial");
    ASSERT_TRUE(reader.OpenKey("Software\\Other", false));
    EXPECT_EQ(reader.ReadString("Kept"), "as it was");

    // An update that cannot be saved saves nothing, and the next one starts empty.
    const std::string damaged = "REGEDIT4\r\nnot a registry line\r\n";
    // REGEDIT4 with a line that is not registry syntax; EndUpdate must throw and leave these bytes
    // as they are.
    std::ofstream(userHive(folders), std::ios::binary) << damaged;
    registry.BeginUpdate();
    registry.WriteInteger("Value0", 100);
    EXPECT_THROW(registry.EndUpdate(), RegistryError);
    EXPECT_EQ(readBytes(userHive(folders)), damaged);
}

// Undo brings back the values an update changed, keeps values saved by others after it, and
// removes a hive that the update created.
TEST(Registry, UndoPutsBackWhatAnUpdateChangedAndKeepsWhatOthersSavedSince)
{
    testsupport::ScopedUserFolders folders;
    {
        Registry before;
        ASSERT_TRUE(before.OpenKey(kKey, true));
        before.WriteInteger("DisplayTime", 10);
        before.WriteString("FontName", "Arial");
    }
    // Exact bytes before the update, to compare after undo.
    const std::string original = readBytes(userHive(folders));

    Registry registry;
    registry.BeginUpdate();
    registry.OpenKey(kKey, true);
    // Two writes of the same value in one update; undo still restores 10, the value from before
    // the update.
    registry.WriteInteger("DisplayTime", 55);
    registry.WriteInteger("DisplayTime", 56);
    registry.WriteString("FontName", "Verdana");
    registry.WriteBool("Preview", true);
    registry.OpenKey("Software\\Corvane\\New", true);
    registry.WriteInteger("Made", 1);
    platform::RegistryUndo undo = registry.EndUpdate();
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 56);

    // Undoes the changed values, the added Preview and the new key, so the file is byte for byte
    // as it was.
    undo.Apply();
    EXPECT_EQ(readBytes(userHive(folders)), original);
    undo.Apply(); // a second time does nothing

    // A value that another writer saved after the update stays when the update is undone.
    registry.BeginUpdate();
    registry.OpenKey(kKey, true);
    registry.WriteInteger("DisplayTime", 70);
    // A new update whose undo replaces the one used above.
    undo = registry.EndUpdate();
    // Saved outside any update, after EndUpdate, standing for another writer.
    registry.WriteInteger("LastDisplayed", 4);
    // Only DisplayTime returns to 10; LastDisplayed, saved after the update, stays 4.
    undo.Apply();
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 10);
    EXPECT_EQ(registry.ReadInteger("LastDisplayed"), 4);

    // A hive the update made goes again.
    testsupport::ScopedUserFolders fresh;
    // Registry objects made from here on use the fresh folders, where no hive exists yet, as the
    // exists checks on userHive(fresh) show.
    Registry first;
    first.BeginUpdate();
    first.OpenKey(kKey, true);
    first.WriteInteger("DisplayTime", 5);
    platform::RegistryUndo firstUndo = first.EndUpdate();
    ASSERT_TRUE(fs::exists(userHive(fresh)));
    firstUndo.Apply();
    // The hive the update created is removed again by its undo.
    EXPECT_FALSE(fs::exists(userHive(fresh)));
}

// REGEDIT4 text holds single-byte characters above 0x7F that are read as the ANSI code page and
// returned in UTF-8.
TEST(Registry, OlderFormatFilesHoldTheAnsiCodePage)
{
    testsupport::ScopedUserFolders folders;
    // Bytes above 0x7F sit both in a quoted string and in hex(2) data ending with a 00 byte.
    const std::string text = "REGEDIT4\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere]\r\n"
                             "\"FontName\"=\"Caf\xE9 \x80\"\r\n"
                             "\"StartupDirectory\"=hex(2):43,3a,5c,46,6f,74,6f,73,20,e9,74,e9,00\r\n"
                             "\"DisplayTime\"=dword:0000000a\r\n";
    fs::create_directories(userHive(folders).parent_path());
    std::ofstream(userHive(folders), std::ios::binary) << text;

    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    // The expected string is the multi-byte UTF-8 form of the two single bytes.
    EXPECT_EQ(registry.ReadString("FontName"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(registry.ReadString("StartupDirectory"), "C:\\Fotos \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(registry.ReadInteger("DisplayTime"), 10);

    // A write rewrites the whole file in the current format, converting the older text.
    registry.WriteInteger("DisplayTime", 11);
    const std::string saved = readBytes(userHive(folders));
    // rfind at 0 tests the prefix: the saved file starts with the version 5.00 header and holds
    // the font name in UTF-8.
    EXPECT_EQ(saved.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(saved.find("\"FontName\"=\"Caf\xC3\xA9 \xE2\x82\xAC\""), std::string::npos) << saved;
    Registry again;
    ASSERT_TRUE(again.OpenKey(kKey, false));
    EXPECT_EQ(again.ReadString("StartupDirectory"), "C:\\Fotos \xC3\xA9t\xC3\xA9");

    // The current format is always UTF-8: stray bytes there are damage.
    std::ofstream(userHive(folders), std::ios::binary) << "Windows Registry Editor Version 5.00\r\n\"x\xE9\"\r\n";
    // Under the version 5.00 header the same single byte is not valid text, so even a read throws.
    EXPECT_THROW(again.KeyExists(kKey), RegistryError);
}

// A symbolic link at the hive's lock name must make the save fail without creating the link's
// target or the hive.
TEST(Registry, ALinkPlantedAsTheLockFileIsNotFollowed)
{
    testsupport::ScopedUserFolders folders;
    const fs::path target = folders.root().path() / "elsewhere" / "made by the saver";
    fs::create_directories(target.parent_path());
    fs::create_directories(userHive(folders).parent_path());
    // The link points into an existing folder at a file that does not exist yet.
    fs::create_symlink(target, userHive(folders).string() + ".lock");
    Registry registry;
    EXPECT_THROW(registry.OpenKey(kKey, true), RegistryError);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(userHive(folders)));
}

// A hive path that is a link to a readable file is saved through that link to its target.
TEST(Registry, HiveKeptThroughASymbolicLinkIsSavedWhereTheLinkPoints)
{
    testsupport::ScopedUserFolders folders;
    const fs::path target = folders.root().path() / "dotfiles" / "user.reg";
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << "Windows Registry Editor Version 5.00\r\n";
    fs::create_directories(userHive(folders).parent_path());
    // The link stands in the hive's place; its target holds only the header.
    fs::create_symlink(target, userHive(folders));

    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("DisplayTime", 12);
    // The save leaves the link as a link and writes the value 12 into its target.
    EXPECT_TRUE(fs::is_symlink(userHive(folders)));
    EXPECT_NE(readBytes(target).find("\"DisplayTime\"=dword:0000000c"), std::string::npos);
}

// A link whose target file is missing is neither damage nor an existing key, and the first save
// creates the target.
TEST(Registry, AHiveLinkedToAFileNotThereYetIsMadeWhereTheLinkPoints)
{
    testsupport::ScopedUserFolders folders;
    const fs::path target = folders.root().path() / "dotfiles" / "user.reg";
    fs::create_directories(target.parent_path());
    fs::create_directories(userHive(folders).parent_path());
    fs::create_symlink(target, userHive(folders));

    Registry registry;
    EXPECT_FALSE(registry.Damage().has_value());
    EXPECT_FALSE(registry.KeyExists(kKey));
    registry.KeepDamagedFileAside(true);
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("DisplayTime", 12);
    // Nothing is kept aside, because a link to a missing file is not damage.
    EXPECT_EQ(registry.DamagedFileKeptAs(), "");
    EXPECT_TRUE(fs::is_symlink(userHive(folders)));
    EXPECT_NE(readBytes(target).find("\"DisplayTime\"=dword:0000000c"), std::string::npos);
}

// A program that writes the hive file without taking the lock (an editor), at the last moment before a save
// puts its file in place: its values stay, but for those the save sets; its file is kept aside where the
// save could not keep all of it.
TEST(Registry, AHiveThatAnotherProgramWritesRightBeforeTheSaveKeepsItsValues)
{
    // Header and key line shared by every version of the file in this test.
    const std::string header
        = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Slidemere]\r\n";
    // What the Registry first reads: DisplayTime 5 and FontSize 12.
    const std::string read = header + "\"DisplayTime\"=dword:00000005\r\n\"FontSize\"=dword:0000000c\r\n";
    struct Case {
        const char* trait;
        std::string theirs;
        int fontSize;      // after the save; -1 when the value is not there
        bool keptAside;
        bool merged;
    };
    // fontSize is the FontSize expected after the save and -1 for absent. When the other program
    // changed only FontSize (to 0x14, which is 20) its change stays and nothing is kept aside;
    // when it also changed DisplayTime, its file goes to ".other" and the merge keeps its FontSize
    // 20 while DisplayTime becomes 42; junk is kept aside, unmerged, and the saved hive keeps the
    // FontSize 12 first read.
    const Case cases[] = {
        {"a value the save does not set", header + "\"DisplayTime\"=dword:00000005\r\n\"FontSize\"=dword:00000014\r\n",
         20, false, false},
        {"a value deleted that the save does not set", header + "\"DisplayTime\"=dword:00000005\r\n", -1, false, false},
        {"the value the save sets", header + "\"DisplayTime\"=dword:00000007\r\n\"FontSize\"=dword:00000014\r\n", 20,
         true, true},
        {"no registry file", "junk", 12, true, false},
    };
    // Each case runs twice, with the editor's nameSwap flag on and off.
    for (const bool nameSwap : {true, false}) {
        for (const Case& c : cases) {
            const std::string trait = std::string(c.trait) + (nameSwap ? "" : ", without a swap");
            testsupport::ScopedUserFolders folders;
            const fs::path hive = userHive(folders);
            fs::create_directories(hive.parent_path());
            std::ofstream(hive, std::ios::binary) << read;
            {
                // WriteBeforeSwap writes the case's text over user.reg before the Registry's save
                // puts its own file in place.
                const testsupport::WriteBeforeSwap editor("user.reg", c.theirs, nameSwap);
                Registry registry;
                registry.BeginUpdate();
                ASSERT_TRUE(registry.OpenKey(kKey, true)) << trait;
                registry.WriteInteger("DisplayTime", 42);
                registry.EndUpdate();
                EXPECT_TRUE(editor.Written()) << trait;
                // OtherWrite reports where the other program's file was kept and whether its
                // values were merged in.
                EXPECT_EQ(registry.OtherWrite().keptAs, c.keptAside ? hive.string() + ".other" : "") << trait;
                EXPECT_EQ(registry.OtherWrite().merged, c.merged) << trait;
            }
            // The kept file must hold exactly what the other program wrote.
            if (c.keptAside)
                EXPECT_EQ(readBytes(hive.string() + ".other"), c.theirs) << trait;
            else
                EXPECT_FALSE(fs::exists(hive.string() + ".other")) << trait;
            Registry after;
            ASSERT_TRUE(after.OpenKey(kKey, false)) << trait;
            EXPECT_EQ(after.ReadInteger("DisplayTime"), 42) << trait;
            // The save's own value is always 42, whatever the other program put there.
            EXPECT_EQ(after.ValueExists("FontSize") ? after.ReadInteger("FontSize") : -1, c.fontSize) << trait;
        }
    }
}

// The machine hive is read from the config dirs, with writes refused until writing is switched on
// for all Registry objects by a static call.
TEST(Registry, MachineHiveIsReadFromTheConfigDirsAndReadOnlyUnlessMadeWritable)
{
    testsupport::ScopedUserFolders folders;
    const fs::path second = folders.root().path() / "xdg2";
    // Two config dirs, of which only the second will hold a machine hive; the first is made only
    // later, by a write.
    setenv("XDG_CONFIG_DIRS", ((folders.root().path() / "xdg").string() + ":" + second.string()).c_str(), 1);
    fs::create_directories(second / "slidemere");
    std::ofstream(second / "slidemere" / "machine.reg", std::ios::binary)
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Test]\r\n\"A\"=dword:00000007\r\n";
    // Saved to show that the file in the second dir is never changed.
    const std::string before = readBytes(second / "slidemere" / "machine.reg");

    Registry machine(RootKey::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("SYSTEM\\Test", false));
    EXPECT_EQ(machine.ReadInteger("A"), 7);
    // While the machine hive is read-only, writes throw, and so does deleting a value that exists.
    EXPECT_THROW(machine.WriteInteger("A", 8), RegistryError);
    // Deleting a value that is not there gives false without throwing.
    EXPECT_FALSE(machine.DeleteValue("Absent"));
    // The existing value "A" makes DeleteValue throw instead of returning false.
    EXPECT_THROW(machine.DeleteValue("A"), RegistryError);
    EXPECT_FALSE(machine.OpenKey("SYSTEM\\New", true));
    EXPECT_EQ(readBytes(second / "slidemere" / "machine.reg"), before);

    // Turned on only for the two calls below and turned off again straight after.
    Registry::SetMachineHiveWritable(true);
    EXPECT_TRUE(machine.OpenKey("SYSTEM\\New", true));
    machine.WriteExpandString("EventMessageFile", "Slidemere.scr");
    Registry::SetMachineHiveWritable(false);
    // The write goes to the first config dir, leaving the file it was read from in the second dir
    // unchanged.
    EXPECT_TRUE(fs::exists(folders.root().path() / "xdg" / "slidemere" / "machine.reg"));
    EXPECT_EQ(readBytes(second / "slidemere" / "machine.reg"), before);
}

} // namespace
