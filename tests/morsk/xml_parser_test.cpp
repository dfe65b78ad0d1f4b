#include "morsk/xmlparser.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

// Bytes allocated, with the large blocks that the allocator maps on their own.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

using namespace std::string_literals;

// Writes every event as a short mark so that a whole document's events compare as one string:
// S(name attr=value ...) start, E(name) end, T(text) characters, P(target attr=value) instruction,
// C(text) CDATA.
class Recorder : public morsk::ElementHandlerBase {
public:
    std::string log;

    void startElement(const std::string& name, const morsk::AttributeList& attributes) override
    {
        log += "S(" + name + list(attributes) + ")";
    }
    void endElement(const std::string& name) override { log += "E(" + name + ")"; }
    void characters(const std::string& text) override
    {
        EXPECT_FALSE(text.empty());
        log += "T(" + text + ")";
    }
    void processingInstruction(const std::string& target, const morsk::AttributeList& attributes) override
    {
        log += "P(" + target + list(attributes) + ")";
    }
    void cdata(const std::string& text) override { log += "C(" + text + ")"; }

private:
    static std::string list(const morsk::AttributeList& attributes)
    {
        std::string out;
        for (const auto& [name, value] : attributes)
            out += " " + name + "=" + value;
        return out;
    }
};

std::string events(const std::string& document)
{
    Recorder recorder;
    std::istringstream input(document);
    morsk::XMLParser parser;
    parser.parse(&recorder, input);
    return recorder.log;
}

struct EventCase {
    const char* what;
    std::string input;
    std::string expected;
};

const EventCase eventCases[] = {
    {"empty input", "", ""},
    {"empty-element tag", "<a/>", "S(a)E(a)"},
    {"start and end tag", "<a></a>", "S(a)E(a)"},
    {"attribute", "<a x=\"1\"/>", "S(a x=1)E(a)"},
    {"blanks before />", "<a x=\"1\"  />", "S(a x=1)E(a)"},
    {"attributes in order, names may repeat", "<a b=\"2\" a=\"1\" b=\"3\"></a>", "S(a b=2 a=1 b=3)E(a)"},
    {"name characters", "<_a:b-c.1 x_:y-z.2=\"v\"/>", "S(_a:b-c.1 x_:y-z.2=v)E(_a:b-c.1)"},
    {"declaration as written", "<?xml version=\"1.0\" ?>", "P(xml version=1.0)"},
    {"declaration without blank", "<?xml version=\"1.0\"?><a/>", "P(xml version=1.0)S(a)E(a)"},
    {"instruction without attributes", "<?go?><a/>", "P(go)S(a)E(a)"},
    {"instruction with empty target", "<? v=\"1\"?>", "P( v=1)"},
    {"lone ? inside an instruction is dropped", "<?a?b?>", "P(ab)"},
    {"text", "<a>x</a>", "S(a)T(x)E(a)"},
    {"text runs between elements", "<a>\n  <b/>\n</a>", "S(a)T(\n  )S(b)E(b)T(\n)E(a)"},
    {"named entities", "<a>a &lt; b &amp;&amp; c&gt;&quot;&apos;</a>", "S(a)T(a < b && c>\"')E(a)"},
    {"other references stay", "<a>&#60;&nbsp;&amp &x;&LT;</a>", "S(a)T(&#60;&nbsp;&amp &x;&LT;)E(a)"},
    {"replaced text is not replaced again", "<a>&amp;lt;</a>", "S(a)T(&lt;)E(a)"},
    {"entities in attribute values", "<a v=\"&lt;Random&gt; &amp;&quot;\"/>", "S(a v=<Random> &\")E(a)"},
    {"values keep line feeds, < and >", "<a v=\"x\n<y>\"/>", "S(a v=x\n<y>)E(a)"},
    {"> and ; in text", "<a>1 > 0; ok</a>", "S(a)T(1 > 0; ok)E(a)"},
    {"high bytes and NUL pass through", "<a v=\"\xE9\">\xFF\x80\0.</a>"s, "S(a v=\xE9)T(\xFF\x80\0.)E(a)"s},
    {"lone CR is text", "<a> \r </a>", "S(a)T( \r )E(a)"},
    {"empty comment", "<!----><a/>", "S(a)E(a)"},
    {"comment inside element", "<a><!-- <b> --></a>", "S(a)E(a)"},
    {"---> does not end a comment", "<a><!-- x ---> y --></a>", "S(a)E(a)"},
    {"CDATA", "<a><![CDATA[a<b&lt;]]></a>", "S(a)C(a<b&lt;)E(a)"},
    {"]]]> does not end CDATA", "<a><![CDATA[x]]]>]]></a>", "S(a)C(x]]]>)E(a)"},
    {"DOCTYPE ends at its first >", "<!DOCTYPE c [ <!ENTITY x \"y\"> ]><c/>", "T( ]>)S(c)E(c)"},
    {"text after the document is dropped", "<a/>tail", "S(a)E(a)"},
    {"further top-level elements", "<a/>mid<b/>", "S(a)E(a)T(mid)S(b)E(b)"},
    {"unfinished tag outside elements", "<a/><b", "S(a)E(a)"},
    {"unfinished comment outside elements", "<!-- open", ""},
    {"unfinished instruction", "<?pi", ""},
    {"instruction read as a start tag", "<?xml v=\"1\">t</xml>", "S(xml v=1)T(t)E(xml)"},
    {"name glued to the tag name after a value", "<a x=\"1\"b></ab>", "S(ab x=1)E(ab)"},
    {"line feeds inside tags", "<a\nx=\"1\"\n\ty=\"2\"\n/>", "S(a x=1 y=2)E(a)"},
};

