/*
 * Exercises TSMPictureList in two ways: its in-memory bookkeeping of groups, favourite folders and
 * picture folders, and the loading and saving of its configuration file inside a sandbox. The
 * in-memory tests build a list directly and check return values, resulting order and XSMOutOfRange
 * throws. The file tests use the PictureListFiles fixture, which gives each test a temporary tree
 * with its own current folder, and call Load with a user folder, a common folder and a default
 * pictures folder before calling Save. They check which path ConfigPath reports, what
 * UnreadableConfig records, and which files Save writes, leaves alone or keeps aside under
 * ".damaged" or ".other". Most file tests loop over a table of cases and reset the sandbox's files
 * at the start of each one.
 */
#include "piclib/SMLPicList.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "PiclibTestSupport.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMReg.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"
#include "support/WriteBeforeSwap.h"

#include <sys/wait.h>
#include <unistd.h>

using piclibtest::EventCapture;
using piclibtest::ReadBytes;
using piclibtest::ScopedCurrentFolder;
namespace fs = std::filesystem;

namespace {

// Returns the names in the list's group order, so a whole ordering can be checked with one
// EXPECT_EQ.
TStrList GroupNames(const TSMPictureList& list)
{
    TStrList names;
    list.GetGroupNames(&names);
    return names;
}

// Reads the folders by index from 0 up to PicFolderCount, so the result follows the list's current
// order after moves and sorts.
TStrList FolderPaths(TSMPictureList& list)
{
    TStrList paths;
    for (unsigned i = 0; i < list.PicFolderCount(); ++i)
        paths.push_back(list.GetPicFolder(i).GetPath());
    return paths;
}

// Adds every name as a group that is on and ignores AddGroup's result. It returns the same list so
// a call can be used inline.
TSMPictureList& WithGroups(TSMPictureList& list, const TStrList& names)
{
    for (const std::string& name : names)
        list.AddGroup(name, true);
    return list;
}

// A sandbox with its own current folder, user and common data folders.
class PictureListFiles : public ::testing::Test {
protected:

    // User and Common are the folders handed to Load. Each configuration file lies in a Slidemere
    // subfolder below them, as UserFile and CommonFile spell out, while CwdFile lies directly in
    // the current folder set up by cwd_.
    std::string User() const { return dir_.str() + "/user"; }
    std::string Common() const { return dir_.str() + "/common"; }
    fs::path UserFile() const { return dir_.path() / "user/Slidemere/Slidemere.xml"; }
    fs::path CommonFile() const { return dir_.path() / "common/Slidemere/Slidemere.xml"; }
    fs::path CwdFile() const { return dir_.path() / "cwd/Slidemere.xml"; }

    // Makes the parent folders first, then writes through dir_ with a path relative to the sandbox
    // root, which is the form dir_.write is given here.
    void Place(const fs::path& target, const std::string& bytes) const
    {
        fs::create_directories(target.parent_path());
        dir_.write(fs::relative(target, dir_.path()).string(), bytes);
    }

    // The third argument is the pictures folder that a load without a readable file adds as the
    // only picture folder, switched on.
    TSMFileOptions Load(TSMPictureList& list) const { return list.Load(User(), Common(), "/home/me/Pictures"); }

    // Must stay declared before cwd_: members are built in declaration order and cwd_'s
    // initializer uses dir_.path(). In reverse, the current folder is restored before the tree is
    // removed.
    testsupport::TempDir dir_;

private:
    // Creates the folder and hands its path back, so it can sit inside cwd_'s default member
    // initializer.
    static fs::path MadeFolder(const fs::path& path)
    {
        fs::create_directories(path);
        return path;
    }

