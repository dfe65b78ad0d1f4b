#include "morsk/xmlparser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

morsk::XMLTagPtr parseRoot(morsk::XMLTree& tree, const std::string& document)
{
    std::istringstream input(document);
    morsk::XMLParser parser;
    parser.parse(&tree, input);
    return tree.root();
}

std::vector<morsk::XMLTagPtr> children(const morsk::XMLTag& tag)
{
    return {tag.childrenBegin(), tag.childrenEnd()};
}

TEST(XMLTree, BuildsElementsWithoutWhitespaceNodes)
{
    morsk::XMLTree tree;
    auto root = parseRoot(tree, "<a>\n  <b x=\"1\"/>\n</a>");
    EXPECT_EQ(root->name(), "a");
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->data(), &tree);
    auto kids = children(*root);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0]->name(), "b");
    EXPECT_EQ(kids[0]->attribute("x"), "1");
    EXPECT_TRUE(kids[0]->childrenEmpty());
    EXPECT_EQ(kids[0]->parent(), root.get());
    EXPECT_EQ(kids[0]->data(), &tree);
}

TEST(XMLTree, TextNodes)
{
    struct Case {
        const char* document;
        std::vector<std::string> textNodes; // texts of the root's text nodes, in order
        std::string text;                   // the root's text
    };
    const Case cases[] = {
        {"<picture file=\"f\">\nBeach\n</picture>", {"\nBeach\n"}, "\nBeach\n"},
        {"<a> \r </a>", {" \r "}, " \r "},
        {"<a>\f</a>", {"\f"}, "\f"},
        {"<a> \n\t</a>", {}, ""},
        {"<a>x<b/>y</a>", {"x", "y"}, "y"},
        {"<a><![CDATA[x]]></a>", {}, ""},
        {"<a><?pi v=\"1\"?></a>", {}, ""},
    };
    for (const Case& c : cases) {
        morsk::XMLTree tree;
        auto root = parseRoot(tree, c.document);
        std::vector<std::string> texts;
        for (const auto& child : children(*root)) {
            if (child->isTextNode()) {
                texts.push_back(child->text());
                EXPECT_EQ(child->attribute(morsk::textOnlyAttribute), "true");
                EXPECT_EQ(child->name(), "");
            }
        }
        EXPECT_EQ(texts, c.textNodes) << c.document;
        EXPECT_EQ(root->text(), c.text) << c.document;
    }
}

TEST(XMLTree, TextIsKeptOnceFound)
{
    morsk::XMLTree tree;
    auto root = parseRoot(tree, "<a>x<b/>y</a>");
    EXPECT_EQ(root->text(), "y");
    auto node = std::make_shared<morsk::XMLTag>();
    node->setAttribute(morsk::textOnlyAttribute, "true");
    node->setText("z");
    root->addChild(node);
    EXPECT_EQ(root->text(), "y");
}

TEST(XMLTree, ParsedTagsBehaveLikeBuiltOnes)
{
    // Values long enough to need more than one byte for their length.
    const std::string longValue(300, 'v');
    const std::string hugeValue(20000, 'w');
    morsk::XMLTree tree;
    auto root = parseRoot(tree, "<a x=\"1\" y=\"&lt;2&gt;\" x=\"3\" long=\"" + longValue + "\" huge=\"" + hugeValue +
                                    "\" e=\"\"><b/>t</a>");
    EXPECT_EQ(root->attribute("x"), "1");
    EXPECT_EQ(root->attribute("huge"), hugeValue);
    EXPECT_EQ(root->attribute("e"), "");
    EXPECT_EQ(root->attribute("missing"), "");
    EXPECT_FALSE(root->attributesEmpty());
    auto kids = children(*root);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0]->name(), "b");
    EXPECT_TRUE(kids[0]->attributesEmpty());
    EXPECT_EQ(kids[0]->attributesBegin(), kids[0]->attributesEnd());

    const morsk::AttributeList expected{{"x", "1"}, {"y", "<2>"}, {"x", "3"}, {"long", longValue}, {"huge", hugeValue}, {"e", ""}};
    auto first = root->attributesBegin();
    EXPECT_EQ(morsk::AttributeList(first, root->attributesEnd()), expected);
    // Changing a value leaves the list in place, as for any tag.
    root->setAttribute("x", "changed");
    EXPECT_EQ(first->second, "changed");
    root->setName("renamed");
    EXPECT_EQ(root->name(), "renamed");
    EXPECT_EQ(root->attribute("y"), "<2>");

    const morsk::XMLTagPtr& text = kids[1];
    ASSERT_TRUE(text->isTextNode());
    EXPECT_FALSE(text->attributesEmpty());
    EXPECT_EQ(morsk::AttributeList(text->attributesBegin(), text->attributesEnd()),
              (morsk::AttributeList{{morsk::textOnlyAttribute, "true"}}));
    text->setAttribute("k", "v");
    EXPECT_TRUE(text->isTextNode());
    EXPECT_EQ(text->attribute("k"), "v");
    EXPECT_EQ(text->text(), "t");
    text->setName("n");
    EXPECT_FALSE(text->isTextNode());
}

