#include "morsk/xmlparser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace morsk {

void ElementHandlerBase::processingInstruction(const std::string&, const AttributeList&) {}
void ElementHandlerBase::cdata(const std::string&) {}

namespace {

// Character classes of the C locale, fixed at compile time so that no parse depends on the
// process's locale or on anything another thread does.
enum ClassBit : std::uint8_t {
    NameChar = 1,    // letters, digits, '-', '.', ':', '_'
    NameStart = 2,   // letters, ':', '_'
    TargetChar = 4,  // letters and digits
    Space = 8,       // blank, tab, LF, VT, FF, CR
    ContentStop = 16, // characters that end a plain run of element text
    ValueStop = 32,   // characters that end a plain run of an attribute value
};

constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        std::uint8_t bits = 0;
        if (letter || digit || c == '-' || c == '.' || c == ':' || c == '_')
            bits |= NameChar;
        if (letter || c == ':' || c == '_')
            bits |= NameStart;
        if (letter || digit)
            bits |= TargetChar;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            bits |= Space;
        if (c == '<' || c == '&' || c == ';' || c == '\n')
            bits |= ContentStop;
        if (c == '"' || c == '&' || c == ';' || c == '\n')
            bits |= ValueStop;
        table[static_cast<std::size_t>(c)] = bits;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> classes = makeClasses();

inline bool is(int c, ClassBit bit)
{
    return c >= 0 && (classes[static_cast<std::size_t>(c)] & bit) != 0;
}

struct Directive {
    std::uint8_t kind;
    char opening[10];
    char closing[10];
    std::uint32_t openingLength;
    std::uint32_t closingLength;
};

enum DirectiveKind : std::uint8_t { CommentKind = 0, CDataKind = 1, DoctypeKind = 2 };

constexpr Directive directives[] = {
    {CommentKind, "--", "-->", 2, 3},
    {CDataKind, "[CDATA[", "]]>", 7, 3},
    {DoctypeKind, "DOCTYPE", ">", 7, 1},
};
constexpr std::size_t directiveCount = sizeof directives / sizeof directives[0];

struct Entity {
    char name[10];
    char replacement[2];
};

constexpr Entity entities[] = {
    {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&apos;", "'"}, {"&quot;", "\""},
};

constexpr int endOfInput = -1;
// How the end of the input shows in an XIllegalChar.
constexpr unsigned char endOfInputChar = 0xFF;
constexpr std::size_t readSize = 64 * 1024;

} // namespace

// The names of the elements whose start tag has been read and whose end tag has not, innermost last. They
// are kept end to end in one string, so that each level of nesting costs its name and one length.
class OpenElements {
public:
    bool empty() const { return ends_.empty(); }
    std::string_view innermost() const
    {
        const std::size_t start = ends_.size() > 1 ? ends_[ends_.size() - 2] : 0;
        return std::string_view(names_).substr(start, ends_.back() - start);
    }
    void push(const std::string& name)
    {
        names_ += name;
        ends_.push_back(names_.size());
    }
    void pop()
    {
        ends_.pop_back();
        names_.resize(ends_.empty() ? 0 : ends_.back());
    }

private:
    std::string names_;
    std::vector<std::size_t> ends_;
};

class XMLParserImpl {
public:
    void parse(ElementHandlerBase* handler, std::istream& input);

private:
    enum class State {
        DocumentStart,
        Content,
        TagName,
        EndTag,
        ProcessingInstruction,
        Directive,
        Comment,
        CData,
        Doctype,
        Attributes,
        AttributeName,
        AttributeValue,
        AfterValue,
    };

    // Input, read in blocks; the position counters follow every character taken.
    bool refill();
    int peek();
    void takePeeked();
    void newLine() { ++line_; lineStart_ = offset(); }
    std::int64_t offset() const { return bufferOffset_ + (next_ - buffer_.get()); }
    std::int32_t line() const;
    std::int32_t column() const;
    [[noreturn]] void illegal(int c) const;

