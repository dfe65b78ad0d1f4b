#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("slidemere-test-" + std::to_string(rd()));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& bytes) const
{
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

namespace {
const char* const kVariables[7] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                    "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_PICTURES_DIR"};
}

ScopedUserFolders::ScopedUserFolders()
{
    for (int i = 0; i < 7; ++i) {
        const char* old = std::getenv(kVariables[i]);
        saved_[i] = old ? old : std::string("\x01");
    }
    const fs::path& root = dir_.path();
    const char* folders[6] = {"home", "config", "data", "cache", "runtime", "xdg"};
    for (int i = 0; i < 6; ++i) {
        fs::create_directories(root / folders[i]);
        setenv(kVariables[i], (root / folders[i]).c_str(), 1);
    }
    fs::permissions(root / "runtime", fs::perms::owner_all);
    unsetenv("XDG_PICTURES_DIR");
}

ScopedUserFolders::~ScopedUserFolders()
{
    for (int i = 0; i < 7; ++i) {
        if (saved_[i] == "\x01")
            unsetenv(kVariables[i]);
        else
            setenv(kVariables[i], saved_[i].c_str(), 1);
    }
}

} // namespace testsupport
