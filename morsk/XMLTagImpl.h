#pragma once
// The private part of a tag, shared by the tag, the tree that builds tags and the writer.

#include "morsk/TagMarkup.h"
#include "morsk/TagText.h"
#include "morsk/xmlparser.h"

namespace morsk {

// Kept small: a parsed configuration holds one of these for every element and every run of text.
class XMLTagImpl {
public:
    ~XMLTagImpl();

    // The private part of a tag handle.
    static XMLTagImpl& of(const XMLTag& tag) { return *tag.impl_; }
    // A tag with packed name and attributes, as the tree makes them while parsing.
    static XMLTagPtr makeElement(std::string_view name, const AttributeList& attributes, void* data);
    // A nameless tag with the text-node marker that holds one run of element text.
    static XMLTagPtr makeTextNode(std::string_view text, void* data);

    XMLTag* parent_ = nullptr;
    void* data_ = nullptr;
    TagMarkup markup_;
    TagText text_;
    XMLTagList children_;
};

} // namespace morsk