    // Switches the current folder into the sandbox for the fixture's lifetime, so a lookup of a
    // bare "Slidemere.xml" finds CwdFile.
    ScopedCurrentFolder cwd_{MadeFolder(dir_.path() / "cwd")};
};

TEST(PictureList, GroupsAreUniqueNamedAndTheLastOneStays)
{
    TSMPictureList list;
    // -7 is a sentinel: the failing calls below must leave the out-parameter untouched.
    int index = -7;
    EXPECT_TRUE(list.AddGroup("A", false, &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.AddGroup("B", true, &index));
    EXPECT_EQ(index, 1);
    index = -7;
    EXPECT_FALSE(list.AddGroup("A", true, &index));
    EXPECT_FALSE(list.AddGroup("", true, &index));
    EXPECT_EQ(index, -7);
    // "a" differs from "A" only in case and is still accepted, so group names compare
    // case-sensitively.
    EXPECT_TRUE(list.AddGroup("a", true));
    EXPECT_EQ(list.FindGroup("a"), 2);
    EXPECT_EQ(list.FindGroup("missing"), -1);
    EXPECT_FALSE(list.GetGroup(0).IsOn());

    // With three groups (A, B, a), index 3 makes CopyGroup return false rather than throw. A name
    // already taken, or an empty name, is refused the same way.
    EXPECT_FALSE(list.CopyGroup(3, "C"));
    EXPECT_FALSE(list.CopyGroup(0, "B"));
    EXPECT_FALSE(list.CopyGroup(0, ""));
    list.GetGroup(0).AddPicture(TSMPicture("/p/1.jpg", "", ""));
    // The copy becomes group 3. Adding 2.jpg to it gives it 2 pictures while the source keeps 1,
    // so the copy holds its own entries.
    EXPECT_TRUE(list.CopyGroup(0, "C"));
    list.GetGroup(3).AddPicture(TSMPicture("/p/2.jpg", "", ""));
    EXPECT_EQ(list.GetGroup(0).Count(ltPictures), 1u);
    EXPECT_EQ(list.GetGroup(3).Count(ltPictures), 2u);

    EXPECT_THROW(list.GetGroup(4), XSMOutOfRange);
    EXPECT_THROW(list.DeleteGroup(4), XSMOutOfRange);
    // Deleting B shifts a and C down, giving A, a, C.
    list.DeleteGroup(1);
    EXPECT_EQ(GroupNames(list), (TStrList{"A", "a", "C"}));
    // The first two calls leave only C. The third call targets the only group left, and it stays.
    list.DeleteGroup(0);
    list.DeleteGroup(0);
    list.DeleteGroup(0);
    EXPECT_EQ(GroupNames(list), TStrList{"C"});
}

TEST(PictureList, MoveGroupSwapsWithANeighbour)
{
    // Each case moves group index by direction; direction must be -1 or +1 to reach a neighbour.
    struct Case {
        unsigned index;
        signed char direction;
        bool moved;
        TStrList expected;
    };
    // Moves past either end fail, a step of 2 fails, and index 3 with three groups returns false
    // instead of throwing. A refused move leaves the order untouched.
    const Case cases[] = {
        {1, -1, true, {"B", "A", "C"}}, {1, 1, true, {"A", "C", "B"}},  {0, -1, false, {"A", "B", "C"}},
        {2, 1, false, {"A", "B", "C"}}, {1, 2, false, {"A", "B", "C"}}, {3, -1, false, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so one case's swap cannot affect the next.
        TSMPictureList list;
        WithGroups(list, {"A", "B", "C"});
        EXPECT_EQ(list.MoveGroup(c.index, c.direction), c.moved);
        EXPECT_EQ(GroupNames(list), c.expected) << c.index << " " << int(c.direction);
    }
}

TEST(PictureList, CopyAndMoveItemsBetweenGroups)
{
    TSMPictureList list;
    WithGroups(list, {"A", "B"});
    TSMGroup& a = list.GetGroup(0);
    TSMGroup& b = list.GetGroup(1);
    a.AddPicture(TSMPicture("/p/1.jpg", "one", "/s.wav"));
    a.AddPicture(TSMPicture("/p/2.jpg", "", ""));
    a.AddSound("/s.wav");
    b.AddPicture(TSMPicture("/p/2.jpg", "", ""));

    // CopyGroupItem takes the source group, the item index, the destination group and the list
    // type. Picture 0 of A (1.jpg) lands at B's end, index 1, with its description.
    EXPECT_TRUE(list.CopyGroupItem(0, 0, 1, ltPictures));
    EXPECT_EQ(b.GetPicture(1).GetDescription(), "one");
    // The second copy is refused because B already holds 1.jpg.
    EXPECT_FALSE(list.CopyGroupItem(0, 0, 1, ltPictures));
    EXPECT_TRUE(list.CopyGroupItem(0, 0, 1, ltSounds));
    // 7 names no list type, so the call reports false instead of throwing.
    EXPECT_FALSE(list.CopyGroupItem(0, 0, 1, 7));
    // An item index past the end, or a destination group past the end, throws.
    EXPECT_THROW(list.CopyGroupItem(0, 5, 1, ltPictures), XSMOutOfRange);
    EXPECT_THROW(list.CopyGroupItem(0, 0, 2, ltPictures), XSMOutOfRange);

    // The destination already holds it: the entry still leaves the source.
    list.MoveGroupItem(0, 1, 1, ltPictures);
    // A had 1.jpg and 2.jpg and now keeps only 1.jpg. B already held 2.jpg and gained 1.jpg above,
    // so it stays at 2.
    EXPECT_EQ(a.Count(ltPictures), 1u);
    EXPECT_EQ(b.Count(ltPictures), 2u);
    // Moving into its own group changes nothing.
    list.MoveGroupItem(0, 0, 0, ltPictures);
    list.MoveGroupItem(0, 0, 0, ltSounds);
    EXPECT_EQ(a.Count(ltPictures), 1u);
    EXPECT_EQ(a.Count(ltSounds), 1u);
    // An out-of-range item throws whether the target is its own group or another.
    EXPECT_THROW(list.MoveGroupItem(0, 3, 0, ltPictures), XSMOutOfRange);
    EXPECT_THROW(list.MoveGroupItem(0, 3, 1, ltPictures), XSMOutOfRange);
}

TEST(PictureList, FavouritesAndPictureFolders)
{
    TSMPictureList list;
    // A duplicate favourite is refused, and deleting an unknown one changes nothing.
    EXPECT_TRUE(list.AddFavDir("/a"));
    EXPECT_FALSE(list.AddFavDir("/a"));
    EXPECT_TRUE(list.AddFavDir("/b"));
    list.DeleteFavDir("/a");
    list.DeleteFavDir("/none");
    EXPECT_EQ(list.FavDirCount(), 1u);
    EXPECT_EQ(list.GetFavDir(0), "/b");
    EXPECT_THROW(list.GetFavDir(1), XSMOutOfRange);

    // "/c" and "/C" are both accepted, so folder paths are compared case-sensitively too.
    for (const char* path : {"/c", "/B", "/a", "/C"})
        EXPECT_TRUE(list.AddPicFolder(path));
    EXPECT_FALSE(list.AddPicFolder("/a"));
    // A newly added picture folder starts switched on.
    EXPECT_TRUE(list.GetPicFolder(0).IsOn());
    EXPECT_THROW(list.GetPicFolder(4), XSMOutOfRange);
    // The folder at 0 is taken out and put at 3, and the others move up: /c,/B,/a,/C becomes
    // /B,/a,/C,/c.
    EXPECT_TRUE(list.MovePicFolder(0, 3));
    EXPECT_EQ(FolderPaths(list), (TStrList{"/B", "/a", "/C", "/c"}));
    EXPECT_TRUE(list.MovePicFolder(2, 2));
    // Target 4 is past the last of four folders, so the move is refused.
    EXPECT_FALSE(list.MovePicFolder(0, 4));
    // Ascending order sorts by byte value, so capitals come first: /B,/C,/a,/c. False gives the
    // exact reverse.
    list.SortPicFolders(true);
    EXPECT_EQ(FolderPaths(list), (TStrList{"/B", "/C", "/a", "/c"}));
    list.SortPicFolders(false);
    EXPECT_EQ(FolderPaths(list), (TStrList{"/c", "/a", "/C", "/B"}));
    // Removing reports whether the path was there.
    EXPECT_TRUE(list.RemovePicFolder("/a"));
    EXPECT_FALSE(list.RemovePicFolder("/a"));
    EXPECT_EQ(list.PicFolderCount(), 3u);
}

TEST(PictureList, NextGroupDrawsTheGroupsThatQualifiedAtTheFirstDraw)
{
    TSMPictureList list;
    // "off" holds a picture but is off, and "empty" is on but has no picture, so neither
    // qualifies. With nothing in "one" and "two" yet, no group qualifies and the draw throws.
    WithGroups(list, {"off", "empty", "one", "two"});
    list.GetGroup(0).SetOn(false);
    list.GetGroup(0).AddPicture(TSMPicture("/p/0.jpg", "", ""));
    EXPECT_THROW(list.NextGroupIndex(), XSMNoGroups);

    list.GetGroup(2).AddPicture(TSMPicture("/p/2.jpg", "", ""));
    list.GetGroup(3).AddPicture(TSMPicture("/p/3.jpg", "", ""));
    // Two draws give 2 and 3 once each, so a draw does not repeat a group until the qualifying
    // ones are used up.
    std::set<unsigned> drawn;
    for (int i = 0; i < 2; ++i)
        drawn.insert(list.NextGroupIndex());
    EXPECT_EQ(drawn, (std::set<unsigned>{2, 3}));

    // Groups 0 and 1 now qualify too, yet 20 draws still return only 2 or 3, because the set was
    // fixed when the first draw succeeded.
    list.GetGroup(0).SetOn(true);
    list.GetGroup(1).AddPicture(TSMPicture("/p/1.jpg", "", ""));
    for (int i = 0; i < 20; ++i) {
        const unsigned index = list.NextGroupIndex();
        EXPECT_TRUE(index == 2 || index == 3);
    }

    // With one qualifying group, every draw returns index 0.
    TSMPictureList single;
    WithGroups(single, {"only"});
    single.GetGroup(0).AddPicture(TSMPicture("/p.jpg", "", ""));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(single.NextGroupIndex(), 0u);
}

TEST(PictureList, FolderGroupsWithPicturesAreAppended)
{
    testsupport::TempDir dir;
    // F holds a picture, F/S only a sound, F/T a picture with an upper-case extension, and G only
    // a sound.
    for (const char* file : {"F/a.jpg", "F/S/only.wav", "F/T/b.PNG", "G/x.wav"})
        dir.write(file, "x");
    const TSMFileMasks masks = BuildFileMasks();

    TSMPictureList list;
    WithGroups(list, {"mine"});
    list.AddPicFolder(dir.str() + "/F");
    list.AddPicFolder(dir.str() + "/G");
    list.GetPicFolder(0).SetSubdirGroups(true);
    // Index 0 is F with subfolder groups on, giving groups F and F/T. F/S and G hold no picture
    // and add nothing. Index 2 is past the two folders and adds nothing, without throwing.
    list.AddFolderGroups(0, masks);
    list.AddFolderGroups(1, masks);
    list.AddFolderGroups(2, masks);
    EXPECT_EQ(GroupNames(list), (TStrList{"mine", dir.str() + "/F", dir.str() + "/F/T"}));
    // b.PNG is matched even though its extension is upper case.
    EXPECT_EQ(list.GetGroup(2).GetPicture(0).GetFile(), dir.str() + "/F/T/b.PNG");

    // Masks that match no file add no group.
    list.AddFolderGroups(0, TSMFileMasks{{"*.none"}, {}, {}});
    EXPECT_EQ(list.GroupCount(), 3u);
}

TEST(PictureList, ValidateGroupsChecksEveryGroup)
{
    TSMPictureList list;
    WithGroups(list, {"A", "B"});
    list.GetGroup(0).AddPicture(TSMPicture("/nowhere/a.jpg", "", ""));
    list.GetGroup(1).AddMusic("/nowhere/b.mid");
    EventCapture events;
    // Every missing file, in group order, is reported as a SMEventFileNotFound event with its
    // path.
    list.ValidateGroups();
    EXPECT_EQ(events.Insertions(SMEventFileNotFound), (std::vector<std::string>{"/nowhere/a.jpg", "/nowhere/b.mid"}));
    EXPECT_TRUE(list.GetGroup(0).IsEmpty(ltPictures));
}

TEST_F(PictureListFiles, WithoutAnyFileTheDefaultsAreAddedAndSavedToTheUsersFolder)
{
    TSMPictureList list;
    // A favourite added before a load that finds no file is kept; compare a successful load, which
    // clears it.
    list.AddFavDir("/fav");
    Load(list);
    // No file exists anywhere, so IsLoaded is false and the defaults are filled in: one "Default"
    // group switched off and the given pictures folder switched on.
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(GroupNames(list), TStrList{"Default"});
    EXPECT_FALSE(list.GetGroup(0).IsOn());
    EXPECT_EQ(FolderPaths(list), TStrList{"/home/me/Pictures"});
    EXPECT_TRUE(list.GetPicFolder(0).IsOn());
    EXPECT_EQ(list.FavDirCount(), 1u);

    Load(list); // a second failed load adds nothing twice
    EXPECT_EQ(list.GroupCount(), 1u);
    EXPECT_EQ(list.PicFolderCount(), 1u);

    // Save goes to the user's file, written with CRLF line ends and attributes in a fixed order.
    list.Save();
    EXPECT_EQ(list.ConfigPath(), UserFile().string());
    EXPECT_EQ(ReadBytes(UserFile()),
              "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups>\r\n<group name=\"Default\" on=\"false\" />\r\n"
              "</groups>\r\n<picfolders>\r\n<picfolder pics=\"/home/me/Pictures\" on=\"true\" subdir_groups=\"no\" />\r\n"
              "</picfolders>\r\n</config>\r\n");
    // The save's own file is the folder's first entry, with no temporary beside it.
    EXPECT_EQ(fs::directory_iterator(UserFile().parent_path())->path(), UserFile()); // no temporary left
}

// The machine-wide file is read by every user and written by none: a user's save goes to the user's own
// file, which is the one read from then on.
TEST_F(PictureListFiles, TheFirstPlaceThatHoldsAFileWinsAndIsSavedBackToUnlessItIsTheMachineWideOne)
{
    // One-group configuration with a '%' placeholder that named swaps for the group name, so each
    // place's file is recognisable.
    const std::string config = "<config><groups><group name=\"%\" on=\"true\"/></groups></config>";
    auto named = [&](const char* name) {
        std::string text = config;
        return text.replace(text.find('%'), 1, name);
    };
    struct Case {
        bool inCwd, inUser, inCommon;
        const char* expectedGroup;
        std::string expectedPath;
        std::string savedPath;
    };
    // Precedence is current folder, then user, then common. The current folder's file is reported
    // by its relative name. A file read from the common folder is saved to the user's file.
    const Case cases[] = {
        {true, true, true, "cwd", "Slidemere.xml", "Slidemere.xml"},
        {false, true, true, "user", UserFile().string(), UserFile().string()},
        {false, false, true, "common", CommonFile().string(), UserFile().string()},
    };
    for (const Case& c : cases) {
        // Clears all three places so the files from the previous case cannot decide this one.
        fs::remove(CwdFile());
        fs::remove_all(UserFile().parent_path());
        fs::remove(CommonFile());
        if (c.inCwd)
            Place(CwdFile(), named("cwd"));
        if (c.inUser)
            Place(UserFile(), named("user"));
        if (c.inCommon)
            Place(CommonFile(), named("common"));
        TSMPictureList list;
        list.AddFavDir("/fav");
        Load(list);
        EXPECT_TRUE(list.IsLoaded());
        EXPECT_EQ(GroupNames(list), TStrList{c.expectedGroup});
        // A successful load replaces the favourite added beforehand, leaving none.
        EXPECT_EQ(list.FavDirCount(), 0u);
        EXPECT_EQ(list.ConfigPath(), c.expectedPath);
        EXPECT_EQ(list.UnreadableConfig().path, "");
        list.AddGroup("added", true);
        list.Save();
        EXPECT_EQ(list.ConfigPath(), c.savedPath);
        EXPECT_NE(ReadBytes(c.savedPath).find("added"), std::string::npos) << c.savedPath;
        // Only in the first case is the user's file present but not the one saved, and it must
        // keep its bytes.
        if (c.inUser && c.savedPath != UserFile().string()) {
            EXPECT_EQ(ReadBytes(UserFile()), named("user")); // only the file that was read is written
        }
        EXPECT_EQ(ReadBytes(CommonFile()), named("common"));

        // A second load starts from what was saved. In the common case that is now the user's
        // file, which takes precedence.
        TSMPictureList next;
        Load(next);
        EXPECT_EQ(next.ConfigPath(), c.savedPath);
        EXPECT_EQ(GroupNames(next), (TStrList{c.expectedGroup, "added"}));
    }
}

TEST_F(PictureListFiles, AFileThatCannotBeReadIsReportedAndKeptAside)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"malformed XML", "<config><groups></config>",
         "it is no valid XML (the end tag </config> where </groups> belongs)"},
        {"another root", "<settings/>", "its outermost element is not \"config\""},
        {"an empty document", "", "its outermost element is not \"config\""},
        {"a byte-order mark", "\xEF\xBB\xBF<config/>", "it is no valid XML (line 1, column 1)"},
        {"a count that is not a number",
         "<config><groups><group name=\"x\"><pictures count=\"many\"/></group></groups></config>",
         "a number in it is not valid"},
    };
    for (const Case& c : cases) {
        // Clearing the user folder also removes the ".damaged" file left by the previous case.
        fs::remove_all(UserFile().parent_path());
        Place(UserFile(), c.bytes);
        EventCapture events;
        TSMPictureList list;
        Load(list);
        EXPECT_FALSE(list.IsLoaded()) << c.what;
        EXPECT_EQ(GroupNames(list), TStrList{"Default"}) << c.what;
        EXPECT_EQ(events.Insertions(SMEventErrorReadingFile), std::vector<std::string>{UserFile().string()}) << c.what;
        EXPECT_EQ(list.UnreadableConfig().path, UserFile().string()) << c.what;
        EXPECT_EQ(list.UnreadableConfig().reason, c.reason) << c.what;
        // keptAs is set at load time; the unreadable bytes are found under that name once Save has
        // run.
        EXPECT_EQ(list.UnreadableConfig().keptAs, UserFile().string() + ".damaged") << c.what;

        list.Save();
        EXPECT_EQ(ReadBytes(UserFile().string() + ".damaged"), c.bytes) << c.what;
        EXPECT_NE(ReadBytes(UserFile()).find("Default"), std::string::npos) << c.what;
    }
    // A second damaged file does not push the first one out.
    Place(UserFile(), "<broken");
    TSMPictureList list;
    Load(list);
    list.Save();
    EXPECT_EQ(ReadBytes(UserFile().string() + ".damaged.1"), "<broken");
}