TEST(XMLParser, ReportsEvents)
{
    for (const EventCase& c : eventCases)
        EXPECT_EQ(events(c.input), c.expected) << c.what;
}

enum class Kind { IllegalChar, EmptyTag, UnknownDirective, Nesting, UnexpectedEOF };

struct ErrorCase {
    const char* what;
    std::string input;
    Kind kind;
    int line = -1;
    int column = -1;
    int character = -1;          // IllegalChar
    std::string expected = {};   // Nesting
    std::string found = {};
};

const ErrorCase errorCases[] = {
    {"leading blank", " <a/>", Kind::IllegalChar, 0, 1, ' '},
    {"leading line feed", "\n<a/>", Kind::IllegalChar, 1, 0, '\n'},
    {"byte-order mark", "\xEF\xBB\xBF<a/>", Kind::IllegalChar, 0, 1, 0xEF},
    {"end tag first", "</a>", Kind::IllegalChar, 0, 1, '/'},
    {"empty tag", "<>", Kind::IllegalChar, 0, 1, '>'},
    {"name with a high byte first", "<\xE9/>", Kind::IllegalChar, 0, 1, 0xE9},
    {"name with a high byte", "<a\xE9/>", Kind::IllegalChar, 0, 3, 0xE9},
    {"attribute name with a high byte", "<a x\xE9=\"1\"/>", Kind::IllegalChar, 0, 5, 0xE9},
    {"blank in end tag", "<a></a >", Kind::IllegalChar, 0, 7, ' '},
    {"line feed in end tag", "<a></a\n>", Kind::IllegalChar, 1, 0, '\n'},
    {"value in apostrophes", "<a x='1'/>", Kind::IllegalChar, 0, 5, '='},
    {"blank before =", "<a x =\"1\"/>", Kind::IllegalChar, 0, 5, ' '},
    {"blank after =", "<a x= \"1\"/>", Kind::IllegalChar, 0, 5, '='},
    {"attribute without value", "<a x/>", Kind::IllegalChar, 0, 5, '/'},
    {"attribute without name", "<a =\"1\"/>", Kind::IllegalChar, 0, 4, '='},
    {"instruction target with -", "<?xml-stylesheet?>", Kind::IllegalChar, 0, 6, '-'},
    {"< at the end", "<a><", Kind::IllegalChar, 0, 4, 0xFF},
    {"< then blank", "<a>< b/></a>", Kind::IllegalChar, 0, 4, ' '},
    {"end while skipping blanks", "<a  ", Kind::IllegalChar, 0, 4, 0xFF},
    {"= at the end", "<a x=", Kind::IllegalChar, 0, 5, '='},
    {"position after lines", "<a>\n\n  <b x='1'/>", Kind::IllegalChar, 2, 7, '='},
    {"position after skipped lines", "<a\n  \n  x='1'/>", Kind::IllegalChar, 2, 4, '='},
    {"empty name of an instruction read as a tag", "<? x=\"1\">", Kind::EmptyTag, 0, 9},
    {"lower-case doctype", "<!doctype x>", Kind::UnknownDirective, 0, 3},
    {"half comment", "<!-x", Kind::UnknownDirective, 0, 4},
    {"CDATA misspelt", "<a><![CDATX[", Kind::UnknownDirective, 0, 11},
    {"wrong end tag", "<a></b>", Kind::Nesting, -1, -1, -1, "a", "b"},
    {"end tag outside elements", "<a/></a>", Kind::Nesting, -1, -1, -1, "", "a"},
    {"inner element left open", "<a>\n<b>\n</a>", Kind::Nesting, -1, -1, -1, "b", "a"},
    {"empty end tag", "<a></>", Kind::Nesting, -1, -1, -1, "a", ""},
    {"end tag of the outer of names of other lengths", "<outer><in><x/></in><longer></outer>", Kind::Nesting, -1, -1,
     -1, "longer", "outer"},
    {"end tag that only begins the open name", "<group></gro>", Kind::Nesting, -1, -1, -1, "group", "gro"},
    {"end tag that the open name only begins", "<gro></group>", Kind::Nesting, -1, -1, -1, "gro", "group"},
    {"element left open", "<a>", Kind::UnexpectedEOF},
    {"element left open after text", "<a><b/>text", Kind::UnexpectedEOF},
};

