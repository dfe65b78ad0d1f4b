#pragma once
// Folder trees for measuring the picture-folder scan, shared by the scan benchmark and the tool that
// writes a tree to disk for measuring by hand. Files are empty: the scan never opens them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace scantrees {

namespace fs = std::filesystem;

// Every fourth name is not ASCII: accented Latin, Cyrillic, Greek and Japanese, some in capitals.
inline std::string FileName(int n)
{
    static const char* const nonAsciiStems[] = {"\xc3\x89t\xc3\xa9_", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe_",
                                                "\xce\xa6\xce\xa9\xce\xa4\xce\x9f_", "\xe5\x86\x99\xe7\x9c\x9f_",
                                                "M\xc3\xbcNCHEN_"};
    static const char* const extensions[] = {".jpg", ".JPG", ".png", ".txt", ".jpeg",
                                             ".wav", ".mid", ".tif", ".Psd", ".xmp"};
    const std::string stem = n % 4 == 3 ? nonAsciiStems[(n / 4) % 5] : "IMG_";
    return stem + std::to_string(n) + extensions[n % 10];
}

inline void Touch(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + file.string());
    ::close(fd);
}

inline void FillFolder(const fs::path& folder, int files)
{
    fs::create_directories(folder);
    for (int n = 0; n < files; ++n)
        Touch(folder / FileName(n));
}

// 60,000 files in 600 folders two levels below the root.
inline void MakeWideTree(const fs::path& root)
{
    for (int album = 0; album < 10; ++album)
        for (int day = 0; day < 60; ++day)
            FillFolder(root / ("Album " + std::to_string(album)) / ("day-" + std::to_string(day)), 100);
}

// 201,600 files in 72 chains of folders 28 levels deep, 100 files in every folder of a chain; every
// fourth folder name is not ASCII either.
inline void MakeDeepTree(const fs::path& root)
{
    for (int chain = 0; chain < 72; ++chain) {
        fs::path folder = root / ("Reise " + std::to_string(chain));
        for (int level = 0; level < 28; ++level) {
            folder /= level % 4 == 3 ? "\xc3\x9c" "bersicht " + std::to_string(level) : "level " + std::to_string(level);
            FillFolder(folder, 100);
        }
    }
}

// count sibling folders with two pictures each, every folder holding a link to each of the others: a scan
// that followed every link as a new folder would walk count! paths.
inline void MakeSiblingLinks(const fs::path& root, int count)
{
    auto name = [](int n) { return "sibling " + std::to_string(n); };
    for (int n = 0; n < count; ++n) {
        fs::create_directories(root / name(n));
        Touch(root / name(n) / "a.jpg");
        Touch(root / name(n) / "b.png");
    }
    for (int n = 0; n < count; ++n)
        for (int other = 0; other < count; ++other)
            if (other != n)
                fs::create_directory_symlink(fs::path("..") / name(other), root / name(n) / ("to " + name(other)));
}

} // namespace scantrees