TEST_F(PictureListFiles, ASaveAfterAFallBackReplacesNoFileThatWasNotRead)
{
    // Where damaged files stand, which file the next save writes after keeping which one aside, and which
    // files it leaves as they are.
    struct Case {
        const char* what;
        bool cwdDamaged, userFile, commonDamaged;
        fs::path saved;
        std::vector<fs::path> untouched;
    };
    // The case lists which file is saved and which files must keep their bytes. In the third case
    // nothing stands at the save target, the user's file.
    const Case cases[] = {
        {"the current folder's file shadows the user's", true, true, false, CwdFile(), {UserFile(), CommonFile()}},
        {"the current folder's file alone", true, false, false, CwdFile(), {}},
        {"the common file, read after the user's was not there", false, false, true, UserFile(), {CommonFile()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& file : {CwdFile(), UserFile(), CommonFile()})
            fs::remove(file);
        fs::remove_all(UserFile().parent_path());
        if (c.cwdDamaged)
            Place(CwdFile(), "<broken cwd");
        if (c.userFile)
            Place(UserFile(), "<config><groups><group name=\"mine\"/></groups></config>");
        if (c.commonDamaged)
            Place(CommonFile(), "<broken common");
        // Bytes of every file that must stay unchanged, recorded before the load.
        std::map<fs::path, std::string> before;
        for (const fs::path& file : c.untouched)
            before[file] = ReadBytes(file);
        // Empty in the third case, where no file sits at the save target; the branch below expects
        // nothing kept aside there.
        const std::string damaged = ReadBytes(c.saved);

        TSMPictureList list;
        Load(list);
        ASSERT_FALSE(list.IsLoaded());
        // Both sides are made absolute because the current folder's file is reported by a relative
        // name.
        EXPECT_EQ(fs::absolute(list.UnreadableConfig().saveTo), fs::absolute(c.saved));
        list.Save();
        EXPECT_NE(ReadBytes(c.saved).find("Default"), std::string::npos);
        if (damaged.empty()) {
            EXPECT_EQ(list.UnreadableConfig().keptAs, "");
        } else {
            EXPECT_EQ(fs::absolute(list.UnreadableConfig().keptAs), fs::absolute(c.saved.string() + ".damaged"));
            EXPECT_EQ(ReadBytes(c.saved.string() + ".damaged"), damaged);
        }
        for (const auto& [file, bytes] : before)
            EXPECT_EQ(ReadBytes(file), bytes) << file;

        // The next load reads what was saved.
        TSMPictureList again;
        Load(again);
        EXPECT_TRUE(again.IsLoaded());
        EXPECT_EQ(fs::absolute(again.ConfigPath()), fs::absolute(c.saved));
        // Removing the copy keeps the next case's keep-aside name at ".damaged" rather than
        // ".damaged.1".
        fs::remove(c.saved.string() + ".damaged");
    }
    // The current folder's file is made fresh by the loop but not removed at its start, so it is
    // removed here once.
    fs::remove(CwdFile());
}

// A save replaces only the file its load read. What another program wrote there meanwhile (a converted old
// configuration, a second dialog) is kept aside under a name of its own, never lost.
TEST_F(PictureListFiles, AFileThatAnotherProgramWroteAfterTheLoadIsKeptAsideBeforeTheSave)
{
    const std::string mine = "<config><groups><group name=\"mine\"/></groups></config>";
    const std::string theirs = "<config><groups><group name=\"converted\"/></groups></config>";
    struct Case {
        const char* what;
        const char* before; // the user's file at the load; nullptr: none
        bool inCommon;
        std::function<void(const fs::path&)> meanwhile;
        bool keptAside;
    };
    // Writes to a ".new" sibling and renames it over the file, so a new file takes the name.
    const auto replaceWith = [](std::string bytes) {
        return [bytes](const fs::path& file) {
            const fs::path other = file.string() + ".new";
            std::ofstream(other, std::ios::binary) << bytes;
            fs::rename(other, file);
        };
    };
    // Overwrites the existing file at its own name.
    const auto rewriteInPlace = [](std::string bytes) {
        return [bytes](const fs::path& file) { std::ofstream(file, std::ios::binary) << bytes; };
    };
    // "abcdefghi" and "converted" are both 9 characters, so the rewritten file has the old size
    // and only its content shows the change. Identical bytes, or a removed file, lead to nothing
    // kept aside.
    const Case cases[] = {
        {"converted while no file was there", nullptr, false, replaceWith(theirs), true},
        {"converted while the machine-wide file was shown", nullptr, true, replaceWith(theirs), true},
        {"replaced by another save", mine.c_str(), false, replaceWith(theirs), true},
        {"rewritten in place, same size", "<config><groups><group name=\"abcdefghi\"/></groups></config>", false,
         rewriteInPlace(theirs), true},
        {"saved again with the same bytes", mine.c_str(), false, replaceWith(mine), false},
        {"removed", mine.c_str(), false, [](const fs::path& file) { fs::remove(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(UserFile().parent_path());
        fs::remove(CommonFile());
        if (c.before)
            Place(UserFile(), c.before);
        if (c.inCommon)
            Place(CommonFile(), "<config><groups><group name=\"shared\"/></groups></config>");
        TSMPictureList list;
        Load(list);
        list.AddGroup("added", true);
        // The cases without a user file have no user folder yet, and the writers below need one.
        fs::create_directories(UserFile().parent_path());
        c.meanwhile(UserFile());
        // The other program's bytes, recorded before the save so the ".other" copy can be compared
        // with them.
        const std::string other = fs::exists(UserFile()) ? ReadBytes(UserFile()) : std::string();

        list.Save();
        EXPECT_EQ(list.ConfigPath(), UserFile().string());
        EXPECT_NE(ReadBytes(UserFile()).find("added"), std::string::npos);
        const fs::path kept = UserFile().string() + ".other";
        EXPECT_EQ(fs::exists(kept), c.keptAside);
        EXPECT_EQ(list.OtherConfigKeptAs(), c.keptAside ? kept.string() : "");
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(kept), other);
        }

        // The file this save wrote is its own: the next save replaces it.
        list.Save();
        EXPECT_EQ(list.OtherConfigKeptAs(), "");
        EXPECT_FALSE(fs::exists(kept.string() + ".1"));
    }
}

// The user's file that could not be read is where the save goes when the machine-wide one was shown instead.
TEST_F(PictureListFiles, AnUnreadableUsersFileBeforeTheMachineWideOneIsToldAndKeptAside)
{
    Place(CommonFile(), "<config><groups><group name=\"shared\"/></groups></config>");
    Place(UserFile(), "mine, not readable");
    // With no rights the user's file cannot be opened. If access still grants read rights, the
    // file is grown to (256 << 20) + 1 = 268,435,457 bytes instead.
    fs::permissions(UserFile(), fs::perms::none);
    if (access(UserFile().c_str(), R_OK) == 0)
        fs::resize_file(UserFile(), (off_t(256) << 20) + 1); // no rights stop this user: too large to read
    TSMPictureList list;
    Load(list);
    // The load succeeds from the common file and records the skipped user's file in
    // UnreadableConfig, including where the next save goes.
    ASSERT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.ConfigPath(), CommonFile().string());
    const TSMUnreadableConfig& unreadable = list.UnreadableConfig();
    EXPECT_EQ(unreadable.path, UserFile().string());
    EXPECT_NE(unreadable.reason, "");
    EXPECT_EQ(unreadable.keptAs, UserFile().string() + ".damaged");
    EXPECT_EQ(unreadable.saveTo, UserFile().string());
    EXPECT_EQ(unreadable.shownFrom, CommonFile().string());

    // The file may be unreadable, so its size rather than its bytes identifies the copy kept
    // aside.
    const auto size = fs::file_size(UserFile());
    list.Save();
    EXPECT_EQ(fs::file_size(UserFile().string() + ".damaged"), size);
    // The user's file now holds what was shown from the common file; the common file keeps its
    // bytes.
    EXPECT_NE(ReadBytes(UserFile()).find("shared"), std::string::npos);
    EXPECT_EQ(ReadBytes(CommonFile()), "<config><groups><group name=\"shared\"/></groups></config>");
}

TEST_F(PictureListFiles, EveryTruncatedFileLoadsOrFallsBack)
{
    const std::string fixture = ReadBytes(piclibtest::Fixture("config_every_element.xml"));
    EventCapture events;
    // Every 7th prefix of the fixture, starting with the empty one, must either load or fall back
    // to the default group without the loop being stopped.
    for (std::size_t size = 0; size < fixture.size(); size += 7) {
        Place(UserFile(), fixture.substr(0, size));
        TSMPictureList list;
        Load(list);
        EXPECT_TRUE(list.IsLoaded() || list.FindGroup("Default") >= 0) << size;
    }
}

TEST_F(PictureListFiles, SettingsReadBeforeAFailureStay)
{
    Place(UserFile(), "<config><global_options><display_options preview=\"true\"/></global_options>"
                      "<groups><group name=\"lost\"/></groups></config>");
    TSMPictureList list;
    TSMRegistry settings;
    // Load returns the global options it read before the group list failed, and those reach the
    // registry even though the groups fall back to "Default".
    settings.TakeFileOptions(Load(list));
    EXPECT_TRUE(settings.Preview);
    EXPECT_EQ(GroupNames(list), TStrList{"Default"});
}

TEST_F(PictureListFiles, AWrittenFileReadsBackAndIsWrittenAgainByteForByte)
{
    const std::string fixture = ReadBytes(piclibtest::Fixture("config_every_element.xml"));
    Place(UserFile(), fixture);
    TSMPictureList list;
    Load(list);
    ASSERT_TRUE(list.IsLoaded());
    // The second group's name is empty in the fixture and still loads.
    EXPECT_EQ(GroupNames(list), (TStrList{"Holiday & Friends", "", "Music only"}));
    const TSMGroup& holiday = list.GetGroup(0);
    EXPECT_EQ(holiday.GetPicture(0).GetFile(), "/photos/2007/Beach <1>.jpg");
    // The fixture marks this picture's sound as the random one, and the load maps it to
    // SMRandomSound.
    EXPECT_EQ(holiday.GetPicture(0).GetSound(), SMRandomSound);
    EXPECT_EQ(holiday.GetPicture(0).GetDescription(), "Sun & sand: \"best\" day's end");
    EXPECT_EQ(holiday.GetPicture(1).GetFile(), "/photos/2007/Caf\xc3\xa9 Z\xc3\xbcrich.JPG");
    EXPECT_EQ(holiday.GetSound(1), "/sounds/O'Brien.wav");
    EXPECT_EQ(FolderPaths(list), (TStrList{"/photos/incoming", "/photos/old & dusty"}));
    EXPECT_EQ(list.GetPicFolder(0).GetSoundFolder(), "/sounds");
    EXPECT_TRUE(list.GetPicFolder(0).GetSubdirGroups());

    list.Save();
    // The save writes every byte of the fixture back unchanged, escapes and line ends included.
    EXPECT_EQ(ReadBytes(UserFile()), fixture);
}

TEST_F(PictureListFiles, ElementsNestedBelowTheEntriesChangeNothingThatIsRead)
{
    const std::string fixture = ReadBytes(piclibtest::Fixture("config_every_element.xml"));
    std::string nest;
    // 100,000 nested <x> elements around a word, inserted at three places below.
    for (int i = 0; i < 100000; ++i)
        nest += "<x>";
    nest += "words";
    for (int i = 0; i < 100000; ++i)
        nest += "</x>";
    // Below a picture beside its text, below a music file, and as a list's child of an unknown name.
    const std::pair<std::string, std::string> insertions[] = {
        {"day&apos;s end\r\n", "day&apos;s end\r\n" + nest},
        {"<musicfile file=\"/music/theme.mid\" />", "<musicfile file=\"/music/theme.mid\">" + nest + "</musicfile>"},
        {"<groups>", "<groups>" + nest},
    };
    std::string nested = fixture;
    // Each anchor is replaced at its first occurrence, and ASSERT stops the test if the fixture no
    // longer holds one.
    for (const auto& [from, to] : insertions) {
        const std::size_t at = nested.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        nested.replace(at, from.size(), to);
    }
    Place(UserFile(), nested);
    TSMPictureList list;
    // The load succeeds despite the depth, and the saved file equals the fixture, so the nested
    // elements leave nothing behind.
    Load(list);
    ASSERT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.GetGroup(0).GetPicture(0).GetDescription(), "Sun & sand: \"best\" day's end");
    list.Save();
    EXPECT_EQ(ReadBytes(UserFile()), fixture);
}

