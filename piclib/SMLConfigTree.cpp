#include "piclib/SMLConfigTree.h"

void TSMConfigTreeBuilder::startElement(const std::string& name, const morsk::AttributeList& attributes)
{
    if (++depth_ <= DeepestReadElement)
        tree_.startElement(name, attributes);
}

void TSMConfigTreeBuilder::endElement(const std::string& name)
{
    if (depth_-- <= DeepestReadElement)
        tree_.endElement(name);
}

void TSMConfigTreeBuilder::characters(const std::string& text)
{
    // Text in a kept element is its text node, which a picture's description is read from.
    if (depth_ <= DeepestReadElement)
        tree_.characters(text);
}
