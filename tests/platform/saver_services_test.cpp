#include "platform/SaverServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

std::vector<std::string> lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

TEST(SaverServices, PlatformFamilyPasswordAndRunningFlag)
{
    EXPECT_EQ(GetPlatformFamily(), PlatformFamily::NT);
    SetPlatformFamilyForTesting(PlatformFamily::Other);
    EXPECT_EQ(GetPlatformFamily(), PlatformFamily::Other);
    SetPlatformFamilyForTesting(PlatformFamily::NT);

    struct Accepting : PasswordVerifier {
        bool Verify(std::uintptr_t) override { return true; }
    } verifier;
    EXPECT_EQ(GetPasswordVerifier(), nullptr);
    SetPasswordVerifier(&verifier);
    EXPECT_EQ(GetPasswordVerifier(), &verifier);
    SetPasswordVerifier(nullptr);

    EXPECT_FALSE(ChangePassword(1234));
    const bool before = SetScreenSaverRunning(true);
    EXPECT_TRUE(SetScreenSaverRunning(before));
}

// One stored registry value of a test case.
struct Stored {
    enum Kind { Absent, DWord, Text, Expand, Bytes } kind;
    int number = 0;
    const char* text = "";
};

void store(Registry& registry, const char* name, const Stored& value)
{
    switch (value.kind) {
    case Stored::Absent: break;
    case Stored::DWord: registry.WriteInteger(name, value.number); break;
    case Stored::Text: registry.WriteString(name, value.text); break;
    case Stored::Expand: registry.WriteExpandString(name, value.text); break;
    case Stored::Bytes: registry.WriteBinaryData(name, &value.number, 4); break;
    }
}

TEST(SaverServices, ScreenSaverSettingsReadAsZeroWhenMissingOrMalformed)
{
    struct Case {
        Stored delay, threshold;
        int expectedDelay, expectedThreshold;
    };
    const Case cases[] = {
        {{Stored::Absent}, {Stored::Absent}, 0, 0},
        {{Stored::DWord, 5}, {Stored::DWord, 3}, 5, 3},
        {{Stored::Text, 0, "15"}, {Stored::Text, 0, "x3"}, 15, 0},
        {{Stored::Bytes, 1}, {Stored::Expand, 0, "4"}, 0, 0},
        {{Stored::DWord, -5}, {Stored::DWord, 9}, 0, 9},
    };
    for (const Case& c : cases) {
        testsupport::ScopedUserFolders folders;
        Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", true));
        store(registry, "Password Delay", c.delay);
        store(registry, "Mouse Threshold", c.threshold);
        const ScreenSaverSettings settings = ReadScreenSaverSettings();
        EXPECT_EQ(settings.passwordDelay, c.expectedDelay) << "case " << &c - cases;
        EXPECT_EQ(settings.mouseThreshold, c.expectedThreshold) << "case " << &c - cases;
    }

    testsupport::ScopedUserFolders folders;
    EXPECT_EQ(ReadScreenSaverSettings().passwordDelay, 0) << "no hive at all";
    folders.root().write("config/slidemere/user.reg", "damaged");
    EXPECT_NO_THROW(ReadScreenSaverSettings());
}

// Puts a stand-in desktop tool on the PATH that records its arguments, one per line.
class FakeDesktop {
public:
    FakeDesktop(const std::string& desktop, const std::string& tool, const std::string& extra = "")
        : desktop_("XDG_CURRENT_DESKTOP", desktop)
        , path_("PATH", (dir_.path() / "bin").string())
        , log_("FAKE_TOOL_LOG", (dir_.path() / "log").string())
    {
        const std::string logArguments = "printf '%s\\n' \"$@\" >> \"$FAKE_TOOL_LOG\"\n";
        const fs::path script = dir_.write("bin/" + tool, "#!/bin/sh\n" + logArguments + extra);
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> calls() const { return lines(dir_.path() / "log"); }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    ScopedVariable desktop_, path_, log_;
};

TEST(SaverServices, WallpaperGoesThroughGsettingsWithArgumentsNeverAShell)
{
    FakeDesktop fake("ubuntu:GNOME", "gsettings");
    const fs::path bitmap = fake.dir().write("pics/it's $(touch pwned) \"x\".bmp", "BM");
    SetDesktopWallpaper(bitmap.string());

    const std::string uri = "file://" + fake.dir().str() + "/pics/it's%20$(touch%20pwned)%20%22x%22.bmp";
    const std::vector<std::string> expected = {
        "set", "org.gnome.desktop.background", "picture-uri", uri,
        "set", "org.gnome.desktop.background", "picture-uri-dark", uri,
    };
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(fake.dir().path() / "pics" / "pwned"));
}

TEST(SaverServices, WallpaperOnXfceSetsEveryMonitorsImage)
{
    FakeDesktop fake("XFCE", "xfconf-query",
                     "if [ \"$3\" = -l ]; then printf '"
                     "/backdrop/screen0/monitor0/workspace0/last-image\\n"
                     "/backdrop/screen0/monitor0/workspace0/image-style\\n"
                     "/backdrop/screen0/monitorHDMI/workspace0/last-image\\n'; exit 0; fi\n");
    const fs::path bitmap = fake.dir().write("Slidemere Wallpaper.bmp", "BM");
    SetDesktopWallpaper(bitmap.string());
    const std::vector<std::string> expected = {
        "-c", "xfce4-desktop", "-l",
        "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s", bitmap.string(),
        "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI/workspace0/last-image", "-s", bitmap.string(),
    };
    EXPECT_EQ(fake.calls(), expected);
}

TEST(SaverServices, WallpaperFailuresRaiseClearErrors)
{
    struct Case {
        const char* trait;
        const char* desktop;
        const char* tool;
        const char* extra;
        bool fileExists;
        const char* message;
    };
    const Case cases[] = {
        {"unknown desktop", "KDE", "gsettings", "", true, "no known desktop"},
        {"tool missing", "GNOME", "other-tool", "", true, "no known desktop"},
        {"tool fails", "GNOME", "gsettings", "echo 'No such schema' >&2; exit 1\n", true, "No such schema"},
        {"no such file", "GNOME", "gsettings", "", false, "does not exist"},
    };
    for (const Case& c : cases) {
        FakeDesktop fake(c.desktop, c.tool, c.extra);
        const fs::path bitmap = fake.dir().path() / "wall.bmp";
        if (c.fileExists)
            fake.dir().write("wall.bmp", "BM");
        try {
            SetDesktopWallpaper(bitmap.string());
            ADD_FAILURE() << c.trait << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.trait << ": " << error.what();
        }
    }
}

} // namespace
