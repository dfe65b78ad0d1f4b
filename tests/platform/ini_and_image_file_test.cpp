#include "platform/AtomicFile.h"
#include "platform/ImageFile.h"
#include "platform/IniFileUpdate.h"

#include <QImage>

#include <filesystem>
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
