/*
 * Exercises AtomicFile and ReplaceFileContents on real files in temporary folders: a save writes a
 * temporary file beside the target and only a commit puts it in the target's place, so the old
 * contents survive any failure or unfinished save. The tests rely on the temporary name being the
 * target's name plus ".tmp", the process id, "-" and a counter, and on a save removing such files
 * that dead processes left in the same folder. They also check which kinds of paths are refused,
 * the text of each FileError, and how CommitJudging hands the replaced file to a callback.
 */
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/WriteBeforeSwap.h"

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::FileError;
using platform::ReplaceFileContents;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, so comparing with a fixed vector does not depend on directory order; folders and links
// are listed too, so any stray temporary file makes a comparison fail.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the message of the FileError the call throws; if it throws none, a test failure is
// recorded and an empty string returned. Other exceptions pass through.
template <typename Call>
std::string FileErrorOf(Call call)
{
    try {
        call();
    } catch (const FileError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no FileError";
    return {};
}

// Keeps the permission, set-id and sticky bits (07777) and drops the file-type bits, so the result
// compares directly with 0640; a failed stat is reported and gives 0.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsRightsAndLinks)
{
    testsupport::TempDir dir;
    const fs::path file = dir.write("config.xml", "old contents that are longer than the new ones");
    // 0640 is a mode the umask would not give a new file, so finding it after the save shows the
    // old rights were carried over.
    chmod(file.c_str(), 0640);
    ReplaceFileContents(file.string(), "new");
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(ModeOf(file), 0640u);

    const fs::path target = dir.write("dotfiles/user.reg", "old");
    // The save goes through the link: the link stays a link and its target gets the new contents.
    fs::create_symlink(target, dir.path() / "user.reg");
    ReplaceFileContents((dir.path() / "user.reg").string(), "through the link");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "user.reg"));
    EXPECT_EQ(ReadBytes(target), "through the link");

    // A fixed umask of 022 makes a file without an explicit mode come out 0644, while "private"
    // shows the mode argument is used; the old mask is restored before anything can fail.
    const mode_t mask = umask(022);
    ReplaceFileContents((dir.path() / "private").string(), "secret", 0600);
    ReplaceFileContents((dir.path() / "shared").string(), "public");
    umask(mask);
    EXPECT_EQ(ModeOf(dir.path() / "private"), 0600u);
    EXPECT_EQ(ModeOf(dir.path() / "shared"), 0644u);
    // No temporary file from any of the saves is left behind.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"config.xml", "dotfiles", "private", "shared", "user.reg"}));
}

TEST(AtomicFile, TheOldFileStaysWholeUntilCommitAndWithoutIt)
{
    testsupport::TempDir dir;
    const fs::path file = dir.write("saver.scr", "the old saver");
    {
        // Destroyed at the end of this block without Commit, so the target must keep its old bytes
        // and the temporary file must be gone.
        AtomicFile replacement(file.string());
        replacement.Write("half of a new ");
        EXPECT_EQ(ReadBytes(file), "the old saver");
        // Size counts the bytes written so far: "half of a new " is 14 bytes.
        EXPECT_EQ(replacement.Size(), 14u);
    }
    EXPECT_EQ(ReadBytes(file), "the old saver");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"saver.scr"}) << "the unfinished file is removed";

    AtomicFile replacement(file.string());
    replacement.Write("the new saver");
    replacement.Commit();
    EXPECT_EQ(ReadBytes(file), "the new saver");
    // Once committed, the object refuses further writes.
    EXPECT_THROW(replacement.Write("more"), FileError);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"saver.scr"});
}

TEST(AtomicFile, ANewFileNeverTakesTheNameOfOneThatAppearedMeanwhile)
{
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "Slidemere.cfg";
    AtomicFile copy(file.string());
    copy.Write("the copy");
    // The name is taken after the AtomicFile was made but before CommitAsNew, so the commit must
    // fail with EEXIST rather than overwrite it.
    dir.write("Slidemere.cfg", "appeared meanwhile");
    try {
        copy.CommitAsNew();
        ADD_FAILURE() << "replaced";
    } catch (const FileError& error) {
        EXPECT_EQ(error.SystemError(), EEXIST);
    }
    EXPECT_EQ(ReadBytes(file), "appeared meanwhile");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Slidemere.cfg"});

    // A free name, so CommitAsNew succeeds.
    AtomicFile fresh((dir.path() / "Slidemere (2).cfg").string());
    fresh.Write("the copy");
    fresh.CommitAsNew();
    EXPECT_EQ(ReadBytes(dir.path() / "Slidemere (2).cfg"), "the copy");
}