void expectError(const ErrorCase& c)
{
    Recorder recorder;
    std::istringstream input(c.input);
    morsk::XMLParser parser;
    try {
        parser.parse(&recorder, input);
        ADD_FAILURE() << c.what << ": no error";
    } catch (const morsk::XIllegalChar& e) {
        EXPECT_EQ(c.kind, Kind::IllegalChar) << c.what;
        EXPECT_EQ(e.character, c.character) << c.what;
        EXPECT_EQ(e.line, c.line) << c.what;
        EXPECT_EQ(e.column, c.column) << c.what;
    } catch (const morsk::XEmptyTag& e) {
        EXPECT_EQ(c.kind, Kind::EmptyTag) << c.what;
        EXPECT_EQ(e.line, c.line) << c.what;
        EXPECT_EQ(e.column, c.column) << c.what;
    } catch (const morsk::XUnknownDirective& e) {
        EXPECT_EQ(c.kind, Kind::UnknownDirective) << c.what;
        EXPECT_EQ(e.line, c.line) << c.what;
        EXPECT_EQ(e.column, c.column) << c.what;
    } catch (const morsk::XNestingError& e) {
        EXPECT_EQ(c.kind, Kind::Nesting) << c.what;
        EXPECT_EQ(e.expected, c.expected) << c.what;
        EXPECT_EQ(e.found, c.found) << c.what;
    } catch (const morsk::XUnexpectedEOF&) {
        EXPECT_EQ(c.kind, Kind::UnexpectedEOF) << c.what;
    }
}

TEST(XMLParser, ReportsErrorsWithTheirPlace)
{
    for (const ErrorCase& c : errorCases)
        expectError(c);
}

