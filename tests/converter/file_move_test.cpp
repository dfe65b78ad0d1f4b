#include "converter/FileMove.h"

#include <filesystem>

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

TEST(MoveWithoutReplacing, MovesToAFreeNameAndNeverOverATakenOne)
{
    testsupport::TempDir here;
    const fs::path other = OtherFileSystemFolder();
    std::vector<fs::path> targetFolders = {here.path() / "backup"};
    if (!other.empty())
        targetFolders.push_back(other / ("slidemere-move-" + here.path().filename().string()));

    for (const fs::path& folder : targetFolders) {
        fs::create_directories(folder);
        const fs::path source = here.write("Slidemere.cfg", "new");
        WriteBytes(folder / "taken.cfg", "old");

        EXPECT_EQ(MoveWithoutReplacing(source, (folder / "taken.cfg").string()), std::errc::file_exists);
        EXPECT_EQ(ReadBytes(folder / "taken.cfg"), "old");
        EXPECT_EQ(ReadBytes(source), "new");

        EXPECT_FALSE(MoveWithoutReplacing(source, (folder / "free.cfg").string())) << folder;
        EXPECT_EQ(ReadBytes(folder / "free.cfg"), "new");
        EXPECT_FALSE(fs::exists(source));

        EXPECT_TRUE(MoveWithoutReplacing(source, (folder / "again.cfg").string()));
        EXPECT_FALSE(fs::exists(folder / "again.cfg"));
        if (folder.parent_path() == other)
            fs::remove_all(folder);
    }
}

TEST(MoveToFreeName, NumbersTheNameWhileItIsTaken)
{
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "backup";
    const std::string names[] = {"Slidemere.cfg", "Slidemere (2).cfg", "Slidemere (3).cfg"};
    for (const std::string& expected : names) {
        const fs::path source = dir.write("Slidemere.cfg", expected);
        std::error_code error;
        fs::create_directories(folder);
        EXPECT_EQ(MoveToFreeName(source, folder.string(), "Slidemere.cfg", error), (folder / expected).string());
        EXPECT_FALSE(error);
    }
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(folder / name), name);

    std::error_code error;
    EXPECT_EQ(MoveToFreeName((dir.path() / "missing.cfg").string(), folder.string(), "Slidemere.cfg", error), "");
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

} // namespace
