#include "morsk/TagMarkup.h"

#include <cstring>
#include <new>
#include <utility>

namespace morsk {

namespace {

std::size_t lengthSize(std::size_t value)
{
    std::size_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

unsigned char* putLength(unsigned char* at, std::size_t value)
{
    while (value >= 0x80) {
        *at++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<unsigned char>(value);
    return at;
}

unsigned char* putText(unsigned char* at, std::string_view text)
{
    at = putLength(at, text.size());
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

std::size_t textSize(std::string_view text)
{
    return lengthSize(text.size()) + text.size();
}

const AttributeList& noAttributes()
{
    static const AttributeList list;
    return list;
}

const AttributeList& textNodeAttributes()
{
    static const AttributeList list{{textOnlyAttribute, "true"}};
    return list;
}

} // namespace

TagMarkup::~TagMarkup()
{
    release();
}

TagMarkup::TagMarkup(TagMarkup&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}

TagMarkup& TagMarkup::operator=(TagMarkup&& other) noexcept
{
    if (this != &other) {
        release();
        bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
}

void TagMarkup::release()
{
    if (bits_ & UnpackedBit)
        delete unpackedPart();
    else if (isPacked())
        ::operator delete(reinterpret_cast<void*>(bits_));
    bits_ = 0;
}

TagMarkup TagMarkup::packed(std::string_view name, const AttributeList& attributes)
{
    TagMarkup markup;
    if (name.empty() && attributes.empty())
        return markup;
    std::size_t size = textSize(name) + lengthSize(attributes.size());
    for (const Attribute& attribute : attributes)
        size += textSize(attribute.first) + textSize(attribute.second);
    auto* block = static_cast<unsigned char*>(::operator new(size));
    unsigned char* at = putLength(putText(block, name), attributes.size());
    for (const Attribute& attribute : attributes)
        at = putText(putText(at, attribute.first), attribute.second);
    markup.bits_ = reinterpret_cast<std::uintptr_t>(block);
    return markup;
}

TagMarkup TagMarkup::textNode()
{
    TagMarkup markup;
    markup.bits_ = TextNodeMarkup;
    return markup;
}

std::string_view TagMarkup::name() const
{
    if (bits_ & UnpackedBit)
        return unpackedPart()->name;
    if (isPacked())
        return Reader(packedBlock()).text();
    return {};
}

bool TagMarkup::firstAttributeIsTextMarker() const
{
    if (bits_ == TextNodeMarkup)
        return true;
    bool first = true;
    bool marker = false;
    forEachAttribute([&](std::string_view attributeName, std::string_view) {
        if (first)
            marker = attributeName == textOnlyAttribute;
        first = false;
    });
    return marker;
}

bool TagMarkup::attributesEmpty() const
{
    if (bits_ == TextNodeMarkup)
        return false;
    if (bits_ & UnpackedBit)
        return unpackedPart()->attributes.empty();
    if (isPacked()) {
        Reader reader(packedBlock());
        reader.text();
        return reader.length() == 0;
    }
    return true;
}

bool TagMarkup::findAttribute(std::string_view attributeName, std::string_view& value) const
{
    bool found = false;
    forEachAttribute([&](std::string_view candidate, std::string_view candidateValue) {
        if (!found && candidate == attributeName) {
            value = candidateValue;
            found = true;
        }
    });
    return found;
}

const AttributeList& TagMarkup::attributeList()
{
    if (bits_ == 0)
        return noAttributes();
    if (bits_ == TextNodeMarkup)
        return textNodeAttributes();
    if (isPacked() && attributesEmpty())
        return noAttributes();
    return unpack().attributes;
}

TagMarkup::Unpacked& TagMarkup::unpack()
{
    if (bits_ & UnpackedBit)
        return *unpackedPart();
    auto part = std::make_unique<Unpacked>();
    part->name = name();
    forEachAttribute([&](std::string_view attributeName, std::string_view value) {
        part->attributes.emplace_back(attributeName, value);
    });
    release();
    bits_ = reinterpret_cast<std::uintptr_t>(part.release()) | UnpackedBit;
    return *unpackedPart();
}

void TagMarkup::setName(const std::string& name)
{
    unpack().name = name;
}

void TagMarkup::setAttribute(const std::string& attributeName, const std::string& value)
{
    AttributeList& attributes = unpack().attributes;
    for (Attribute& attribute : attributes) {
        if (attribute.first == attributeName) {
            attribute.second = value;
            return;
        }
    }
    attributes.emplace_back(attributeName, value);
}

void TagMarkup::setAttributes(const AttributeList& attributes)
{
    unpack().attributes = attributes;
}

} // namespace morsk
