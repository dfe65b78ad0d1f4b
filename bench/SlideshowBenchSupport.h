#pragma once
// Shared set-up of the slide-show benchmarks: a private user folder, picture files and a configuration,
// and a main that makes the application object the forms need.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace slideshowbench {

namespace fs = std::filesystem;

// The benchmark's own home: the user's real configuration and registry are never touched.
inline const fs::path& Home()
{
    static const fs::path home = [] {
        std::string pattern = (fs::temp_directory_path() / "slidemere-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return home;
}

inline void UsePrivateFolders()
{
    const fs::path home = Home();
    for (const char* folder : {"config", "data", "runtime", "pictures"})
        fs::create_directories(home / folder);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home / "etc").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home / "pictures").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

inline void SaveSolid(const fs::path& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // A little structure, so the codec has something to do.
    for (int y = 0; y < height; y += 64)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    if (!image.save(QString::fromStdString(path.string()), nullptr, 90))
        std::abort();
}

struct Group {
    std::string name;
    std::vector<fs::path> pictures;
};

// Writes the user's configuration file with the given display options and groups.
inline void WriteConfiguration(const std::string& globalOptions, const std::vector<Group>& groups)
{
    std::string xml = "<?xml version=\"1.0\" ?>\r\n<config>\r\n<global_options>\r\n" + globalOptions +
                      "</global_options>\r\n<groups>\r\n";
    for (const Group& group : groups) {
        xml += "<group name=\"" + group.name + "\" on=\"true\">\r\n<pictures>\r\n";
        for (const fs::path& picture : group.pictures)
            xml += "<picture file=\"" + picture.string() + "\" sound=\"\" />\r\n";
        xml += "</pictures>\r\n</group>\r\n";
    }
    xml += "</groups>\r\n</config>\r\n";
    const fs::path file = Home() / "config" / "Slidemere" / "Slidemere.xml";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << xml;
}

inline int Main(int argc, char** argv)
{
    UsePrivateFolders();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(Home(), error);
    return 0;
}

} // namespace slideshowbench