TEST(XMLTree, LaterTopLevelElementBecomesTheRoot)
{
    morsk::XMLTree tree;
    auto root = parseRoot(tree, "<a/><b/>");
    EXPECT_EQ(root->name(), "b");
}

TEST(XMLTree, NewTreeHasOneNamelessRoot)
{
    morsk::XMLTree tree;
    auto root = tree.root();
    EXPECT_EQ(root->name(), "");
    EXPECT_EQ(root->data(), &tree);
    EXPECT_EQ(tree.root(), root);
}

TEST(XMLTag, SetTextKeepsOneTextNode)
{
    auto tag = std::make_shared<morsk::XMLTag>("picture", nullptr);
    tag->setText("first");
    tag->setText("second");
    auto kids = children(*tag);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_TRUE(kids[0]->isTextNode());
    EXPECT_EQ(kids[0]->text(), "second");
    EXPECT_EQ(kids[0]->parent(), tag.get());
    EXPECT_EQ(tag->text(), "second");

    auto other = std::make_shared<morsk::XMLTag>("other", nullptr);
    tag->addChild(other);
    tag->setText("");
    EXPECT_EQ(tag->text(), "");
    EXPECT_EQ(children(*tag), std::vector<morsk::XMLTagPtr>{other});

    morsk::XMLTag nameless;
    nameless.setText("own");
    EXPECT_TRUE(nameless.childrenEmpty());
    EXPECT_EQ(nameless.text(), "own");
}

TEST(XMLTag, Attributes)
{
    morsk::XMLTag tag("a", nullptr);
    EXPECT_TRUE(tag.attributesEmpty());
    EXPECT_EQ(tag.attribute("missing"), "");
    tag.setAttributes({{"x", "1"}, {"y", "2"}, {"x", "3"}});
    tag.setAttribute("x", "changed");
    tag.setAttribute("z", "new");
    EXPECT_EQ(morsk::AttributeList(tag.attributesBegin(), tag.attributesEnd()),
              (morsk::AttributeList{{"x", "changed"}, {"y", "2"}, {"x", "3"}, {"z", "new"}}));
    EXPECT_EQ(tag.attribute("X"), "");
}

TEST(XMLTag, HandlesShareOneTag)
{
    morsk::XMLTag tag("a", nullptr);
    morsk::XMLTag same = tag;
    same.setName("b");
    same.setAttribute("k", "v");
    EXPECT_EQ(tag.name(), "b");
    EXPECT_EQ(tag.attribute("k"), "v");
}

TEST(XMLTag, DataReachesEveryDescendant)
{
    int owner = 0;
    auto root = std::make_shared<morsk::XMLTag>("r", nullptr);
    auto child = std::make_shared<morsk::XMLTag>("c", nullptr);
    auto grandChild = std::make_shared<morsk::XMLTag>("g", nullptr);
    child->addChild(grandChild);
    root->addChild(child);
    root->setData(&owner);
    EXPECT_EQ(grandChild->data(), &owner);
    auto late = std::make_shared<morsk::XMLTag>("l", nullptr);
    grandChild->addChild(late);
    EXPECT_EQ(late->data(), &owner);
}

TEST(XMLTag, ChildOutlivesItsParent)
{
    morsk::XMLTagPtr kept;
    {
        morsk::XMLTree tree;
        kept = children(*parseRoot(tree, "<a><b>t</b></a>"))[0];
    }
    EXPECT_EQ(kept->name(), "b");
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->text(), "t");
}

TEST(XMLTree, DeepNestingIsBuiltAndReleased)
{
    const int depth = 200000;
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<d>";
    document += "x";
    for (int i = 0; i < depth; ++i)
        document += "</d>";
    morsk::XMLTree tree;
    auto root = parseRoot(tree, document);
    const morsk::XMLTag* tag = root.get();
    int levels = 1;
    while (!tag->childrenEmpty() && !(*tag->childrenBegin())->isTextNode()) {
        tag = tag->childrenBegin()->get();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(tag->text(), "x");
}

} // namespace
