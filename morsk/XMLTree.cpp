#include "morsk/XMLTagImpl.h"

namespace morsk {

class XMLTreeImpl {
public:
    XMLTagPtr root;
    XMLTag* current = nullptr; // innermost open element while a document is parsed
};

XMLTree::XMLTree() : impl_(std::make_shared<XMLTreeImpl>()) {}

XMLTree::~XMLTree() = default;

XMLTagPtr XMLTree::root()
{
    if (!impl_->root) {
        impl_->root = std::make_shared<XMLTag>();
        impl_->root->setData(this);
    }
    return impl_->root;
}

void XMLTree::startElement(const std::string& name, const AttributeList& attributes)
{
    XMLTagPtr tag = XMLTagImpl::makeElement(name, attributes, this);
    if (impl_->current)
        impl_->current->addChild(tag);
    else
        impl_->root = tag;
    impl_->current = tag.get();
}

void XMLTree::endElement(const std::string& name)
{
    if (impl_->current && impl_->current->impl_->markup_.name() == name)
        impl_->current = impl_->current->parent();
}

void XMLTree::characters(const std::string& text)
{
    if (!impl_->current || text.find_first_not_of(" \n\t") == std::string::npos)
        return;
    impl_->current->addChild(XMLTagImpl::makeTextNode(text, this));
}

} // namespace morsk
