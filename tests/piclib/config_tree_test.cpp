#include "piclib/SMLConfigTree.h"

#include <malloc.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Bytes allocated, with the large blocks that the allocator maps on their own.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// depth elements, each inside the one before, with text at the bottom.
std::string Nest(int depth, const std::string& name)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + name + ">";
    text += "bottom";
    for (int i = 0; i < depth; ++i)
        text += "</" + name + ">";
    return text;
}

morsk::XMLTagPtr OnlyChild(const morsk::XMLTag& tag)
{
    EXPECT_EQ(std::distance(tag.childrenBegin(), tag.childrenEnd()), 1);
    return *tag.childrenBegin();
}

TEST(ConfigTree, KeepsWhatTheReadersWalkAndNothingNestedBelowAnEntry)
{
    const int depth = 1000000;
    const std::string document = "<config><groups><group name=\"g\"><pictures><picture file=\"f\">seen"
        + Nest(depth, "x") + "</picture></pictures></group></groups><other>" + Nest(depth, "y") + "</other></config>";
    std::istringstream input(document);
    morsk::XMLTree tree;
    const std::size_t before = HeapInUse();
    {
        TSMConfigTreeBuilder builder(tree);
        morsk::XMLParser parser;
        parser.parse(&builder, input);
    }
    // A tag costs a few hundred bytes: two million of them would take hundreds of megabytes.
    const std::size_t after = HeapInUse();
    EXPECT_LT(after > before ? after - before : 0, std::size_t(1) << 20);

    const morsk::XMLTagPtr root = tree.root();
    ASSERT_EQ(root->name(), "config");
    ASSERT_EQ(std::distance(root->childrenBegin(), root->childrenEnd()), 2);
    const morsk::XMLTagPtr picture = OnlyChild(*OnlyChild(*OnlyChild(**root->childrenBegin())));
    EXPECT_EQ(picture->name(), "picture");
    EXPECT_EQ(picture->attribute("file"), "f");
    EXPECT_TRUE(OnlyChild(*picture)->isTextNode()) << "the entry's text stays, the nest below it goes";
    EXPECT_EQ(picture->text(), "seen");
    const morsk::XMLTagPtr other = *std::next(root->childrenBegin());
    EXPECT_EQ(other->name(), "other");
    EXPECT_FALSE(other->childrenEmpty()) << "a list's children are kept, whatever their names";
}

} // namespace
