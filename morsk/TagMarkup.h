#pragma once
// Name and attributes of a tag, kept small for trees of many parsed tags.

#include "morsk/xmlparser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morsk {

// A parsed tag keeps its name and attributes packed in one block of lengths and characters; the
// first change, or the first request for the attribute list itself, turns them into an ordinary
// string and list. Text nodes all share one constant marker and need no block. The whole thing
// is one pointer wide, with the kind in its low bits.
class TagMarkup {
public:
    // Empty name, no attributes.
    TagMarkup() = default;
    ~TagMarkup();
    TagMarkup(const TagMarkup&) = delete;
    TagMarkup& operator=(const TagMarkup&) = delete;
    TagMarkup(TagMarkup&& other) noexcept;
    TagMarkup& operator=(TagMarkup&& other) noexcept;

    // A packed copy of the name and attributes.
    static TagMarkup packed(std::string_view name, const AttributeList& attributes);
    // The markup of a text node: no name and the text-node marker as the only attribute.
    static TagMarkup textNode();

    std::string_view name() const;
    // True when the attributes start with the text-node marker.
    bool firstAttributeIsTextMarker() const;
    bool attributesEmpty() const;
    // Finds the first attribute of exactly that name; false when there is none.
    bool findAttribute(std::string_view attributeName, std::string_view& value) const;
    // Calls visit(name, value) for each attribute in order, without unpacking.
    template <class Visit>
    void forEachAttribute(Visit&& visit) const;

    // The attributes as the list the tag hands out; unpacks a packed block. Valid until the
    // next change.
    const AttributeList& attributeList();

    void setName(const std::string& name);
    // Replaces the value of the first attribute of that name, or appends the pair.
    void setAttribute(const std::string& attributeName, const std::string& value);
    void setAttributes(const AttributeList& attributes);

private:
    struct Unpacked {
        std::string name;
        AttributeList attributes;
    };
    // Reads a packed block: lengths are stored in 7-bit groups, low group first.
    class Reader {
    public:
        explicit Reader(const unsigned char* at) : at_(at) {}
        std::size_t length();
        std::string_view text();

    private:
        const unsigned char* at_;
    };

    // Low bits of bits_: 0 with a pointer is a packed block, 0 alone is empty, UnpackedBit marks
    // an Unpacked, and the value TextNodeMarkup stands for the shared text-node markup.
    static constexpr std::uintptr_t UnpackedBit = 1;
    static constexpr std::uintptr_t TextNodeMarkup = 2;

    bool isPacked() const { return bits_ != 0 && bits_ != TextNodeMarkup && (bits_ & UnpackedBit) == 0; }
    const unsigned char* packedBlock() const { return reinterpret_cast<const unsigned char*>(bits_); }
    Unpacked* unpackedPart() const { return reinterpret_cast<Unpacked*>(bits_ & ~UnpackedBit); }
    // Turns any other kind into an Unpacked and returns it.
    Unpacked& unpack();
    void release();

    std::uintptr_t bits_ = 0;
};

inline std::size_t TagMarkup::Reader::length()
{
    std::size_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *at_++;
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

inline std::string_view TagMarkup::Reader::text()
{
    const std::size_t size = length();
    const std::string_view result(reinterpret_cast<const char*>(at_), size);
    at_ += size;
    return result;
}

template <class Visit>
void TagMarkup::forEachAttribute(Visit&& visit) const
{
    if (bits_ == TextNodeMarkup) {
        visit(std::string_view(textOnlyAttribute), std::string_view("true"));
    } else if (bits_ & UnpackedBit) {
        for (const Attribute& attribute : unpackedPart()->attributes)
            visit(std::string_view(attribute.first), std::string_view(attribute.second));
    } else if (bits_ != 0) {
        Reader reader(packedBlock());
        reader.text();
        for (std::size_t count = reader.length(); count > 0; --count) {
            const std::string_view attributeName = reader.text();
            visit(attributeName, reader.text());
        }
    }
}

} // namespace morsk