TEST_F(PictureListFiles, AwkwardTextReadsBackToTheSameFile)
{
    // Texts with leading, trailing and lone whitespace, CR and LF mixes, entity-like text, XML
    // special characters, invalid UTF-8 bytes, and CDATA and comment end markers.
    const std::string texts[] = {
        " leading and trailing\t", "  ", "line\none", "cr\rlf\r\nmixed\n\r", "&lt; literally", "<>&'\"",
        "\xc3\xa9\xff\x80 bytes", "tab\there", "]]> --> <!--",
    };
    TSMPictureList list;
    // No file exists yet, so the list starts with "Default" at index 0 and the groups below take
    // indices from 1.
    Load(list);
    for (const std::string& text : texts) {
        int index = 0;
        ASSERT_TRUE(list.AddGroup("g" + text, true, &index));
        TSMGroup& group = list.GetGroup(static_cast<unsigned>(index));
        // Each text is used as the picture's file suffix, description and sound, and as a group
        // sound.
        group.AddPicture(TSMPicture("/p/" + text, text, text));
        group.AddSound(text);
    }
    list.Save();
    const std::string first = ReadBytes(UserFile());
    TSMPictureList again;
    Load(again);
    ASSERT_TRUE(again.IsLoaded());
    for (unsigned i = 0; i < std::size(texts); ++i) {
        // i + 1 skips the "Default" group added by the first load.
        const TSMGroup& group = again.GetGroup(i + 1);
        EXPECT_EQ(group.GetName(), "g" + texts[i]);
        EXPECT_EQ(group.GetPicture(0).GetFile(), "/p/" + texts[i]);
        EXPECT_EQ(group.GetPicture(0).GetSound(), texts[i]);
        EXPECT_EQ(group.GetSound(0), texts[i]);
    }
    // A second save reproduces the first file byte for byte.
    again.Save();
    EXPECT_EQ(ReadBytes(UserFile()), first);
}

