#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "morsk/xmlparser.h"

// Helpers shared by the element readers and writers of the picture library.
namespace smxml {

// Appends a new child of the given name to parent and returns it, to be filled by an element writer.
morsk::XMLTag& AddChild(morsk::XMLTag& parent, const std::string& name);

// Calls f with every child tag of tag, in document order (text nodes included; readers test names).
template <typename F>
void ForEachChild(const morsk::XMLTag& tag, F&& f)
{
    for (auto it = tag.childrenBegin(); it != tag.childrenEnd(); ++it)
        f(**it);
}

// A decimal integer as the configuration file writes numbers: optional blanks, an optional sign, digits,
// optional blanks, nothing else. Empty when the text is not such a number or lies outside 64 bits.
std::optional<std::int64_t> ParseDecimal(const std::string& text);

// Raised for a number attribute that is missing or malformed; fails the whole load.
struct XBadNumber : boost::bad_lexical_cast {};

// The attribute as a 32-bit integer by the rule above; raises XBadNumber otherwise.
std::int32_t IntAttribute(const morsk::XMLTag& tag, const std::string& name);

// A list's "count" hint: absent or empty gives 0; anything but a non-negative number raises XBadNumber.
std::uint32_t CountAttribute(const morsk::XMLTag& tag);

// The element's text without blanks, tabs, CR and LF at both ends.
std::string TrimmedText(const morsk::XMLTag& tag);

// Boolean attributes are true only for exactly this text.
bool IsExactly(const morsk::XMLTag& tag, const std::string& name, const char* value);

} // namespace smxml
