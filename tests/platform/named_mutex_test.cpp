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

TEST(NamedMutex, ARuntimeFolderThatIsNotTheUsersOwnIsNeverUsedAndOneInstanceIsKept)
{
    enum class Runtime { Unset, OwnedByAnother, WritableByOthers, CacheOwnedByAnother };
    for (const Runtime runtime :
         {Runtime::Unset, Runtime::OwnedByAnother, Runtime::WritableByOthers, Runtime::CacheOwnedByAnother}) {
        const bool needsAnotherUser = runtime == Runtime::OwnedByAnother || runtime == Runtime::CacheOwnedByAnother;
        if (needsAnotherUser && geteuid() != 0)
            continue; // only the superuser can give a folder to another user
        testsupport::ScopedUserFolders folders;
        const fs::path runtimeFolder = folders.root().path() / "runtime";
        const fs::path cacheFolder = folders.root().path() / "cache" / "slidemere";
        const fs::path configFolder = folders.root().path() / "config" / "slidemere";
        fs::path expected = cacheFolder;
        switch (runtime) {
        case Runtime::Unset:
            unsetenv("XDG_RUNTIME_DIR");
            break;
        case Runtime::OwnedByAnother:
            ASSERT_EQ(chown(runtimeFolder.c_str(), 65534, 65534), 0);
            break;
        case Runtime::WritableByOthers:
            fs::permissions(runtimeFolder, fs::perms::all);
            break;
        case Runtime::CacheOwnedByAnother:
            unsetenv("XDG_RUNTIME_DIR");
            fs::create_directories(cacheFolder);
            ASSERT_EQ(chown(cacheFolder.c_str(), 65534, 65534), 0);
            expected = configFolder;
            break;
        }
        const int trait = static_cast<int>(runtime);
        auto first = NamedMutex::TryAcquire("kyvSlidemereMutex");
        ASSERT_NE(first, nullptr) << trait;
        EXPECT_EQ(NamedMutex::TryAcquire("kyvSlidemereMutex"), nullptr) << trait;
        EXPECT_TRUE(fs::exists(expected / "kyvSlidemereMutex.lock")) << trait;
        EXPECT_TRUE(fs::is_empty(runtimeFolder)) << trait;
        if (runtime == Runtime::CacheOwnedByAnother) {
            EXPECT_TRUE(fs::is_empty(cacheFolder));
        }
    }
}

} // namespace
