#pragma once
// The own text field of a tag, one pointer wide: most tags have no text, and text nodes hold one
// run of element text that never changes after parsing.

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace morsk {

// Owns a copy of a text: its length, then its characters, in one block; no block when empty.
class TagText {
public:
    TagText() = default;
    ~TagText() { ::operator delete(block_); }
    TagText(const TagText&) = delete;
    TagText& operator=(const TagText&) = delete;

    bool empty() const { return block_ == nullptr; }

    std::string_view view() const
    {
        if (!block_)
            return {};
        std::size_t size;
        std::memcpy(&size, block_, sizeof size);
        return {static_cast<const char*>(block_) + sizeof size, size};
    }

    // Safe when text points into this field's own block.
    void assign(std::string_view text)
    {
        void* block = nullptr;
        if (!text.empty()) {
            const std::size_t size = text.size();
            block = ::operator new(sizeof size + size);
            std::memcpy(block, &size, sizeof size);
            std::memcpy(static_cast<char*>(block) + sizeof size, text.data(), size);
        }
        ::operator delete(block_);
        block_ = block;
    }

private:
    void* block_ = nullptr;
};

} // namespace morsk
