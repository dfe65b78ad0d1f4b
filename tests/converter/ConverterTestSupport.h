#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "converter/SMConfigConversion.h"
#include "platform/ShellFolders.h"
#include "support/TempDir.h"

namespace convertertest {

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name)
{
    return ReadBytes(std::filesystem::path(SLIDEMERE_FIXTURES) / "converter" / name);
}

inline std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The user's folders in a temporary sandbox, with the paths the conversion uses there.
class Sandbox {
public:
    Sandbox()
        : paths(ConvertPathsFor(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                                platform::WindowsFolder(), platform::MyDocumentsFolder()))
    {
    }

    void PlaceLegacyFile(const std::string& bytes) const { WriteBytes(paths.legacyFile, bytes); }
    std::filesystem::path BackupFile(const std::string& name = "Slidemere.cfg") const
    {
        return std::filesystem::path(paths.backupFolder) / name;
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    testsupport::ScopedUserFolders folders;
    TConvertPaths paths;
};

} // namespace convertertest
