#include "platform/AtomicFile.h"
#include "platform/ImageFile.h"
#include "platform/IniFile.h"

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IniFile, ReadsByTheProfileRules)
{
    struct Case {
        const char* trait;
        std::string text;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const std::string beach = "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = two  words \r\n"
                              "title=caf\xE9 %41\r\n[Settings]\r\nDisplayTime=25\r\n";
    const Case cases[] = {
        {"backslashes as written", beach, "Paths", "path", "C:\\Users\\me\\pics"},
        {"blanks around the name and value", beach, "Paths", "spaced key", "two  words"},
        {"bytes and percent signs as written", beach, "Paths", "title", "caf\xE9 %41"},
        {"names without regard to case", beach, "SETTINGS", "displaytime", "25"},
        {"missing key", beach, "Settings", "DisplayClock", std::nullopt},
        {"missing section", beach, "Other", "path", std::nullopt},
        {"first key of a name", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section of a name", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        {"section name with blanks", "  [ S ] junk\nk = 3", "s", "k", "3"},
        {"comment is no key", "[S]\n;k=1\n  ; k=2\nk=3\n", "S", "k", "3"},
        {"key before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"line without '=' is no key", "[S]\nk\nk=4\n", "S", "k", "4"},
        {"value after the first '='", "[S]\nk==a=b\n", "S", "k", "=a=b"},
        {"empty value", "[S]\nk=\t\r\n", "S", "k", ""},
        {"pair of double quotes dropped", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        {"pair of single quotes dropped", "[S]\nk=' x '\n", "S", "k", " x "},
        {"only a pair", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\r\nk=5\r\n", "S", "k", "5"},
        {"unclosed bracket is no section", "[S]\n[T\nk=6\n", "S", "k", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        EXPECT_EQ(platform::IniFile(c.text).Value(c.section, c.key), c.value);
    }
}

// Only the value set changes; every other byte stays, whatever the file holds.
TEST(IniFile, SetValueChangesOnlyTheBytesOfTheValue)
{
    struct Case {
        const char* trait;
        std::string before;
        const char* section;
        const char* key;
        std::string after;
    };
    const std::string beach = "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n"
                              "title=caf\xE9\r\n\r\n[settings]\r\n displaytime = 10 \r\n; shown last\r\nLastDisplayed=3\r\n";
    const Case cases[] = {
        {"key in place, its blanks kept", beach, "Settings", "DisplayTime",
         "; Beach saver\r\n[Paths]\r\npath=C:\\Users\\me\\pics\r\nspaced key = value\r\n"
         "title=caf\xE9\r\n\r\n[settings]\r\n displaytime = 42 \r\n; shown last\r\nLastDisplayed=3\r\n"},
        {"new key after the section's last key", "[Settings]\r\nA=1\r\n; about T\r\n\r\n[T]\r\n", "Settings", "Key",
         "[Settings]\r\nA=1\r\nKey=42\r\n; about T\r\n\r\n[T]\r\n"},
        {"new key after the header", "[Settings]\njunk\n", "Settings", "Key", "[Settings]\nKey=42\njunk\n"},
        {"new section at the end, with the file's line end", "[T]\nx=1\n", "Settings", "Key", "[T]\nx=1\n[Settings]\nKey=42\n"},
        {"new file", "", "Settings", "Key", "[Settings]\r\nKey=42\r\n"},
        {"last line without a line end", "[T]\nx=1", "Settings", "Key", "[T]\nx=1\n[Settings]\nKey=42\n"},
        {"last key without a line end", "[Settings]\r\nA=1", "Settings", "Key", "[Settings]\r\nA=1\r\nKey=42\r\n"},
        {"last line without '='", "[Settings]\nA=1\nKey", "Settings", "Key", "[Settings]\nA=1\nKey=42\nKey"},
        {"first of two keys", "[Settings]\nkey=1\nKey=2\n", "Settings", "Key", "[Settings]\nkey=42\nKey=2\n"},
        {"first of two sections", "[Settings]\nA=1\n[SETTINGS]\nKey=2\n", "Settings", "Key",
         "[Settings]\nA=1\nKey=42\n[SETTINGS]\nKey=2\n"},
        {"empty value", "[Settings]\r\nKey =  \r\n", "Settings", "Key", "[Settings]\r\nKey =42  \r\n"},
        {"byte-order mark", "\xEF\xBB\xBF[Settings]\r\nKey=1\r\n", "Settings", "Key", "\xEF\xBB\xBF[Settings]\r\nKey=42\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "Settings", "Key", "\xEF\xBB\xBF[Settings]\r\nKey=42\r\n"},
        {"junk and no section", "\x01\x02 junk\n=\n]x[\n", "Settings", "Key", "\x01\x02 junk\n=\n]x[\n[Settings]\nKey=42\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        platform::IniFile file(c.before);
        file.SetValue(c.section, c.key, "42");
        EXPECT_EQ(file.Bytes(), c.after);
        EXPECT_EQ(file.Value(c.section, c.key), "42");
    }
}

TEST(IniFile, WriteReplacesTheFileWholeThroughALink)
{
    testsupport::TempDir dir;
    const fs::path target = dir.write("dotfiles/Holiday.ini", "[Settings]\r\nDisplayTime=10\r\n");
    const fs::path ini = dir.path() / "Holiday.ini";
    fs::create_symlink(target, ini);
    platform::IniFile file = platform::IniFile::Read(ini.string());
    file.SetValue("Settings", "DisplayTime", "25");
    EXPECT_EQ(ReadBytes(target), "[Settings]\r\nDisplayTime=10\r\n") << "untouched until written";
    file.Write(ini.string());
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(ReadBytes(target), "[Settings]\r\nDisplayTime=25\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_THROW(file.Write((dir.path() / "dotfiles").string()), platform::FileError);
}

// A reader would wait on a pipe for a writer and read a device without end: only a regular file is read.
TEST(IniFile, ReadsARegularFileAndRefusesEverythingElseAtOnce)
{
    struct Case {
        const char* trait;
        std::function<void(const fs::path&)> make;
        bool refused;
        std::optional<std::string> displayTime;
    };
    const Case cases[] = {
        {"regular file", [](const fs::path& ini) { std::ofstream(ini) << "[Settings]\nDisplayTime=25\n"; }, false, "25"},
        {"no file", [](const fs::path&) {}, false, std::nullopt},
        {"pipe", [](const fs::path& ini) { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }, true, std::nullopt},
        {"link to /dev/zero", [](const fs::path& ini) { fs::create_symlink("/dev/zero", ini); }, true, std::nullopt},
        {"folder", [](const fs::path& ini) { fs::create_directories(ini); }, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        testsupport::TempDir dir;
        const fs::path ini = dir.path() / "Saver.ini";
        c.make(ini);
        if (c.refused) {
            EXPECT_THROW(platform::IniFile::Read(ini.string()), platform::FileError);
            continue;
        }
        EXPECT_EQ(platform::IniFile::Read(ini.string()).Value("Settings", "DisplayTime"), c.displayTime);
    }
}

TEST(SaveImageFile, WritesThePictureOrLeavesTheOldFile)
{
    testsupport::TempDir dir;
    const fs::path file = dir.write("Slidemere Wallpaper.bmp", "old wallpaper");
    QImage picture(8, 6, QImage::Format_RGB888);
    picture.fill(Qt::red);
    platform::SaveImageFile(picture, file.string(), "BMP");
    const QImage read(QString::fromStdString(file.string()));
    EXPECT_EQ(read.size(), QSize(8, 6));
    EXPECT_EQ(read.pixelColor(2, 2), QColor(Qt::red));

    EXPECT_THROW(platform::SaveImageFile(QImage(), file.string(), "BMP"), platform::FileError);
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(8, 6));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