TEST_F(PictureListFiles, ATolerantFileLoadsAndSettlesIntoTheWrittenForm)
{
    Place(CwdFile(), ReadBytes(piclibtest::Fixture("config_tolerant_lf.xml")));
    TSMPictureList list;
    TSMRegistry settings;
    settings.TakeFileOptions(Load(list));
    ASSERT_TRUE(list.IsLoaded());
    // Two groups named "A" and a repeated 1.jpg come through the load, although AddGroup refuses a
    // duplicate name.
    EXPECT_EQ(GroupNames(list), (TStrList{"A", "A"}));
    TStrList files;
    list.GetGroup(0).FillStrings(&files, ltPictures);
    EXPECT_EQ(files, (TStrList{"/p/1.jpg", "/p/2.jpg", "/p/1.jpg"}));
    EXPECT_EQ(list.GetGroup(0).GetPicture(0).GetDescription(), "spaced out");
    EXPECT_EQ(FolderPaths(list), TStrList{"/f"});
    EXPECT_EQ(settings.DisplayTime, 7);
    EXPECT_EQ(settings.GradientColors[1], 2);

    list.Save();
    const std::string first = ReadBytes(CwdFile());
    // The first LF directly follows a CR, so the saved form uses CRLF even though the file read
    // used LF.
    EXPECT_EQ(first.find('\n'), first.find("\r\n") + 1);
    TSMPictureList again;
    Load(again);
    again.Save();
    EXPECT_EQ(ReadBytes(CwdFile()), first);
}

