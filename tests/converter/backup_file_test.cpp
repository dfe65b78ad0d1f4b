#include "converter/BackupFile.h"

#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"

using convertertest::ReadBytes;
using convertertest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// A folder on another file system than the temporary folder, where one is at hand.
fs::path OtherFileSystemFolder()
{
    std::error_code error;
    const fs::path shm = "/dev/shm";
    return fs::is_directory(shm, error) ? shm : fs::path();
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

TEST(MakeBackupName, AddsANameUnderTheFirstFreeOneAndKeepsTheFileAndEveryTakenName)
{
    testsupport::TempDir here;
    const fs::path other = OtherFileSystemFolder();
    std::vector<fs::path> folders = {here.path() / "backup"};
    if (!other.empty())
        folders.push_back(other / ("slidemere-backup-" + here.path().filename().string()));

    for (const fs::path& folder : folders) {
        const bool linked = folder.parent_path() == here.path();
        fs::create_directories(folder);
        const fs::path source = here.write("Slidemere.cfg", "new");
        WriteBytes(folder / "Slidemere.cfg", "old");

        std::error_code error;
        const std::string backup = MakeBackupName(source.string(), folder.string(), "Slidemere.cfg", error);
        EXPECT_FALSE(error) << folder;
        EXPECT_EQ(backup, (folder / "Slidemere (2).cfg").string());
        EXPECT_EQ(ReadBytes(backup), "new");
        EXPECT_EQ(SameFile(backup, source), linked) << folder;
        EXPECT_EQ(ReadBytes(source), "new");
        EXPECT_EQ(ReadBytes(folder / "Slidemere.cfg"), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "nothing half-made";

        // A run cut off after its backup finds its own name again.
        EXPECT_EQ(MakeBackupName(source.string(), folder.string(), "Slidemere.cfg", error),
                  linked ? backup : (folder / "Slidemere (3).cfg").string());

        EXPECT_EQ(MakeBackupName((here.path() / "missing.cfg").string(), folder.string(), "Slidemere.cfg", error), "");
        EXPECT_EQ(error, std::errc::no_such_file_or_directory);
        if (!linked)
            fs::remove_all(folder);
    }
}

} // namespace
