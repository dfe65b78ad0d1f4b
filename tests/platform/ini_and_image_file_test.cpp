#include "platform/AtomicFile.h"
#include "platform/ImageFile.h"
#include "platform/IniFileUpdate.h"

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IniFileUpdate, ChangesTheKeysItSetsKeepsTheRestAndReplacesTheFileWhole)
{
    testsupport::TempDir dir;
    const fs::path target = dir.write("dotfiles/Holiday.ini", "[Settings]\r\nDisplayTime=10\r\nLastDisplayed=4\r\n[Other]\r\nKept=yes\r\n");
    const fs::path ini = dir.path() / "Holiday.ini";
    fs::create_symlink(target, ini);
    {
        platform::IniFileUpdate update(QString::fromStdString(ini.string()));
        update.Settings().setValue("Settings/DisplayTime", 25);
        EXPECT_NE(ReadBytes(target).find("DisplayTime=10"), std::string::npos) << "untouched until Commit";
        update.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(ini));
    const QSettings read(QString::fromStdString(ini.string()), QSettings::IniFormat);
    EXPECT_EQ(read.value("Settings/DisplayTime").toInt(), 25);
    EXPECT_EQ(read.value("Settings/LastDisplayed").toInt(), 4);
    EXPECT_EQ(read.value("Other/Kept").toString(), "yes");

    {
        platform::IniFileUpdate dropped(QString::fromStdString(ini.string()));
        dropped.Settings().setValue("Settings/DisplayTime", 99);
    }
    EXPECT_EQ(QSettings(QString::fromStdString(ini.string()), QSettings::IniFormat).value("Settings/DisplayTime").toInt(), 25);

    platform::IniFileUpdate fresh(QString::fromStdString((dir.path() / "new.ini").string()));
    fresh.Settings().setValue("Settings/LastDisplayed", 2);
    fresh.Commit();
    EXPECT_EQ(QSettings(QString::fromStdString((dir.path() / "new.ini").string()), QSettings::IniFormat)
                  .value("Settings/LastDisplayed")
                  .toInt(),
              2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);

    EXPECT_THROW(platform::IniFileUpdate(QString::fromStdString((dir.path() / "dotfiles").string())), platform::FileError);
}

// A reader would wait on a pipe for a writer and read a device without end: only a regular file is read.
TEST(IniFileSnapshot, ReadsACopyOfARegularFileAndRefusesEverythingElseAtOnce)
{
    struct Case {
        const char* trait;
        std::function<void(const fs::path&)> make;
        bool refused;
        int displayTime; // read from the snapshot, 0 when the key is missing
    };
    const Case cases[] = {
        {"regular file", [](const fs::path& ini) { std::ofstream(ini) << "[Settings]\nDisplayTime=25\n"; }, false, 25},
        {"no file", [](const fs::path&) {}, false, 0},
        {"pipe", [](const fs::path& ini) { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }, true, 0},
        {"link to /dev/zero", [](const fs::path& ini) { fs::create_symlink("/dev/zero", ini); }, true, 0},
        {"folder", [](const fs::path& ini) { fs::create_directories(ini); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        testsupport::TempDir dir;
        const fs::path ini = dir.path() / "Saver.ini";
        c.make(ini);
        const QString path = QString::fromStdString(ini.string());
        if (c.refused) {
            EXPECT_THROW(platform::IniFileSnapshot{path}, platform::FileError);
            EXPECT_THROW(platform::IniFileUpdate{path}, platform::FileError);
            continue;
        }
        const platform::IniFileSnapshot snapshot(path);
        EXPECT_EQ(snapshot.Settings().value("Settings/DisplayTime").toInt(), c.displayTime);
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