TEST_F(PictureListFiles, AFailedSaveLeavesTheOldFileAndNoTraces)
{
    Place(CwdFile(), "<config/>");
    TSMPictureList list;
    Load(list);
    ASSERT_TRUE(list.IsLoaded());
    // The file has turned into a folder: the new file cannot take its place.
    fs::remove(CwdFile());
    // A folder now stands at the configuration's name, with a file inside that must survive.
    Place(CwdFile() / "keep.txt", "keep");
    EXPECT_THROW(list.Save(), XSMCannotSaveFile);
    EXPECT_EQ(list.SaveFailure(), "Slidemere.xml: not a plain file");
    EXPECT_EQ(ReadBytes(CwdFile() / "keep.txt"), "keep");
    // The current folder holds only that folder afterwards, so the failed save left no temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(CwdFile().parent_path()), fs::directory_iterator()), 1);

    // A file where the configuration folder should be: the folder cannot be made.
    Place(dir_.path() / "user/Slidemere", "not a folder");
    fs::remove_all(CwdFile());
    TSMPictureList fresh;
    Load(fresh);
    EXPECT_THROW(fresh.Save(), XSMCannotCreateFolder);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the folder path and the failure text.
    EXPECT_EQ(fresh.SaveFailure().rfind(dir_.str() + "/user/Slidemere: cannot make the folder: ", 0), 0u)
        << fresh.SaveFailure();
    EXPECT_EQ(ReadBytes(dir_.path() / "user/Slidemere"), "not a folder");
}