TEST(AtomicFile, WhatIsNoPlainFileIsRefusedAndLeftAsItIs)
{
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "a folder";
    fs::create_directories(folder);
    const fs::path pipe = dir.path() / "a pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path socketPath = dir.path() / "a socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding a Unix socket creates a socket file at the path, which must fit into sun_path.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const fs::path deviceLink = dir.path() / "a link to a device";
    // A link to a character device is refused like the device itself.
    fs::create_symlink("/dev/null", deviceLink);

    for (const fs::path& path : {folder, pipe, socketPath, deviceLink}) {
        const std::string error = FileErrorOf([&] { ReplaceFileContents(path.string(), "bytes"); });
        EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
    }
    close(listener);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_TRUE(fs::is_symlink(deviceLink));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Only the four objects made above remain: the refused saves created nothing.
    EXPECT_EQ(Entries(dir.path()).size(), 4u);
}

TEST(AtomicFile, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough)
{
    testsupport::TempDir dir;
    const fs::path victim = dir.write("victim", "must stay");
    const fs::path file = dir.write("Slidemere.xml", "old");
    // The name the first temporary file of this process would take; the symlink there must be
    // neither followed nor kept in the target's place.
    const fs::path planted = dir.path() / ("Slidemere.xml.tmp" + std::to_string(getpid()) + "-0");
    fs::create_symlink(victim, planted);

    ReplaceFileContents(file.string(), "new");
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(victim), "must stay");
}

