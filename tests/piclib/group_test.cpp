#include "piclib/SMLGroup.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "PiclibTestSupport.h"
#include "piclib/SMLEventLog.h"
#include "support/TempDir.h"

using piclibtest::Document;
using piclibtest::EventCapture;

namespace {

TStrList Entries(const TSMGroup& group, TSMListType kind)
{
    TStrList list;
    group.FillStrings(&list, kind);
    return list;
}

TStrList Descriptions(const TSMGroup& group)
{
    TStrList list;
    for (unsigned i = 0; i < group.Count(ltPictures); ++i)
        list.push_back(group.GetPicture(i).GetDescription());
    return list;
}

TSMGroup GroupOf(const TStrList& files)
{
    TSMGroup group("g");
    for (const std::string& file : files)
        group.AddPicture(TSMPicture(file, file, ""));
    return group;
}

TEST(Group, ConstructorsNameAndSwitchOn)
{
    EXPECT_EQ(TSMGroup().GetName(), "Default");
    EXPECT_TRUE(TSMGroup().IsOn());
    EXPECT_TRUE(TSMGroup("Holiday").IsOn());
    EXPECT_FALSE(TSMGroup("Holiday", false).IsOn());
    EXPECT_EQ(TSMGroup("Holiday", false).GetName(), "Holiday");
}

TEST(Group, AddsAreUniqueByExactPath)
{
    struct Case {
        TSMListType kind;
        const char* path;
        bool added;
    };
    const Case cases[] = {
        {ltPictures, "/p/a.jpg", true}, {ltPictures, "/p/A.jpg", true}, {ltPictures, "/p/a.jpg", false},
        {ltPictures, "/p//a.jpg", true}, {ltSounds, "/s/a.wav", true},  {ltSounds, "/s/a.wav", false},
        {ltSounds, "/s/A.wav", true},   {ltMusic, "/m/a.mid", true},    {ltMusic, "/m/a.mid", false},
    };
    TSMGroup group;
    for (const Case& c : cases) {
        bool added = false;
        if (c.kind == ltPictures)
            added = group.AddPicture(TSMPicture(c.path, "d", ""));
        else if (c.kind == ltSounds)
            added = group.AddSound(c.path);
        else
            added = group.AddMusic(c.path);
        EXPECT_EQ(added, c.added) << c.path;
    }
    EXPECT_EQ(Entries(group, ltPictures), (TStrList{"/p/a.jpg", "/p/A.jpg", "/p//a.jpg"}));
    EXPECT_EQ(Entries(group, ltSounds), (TStrList{"/s/a.wav", "/s/A.wav"}));
    EXPECT_EQ(Entries(group, ltMusic), (TStrList{"/m/a.mid"}));
}

TEST(Group, RemovedPictureCanBeAddedAgain)
{
    TSMGroup group = GroupOf({"a", "b", "c"});
    group.RemoveItem(1, ltPictures);
    EXPECT_FALSE(group.AddPicture(TSMPicture("a", "", "")));
    EXPECT_TRUE(group.AddPicture(TSMPicture("b", "", "")));
    EXPECT_EQ(Entries(group, ltPictures), (TStrList{"a", "c", "b"}));
}

TEST(Group, UnknownKindsAreEmptyLists)
{
    TSMGroup group = GroupOf({"a"});
    group.AddSound("s");
    for (TSMListType kind : {TSMListType(3), TSMListType(5), TSMListType(255)}) {
        EXPECT_EQ(group.Count(kind), 0u);
        EXPECT_TRUE(group.IsEmpty(kind));
        EXPECT_FALSE(group.IsValidIndex(0, kind));
        EXPECT_FALSE(group.MoveItem(0, 0, kind));
        EXPECT_THROW(group.RemoveItem(0, kind), XSMOutOfRange);
        TStrList target{"old"};
        group.FillStrings(&target, kind);
        EXPECT_TRUE(target.empty());
        group.Sort(kind, true, skFileName);
    }
    group.FillStrings(nullptr, ltPictures);
    EXPECT_EQ(group.Count(ltPictures), 1u);
    EXPECT_EQ(group.Count(ltSounds), 1u);
}

TEST(Group, IndexesOutOfRangeThrowAndChangeNothing)
{
    TSMGroup group = GroupOf({"a", "b"});
    EXPECT_THROW(group.GetPicture(2), XSMOutOfRange);
    EXPECT_THROW(group.GetPicture(unsigned(-1)), XSMOutOfRange);
    EXPECT_THROW(group.GetSound(0), XSMOutOfRange);
    EXPECT_THROW(group.GetMusic(0), XSMOutOfRange);
    EXPECT_THROW(group.RemoveItem(2, ltPictures), XSMOutOfRange);
    EXPECT_EQ(Entries(group, ltPictures), (TStrList{"a", "b"}));
}

TEST(Group, MoveItemPutsTheEntryAtTheTargetIndex)
{
    struct Case {
        unsigned from, to;
        bool result;
        TStrList expected;
    };
    const Case cases[] = {
        {0, 3, true, {"B", "C", "D", "A"}},
        {3, 0, true, {"D", "A", "B", "C"}},
        {1, 1, true, {"A", "B", "C", "D"}},
        {0, 4, false, {"A", "B", "C", "D"}},
        {4, 0, false, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        for (TSMListType kind : {ltPictures, ltSounds, ltMusic}) {
            TSMGroup group;
            for (const char* entry : {"A", "B", "C", "D"}) {
                group.AddPicture(TSMPicture(entry, "", ""));
                group.AddSound(entry);
                group.AddMusic(entry);
            }
            EXPECT_EQ(group.MoveItem(c.from, c.to, kind), c.result);
            EXPECT_EQ(Entries(group, kind), c.expected) << c.from << "->" << c.to;
        }
    }
}

TEST(Group, PictureSortsFoldOnlyCapitalLettersAndPutPrefixesFirst)
{
    auto sorted = [](TSMSortKey key, bool ascending, const std::vector<std::pair<std::string, std::string>>& entries) {
        TSMGroup group;
        for (const auto& [file, description] : entries)
            group.AddPicture(TSMPicture(file, description, ""));
        group.Sort(ltPictures, ascending, key);
        return group;
    };

    TSMGroup byName = sorted(skFileName, true, {{"/one/b.jpg", ""}, {"/two/a.JPG", ""}, {"/three/A.jpg", ""}});
    TStrList files = Entries(byName, ltPictures);
    EXPECT_EQ(files[2], "/one/b.jpg");
    EXPECT_EQ(std::set<std::string>(files.begin(), files.begin() + 2),
              (std::set<std::string>{"/two/a.JPG", "/three/A.jpg"}));
    TSMGroup byNameDown = sorted(skFileName, false, {{"/two/a.JPG", ""}, {"/one/b.jpg", ""}, {"/three/A.jpg", ""}});
    EXPECT_EQ(Entries(byNameDown, ltPictures)[0], "/one/b.jpg");

    for (bool ascending : {true, false}) {
        TSMGroup byDescription = sorted(skDescription, ascending, {{"1", "Sunset beach"}, {"2", "Sunset"}});
        EXPECT_EQ(Descriptions(byDescription), (TStrList{"Sunset", "Sunset beach"})) << ascending;
    }
    // '_' lies between the capitals and the small letters: only A to Z are folded.
    EXPECT_EQ(Entries(sorted(skFullPath, true, {{"/p/_x", ""}, {"/p/Bx", ""}, {"/p/ax", ""}}), ltPictures),
              (TStrList{"/p/_x", "/p/ax", "/p/Bx"}));
}

TEST(Group, SoundAndMusicSortsWorkOnTheirOwnList)
{
    struct Case {
        TSMSortKey key;
        bool ascending;
        TStrList expected;
    };
    const TStrList input{"/s/b.wav", "/S/b.wav", "/a/C.wav", "/s/b.wav.x"};
    const Case cases[] = {
        {skFullPath, true, {"/S/b.wav", "/a/C.wav", "/s/b.wav", "/s/b.wav.x"}},
        {skFullPath, false, {"/s/b.wav.x", "/s/b.wav", "/a/C.wav", "/S/b.wav"}},
        {skDescription, true, input},
    };
    for (const Case& c : cases) {
        TSMGroup group;
        for (const std::string& path : input) {
            group.AddSound(path);
            group.AddMusic(path);
        }
        group.Sort(ltMusic, c.ascending, c.key);
        EXPECT_EQ(Entries(group, ltMusic), c.expected);
        EXPECT_EQ(Entries(group, ltSounds), input);
    }
    TSMGroup byName;
    for (const char* path : {"/z/b.wav", "/y/B.wav", "/x/a.wav"})
        byName.AddSound(path);
    byName.Sort(ltSounds, true, skFileName);
    EXPECT_EQ(Entries(byName, ltSounds)[0], "/x/a.wav");
}

TEST(Group, RandomDrawsGiveEveryIndexOncePerRound)
{
    TSMGroup group = GroupOf({"a", "b", "c", "d", "e"});
    std::set<unsigned> round;
    for (int i = 0; i < 5; ++i)
        round.insert(group.RandomPicture());
    EXPECT_EQ(round, (std::set<unsigned>{0, 1, 2, 3, 4}));

    group.RemoveItem(2, ltPictures);
    round.clear();
    for (int i = 0; i < 4; ++i) {
        const unsigned index = group.RandomPicture();
        EXPECT_LT(index, 4u);
        round.insert(index);
    }
    EXPECT_EQ(round.size(), 4u);

    TSMGroup single = GroupOf({"only"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(single.RandomPicture(), 0u);

    TSMGroup empty;
    EXPECT_THROW(empty.RandomPicture(), XSMEmptyList);
    EXPECT_THROW(empty.RandomSound(), XSMEmptyList);
    EXPECT_THROW(empty.RandomMusic(), XSMEmptyList);
    empty.AddMusic("m");
    EXPECT_EQ(empty.RandomMusic(), 0u);
}

TEST(Group, CopyIsDeepAndLeavesTheSourceAlone)
{
    TSMGroup source = GroupOf({"a", "b"});
    source.AddSound("s");
    TSMGroup copy(source);
    copy.AddPicture(TSMPicture("c", "", ""));
    copy.GetPicture(0).SetDescription("changed");
    copy.SetName("copy");
    EXPECT_EQ(Entries(source, ltPictures), (TStrList{"a", "b"}));
    EXPECT_EQ(source.GetPicture(0).GetDescription(), "a");
    EXPECT_EQ(source.GetName(), "g");
    EXPECT_EQ(Entries(copy, ltSounds), (TStrList{"s"}));
}

TEST(Group, ValidateDropsAndReportsWhatIsMissing)
{
    testsupport::TempDir dir;
    const std::string here = dir.write("here.jpg", "x").string();
    const std::string sound = dir.write("here.wav", "x").string();
    const std::string gone = dir.str() + "/gone";

    TSMGroup group;
    group.AddPicture(TSMPicture(gone + ".jpg", "", ""));
    group.AddPicture(TSMPicture(here, "", gone + ".wav"));
    group.AddPicture(TSMPicture(dir.str(), "", SMRandomSound)); // a folder counts as existing
    group.AddPicture(TSMPicture(gone + "2.jpg", "", ""));
    group.AddPicture(TSMPicture(here + ".copy", "", ""));
    group.AddSound(gone + ".wav");
    group.AddSound(sound);
    group.AddMusic(gone + ".mid");

    EventCapture events;
    group.Validate();

    EXPECT_EQ(Entries(group, ltPictures), (TStrList{here, dir.str()}));
    EXPECT_EQ(group.GetPicture(0).GetSound(), "");
    EXPECT_EQ(group.GetPicture(1).GetSound(), SMRandomSound);
    EXPECT_EQ(Entries(group, ltSounds), (TStrList{sound}));
    EXPECT_TRUE(group.IsEmpty(ltMusic));
    EXPECT_EQ(events.Insertions(SMEventFileNotFound),
              (std::vector<std::string>{gone + ".jpg", gone + ".wav", gone + "2.jpg", here + ".copy", gone + ".wav",
                                        gone + ".mid"}));
    for (const auto& entry : events.entries) {
        EXPECT_EQ(entry.source, "Slidemere");
        EXPECT_EQ(entry.category, 1);
    }
}

TEST(Group, ReadsGroupElements)
{
    Document doc(R"(<group name="Trip &amp; more" on="true">
<pictures count="12">
<picture file="/p/a.jpg" sound="&lt;Random&gt;">
	 Beach at dawn 
</picture>
<note/>
<picture file="/p/a.jpg" />
<picture file="/p/b.jpg" sound="/s/x.wav">Hill</picture>
</pictures>
<sounds count="1"><soundfile file="/s/x.wav"/><other file="/s/y.wav"/></sounds>
<music><musicfile file="/m/a.mid"/><musicfile/></music>
<pictures><picture file="/p/c.jpg"/></pictures>
<unknown/>
</group>)");
    TSMGroup group("old", false);
    group.ReadXML(doc.root());
    EXPECT_EQ(group.GetName(), "Trip & more");
    EXPECT_TRUE(group.IsOn());
    EXPECT_EQ(Entries(group, ltPictures), (TStrList{"/p/a.jpg", "/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
    EXPECT_EQ(Descriptions(group), (TStrList{"Beach at dawn", "", "Hill", ""}));
    EXPECT_EQ(group.GetPicture(0).GetSound(), SMRandomSound);
    EXPECT_EQ(group.GetPicture(1).GetSound(), "");
    EXPECT_EQ(Entries(group, ltSounds), (TStrList{"/s/x.wav"}));
    EXPECT_EQ(Entries(group, ltMusic), (TStrList{"/m/a.mid", ""}));
}

TEST(Group, ReadingTakesOnAndNameLiterally)
{
    struct Case {
        const char* xml;
        const char* name;
        bool on;
    };
    const Case cases[] = {
        {"<group name=\"a\" on=\"true\"/>", "a", true},
        {"<group name=\"a\" on=\"TRUE\"/>", "a", false},
        {"<group name=\"a\"/>", "a", false},
        {"<group on=\"true\"/>", "", true},
    };
    for (const Case& c : cases) {
        Document doc(c.xml);
        TSMGroup group;
        group.ReadXML(doc.root());
        EXPECT_EQ(group.GetName(), c.name) << c.xml;
        EXPECT_EQ(group.IsOn(), c.on) << c.xml;
    }
    Document other("<groups name=\"x\"/>");
    TSMGroup group("kept");
    group.ReadXML(other.root());
    EXPECT_EQ(group.GetName(), "kept");
}

TEST(Group, CountsAreHintsAndMalformedCountsFailTheRead)
{
    struct Case {
        const char* count;
        bool reads;
    };
    const Case cases[] = {
        {"12", true}, {"0", true}, {"", true}, {" 3 ", true}, {"+3", true}, {"4000000000", true},
        {"abc", false}, {"-1", false}, {"1.5", false}, {"99999999999", false}, {"3x", false},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<group name=\"new\"><pictures count=\"") + c.count
            + "\"><picture file=\"a\"/><picture file=\"b\"/><picture file=\"c\"/></pictures>"
            + "<sounds count=\"" + c.count + "\"><soundfile file=\"s\"/></sounds></group>";
        Document doc(xml);
        TSMGroup group = GroupOf({"old"});
        if (c.reads) {
            group.ReadXML(doc.root());
            EXPECT_EQ(group.Count(ltPictures), 3u) << c.count;
            EXPECT_EQ(group.Count(ltSounds), 1u) << c.count;
        } else {
            EXPECT_ANY_THROW(group.ReadXML(doc.root())) << c.count;
            EXPECT_EQ(group.GetName(), "g") << c.count;
            EXPECT_EQ(Entries(group, ltPictures), (TStrList{"old"})) << c.count;
        }
    }
}

TEST(Group, WritesGroupElements)
{
    testsupport::TempDir dir;
    TSMGroup group("Tom's <best>", true);
    group.AddPicture(TSMPicture("/p/a&b.jpg", "x<y & z>w \"q\"", SMRandomSound));
    group.AddPicture(TSMPicture("/p/c.jpg", "", ""));
    group.AddMusic("/m/a.mid");
    const std::string written = piclibtest::WrittenElement(dir.path(), [&](morsk::XMLTag& tag) { group.WriteXML(tag); });
    EXPECT_EQ(written,
              "<group name=\"Tom&apos;s &lt;best&gt;\" on=\"true\">\r\n"
              "<pictures count=\"2\">\r\n"
              "<picture file=\"/p/a&amp;b.jpg\" sound=\"&lt;Random&gt;\">\r\n"
              "x&lt;y &amp; z&gt;w &quot;q&quot;\r\n"
              "</picture>\r\n"
              "<picture file=\"/p/c.jpg\" sound=\"\" />\r\n"
              "</pictures>\r\n"
              "<music count=\"1\">\r\n"
              "<musicfile file=\"/m/a.mid\" />\r\n"
              "</music>\r\n"
              "</group>\r\n");

    TSMGroup empty("e", false);
    EXPECT_EQ(piclibtest::WrittenElement(dir.path(), [&](morsk::XMLTag& tag) { empty.WriteXML(tag); }),
              "<group name=\"e\" on=\"false\" />\r\n");
}

TEST(Picture, ReadsOnlyPictureElements)
{
    Document doc("<picture file=\"/p/x.jpg\" sound=\"/s.wav\">\n\t x \r\n</picture>");
    TSMPicture picture("/old", "old", "");
    picture.ReadXML(doc.root());
    EXPECT_EQ(picture.GetFile(), "/p/x.jpg");
    EXPECT_EQ(picture.GetSound(), "/s.wav");
    EXPECT_EQ(picture.GetDescription(), "x");

    Document other("<pictures file=\"/p/y.jpg\"/>");
    picture.ReadXML(other.root());
    EXPECT_EQ(picture.GetFile(), "/p/x.jpg");
    EXPECT_FALSE(TSMPicture("/p/x.jpg", "a", "") != TSMPicture("/p/x.jpg", "b", "c"));
    EXPECT_TRUE(TSMPicture("/p/x.jpg", "", "") != TSMPicture("/p/X.jpg", "", ""));
}

TEST(Picture, FileAndSoundTests)
{
    testsupport::TempDir dir;
    const std::string file = dir.write("a.jpg", "x").string();
    struct Case {
        std::string file, sound;
        bool hasFile, validSound;
    };
    const Case cases[] = {
        {file, "", true, true},
        {file, SMRandomSound, true, true},
        {file, "<random>", true, false},
        {"", file, false, true},
        {file + "x", file + "y", false, false},
    };
    for (const Case& c : cases) {
        TSMPicture picture(c.file, "", c.sound);
        EXPECT_EQ(picture.HasFile(), c.hasFile) << c.file;
        EXPECT_EQ(picture.HasValidSound(), c.validSound) << c.sound;
    }
}

} // namespace