TEST_F(PictureListFiles, WhatAKilledSaveLeftIsGoneAfterTheNextSave)
{
    Place(UserFile(), "<config/>");
    TSMPictureList list;
    Load(list);
    // The child writes 1 MiB through an AtomicFile and ends with _exit, which runs no destructors,
    // so the AtomicFile never cleans up its file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed while writing: the process ends without removing anything.
        platform::AtomicFile unfinished(UserFile().string());
        unfinished.Write(std::string(1 << 20, ' '));
        _exit(0);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    // Two entries: the untouched configuration and the file the killed write left.
    ASSERT_EQ(std::distance(fs::directory_iterator(UserFile().parent_path()), fs::directory_iterator()), 2);
    EXPECT_EQ(ReadBytes(UserFile()), "<config/>");

    list.Save();
    // After a normal save only the configuration remains, and it is the folder's first entry.
    EXPECT_EQ(fs::directory_iterator(UserFile().parent_path())->path(), UserFile());
    EXPECT_EQ(std::distance(fs::directory_iterator(UserFile().parent_path()), fs::directory_iterator()), 1);
}

// The last moment another program can write before the save: after the new file is flushed, right before
// it takes the old one's place. What it wrote is kept all the same, whether the file system can swap the two
// names in one step or the save looks right before its rename.
TEST_F(PictureListFiles, AFileWrittenRightBeforeTheSaveTakesItsPlaceIsKeptAside)
{
    const std::string theirs = "<config><groups><group name=\"converted\"/></groups></config>";
    struct Case {
        const char* what;
        const char* before; // the user's file at the load; nullptr: none
    };
    const Case cases[] = {
        {"a file that was read", "<config><groups><group name=\"mine\"/></groups></config>"},
        {"no file", nullptr},
        {"a file that could not be read", "<config><groups>"},
    };
    // Every case runs once with a one-step name swap and once without.
    for (const bool nameSwap : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (nameSwap ? "" : ", without a swap"));
            fs::remove_all(UserFile().parent_path());
            if (c.before)
                Place(UserFile(), c.before);
            TSMPictureList list;
            Load(list);
            list.AddGroup("added", true);
            {
                // Arms a write of theirs at the configuration's name for the moment before the
                // save puts its file in place; the scope ends it before the checks.
                const testsupport::WriteBeforeSwap other("Slidemere.xml", theirs, nameSwap);
                list.Save();
                EXPECT_TRUE(other.Written());
            }
            EXPECT_NE(ReadBytes(UserFile()).find("added"), std::string::npos);
            const fs::path kept = UserFile().string() + ".other";
            EXPECT_EQ(list.OtherConfigKeptAs(), kept.string());
            EXPECT_EQ(ReadBytes(kept), theirs);
            // In every case, including the unreadable one, only the ".other" copy with theirs
            // appears, and no ".damaged" file.
            EXPECT_FALSE(fs::exists(UserFile().string() + ".damaged"));
        }
    }
}

