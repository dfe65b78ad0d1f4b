#pragma once
#include <cstddef>
#include <string>

#include "morsk/xmlparser.h"

// Builds, from the parser's events, the part of the configuration file's tree that the element readers walk:
// "config", its lists, their entries and the entries' text. No reader looks below an entry, so elements
// nested deeper are checked by the parser but not kept: a file of deep nesting costs no tree for it.
class TSMConfigTreeBuilder : public morsk::ElementHandlerBase {
public:
    // The deepest element kept, counted from the root: config, groups, group, pictures, picture.
    static constexpr std::size_t DeepestReadElement = 5;

    explicit TSMConfigTreeBuilder(morsk::XMLTree& tree) : tree_(tree) {}

    void startElement(const std::string& name, const morsk::AttributeList& attributes) override;
    void endElement(const std::string& name) override;
    void characters(const std::string& text) override;

private:
    morsk::XMLTree& tree_;
    std::size_t depth_ = 0; // of the innermost open element; 0 outside the root
};
