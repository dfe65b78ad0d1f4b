#include "piclib/SMLXml.h"

#include <limits>

#include "piclib/SMLText.h"

namespace smxml {

morsk::XMLTag& AddChild(morsk::XMLTag& parent, const std::string& name)
{
    auto child = std::make_shared<morsk::XMLTag>(name, parent.data());
    morsk::XMLTag& tag = *child;
    parent.addChild(child);
    return tag;
}

std::optional<std::int64_t> ParseDecimal(const std::string& text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    std::uint64_t magnitude = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (std::uint64_t(1) << 62))
            return std::nullopt;
    }
    if (i == digitsStart)
        return std::nullopt;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

std::int32_t IntAttribute(const morsk::XMLTag& tag, const std::string& name)
{
    const auto value = ParseDecimal(tag.attribute(name));
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        throw XBadNumber();
    return static_cast<std::int32_t>(*value);
}

std::uint32_t CountAttribute(const morsk::XMLTag& tag)
{
    const std::string text = tag.attribute("count");
    if (text.empty())
        return 0;
    const auto value = ParseDecimal(text);
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max())
        throw XBadNumber();
    return static_cast<std::uint32_t>(*value);
}

std::string TrimmedText(const morsk::XMLTag& tag)
{
    return Trim(tag.text(), " \n\r\t");
}

bool IsExactly(const morsk::XMLTag& tag, const std::string& name, const char* value)
{
    return tag.attribute(name) == value;
}

} // namespace smxml