TEST_F(PictureListFiles, ALinkToAConfigurationNotThereYetMakesTheFileItNames)
{
    fs::create_directories(dir_.path() / "dotfiles");
    fs::create_directories(UserFile().parent_path());
    // The link points at a file not yet there, in a folder that exists.
    fs::create_symlink(dir_.path() / "dotfiles/Slidemere.xml", UserFile());
    TSMPictureList list;
    Load(list);
    list.AddGroup("via link", true);
    list.Save();
    // The save writes through the link to its target and leaves the link in place.
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_NE(ReadBytes(dir_.path() / "dotfiles/Slidemere.xml").find("via link"), std::string::npos);

    // A link into a folder that is not there cannot be followed; the save says why.
    fs::remove(UserFile());
    // This link points into a folder that does not exist, so the save throws and explains which
    // folder is missing.
    fs::create_symlink(dir_.path() / "gone/Slidemere.xml", UserFile());
    TSMPictureList lost;
    Load(lost);
    EXPECT_THROW(lost.Save(), XSMCannotSaveFile);
    EXPECT_EQ(lost.SaveFailure(), UserFile().string() + ": it is a link to " + dir_.str()
                                      + "/gone/Slidemere.xml, whose folder " + dir_.str() + "/gone is not there");
    EXPECT_TRUE(fs::is_symlink(UserFile()));
}

TEST_F(PictureListFiles, SavingMakesMissingFoldersAndKeepsTheFilesRightsAndLinks)
{
    TSMPictureList list;
    // Three folder levels under the sandbox do not exist yet, and Save creates them all.
    list.Load(dir_.str() + "/deep/er/user", Common(), "/pics");
    list.Save();
    EXPECT_TRUE(fs::exists(dir_.path() / "deep/er/user/Slidemere/Slidemere.xml"));

    Place(dir_.path() / "dotfiles/Slidemere.xml", "<config/>");
    // The target's rights are set to owner read and write only, and the save through the link must
    // keep exactly those rights.
    fs::permissions(dir_.path() / "dotfiles/Slidemere.xml", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(UserFile().parent_path());
    fs::create_symlink(dir_.path() / "dotfiles/Slidemere.xml", UserFile());
    TSMPictureList linked;
    Load(linked);
    ASSERT_TRUE(linked.IsLoaded());
    linked.AddGroup("via link", true);
    linked.Save();
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_NE(ReadBytes(dir_.path() / "dotfiles/Slidemere.xml").find("via link"), std::string::npos);
    EXPECT_EQ(fs::status(dir_.path() / "dotfiles/Slidemere.xml").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
