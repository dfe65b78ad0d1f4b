#include "platform/NamedMutex.h"

#include <csignal>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using platform::NamedMutex;

namespace {

TEST(NamedMutex, SecondHolderInTheSameProcessIsRefusedUntilTheFirstLetsGo)
{
    testsupport::ScopedUserFolders folders;
    auto first = NamedMutex::TryAcquire("kyvSlidemereMutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NamedMutex::TryAcquire("kyvSlidemereMutex"), nullptr);
    EXPECT_NE(NamedMutex::TryAcquire("kyvSlidemereConfigMutex"), nullptr) << "names are separate locks";
    first.reset();
    EXPECT_NE(NamedMutex::TryAcquire("kyvSlidemereMutex"), nullptr);
}

TEST(NamedMutex, LockIsReleasedWhenTheHoldingProcessIsKilled)
{
    testsupport::ScopedUserFolders folders;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto held = NamedMutex::TryAcquire("kyvSlidemereMutex");
        const char answer = held ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');

    EXPECT_EQ(NamedMutex::TryAcquire("kyvSlidemereMutex"), nullptr) << "held by the other process";
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_NE(NamedMutex::TryAcquire("kyvSlidemereMutex"), nullptr);
}

TEST(NamedMutex, NamesStayInsideTheRuntimeFolder)
{
    testsupport::ScopedUserFolders folders;
    const fs::path runtime = folders.root().path() / "runtime";
    auto held = NamedMutex::TryAcquire("../../escape/me");
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(fs::exists(folders.root().path() / "escape"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(runtime)) {
        EXPECT_EQ(entry.path().parent_path(), runtime);
        ++files;
    }
    EXPECT_EQ(files, 1);
}

} // namespace
