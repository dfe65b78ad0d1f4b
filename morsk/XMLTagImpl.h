#pragma once
// The private part of a tag, shared by the tag, the tree that builds tags and the writer.

#include "morsk/xmlparser.h"

namespace morsk {

class XMLTagImpl {
public:
    ~XMLTagImpl();

    std::string name;
    std::string text;
    AttributeList attributes;
    XMLTagList children;
    XMLTag* parent = nullptr;
    void* data = nullptr;
};

} // namespace morsk
