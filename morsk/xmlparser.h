#pragma once
// XML for the suite's own files: an event-driven parser, a tag tree that it fills or that callers
// build, and a writer that escapes what it writes so the parser reads it back unchanged.
// Characters are 8-bit bytes; no encoding is interpreted.

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace morsk {

// One attribute as read or to be written: name and value.
using Attribute = std::pair<std::string, std::string>;
// Attributes in document or insertion order; names need not be unique.
using AttributeList = std::vector<Attribute>;

// ---------------------------------------------------------------------------------------------
// Errors. All are thrown by value and carry no message text.

// Base of every parser error.
struct XMLException {};
// parse was given no handler.
struct XNullHandler : XMLException {};
// The input ended while an element was still open.
struct XUnexpectedEOF : XMLException {};
// A recognised directive has an unknown kind (cannot happen with the built-in table).
struct XInternal : XMLException {};
// An end tag does not close the innermost open element (expected is empty when none is open).
struct XNestingError : XMLException {
    XNestingError(std::string expectedName, std::string foundName)
        : expected(std::move(expectedName)), found(std::move(foundName)) {}
    std::string expected;
    std::string found;
};
// Base of the errors found at a place: line counts from 0, the first character of a line is column 1.
struct XMLExceptionAt : XMLException {
    XMLExceptionAt(std::int32_t atLine, std::int32_t atColumn) : line(atLine), column(atColumn) {}
    std::int32_t line;
    std::int32_t column;
};
// A character that is not allowed where it stands; the end of the input is reported as 0xFF.
struct XIllegalChar : XMLExceptionAt {
    XIllegalChar(std::int32_t atLine, std::int32_t atColumn, unsigned char c)
        : XMLExceptionAt(atLine, atColumn), character(c) {}
    unsigned char character;
};
// A tag name was empty when '>' or '/' ended it.
struct XEmptyTag : XMLExceptionAt {
    using XMLExceptionAt::XMLExceptionAt;
};
// The characters after "<!" start no comment, CDATA section or DOCTYPE.
struct XUnknownDirective : XMLExceptionAt {
    using XMLExceptionAt::XMLExceptionAt;
};

// ---------------------------------------------------------------------------------------------
// Parser.

// Receives the parser's events. The strings are the parser's own buffers, reused after the call.
class ElementHandlerBase {
public:
    // A start tag (an empty-element tag reports a start and an end).
    virtual void startElement(const std::string& name, const AttributeList& attributes) = 0;
    // An end tag that closes the innermost open element.
    virtual void endElement(const std::string& name) = 0;
    // A run of text between two tags or other markup, entities replaced; never empty.
    virtual void characters(const std::string& text) = 0;
    // A processing instruction such as the XML declaration; ignored by default.
    virtual void processingInstruction(const std::string& target, const AttributeList& attributes);
    // The text of a CDATA section; ignored by default.
    virtual void cdata(const std::string& text);

protected:
    // Handlers are never deleted through this base.
    ~ElementHandlerBase() = default;
};

class XMLParserImpl;

// Reads one document from a stream and reports it to a handler. A parser serves one document and
// keeps no state outside itself, so parsers on different threads never interfere.
class XMLParser : boost::noncopyable {
public:
    // A parser at the start of a document.
    XMLParser();
    virtual ~XMLParser();
    // Reads the stream to its end; throws XNullHandler, XUnexpectedEOF or an error with its place.
    void parse(ElementHandlerBase* handler, std::istream& input);

private:
    std::shared_ptr<XMLParserImpl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Tag tree.

class XMLTag;
class XMLTagImpl;
// How tags are held: by the tree, by their parents and by callers.
using XMLTagPtr = std::shared_ptr<XMLTag>;
// Child elements and text nodes of a tag.
using XMLTagList = std::vector<XMLTagPtr>;

// Name of the first attribute that marks a text node (a nameless child holding element text).
inline constexpr const char* textOnlyAttribute = "MORSK_text_only";

// One element held in memory. A handle: copies of it are the same tag.
class XMLTag {
public:
    using attribute_iterator = AttributeList::const_iterator;
    using child_iterator = XMLTagList::const_iterator;

    // A tag without name or user data.
    XMLTag();
    // A tag with that name and user data.
    XMLTag(const std::string& name, void* data);

    // A copy of the element name; empty for a text node.
    std::string name() const;
    // Replaces the element name.
    void setName(const std::string& name);

    // The tag's own text, else the text of its last text node (which then stays as its own text).
    std::string text() const;
    // Sets the own text; for a named tag also the first text node's text (making one when there is
    // none), and an empty text removes the text nodes.
    void setText(const std::string& text);

    // Value of the first attribute of exactly that name; empty when there is none.
    std::string attribute(const std::string& name) const;
    // Replaces the first attribute of that name, or appends it.
    void setAttribute(const std::string& name, const std::string& value);
    // Replaces the whole attribute list.
    void setAttributes(const AttributeList& attributes);
    // Read access to the attributes in order.
    attribute_iterator attributesBegin() const;
    attribute_iterator attributesEnd() const;
    bool attributesEmpty() const;

    // Makes this tag the child's parent, gives it this tag's user data and appends it.
    void addChild(const XMLTagPtr& child);
    // Read access to the children in order.
    child_iterator childrenBegin() const;
    child_iterator childrenEnd() const;
    bool childrenEmpty() const;

    // The tag this one was added to; null for a root.
    XMLTag* parent() const;
    // The value the tree's owner attaches to its tags (the tree itself by default).
    void* data() const;
    // Sets the user data of this tag and of every descendant.
    void setData(void* data);

    // True for a nameless tag whose first attribute is the text-node marker.
    bool isTextNode() const;

private:
    friend class XMLTagImpl;
    friend class XMLTree;
    friend class XMLWriter;
    std::shared_ptr<XMLTagImpl> impl_;
};

class XMLTreeImpl;

// The handler that builds a tag tree while a document is parsed, and the owner of the root of a
// tree built for writing. Whitespace-only text, instructions and CDATA leave no trace.
class XMLTree final : public ElementHandlerBase {
public:
    // A tree without root.
    XMLTree();
    ~XMLTree();
    // The root; a new tree first gets an empty nameless root.
    XMLTagPtr root();

    // Adds an element below the current one, or makes it the root.
    void startElement(const std::string& name, const AttributeList& attributes) override;
    // Returns to the parent of the current element.
    void endElement(const std::string& name) override;
    // Adds a text node to the current element unless the text is only blanks, line feeds and tabs.
    void characters(const std::string& text) override;

private:
    std::shared_ptr<XMLTreeImpl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Files. Both streams keep the text-mode bytes of the original platform: reading takes CR LF as
// LF, writing stores every LF as CR LF.

class xmlobufImpl;

// Stream-buffer filter in front of a target buffer: escapes the five special characters while
// escaping is on and writes every line feed as CR LF. It buffers nothing; a failed write of the
// target is reported to the stream.
class xmlobuf : public std::streambuf, boost::noncopyable {
public:
    // Writes into target (not owned); escaping is off.
    explicit xmlobuf(std::streambuf* target);
    ~xmlobuf() override;
    // Switches escaping on or off.
    void setEscape(bool on);
    // Whether escaping is on.
    bool escape() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize count) override;
    // Flushes the target and reports its result.
    int sync() override;

private:
    std::shared_ptr<xmlobufImpl> impl_;
};

// Holds the file buffer and the filter so that both exist before the output stream is built.
class xml_ofstream_base {
public:
    xml_ofstream_base();
    virtual ~xml_ofstream_base();

protected:
    std::filebuf file_;
    xmlobuf* filter_;
};

// Output file stream for XML: writes through the escaping filter into a file. A failed write,
// flush or close sets the stream's state.
class xml_ofstream : public xml_ofstream_base, public std::ostream {
public:
    // A stream with no file open yet; escaping is off.
    xml_ofstream();
    ~xml_ofstream() override;
    // Creates or truncates the file; check the stream's state afterwards.
    void open(const char* fileName);
    void open(const std::string& fileName) { open(fileName.c_str()); }
    // Whether a file is open.
    bool is_open() const;
    // Flushes and closes the file; a failure sets the stream's state.
    void close();
    // Switches the filter's escaping on or off.
    void setEscape(bool on);
    // Whether the filter escapes.
    bool escape() const;
};

// Writes the text escaped, whatever the stream's escape flag, which it leaves as it was.
xml_ofstream& writeEscaped(xml_ofstream& out, const std::string& text);
// Writes a tag and its subtree, every tag on lines of its own.
xml_ofstream& operator<<(xml_ofstream& out, const XMLTag& tag);
// Writes the XML declaration and the tree's root, then flushes so that a failed write shows in
// the stream's state.
xml_ofstream& operator<<(xml_ofstream& out, XMLTree& tree);

// Holds the text-mode file buffer so that it exists before the input stream is built.
class xml_ifstream_base {
public:
    xml_ifstream_base();
    virtual ~xml_ifstream_base();

protected:
    class textbuf;
    std::unique_ptr<textbuf> buffer_;
};

// Input file stream that reads a file the way the text mode of the original platform did: each
// CR LF arrives as a single LF; a lone CR stays.
class xml_ifstream : public xml_ifstream_base, public std::istream {
public:
    // A stream with no file open yet.
    xml_ifstream();
    // Opens the file at once; check the stream's state afterwards.
    explicit xml_ifstream(const char* fileName);
    ~xml_ifstream() override;
    // Opens the file for reading; a failure sets the stream's state.
    void open(const char* fileName);
    void open(const std::string& fileName) { open(fileName.c_str()); }
    // Whether a file is open.
    bool is_open() const;
    // Closes the file.
    void close();
};

} // namespace morsk
