#include "morsk/XMLTagImpl.h"

#include <array>
#include <cstring>
#include <string_view>

namespace morsk {

namespace {

// The five characters the parser reads back as named entities.
const char* escapeFor(char c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

enum OutputBit : std::uint8_t { LineFeed = 1, Escapable = 2 };

constexpr std::array<std::uint8_t, 256> makeOutputClasses()
{
    std::array<std::uint8_t, 256> table{};
    table['\n'] = LineFeed;
    for (unsigned char c : {'"', '&', '\'', '<', '>'})
        table[c] = Escapable;
    return table;
}

constexpr std::array<std::uint8_t, 256> outputClasses = makeOutputClasses();

// Writes through the stream with the filter's escaping set for the call and restored after it.
class EscapeScope {
public:
    EscapeScope(xml_ofstream& out, bool on) : out_(out), saved_(out.escape()) { out_.setEscape(on); }
    ~EscapeScope() { out_.setEscape(saved_); }
    EscapeScope(const EscapeScope&) = delete;
    EscapeScope& operator=(const EscapeScope&) = delete;

private:
    xml_ofstream& out_;
    bool saved_;
};

void write(xml_ofstream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void write(xml_ofstream& out, const char* text)
{
    out.write(text, static_cast<std::streamsize>(std::strlen(text)));
}

} // namespace

class xmlobufImpl {
public:
    std::streambuf* target_ = nullptr;
    bool escape_ = false;

    // One character as it goes to the file; false when the target refused it.
    bool put(char c) const
    {
        if (c == '\n')
            return target_->sputn("\r\n", 2) == 2;
        if (const char* replacement = escape_ ? escapeFor(c) : nullptr) {
            const auto length = static_cast<std::streamsize>(std::strlen(replacement));
            return target_->sputn(replacement, length) == length;
        }
        return target_->sputc(c) != std::streambuf::traits_type::eof();
    }
};

xmlobuf::xmlobuf(std::streambuf* target) : impl_(std::make_shared<xmlobufImpl>())
{
    impl_->target_ = target;
}

xmlobuf::~xmlobuf() = default;

void xmlobuf::setEscape(bool on)
{
    impl_->escape_ = on;
}

bool xmlobuf::escape() const
{
    return impl_->escape_;
}

xmlobuf::int_type xmlobuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (!impl_->target_ || !impl_->put(traits_type::to_char_type(c)))
        return traits_type::eof();
    return c;
}

std::streamsize xmlobuf::xsputn(const char* s, std::streamsize count)
{
    if (!impl_->target_)
        return 0;
    // Plain runs go to the target in one call; only line feeds and escaped characters are
    // written one at a time.
    const std::uint8_t stopBits = impl_->escape_ ? (LineFeed | Escapable) : LineFeed;
    std::streamsize runStart = 0;
    for (std::streamsize i = 0; i < count; ++i) {
        if (!(outputClasses[static_cast<unsigned char>(s[i])] & stopBits))
            continue;
        const std::streamsize runLength = i - runStart;
        const std::streamsize written = impl_->target_->sputn(s + runStart, runLength);
        if (written != runLength)
            return runStart + (written > 0 ? written : 0);
        if (!impl_->put(s[i]))
            return i;
        runStart = i + 1;
    }
    const std::streamsize runLength = count - runStart;
    const std::streamsize written = impl_->target_->sputn(s + runStart, runLength);
    return runStart + (written > 0 ? written : 0);
}

int xmlobuf::sync()
{
    return impl_->target_ ? impl_->target_->pubsync() : 0;
}

xml_ofstream_base::xml_ofstream_base() : filter_(new xmlobuf(&file_)) {}

xml_ofstream_base::~xml_ofstream_base()
{
    delete filter_;
}

xml_ofstream::xml_ofstream() : xml_ofstream_base(), std::ostream(filter_) {}

xml_ofstream::~xml_ofstream() = default;

void xml_ofstream::open(const char* fileName)
{
    // Binary: the filter itself writes the CR LF line ends of the stored format.
    if (file_.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary))
        clear();
    else
        setstate(std::ios::failbit);
}

bool xml_ofstream::is_open() const
{
    return file_.is_open();
}

void xml_ofstream::close()
{
    if (!file_.close())
        setstate(std::ios::failbit);
}

void xml_ofstream::setEscape(bool on)
{
    filter_->setEscape(on);
}

bool xml_ofstream::escape() const
{
    return filter_->escape();
}

xml_ofstream& writeEscaped(xml_ofstream& out, const std::string& text)
{
    EscapeScope scope(out, true);
    write(out, text);
    return out;
}

// Writes tags without recursion, so a tree of any depth can be written.
class XMLWriter {
public:
    static void write(xml_ofstream& out, const XMLTag& tag);

private:
    static bool writeStart(xml_ofstream& out, const XMLTag& tag);
};

bool XMLWriter::writeStart(xml_ofstream& out, const XMLTag& tag)
{
    if (tag.isTextNode()) {
        writeEscaped(out, tag.text());
        out.put('\n');
        return false;
    }
    const XMLTagImpl& impl = *tag.impl_;
    out.put('<');
    morsk::write(out, impl.markup_.name());
    impl.markup_.forEachAttribute([&out](std::string_view name, std::string_view value) {
        out.put(' ');
        morsk::write(out, name);
        morsk::write(out, "=\"");
        {
            EscapeScope escaped(out, true);
            morsk::write(out, value);
        }
        out.put('"');
    });
    if (impl.children_.empty() && tag.text().empty()) {
        morsk::write(out, " />\n");
        return false;
    }
    morsk::write(out, ">\n");
    return true;
}

void XMLWriter::write(xml_ofstream& out, const XMLTag& root)
{
    EscapeScope scope(out, false);
    struct Open {
        const XMLTag* tag;
        std::size_t nextChild;
    };
    std::vector<Open> open;
    if (writeStart(out, root))
        open.push_back({&root, 0});
    while (!open.empty()) {
        const XMLTagImpl& impl = *open.back().tag->impl_;
        if (open.back().nextChild < impl.children_.size()) {
            const XMLTag* child = impl.children_[open.back().nextChild++].get();
            if (writeStart(out, *child))
                open.push_back({child, 0});
        } else {
            morsk::write(out, "</");
            morsk::write(out, impl.markup_.name());
            morsk::write(out, ">\n");
            open.pop_back();
        }
    }
}

xml_ofstream& operator<<(xml_ofstream& out, const XMLTag& tag)
{
    XMLWriter::write(out, tag);
    return out;
}

xml_ofstream& operator<<(xml_ofstream& out, XMLTree& tree)
{
    {
        EscapeScope scope(out, false);
        write(out, "<?xml version=\"1.0\" ?>\n");
    }
    out << *tree.root();
    out.flush();
    return out;
}

} // namespace morsk