    void run();
    void scanRun(std::uint8_t stopBits, std::string& target);
    void scanName(std::string& target);
    void skipToClosing(bool collect);
    void handle(int c);
    void openMarkup(bool inContent);
    void startTag(State next);
    void endTag();
    void recogniseDirective(int c);
    bool matchClosing(int c);
    void replaceEntity(std::string& buffer);

    ElementHandlerBase* handler_ = nullptr;
    std::string token_;
    std::string attributeName_;
    std::string attributeValue_;
    std::streambuf* input_ = nullptr;
    std::int64_t line_ = 0;
    std::int64_t lineStart_ = 0; // offset just after the last line feed taken
    std::int64_t entityStart_ = -1;
    std::uint32_t matchPosition_ = 0;
    std::uint8_t directiveKind_ = 0;
    bool candidate_[directiveCount] = {};
    OpenElements openElements_;
    AttributeList attributes_;
    State state_ = State::DocumentStart;

    std::unique_ptr<char[]> buffer_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    std::int64_t bufferOffset_ = 0; // input offset of buffer_[0]
};

bool XMLParserImpl::refill()
{
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(readSize);
        next_ = end_ = buffer_.get();
    }
    bufferOffset_ += end_ - buffer_.get();
    std::streamsize got = input_ ? input_->sgetn(buffer_.get(), readSize) : 0;
    if (got < 0)
        got = 0;
    next_ = buffer_.get();
    end_ = next_ + got;
    return got > 0;
}

int XMLParserImpl::peek()
{
    if (next_ == end_ && !refill())
        return endOfInput;
    return static_cast<unsigned char>(*next_);
}

void XMLParserImpl::takePeeked()
{
    if (*next_++ == '\n')
        newLine();
}

std::int32_t XMLParserImpl::line() const
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(line_, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t XMLParserImpl::column() const
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(offset() - lineStart_, std::numeric_limits<std::int32_t>::max()));
}

void XMLParserImpl::illegal(int c) const
{
    throw XIllegalChar(line(), column(), c == endOfInput ? endOfInputChar : static_cast<unsigned char>(c));
}

void XMLParserImpl::parse(ElementHandlerBase* handler, std::istream& input)
{
    if (!handler)
        throw XNullHandler();
    handler_ = handler;
    input_ = input.rdbuf();
    run();
    if (!openElements_.empty())
        throw XUnexpectedEOF();
}

void XMLParserImpl::run()
{
    for (;;) {
        if (next_ == end_ && !refill())
            return;
        // Long runs of plain characters are taken in bulk; the character that ends a run goes
        // through the state table like any other.
        switch (state_) {
        case State::Content:
            scanRun(ContentStop, token_);
            break;
        case State::AttributeValue:
            scanRun(ValueStop, attributeValue_);
            break;
        case State::TagName:
        case State::EndTag:
            scanName(token_);
            break;
        case State::AttributeName:
            scanName(attributeName_);
            break;
        case State::Comment:
        case State::Doctype:
            if (matchPosition_ == 0)
                skipToClosing(false);
            break;
        case State::CData:
            if (matchPosition_ == 0)
                skipToClosing(true);
            break;
        default:
            break;
        }
        if (next_ == end_)
            continue;
        const int c = static_cast<unsigned char>(*next_++);
        if (c == '\n')
            newLine();
        handle(c);
    }
}

void XMLParserImpl::scanRun(std::uint8_t stopBits, std::string& target)
{
    const char* start = next_;
    while (next_ != end_) {
        const std::uint8_t bits = classes[static_cast<unsigned char>(*next_)];
        if (!(bits & stopBits)) {
            ++next_;
        } else if (*next_ == '\n') {
            ++next_;
            newLine();
        } else {
            break;
        }
    }
    target.append(start, next_);
}

void XMLParserImpl::scanName(std::string& target)
{
    const char* start = next_;
    while (next_ != end_ && (classes[static_cast<unsigned char>(*next_)] & NameChar))
        ++next_;
    target.append(start, next_);
}

