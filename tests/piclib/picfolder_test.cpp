#include "piclib/SMLPicFolder.h"

#include <filesystem>
#include <set>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PiclibTestSupport.h"
#include "support/TempDir.h"

using piclibtest::Document;
namespace fs = std::filesystem;

namespace {

TStrList Entries(const TSMGroup& group, TSMListType kind)
{
    TStrList list;
    group.FillStrings(&list, kind);
    return list;
}

TStrList Names(const TPictGroupDList& groups)
{
    TStrList names;
    for (const auto& group : groups)
        names.push_back(group->GetName());
    return names;
}

struct Masks {
    TStrList pictures, sounds, music;
    Masks()
    {
        const TSMFileMasks masks = BuildFileMasks();
        pictures = masks.Pictures;
        sounds = masks.Sounds;
        music = masks.Music;
    }
};

TPictGroupDList Scan(const TSMPicFolder& folder, const TStrList& pictures, const TStrList* sounds,
                     const TStrList* music)
{
    TPictGroupDList groups;
    folder.BuildGroups(groups, pictures, sounds, music);
    return groups;
}

TEST(FileMasks, ComeFromTheReadersListWithoutEps)
{
    const TSMFileMasks masks = BuildFileMasks();
    const std::string pictures = JoinMasks(masks.Pictures);
    EXPECT_EQ(pictures.rfind("*.bmp;*.ico;", 0), 0u);
    EXPECT_EQ(pictures.substr(pictures.size() - 6), ";*.png");
    EXPECT_EQ(pictures.find("eps"), std::string::npos);
    EXPECT_NE(pictures.find(";*.jpg;"), std::string::npos);
    EXPECT_EQ(masks.Sounds, TStrList{"*.wav"});
    EXPECT_EQ(masks.Music, (TStrList{"*.mid", "*.rmi", "*.mp3"}));
}

TEST(FileNames, StripExtensionAndCommaText)
{
    struct Case {
        const char* path;
        const char* stripped;
    };
    const Case cases[] = {
        {"/pics/holiday.2007.jpg", "holiday.2007"}, {"/pics.d/readme", "readme"}, {"a.jpg", "a"},
        {"/p/.hidden", ""},                         {"/p/dir/", ""},              {"C:\\x\\y.jpg", "C:\\x\\y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;

    EXPECT_EQ(SplitCommaText("*.a,*.b"), (TStrList{"*.a", "*.b"}));
    EXPECT_EQ(SplitCommaText("  *.a  *.b ,,\"x y\",\"q\"\"\","), (TStrList{"*.a", "*.b", "", "x y", "q\"", ""}));
    EXPECT_TRUE(SplitCommaText("").empty());
}

TEST(FolderScan, MatchesEveryFileAgainstTheMasksInOrder)
{
    testsupport::TempDir dir;
    for (const char* name : {"a.jpg", "b.WAV", "c.mid", "photo.JPG", "photo.eps", "notes.txt", "\xc3\xa9.jpg"})
        dir.write(std::string("f/") + name, "x");
    const std::string f = dir.str() + "/f";
    const Masks all;
    const TStrList star{"*"};
    const TStrList waves{"*.wav"};
    const TStrList general{"?.jpg", "*o*o*"};

    struct Case {
        const char* what;
        const TStrList* pictures;
        const TStrList* sounds;
        const TStrList* music;
        TStrList expectedPictures, expectedSounds, expectedMusic;
    };
    const Case cases[] = {
        {"all three mask lists", &all.pictures, &all.sounds, &all.music,
         {f + "/a.jpg", f + "/photo.JPG", f + "/\xc3\xa9.jpg"}, {f + "/b.WAV"}, {f + "/c.mid"}},
        {"pictures only", &all.pictures, nullptr, nullptr, {f + "/a.jpg", f + "/photo.JPG", f + "/\xc3\xa9.jpg"}, {}, {}},
        {"the first matching mask wins", &star, &waves, nullptr,
         {f + "/a.jpg", f + "/b.WAV", f + "/c.mid", f + "/\xc3\xa9.jpg", f + "/notes.txt", f + "/photo.eps",
          f + "/photo.JPG"},
         {}, {}},
        {"wildcards inside masks", &general, nullptr, nullptr,
         {f + "/a.jpg", f + "/photo.eps", f + "/photo.JPG", f + "/\xc3\xa9.jpg"}, {}, {}},
    };
    for (const Case& c : cases) {
        TSMPicFolder folder(f, true);
        const TPictGroupDList groups = Scan(folder, *c.pictures, c.sounds, c.music);
        ASSERT_EQ(Names(groups), TStrList{f}) << c.what;
        TStrList pictures = Entries(*groups[0], ltPictures);
        std::sort(pictures.begin(), pictures.end());
        TStrList expected = c.expectedPictures;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(pictures, expected) << c.what;
        EXPECT_EQ(Entries(*groups[0], ltSounds), c.expectedSounds) << c.what;
        EXPECT_EQ(Entries(*groups[0], ltMusic), c.expectedMusic) << c.what;
    }

    const TPictGroupDList groups = Scan(TSMPicFolder(f, false), all.pictures, &all.sounds, &all.music);
    const TSMPicture& first = groups[0]->GetPicture(0);
    EXPECT_EQ(first.GetFile(), f + "/a.jpg");
    EXPECT_EQ(first.GetDescription(), "a");
    EXPECT_EQ(first.GetSound(), SMRandomSound);
}

TEST(FolderScan, SubfolderGroupsComeInPreOrderSortedWithoutRegardToCase)
{
    testsupport::TempDir dir;
    for (const char* file : {"F/top.jpg", "F/s2/x.png", "F/S1/T/deep.jpg", "F/S1/one.jpg", "F/s1b/none.txt"})
        dir.write(file, "x");
    fs::create_directories(dir.path() / "F" / "empty");
    const std::string f = dir.str() + "/F";
    const Masks masks;

    TSMPicFolder folder(f, true);
    folder.SetSubdirGroups(true);
    const TPictGroupDList groups = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
    EXPECT_EQ(Names(groups), (TStrList{f, f + "/empty", f + "/S1", f + "/S1/T", f + "/s1b", f + "/s2"}));
    EXPECT_EQ(Entries(*groups[0], ltPictures), TStrList{f + "/top.jpg"});
    EXPECT_EQ(Entries(*groups[2], ltPictures), TStrList{f + "/S1/one.jpg"});
    EXPECT_EQ(Entries(*groups[3], ltPictures), TStrList{f + "/S1/T/deep.jpg"});

    folder.SetSubdirGroups(false);
    const TPictGroupDList one = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
    EXPECT_EQ(Names(one), TStrList{f});
    EXPECT_EQ(Entries(*one[0], ltPictures),
              (TStrList{f + "/S1/one.jpg", f + "/S1/T/deep.jpg", f + "/s2/x.png", f + "/top.jpg"}));
}

TEST(FolderScan, SoundAndMusicFoldersFeedEveryGroupOnce)
{
    testsupport::TempDir dir;
    for (const char* file : {"F/a.jpg", "F/b.wav", "F/S/c.jpg", "snd/x.wav", "snd/deep/y.WAV", "snd/skip.mid",
                             "mus/m.mp3", "mus/n.wav"})
        dir.write(file, "x");
    const Masks masks;
    const std::string f = dir.str() + "/F";
    TSMPicFolder folder(f, true);
    folder.SetSubdirGroups(true);
    folder.SetSoundFolder(dir.str() + "/snd");
    folder.SetMusicFolder(dir.str() + "/mus");

    const TPictGroupDList groups = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
    ASSERT_EQ(Names(groups), (TStrList{f, f + "/S"}));
    EXPECT_EQ(Entries(*groups[0], ltSounds), (TStrList{f + "/b.wav", dir.str() + "/snd/deep/y.WAV", dir.str() + "/snd/x.wav"}));
    EXPECT_EQ(Entries(*groups[1], ltSounds), (TStrList{dir.str() + "/snd/deep/y.WAV", dir.str() + "/snd/x.wav"}));
    for (const auto& group : groups)
        EXPECT_EQ(Entries(*group, ltMusic), TStrList{dir.str() + "/mus/m.mp3"});

    // Without sound masks the sound folder is not scanned at all.
    const TPictGroupDList silent = Scan(folder, masks.pictures, nullptr, &masks.music);
    EXPECT_TRUE(silent[0]->IsEmpty(ltSounds));
}

TEST(FolderScan, LinksAreFollowedButNeverBackIntoAFolderBeingScanned)
{
    testsupport::TempDir dir;
    for (const char* file : {"F/a.jpg", "F/S/b.jpg", "other/c.jpg"})
        dir.write(file, "x");
    fs::create_directory_symlink(dir.path() / "F", dir.path() / "F" / "S" / "up");
    fs::create_directory_symlink("..", dir.path() / "F" / "S" / "parent");
    fs::create_directory_symlink(dir.path() / "other", dir.path() / "F" / "linked");
    fs::create_symlink(dir.path() / "F" / "a.jpg", dir.path() / "F" / "alias.jpg");
    fs::create_symlink(dir.path() / "gone.jpg", dir.path() / "F" / "dangling.jpg");
    const std::string f = dir.str() + "/F";
    const Masks masks;

    TSMPicFolder folder(f, true);
    folder.SetSubdirGroups(true);
    const TPictGroupDList groups = Scan(folder, masks.pictures, nullptr, nullptr);
    EXPECT_EQ(Names(groups), (TStrList{f, f + "/linked", f + "/S"}));
    EXPECT_EQ(Entries(*groups[0], ltPictures), (TStrList{f + "/a.jpg", f + "/alias.jpg"}));
    EXPECT_EQ(Entries(*groups[1], ltPictures), TStrList{f + "/linked/c.jpg"});
    EXPECT_EQ(Entries(*groups[2], ltPictures), TStrList{f + "/S/b.jpg"});
}

// Folders far below the scanned one are opened by their paths instead of through their open parents.
TEST(FolderScan, FoldersFarBelowTheScannedFolderAreScannedWhole)
{
    testsupport::TempDir dir;
    constexpr int depth = 150;
    std::string relative = "F";
    TStrList expectedNames{dir.str() + "/F"};
    TStrList expectedPictures;
    for (int level = 1; level <= depth; ++level) {
        relative += "/d" + std::to_string(level);
        expectedNames.push_back(dir.str() + "/" + relative);
        if (level % 10 == 0)
            expectedPictures.push_back(dir.write(relative + "/p.jpg", "x").string());
    }
    const Masks masks;
    TSMPicFolder folder(dir.str() + "/F", true);
    folder.SetSubdirGroups(true);
    const TPictGroupDList groups = Scan(folder, masks.pictures, nullptr, nullptr);
    EXPECT_EQ(Names(groups), expectedNames);
    TStrList pictures;
    for (const auto& group : groups)
        for (const std::string& path : Entries(*group, ltPictures))
            pictures.push_back(path);
    EXPECT_EQ(pictures, expectedPictures);
}

// Sibling folders that each link to all the others join every folder to every other along n! paths: each
// real folder is scanned once per scan, under the first path that the sorted walk reaches it by, so the
// tree costs what its real folders cost. The sound pass keeps its own count.
TEST(FolderScan, EveryRealFolderIsScannedOnceHoweverLinksJoinThem)
{
    testsupport::TempDir dir;
    constexpr int siblings = 6;
    const fs::path f = dir.path() / "F";
    std::set<std::string> realPictures;
    for (int n = 0; n < siblings; ++n) {
        for (const char* file : {"a.jpg", "b.png"})
            realPictures.insert(fs::canonical(dir.write("F/s" + std::to_string(n) + "/" + file, "x")).string());
        for (int other = 0; other < siblings; ++other)
            if (other != n)
                fs::create_directory_symlink(fs::path("..") / ("s" + std::to_string(other)),
                                             f / ("s" + std::to_string(n)) / ("to s" + std::to_string(other)));
    }
    dir.write("snd/x.wav", "x");
    dir.write("snd/sub/y.wav", "x");
    fs::create_directory_symlink(dir.path() / "snd" / "sub", dir.path() / "snd" / "again");
    fs::create_directory_symlink(dir.path() / "snd", dir.path() / "snd" / "sub" / "up");
    const Masks masks;

    TSMPicFolder folder(f.string(), true);
    folder.SetSubdirGroups(true);
    folder.SetSoundFolder(dir.str() + "/snd");
    const TPictGroupDList groups = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
    // s0 is reached first as itself, then every other sibling through the link in the one before it.
    TStrList expectedNames{f.string(), f.string() + "/s0"};
    for (int n = 1; n < siblings; ++n)
        expectedNames.push_back(expectedNames.back() + "/to s" + std::to_string(n));
    ASSERT_EQ(Names(groups), expectedNames);
    EXPECT_TRUE(groups[0]->IsEmpty(ltPictures));
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_EQ(Entries(*groups[i], ltPictures), (TStrList{expectedNames[i] + "/a.jpg", expectedNames[i] + "/b.png"}));
    for (const auto& group : groups)
        EXPECT_EQ(Entries(*group, ltSounds), (TStrList{dir.str() + "/snd/again/y.wav", dir.str() + "/snd/x.wav"}));

    folder.SetSubdirGroups(false);
    const TPictGroupDList one = Scan(folder, masks.pictures, nullptr, nullptr);
    ASSERT_EQ(one.size(), 1u);
    std::set<std::string> scanned;
    for (const std::string& path : Entries(*one[0], ltPictures))
        scanned.insert(fs::canonical(path).string());
    EXPECT_EQ(one[0]->Count(ltPictures), realPictures.size());
    EXPECT_EQ(scanned, realPictures);
}

// A FIFO, a device or a socket named like a picture could never be shown: the scan takes only regular
// files, after following links, and never opens anything it lists.
TEST(FolderScan, OnlyRegularFilesBecomeEntries)
{
    testsupport::TempDir dir;
    for (const char* file : {"F/a.jpg", "F/d.jpg/inside.png", "snd/x.wav"})
        dir.write(file, "x");
    const fs::path f = dir.path() / "F";
    ASSERT_EQ(::mkfifo((f / "pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.path() / "snd" / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", f / "zero.png");
    fs::create_symlink("/dev/null", f / "null.bmp");
    fs::create_symlink(f / "pipe.jpg", f / "link to pipe.jpg");
    fs::create_symlink(f / "a.jpg", f / "alias.jpg");
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (f / "socket.pcx").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const Masks masks;
    TSMPicFolder folder(f.string(), true);
    folder.SetSoundFolder(dir.str() + "/snd");
    const TPictGroupDList groups = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
    ::close(socketFd);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Entries(*groups[0], ltPictures),
              (TStrList{f.string() + "/a.jpg", f.string() + "/alias.jpg", f.string() + "/d.jpg/inside.png"}));
    EXPECT_EQ(Entries(*groups[0], ltSounds), TStrList{dir.str() + "/snd/x.wav"});
}

TEST(FolderScan, EmptyOrMissingFoldersGiveOneEmptyGroup)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "empty");
    const Masks masks;
    for (const std::string& path : {dir.str() + "/empty", dir.str() + "/missing", std::string()}) {
        TSMPicFolder folder(path, true);
        folder.SetSubdirGroups(true);
        folder.SetSoundFolder(dir.str() + "/missing");
        const TPictGroupDList groups = Scan(folder, masks.pictures, &masks.sounds, &masks.music);
        EXPECT_EQ(Names(groups), TStrList{path});
        EXPECT_TRUE(groups[0]->IsEmpty(ltPictures));
    }
}

TEST(PicFolder, ReadsAndWritesItsElement)
{
    struct Case {
        const char* xml;
        const char* path;
        bool on, subdirGroups;
        const char* sound;
        const char* music;
    };
    const Case cases[] = {
        {"<picfolder pics=\"/p\" on=\"true\" subdir_groups=\"yes\" sound=\"/s\" music=\"/m\"/>", "/p", true, true, "/s", "/m"},
        {"<picfolder pics=\"/p\" on=\"yes\" subdir_groups=\"true\"/>", "/p", false, false, "", ""},
        {"<picfolder/>", "", false, false, "", ""},
    };
    for (const Case& c : cases) {
        Document doc(c.xml);
        TSMPicFolder folder("/old", true);
        folder.SetSoundFolder("/old-sound");
        folder.ReadXML(doc.root());
        EXPECT_EQ(folder.GetPath(), c.path) << c.xml;
        EXPECT_EQ(folder.IsOn(), c.on) << c.xml;
        EXPECT_EQ(folder.GetSubdirGroups(), c.subdirGroups) << c.xml;
        EXPECT_EQ(folder.GetSoundFolder(), c.sound) << c.xml;
        EXPECT_EQ(folder.GetMusicFolder(), c.music) << c.xml;
    }
    Document other("<folder pics=\"/x\"/>");
    TSMPicFolder kept("/kept", true);
    kept.ReadXML(other.root());
    EXPECT_EQ(kept.GetPath(), "/kept");

    testsupport::TempDir dir;
    TSMPicFolder plain("/p&q", true);
    EXPECT_EQ(piclibtest::WrittenElement(dir.path(), [&](morsk::XMLTag& tag) { plain.WriteXML(tag); }),
              "<picfolder pics=\"/p&amp;q\" on=\"true\" subdir_groups=\"no\" />\r\n");
    TSMPicFolder full("/p", false);
    full.SetSubdirGroups(true);
    full.SetMusicFolder("/m");
    EXPECT_EQ(piclibtest::WrittenElement(dir.path(), [&](morsk::XMLTag& tag) { full.WriteXML(tag); }),
              "<picfolder pics=\"/p\" on=\"false\" subdir_groups=\"yes\" music=\"/m\" />\r\n");
    EXPECT_TRUE(TSMPicFolder("/B", true) < TSMPicFolder("/a", true));
}

} // namespace