// The temporary file of a process that died before its rename, as a kill during a save leaves it, moved
// into folder; returns the process's id. It is made elsewhere, so that making it removes nothing of the folder.
std::string AbandonTemporaryFile(const fs::path& folder, const std::string& target)
{
    const testsupport::TempDir elsewhere;
    // The child leaves with _exit, so AtomicFile's destructor never runs and the temporary file
    // stays as a kill would leave it.
    const pid_t child = fork();
    if (child == 0) {
        AtomicFile replacement((elsewhere.path() / target).string());
        replacement.Write(std::string(100000, 'x'));
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    const std::string pid = std::to_string(child);
    const std::string name = target + ".tmp" + pid + "-0";
    // Moved before `elsewhere` is removed at return, so the target folder holds a temporary file
    // whose process is dead.
    fs::rename(elsewhere.path() / name, folder / name);
    return pid;
}

TEST(AtomicFile, FilesLeftByDeadProcessesGoAtTheNextSaveInTheFolderAndNothingElse)
{
    testsupport::TempDir dir;
    const fs::path file = dir.write("user.reg", "old");
    // A save of the file and an export to another name in the same folder, both killed half-way.
    const std::string dead = AbandonTemporaryFile(dir.path(), "user.reg");
    // The third name pairs the dead id with counter 12 and is written directly, showing a counter
    // other than 0 is still recognised.
    const std::vector<std::string> abandoned = {"user.reg.tmp" + dead + "-0",
        "Beach.scr.tmp" + AbandonTemporaryFile(dir.path(), "Beach.scr") + "-0", "Holiday.scr.tmp" + dead + "-12"};
    dir.write(abandoned[2], "left by a later attempt");
    EXPECT_EQ(ReadBytes(file), "old");

    // Process 1 runs as long as the system does.
    const std::vector<std::string> alive = {"user.reg.tmp1-0", "Beach.scr.tmp1-2"};
    // Names that only resemble a temporary file: no id, a non-numeric id, a leading zero on id or
    // counter, counter 1000, a non-numeric or missing counter, a "-" before the id, or an empty
    // target name; each must keep its contents.
    const std::vector<std::string> others = {"user.reg.tmp", "user.reg.tmpx-1", "user.reg.backup", ".tmp" + dead + "-0",
        "a.tmp0" + dead + "-0", "a.tmp" + dead + "-01", "a.tmp" + dead + "-1000", "a.tmp" + dead + "-1x",
        "a.tmp" + dead + "-", "a.tmp-" + dead + "-0", "a.tmp" + dead};
    for (const std::string& name : alive)
        dir.write(name, "being written");
    for (const std::string& name : others)
        dir.write(name, "the user's");
    // A link with a temporary file's name is none of ours; neither it nor what it points to goes.
    const fs::path pointedTo = dir.write("kept/holiday.jpg", "the user's");
    fs::create_symlink(pointedTo, dir.path() / ("link.tmp" + dead + "-0"));
    // A folder neither.
    fs::create_directory(dir.path() / ("folder.tmp" + dead + "-0"));
    // Nor a file of another user in a shared folder.
    const fs::path othersFile = dir.write("Shared.scr.tmp" + dead + "-0", "another user's");
    // Only root can give the file to another owner (uid 65534); when that fails the file stays the
    // test user's and counts as a leftover, so whether it must still exist follows ownerChanged.
    const bool ownerChanged = geteuid() == 0 && chown(othersFile.c_str(), 65534, 65534) == 0;

    // A save to an unrelated name in the same folder runs the cleanup; the file itself must keep
    // "old".
    ReplaceFileContents((dir.path() / "Slidemere.xml").string(), "new");
    for (const std::string& name : abandoned)
        EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    for (const std::string& name : alive)
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    for (const std::string& name : others)
        EXPECT_EQ(ReadBytes(dir.path() / name), "the user's") << name;
    EXPECT_TRUE(fs::is_symlink(dir.path() / ("link.tmp" + dead + "-0")));
    EXPECT_EQ(ReadBytes(pointedTo), "the user's");
    EXPECT_TRUE(fs::is_directory(dir.path() / ("folder.tmp" + dead + "-0")));
    EXPECT_EQ(fs::exists(othersFile), ownerChanged);
    EXPECT_EQ(ReadBytes(file), "old");
}

TEST(AtomicFile, AFailedWriteNamesTheFileAndTheReasonAndChangesNothing)
{
    testsupport::TempDir dir;
    const fs::path file = dir.write("Holiday.scr", "the old saver");
    std::string error;
    {
        // The file size limit lasts only for this block, so the 10000-byte write fails with "File
        // too large" and the later writes in the test are unaffected.
        const testsupport::ScopedFileSizeLimit fullDisk(4096);
        error = FileErrorOf([&] { ReplaceFileContents(file.string(), std::string(10000, 'x')); });
    }

    // The message is the path, the step that failed and the system's reason, and the old file and
    // folder are unchanged.
    EXPECT_EQ(error, file.string() + ": cannot write: File too large");
    EXPECT_EQ(ReadBytes(file), "the old saver");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Holiday.scr"});

    // With the folder missing, the save already fails when it creates the temporary file.
    const std::string missingFolder =
        FileErrorOf([&] { ReplaceFileContents((dir.path() / "no such folder" / "x").string(), "x"); });
    EXPECT_NE(missingFolder.find("cannot create: No such file or directory"), std::string::npos) << missingFolder;
}

// A link that names a file not there yet (a managed dot-file before its first save) makes that file; one
// that leads nowhere a file can be made says why.
TEST(AtomicFile, ALinkToAFileNotThereYetMakesItWhereItsFolderIs)
{
    struct Case {
        const char* trait;
        const char* linkTo; // relative to the folder, or absolute below it when it starts with '/'
        const char* made;   // the file the save makes, "" when it fails
        const char* error;  // part of the failure's text
    };
    const Case cases[] = {
        {"absolute", "/dotfiles/user.reg", "dotfiles/user.reg", ""},
        {"relative", "dotfiles/user.reg", "dotfiles/user.reg", ""},
        {"through a second link", "/second", "dotfiles/second.reg", ""},
        {"into a folder not there", "/gone/user.reg", "",
         "it is a link to {}/gone/user.reg, whose folder {}/gone is not there"},
        {"round in a loop", "/loop", "", "it is a link that leads round in a loop"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string root = dir.str();
        fs::create_directories(dir.path() / "dotfiles");
        // Every case gets a fresh folder holding a link to dotfiles/second.reg, which does not
        // exist yet, and two links pointing at each other.
        fs::create_symlink(dir.path() / "dotfiles" / "second.reg", dir.path() / "second");
        fs::create_symlink(dir.path() / "loop", dir.path() / "loop2");
        fs::create_symlink(dir.path() / "loop2", dir.path() / "loop");
        // Targets starting with '/' are placed below the temporary folder, so "/gone/user.reg"
        // becomes root + "/gone/user.reg".
        const std::string linkTo = c.linkTo[0] == '/' ? root + c.linkTo : std::string(c.linkTo);
        const fs::path link = dir.path() / "user.reg";
        fs::create_symlink(linkTo, link);

        if (*c.made) {
            ReplaceFileContents(link.string(), "made");
            EXPECT_EQ(ReadBytes(dir.path() / c.made), "made") << c.trait;
        } else {
            std::string expected = c.error;
            // Each "{}" in the expected text is replaced by the folder's path.
            for (std::size_t at; (at = expected.find("{}")) != std::string::npos;)
                expected.replace(at, 2, root);
            EXPECT_EQ(FileErrorOf([&] { ReplaceFileContents(link.string(), "made"); }), link.string() + ": " + expected)
                << c.trait;
        }
        // Whether the save succeeds or not, the link itself is kept and still points where it did.
        EXPECT_TRUE(fs::is_symlink(link)) << c.trait;
        EXPECT_EQ(fs::read_symlink(link).string(), linkTo) << c.trait;
    }
}

// What another program writes into the file at the last moment before the new file takes its place is seen
// by the judge and kept where it says, whether the file system can swap the two names in one step or not.
TEST(AtomicFile, AWriteRightBeforeTheNewFileTakesItsPlaceIsJudged)
{
    struct Case {
        const char* trait;
        const char* before; // the file before the save, nullptr for none
        const char* write;  // what the other program writes right before the swap, nullptr for nothing
        const char* kept;   // what the judge keeps aside, nullptr when it keeps nothing
    };
    const Case cases[] = {
        {"nobody writes", "read", nullptr, nullptr},
        {"another program writes", "read", "theirs", "theirs"},
        {"a new file nobody writes", nullptr, nullptr, nullptr},
        {"another program makes the file", nullptr, "theirs", "theirs"},
    };
    // Each case runs twice, once where the names are swapped in one step and once where they are
    // not, as the third argument of WriteBeforeSwap chooses.
    for (const bool nameSwap : {true, false}) {
        for (const Case& c : cases) {
            const std::string trait = std::string(c.trait) + (nameSwap ? "" : ", without a swap");
            testsupport::TempDir dir;
            const fs::path file = dir.path() / "Slidemere.xml";
            if (c.before)
                dir.write("Slidemere.xml", c.before);
            // Writes c.write into the target right before the swap; when a case writes nothing, it
            // is aimed at a name no case uses.
            const testsupport::WriteBeforeSwap other(c.write ? "Slidemere.xml" : "nothing", c.write ? c.write : "",
                                                     nameSwap);
            std::vector<std::string> judged;
            AtomicFile replacement(file.string());
            replacement.Write("ours");
            // The callback reads the file being replaced and returns "" to keep nothing, or the
            // suffix under which the replaced contents are kept; CommitJudging returns the full
            // path they were kept at, or "" when nothing was kept.
            const std::string keptAs = replacement.CommitJudging([&](const std::string& replaced) {
                judged.push_back(ReadBytes(replaced));
                return judged.back() == "read" ? std::string() : std::string(".other");
            });

            EXPECT_EQ(ReadBytes(file), "ours") << trait;
            // The judge sees the other program's bytes when it wrote any, else the old contents,
            // and is not called at all when there was never a file.
            const std::vector<std::string> expectJudged
                = c.write ? std::vector<std::string>{c.write}
                          : (c.before ? std::vector<std::string>{c.before} : std::vector<std::string>{});
            EXPECT_EQ(judged, expectJudged) << trait;
            if (c.kept) {
                EXPECT_EQ(keptAs, file.string() + ".other") << trait;
                EXPECT_EQ(ReadBytes(file.string() + ".other"), c.kept) << trait;
                // The kept contents sit beside the new file under the target's name plus the
                // suffix, and nothing else is left.
                EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Slidemere.xml", "Slidemere.xml.other"}))
                    << trait;
            } else {
                EXPECT_EQ(keptAs, "") << trait;
                EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Slidemere.xml"}) << trait;
            }
        }
    }
}

} // namespace