void XMLParserImpl::skipToClosing(bool collect)
{
    const char first = directives[directiveKind_].closing[0];
    const char* start = next_;
    while (next_ != end_ && *next_ != first) {
        if (*next_++ == '\n')
            newLine();
    }
    if (collect)
        token_.append(start, next_);
}

void XMLParserImpl::handle(int c)
{
    // A state that puts its character back hands it to the next state without counting it again.
    for (;;) {
        switch (state_) {
        case State::DocumentStart:
            if (c != '<')
                illegal(c);
            token_.clear();
            openMarkup(false);
            return;

        case State::Content:
            if (c == '&') {
                entityStart_ = static_cast<std::int64_t>(token_.size());
                token_.push_back('&');
            } else if (c == ';') {
                token_.push_back(';');
                if (entityStart_ >= 0) {
                    replaceEntity(token_);
                    entityStart_ = -1;
                }
            } else if (c == '<') {
                if (!token_.empty()) {
                    handler_->characters(token_);
                    token_.clear();
                }
                openMarkup(true);
            } else {
                token_.push_back(static_cast<char>(c));
            }
            return;

        case State::TagName:
            if (c == '>')
                startTag(State::Content);
            else if (c == '/')
                startTag(State::EndTag);
            else if (is(c, NameChar))
                token_.push_back(static_cast<char>(c));
            else if (is(c, Space))
                state_ = State::Attributes;
            else
                illegal(c);
            return;

        case State::EndTag:
            if (c == '>')
                endTag();
            else if (is(c, NameChar))
                token_.push_back(static_cast<char>(c));
            else
                illegal(c);
            return;

        case State::ProcessingInstruction:
            if (c == '?') {
                if (peek() == '>') {
                    takePeeked();
                    handler_->processingInstruction(token_, attributes_);
                    token_.clear();
                    attributes_.clear();
                    state_ = State::Content;
                }
            } else if (is(c, TargetChar)) {
                token_.push_back(static_cast<char>(c));
            } else if (is(c, Space)) {
                state_ = State::Attributes;
            } else {
                illegal(c);
            }
            return;

        case State::Directive:
            recogniseDirective(c);
            return;

        case State::Comment:
        case State::Doctype:
            if (matchClosing(c))
                state_ = State::Content;
            return;

        case State::CData:
            if (matchClosing(c)) {
                token_.resize(token_.size() - (directives[CDataKind].closingLength - 1));
                handler_->cdata(token_);
                token_.clear();
                state_ = State::Content;
            } else {
                token_.push_back(static_cast<char>(c));
            }
            return;

        case State::Attributes:
            if (c == '>' || c == '/') {
                state_ = State::TagName;
                continue;
            }
            if (c == '?') {
                state_ = State::ProcessingInstruction;
                continue;
            }
            if (is(c, Space)) {
                int n = peek();
                while (is(n, Space)) {
                    takePeeked();
                    n = peek();
                }
                if (n == endOfInput)
                    illegal(n);
                takePeeked();
                c = n;
                continue;
            }
            if (is(c, NameStart)) {
                attributeName_.assign(1, static_cast<char>(c));
                state_ = State::AttributeName;
                return;
            }
            illegal(c);

        case State::AttributeName:
            if (c == '=') {
                if (peek() != '"')
                    illegal('=');
                takePeeked();
                state_ = State::AttributeValue;
            } else if (is(c, NameChar)) {
                attributeName_.push_back(static_cast<char>(c));
            } else {
                illegal(c);
            }
            return;

        case State::AttributeValue:
            if (c == '"') {
                attributes_.emplace_back(attributeName_, attributeValue_);
                attributeName_.clear();
                attributeValue_.clear();
                state_ = State::AfterValue;
            } else if (c == '&') {
                entityStart_ = static_cast<std::int64_t>(attributeValue_.size());
                attributeValue_.push_back('&');
            } else if (c == ';') {
                attributeValue_.push_back(';');
                if (entityStart_ >= 0) {
                    replaceEntity(attributeValue_);
                    entityStart_ = -1;
                }
            } else {
                attributeValue_.push_back(static_cast<char>(c));
            }
            return;

        case State::AfterValue:
            if (is(c, Space)) {
                state_ = State::Attributes;
                return;
            }
            state_ = c == '?' ? State::ProcessingInstruction : State::TagName;
            continue;
        }
        return;
    }
}