TEST(XMLParser, EventsBeforeAnErrorAreDelivered)
{
    Recorder recorder;
    std::istringstream input("<a><b>x</b><c></d>");
    morsk::XMLParser parser;
    EXPECT_THROW(parser.parse(&recorder, input), morsk::XNestingError);
    EXPECT_EQ(recorder.log, "S(a)S(b)T(x)E(b)S(c)");
}

// Notes the heap in use when the innermost of a nest of elements starts.
class DepthProbe : public morsk::ElementHandlerBase {
public:
    explicit DepthProbe(int innermost) : innermost_(innermost) {}
    std::size_t heapAtInnermost = 0;

    void startElement(const std::string&, const morsk::AttributeList&) override
    {
        if (++depth_ == innermost_)
            heapAtInnermost = HeapInUse();
    }
    void endElement(const std::string&) override { --depth_; }
    void characters(const std::string&) override {}

private:
    int depth_ = 0;
    int innermost_;
};

TEST(XMLParser, DeepNestingCostsLittleMoreThanItsNames)
{
    const int depth = 1000000;
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<a>";
    for (int i = 0; i < depth; ++i)
        document += "</a>";
    std::istringstream input(document);
    DepthProbe probe(depth);
    morsk::XMLParser parser;
    const std::size_t before = HeapInUse();
    parser.parse(&probe, input);
    // The open elements' names, one byte each here, and their places; a string per level would take 32 bytes.
    const std::size_t held = probe.heapAtInnermost > before ? probe.heapAtInnermost - before : 0;
    EXPECT_LT(held, std::size_t(depth) * 24);
}

TEST(XMLParser, RefusesANullHandler)
{
    std::istringstream input("<a/>");
    morsk::XMLParser parser;
    EXPECT_THROW(parser.parse(nullptr, input), morsk::XNullHandler);
}

TEST(XMLParser, LongRunsCrossReadBlocksIntact)
{
    // Runs longer than the parser's read size, with markup and entities split across blocks.
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += "ab&amp;c\n";
    const std::string value(150000, 'v');
    const std::string document = "<a v=\"" + value + "\">" + body + "</a>";
    std::string expectedText;
    for (int i = 0; i < 20000; ++i)
        expectedText += "ab&c\n";
    EXPECT_EQ(events(document), "S(a v=" + value + ")T(" + expectedText + ")E(a)");

    const std::string afterLines = std::string(100000, '\n');
    Recorder recorder;
    std::istringstream input("<a>" + afterLines + "</a >");
    morsk::XMLParser parser;
    try {
        parser.parse(&recorder, input);
        ADD_FAILURE() << "no error";
    } catch (const morsk::XIllegalChar& e) {
        EXPECT_EQ(e.line, 100000);
        EXPECT_EQ(e.column, 4);
    }
}

TEST(XMLParser, ParsersOnTwoThreadsDoNotInterfere)
{
    // Each thread recognises directives of its own kind; shared recognition state would make one
    // thread's comment look like the other's CDATA.
    auto run = [](const std::string& fragment, const std::string& expectedFragment, bool* ok) {
        std::string document = "<a>";
        std::string expected = "S(a)";
        for (int i = 0; i < 2000; ++i) {
            document += fragment;
            expected += expectedFragment;
        }
        document += "</a>";
        expected += "E(a)";
        *ok = true;
        for (int round = 0; round < 20 && *ok; ++round)
            *ok = events(document) == expected;
    };
    bool commentsOk = false;
    bool cdataOk = false;
    std::thread comments(run, "<!--x-->", "", &commentsOk);
    std::thread cdata(run, "<![CDATA[y]]>", "C(y)", &cdataOk);
    comments.join();
    cdata.join();
    EXPECT_TRUE(commentsOk);
    EXPECT_TRUE(cdataOk);
}

} // namespace
