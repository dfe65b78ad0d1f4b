#include "morsk/xmlparser.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

morsk::XMLTagPtr addElement(const morsk::XMLTagPtr& parent, const std::string& name)
{
    auto tag = std::make_shared<morsk::XMLTag>(name, parent->data());
    parent->addChild(tag);
    return tag;
}

// Writes the tree to a file and returns the file's bytes.
std::string written(morsk::XMLTree& tree, const testsupport::TempDir& dir)
{
    const auto path = dir.path() / "out.xml";
    {
        morsk::xml_ofstream out;
        out.open(path.c_str());
        EXPECT_TRUE(out.is_open());
        out << tree;
        EXPECT_TRUE(out.good());
    }
    return readBytes(path);
}

TEST(XMLWriter, WritesTagsOnLinesOfTheirOwnWithCRLF)
{
    testsupport::TempDir dir;
    morsk::XMLTree tree;
    auto root = tree.root();
    root->setName("config");
    addElement(root, "groups");
    EXPECT_EQ(written(tree, dir), "<?xml version=\"1.0\" ?>\r\n<config>\r\n<groups />\r\n</config>\r\n");
}

TEST(XMLWriter, EscapesValuesAndText)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"x<y & z>w",
         "<picture file=\"a&amp;b.jpg\" sound=\"\">\r\nx&lt;y &amp; z&gt;w\r\n</picture>\r\n"},
        {"", "<picture file=\"a&amp;b.jpg\" sound=\"\" />\r\n"},
        {"\"it's\"", "<picture file=\"a&amp;b.jpg\" sound=\"\">\r\n&quot;it&apos;s&quot;\r\n</picture>\r\n"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        morsk::XMLTree tree;
        auto root = tree.root();
        root->setName("picture");
        root->setAttribute("file", "a&b.jpg");
        root->setAttribute("sound", "");
        root->setText(c.text);
        EXPECT_EQ(written(tree, dir), std::string("<?xml version=\"1.0\" ?>\r\n") + c.expected) << c.text;
    }
}

TEST(XMLWriter, ElementWithOnlyItsOwnTextWritesNoText)
{
    testsupport::TempDir dir;
    morsk::XMLTree tree;
    auto root = tree.root();
    root->setName("a");
    auto child = std::make_shared<morsk::XMLTag>();
    child->setText("kept in memory only"); // a nameless tag keeps its text in its own field
    child->setName("b");
    root->addChild(child);
    EXPECT_EQ(written(tree, dir), "<?xml version=\"1.0\" ?>\r\n<a>\r\n<b>\r\n</b>\r\n</a>\r\n");
}

TEST(XMLWriter, WriteThenParseGivesTheSameTree)
{
    testsupport::TempDir dir;
    morsk::XMLTree tree;
    auto root = tree.root();
    root->setName("config");
    auto groups = addElement(root, "groups");
    auto group = addElement(groups, "group");
    group->setAttribute("name", "Holidays \"88\" & <more>");
    group->setAttribute("on", "true");
    auto pictures = addElement(group, "pictures");
    pictures->setAttribute("count", "2");
    auto first = addElement(pictures, "picture");
    first->setAttribute("file", "/photos/it's <1>.jpg");
    first->setAttribute("sound", "<Random>");
    first->setText("Tom & Jerry's \"best\" <day>");
    auto second = addElement(pictures, "picture");
    second->setAttribute("file", "/photos/\xE9t\xE9.jpg");
    second->setAttribute("sound", "");
    addElement(root, "picfolders");
    written(tree, dir);

    morsk::xml_ifstream in((dir.path() / "out.xml").c_str());
    ASSERT_TRUE(in.is_open());
    morsk::XMLTree reread;
    morsk::XMLParser parser;
    parser.parse(&reread, in);

    // Texts come back with the line feeds around them; no CR survives the text-mode read.
    auto same = [](const morsk::XMLTag& a, const morsk::XMLTag& b, auto& self) -> void {
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(morsk::AttributeList(a.attributesBegin(), a.attributesEnd()),
                  morsk::AttributeList(b.attributesBegin(), b.attributesEnd()));
        const std::string text = a.text();
        EXPECT_EQ(text.empty() ? text : "\n" + text + "\n", b.text());
        auto childA = a.childrenBegin();
        auto childB = b.childrenBegin();
        for (; childA != a.childrenEnd() && childB != b.childrenEnd(); ++childA, ++childB)
            if (!(*childA)->isTextNode())
                self(**childA, **childB, self);
        EXPECT_EQ(childA == a.childrenEnd(), childB == b.childrenEnd()) << a.name();
    };
    same(*root, *reread.root(), same);
}

