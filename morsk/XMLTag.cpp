#include "morsk/XMLTagImpl.h"

#include <algorithm>

namespace morsk {

XMLTagImpl::~XMLTagImpl()
{
    // Releasing the children one level at a time keeps a deeply nested tree from using one
    // nested destructor call per level of the stack.
    XMLTagList pending;
    pending.swap(children_);
    while (!pending.empty()) {
        XMLTagPtr tag = std::move(pending.back());
        pending.pop_back();
        XMLTagImpl& child = *tag->impl_;
        if (tag.use_count() == 1 && tag->impl_.use_count() == 1) {
            for (XMLTagPtr& grandChild : child.children_)
                pending.push_back(std::move(grandChild));
            child.children_.clear();
        } else {
            // Someone still holds the child: it must not point at a parent that is gone.
            child.parent_ = nullptr;
        }
    }
}

XMLTagPtr XMLTagImpl::makeElement(std::string_view name, const AttributeList& attributes, void* data)
{
    auto tag = std::make_shared<XMLTag>();
    XMLTagImpl& impl = *tag->impl_;
    impl.markup_ = TagMarkup::packed(name, attributes);
    impl.data_ = data;
    return tag;
}

XMLTagPtr XMLTagImpl::makeTextNode(std::string_view text, void* data)
{
    auto tag = std::make_shared<XMLTag>();
    XMLTagImpl& impl = *tag->impl_;
    impl.markup_ = TagMarkup::textNode();
    impl.text_.assign(text);
    impl.data_ = data;
    return tag;
}

XMLTag::XMLTag() : impl_(std::make_shared<XMLTagImpl>()) {}

XMLTag::XMLTag(const std::string& name, void* data) : impl_(std::make_shared<XMLTagImpl>())
{
    impl_->markup_ = TagMarkup::packed(name, AttributeList());
    impl_->data_ = data;
}

std::string XMLTag::name() const
{
    return std::string(impl_->markup_.name());
}

void XMLTag::setName(const std::string& name)
{
    impl_->markup_.setName(name);
}

std::string XMLTag::text() const
{
    if (impl_->text_.empty()) {
        for (const XMLTagPtr& child : impl_->children_)
            if (child->isTextNode())
                impl_->text_.assign(child->text());
    }
    return std::string(impl_->text_.view());
}

void XMLTag::setText(const std::string& text)
{
    impl_->text_.assign(text);
    if (impl_->markup_.name().empty())
        return;
    if (text.empty()) {
        // Clearing removes the element text itself, so that text() stays empty and the element
        // is written without it.
        XMLTagList& children = impl_->children_;
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const XMLTagPtr& child) { return child->isTextNode(); }),
                       children.end());
        return;
    }
    for (const XMLTagPtr& child : impl_->children_) {
        if (child->isTextNode()) {
            child->setText(text);
            return;
        }
    }
    addChild(XMLTagImpl::makeTextNode(text, impl_->data_));
}

std::string XMLTag::attribute(const std::string& name) const
{
    std::string_view value;
    if (impl_->markup_.findAttribute(name, value))
        return std::string(value);
    return std::string();
}

void XMLTag::setAttribute(const std::string& name, const std::string& value)
{
    impl_->markup_.setAttribute(name, value);
}

void XMLTag::setAttributes(const AttributeList& attributes)
{
    impl_->markup_.setAttributes(attributes);
}

XMLTag::attribute_iterator XMLTag::attributesBegin() const
{
    return impl_->markup_.attributeList().cbegin();
}

XMLTag::attribute_iterator XMLTag::attributesEnd() const
{
    return impl_->markup_.attributeList().cend();
}

bool XMLTag::attributesEmpty() const
{
    return impl_->markup_.attributesEmpty();
}

void XMLTag::addChild(const XMLTagPtr& child)
{
    child->impl_->parent_ = this;
    child->impl_->data_ = impl_->data_;
    impl_->children_.push_back(child);
}

XMLTag::child_iterator XMLTag::childrenBegin() const
{
    return impl_->children_.cbegin();
}

XMLTag::child_iterator XMLTag::childrenEnd() const
{
    return impl_->children_.cend();
}

bool XMLTag::childrenEmpty() const
{
    return impl_->children_.empty();
}

XMLTag* XMLTag::parent() const
{
    return impl_->parent_;
}

void* XMLTag::data() const
{
    return impl_->data_;
}

void XMLTag::setData(void* data)
{
    std::vector<XMLTagImpl*> pending{impl_.get()};
    while (!pending.empty()) {
        XMLTagImpl* tag = pending.back();
        pending.pop_back();
        tag->data_ = data;
        for (const XMLTagPtr& child : tag->children_)
            pending.push_back(child->impl_.get());
    }
}

bool XMLTag::isTextNode() const
{
    return impl_->markup_.name().empty() && impl_->markup_.firstAttributeIsTextMarker();
}

} // namespace morsk