void XMLParserImpl::openMarkup(bool inContent)
{
    const int n = peek();
    if (n == '!') {
        takePeeked();
        matchPosition_ = 0;
        state_ = State::Directive;
    } else if (n == '/' && inContent) {
        takePeeked();
        state_ = State::EndTag;
    } else if (n == '?') {
        takePeeked();
        state_ = State::ProcessingInstruction;
    } else if (is(n, NameStart)) {
        takePeeked();
        token_.push_back(static_cast<char>(n));
        state_ = State::TagName;
    } else {
        illegal(n);
    }
}

void XMLParserImpl::startTag(State next)
{
    if (token_.empty())
        throw XEmptyTag(line(), column());
    handler_->startElement(token_, attributes_);
    openElements_.push(token_);
    attributes_.clear();
    // An empty-element tag keeps its name in the token for the end tag that follows at once.
    if (next == State::Content)
        token_.clear();
    state_ = next;
}

void XMLParserImpl::endTag()
{
    if (openElements_.empty())
        throw XNestingError(std::string(), token_);
    if (openElements_.innermost() != token_)
        throw XNestingError(std::string(openElements_.innermost()), token_);
    openElements_.pop();
    handler_->endElement(token_);
    token_.clear();
    state_ = State::Content;
}

void XMLParserImpl::recogniseDirective(int c)
{
    const std::uint32_t m = matchPosition_;
    if (m == 0)
        for (bool& flag : candidate_)
            flag = true;
    bool matched = false;
    for (std::size_t row = 0; row < directiveCount; ++row) {
        if (!candidate_[row])
            continue;
        const Directive& directive = directives[row];
        if (directive.openingLength < m || static_cast<unsigned char>(directive.opening[m]) != c) {
            candidate_[row] = false;
            continue;
        }
        matched = true;
        if (directive.openingLength == m + 1) {
            matchPosition_ = 0;
            directiveKind_ = directive.kind;
            switch (directive.kind) {
            case CommentKind: state_ = State::Comment; break;
            case CDataKind: state_ = State::CData; break;
            case DoctypeKind: state_ = State::Doctype; break;
            default: throw XInternal();
            }
            return;
        }
    }
    if (!matched)
        throw XUnknownDirective(line(), column());
    ++matchPosition_;
}

bool XMLParserImpl::matchClosing(int c)
{
    const Directive& directive = directives[directiveKind_];
    // A mismatch starts the match again without comparing c with the first closing character,
    // so "--->" does not close a comment.
    if (c != static_cast<unsigned char>(directive.closing[matchPosition_])) {
        matchPosition_ = 0;
        return false;
    }
    if (++matchPosition_ < directive.closingLength)
        return false;
    matchPosition_ = 0;
    return true;
}

void XMLParserImpl::replaceEntity(std::string& buffer)
{
    if (buffer.empty() || static_cast<std::int64_t>(buffer.size()) < entityStart_)
        return;
    const std::size_t start = static_cast<std::size_t>(entityStart_);
    const std::size_t length = buffer.size() - start;
    for (const Entity& entity : entities) {
        if (std::strlen(entity.name) == length && buffer.compare(start, length, entity.name) == 0) {
            buffer.resize(start);
            buffer.push_back(entity.replacement[0]);
            return;
        }
    }
}

XMLParser::XMLParser() : impl_(std::make_shared<XMLParserImpl>()) {}

XMLParser::~XMLParser() = default;

void XMLParser::parse(ElementHandlerBase* handler, std::istream& input)
{
    impl_->parse(handler, input);
}

} // namespace morsk