TEST(XMLWriter, WritesAParsedTreeAsRead)
{
    testsupport::TempDir dir;
    morsk::XMLTree tree;
    std::istringstream input("<a x=\"1\" y=\"&lt;2&gt;\" x=\"\"><b/>t&amp;u</a>");
    morsk::XMLParser parser;
    parser.parse(&tree, input);
    EXPECT_EQ(written(tree, dir), "<?xml version=\"1.0\" ?>\r\n<a x=\"1\" y=\"&lt;2&gt;\" x=\"\">\r\n<b />\r\nt&amp;u\r\n</a>\r\n");
}

TEST(XMLWriter, DeepTreeIsWritten)
{
    testsupport::TempDir dir;
    morsk::XMLTree tree;
    auto tag = tree.root();
    tag->setName("d");
    for (int i = 1; i < 100000; ++i)
        tag = addElement(tag, "d");
    const std::string bytes = written(tree, dir);
    EXPECT_EQ(bytes.size(), std::string("<?xml version=\"1.0\" ?>\r\n").size() + 99999 * (5 + 6) + 7);
}

TEST(XMLWriter, FailedWritesShowInTheStreamState)
{
    morsk::XMLTree tree;
    tree.root()->setName("a");
    {
        morsk::xml_ofstream out;
        out.open("/dev/full");
        ASSERT_TRUE(out.is_open());
        out << tree;
        EXPECT_TRUE(out.fail());
    }
    {
        // Larger than the file buffer: the failure shows while writing, before any flush.
        morsk::XMLTree big;
        auto root = big.root();
        root->setName("a");
        for (int i = 0; i < 10000; ++i)
            addElement(root, "child")->setAttribute("v", "<&>");
        morsk::xml_ofstream out;
        out.open("/dev/full");
        out << *root;
        EXPECT_TRUE(out.bad());
    }
    {
        morsk::xml_ofstream out;
        out.open("/dev/full");
        out << "short";
        EXPECT_TRUE(out.good()); // still in the file buffer
        out.close();
        EXPECT_TRUE(out.fail());
    }
    {
        testsupport::TempDir dir;
        morsk::xml_ofstream out;
        out.open((dir.path() / "missing" / "out.xml").c_str());
        EXPECT_FALSE(out.is_open());
        EXPECT_TRUE(out.fail());
    }
}

TEST(XMLWriter, EscapeSwitchAppliesToPlainOutput)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "plain.txt";
    {
        morsk::xml_ofstream out;
        out.open(path.c_str());
        EXPECT_FALSE(out.escape());
        out << "<a>&" << '\'';
        out.setEscape(true);
        out << "<a>&" << '\'' << '\n';
        morsk::writeEscaped(out, "\"");
        EXPECT_TRUE(out.escape());
        out.setEscape(false);
        morsk::writeEscaped(out, "\"");
        EXPECT_FALSE(out.escape());
    }
    EXPECT_EQ(readBytes(path), "<a>&'&lt;a&gt;&amp;&apos;\r\n&quot;&quot;");
}

TEST(XMLInputFile, ReadsCRLFAsLF)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    // A CR LF pair split between two read blocks must still become one LF.
    const std::string blockEdge(64 * 1024 - 1, 'x');
    const Case cases[] = {
        {"a\r\nb\nc\rd\r\r\ne\r", "a\nb\nc\rd\r\ne\r"},
        {blockEdge + "\r\ny", blockEdge + "\ny"},
        {blockEdge + "\r", blockEdge + "\r"},
        {"", ""},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const auto path = dir.write("in.txt", c.stored);
        morsk::xml_ifstream in(path.c_str());
        ASSERT_TRUE(in.is_open());
        const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(got, c.read);
    }
    morsk::xml_ifstream missing("/nonexistent/file.xml");
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
}

} // namespace
