#include "platform/ShellFolders.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace platform;

namespace {

// Sets or clears one variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(ShellFolders, FoldersFollowTheXdgVariables)
{
    testsupport::ScopedUserFolders folders;
    ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    const std::string root = folders.root().str();
    EXPECT_EQ(HomeFolder(), root + "/home");
    EXPECT_EQ(ApplicationDataFolder(), root + "/config");
    EXPECT_EQ(WindowsFolder(), root + "/data");
    EXPECT_EQ(CommonApplicationDataFolder(), root + "/xdg");
    EXPECT_EQ(MyDocumentsFolder(), root + "/home/Documents");
    EXPECT_EQ(MyPicturesFolder(), root + "/home/Pictures");

    ScopedVariable dirs("XDG_CONFIG_DIRS", "/etc/first:relative:/opt/last//:");
    EXPECT_EQ(CommonApplicationDataFolder(), "/opt/last") << "the last absolute entry, no trailing separator";
    ScopedVariable pictures("XDG_PICTURES_DIR", "/srv/photos/");
    EXPECT_EQ(MyPicturesFolder(), "/srv/photos");
}

TEST(ShellFolders, UserDirsFileIsReadWithHomeExpansionWhenTheEnvironmentSaysNothing)
{
    testsupport::ScopedUserFolders folders;
    ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    std::ofstream(folders.root().path() / "config" / "user-dirs.dirs")
        << "# written by the desktop\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        << "XDG_PICTURES_DIR=\"/mnt/Bilder/\"\n";
    EXPECT_EQ(MyDocumentsFolder(), folders.root().str() + "/home/Dokumente");
    EXPECT_EQ(MyPicturesFolder(), "/mnt/Bilder");
    ScopedVariable pictures("XDG_PICTURES_DIR", "/env/wins");
    EXPECT_EQ(MyPicturesFolder(), "/env/wins");
}

TEST(ShellFolders, UnsetOrRelativeVariablesFallBackBelowTheHomeFolder)
{
    testsupport::ScopedUserFolders folders;
    ScopedVariable config("XDG_CONFIG_HOME", "relative/config");
    ScopedVariable data("XDG_DATA_HOME", "");
    ScopedVariable dirs("XDG_CONFIG_DIRS", nullptr);
    ScopedVariable home("HOME", (folders.root().str() + "/home//").c_str());
    const std::string home_ = folders.root().str() + "/home";
    EXPECT_EQ(HomeFolder(), home_);
    EXPECT_EQ(ApplicationDataFolder(), home_ + "/.config");
    EXPECT_EQ(WindowsFolder(), home_ + "/.local/share");
    EXPECT_EQ(CommonApplicationDataFolder(), "/etc/xdg");

    ScopedVariable noHome("HOME", nullptr);
    EXPECT_FALSE(HomeFolder().empty()) << "the password entry stands in";
    EXPECT_FALSE(UserName().empty());
}

TEST(ShellFolders, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    char buffer[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(JoinPath(ProgramFolder(), "platform_tests"), buffer);
}

TEST(ShellFolders, JoinPathPutsExactlyOneSeparatorBetweenTheParts)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    const Case cases[] = {
        {"/a", "b", "/a/b"},       {"/a/", "b", "/a/b"},     {"/a//", "//b/c", "/a/b/c"},
        {"", "b", "b"},            {"/a", "", "/a"},         {"/", "b", "/b"},
        {"a", "Slidemere Wallpaper.bmp", "a/Slidemere Wallpaper.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

} // namespace
