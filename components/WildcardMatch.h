#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <QString>

// Whether a file name matches one file mask such as "*.jpg", ignoring letter case. `*` stands for any run of
// characters (the empty one included), `?` for zero or one character; neither has an escape.
bool WildcardMatch(const QString& Name, const QString& Mask);
// The same for UTF-8 text.
bool WildcardMatch(const std::string& Name, const std::string& Mask);

// The case-sensitive match of two zero-terminated byte strings.
bool WildcardMatchChars(const char* Name, const char* Mask);

// A UTF-8 file name with its letter case folded once, for matching against many masks: a scan folds each
// name once instead of once per mask.
class WildcardName {
public:
    WildcardName() = default;
    explicit WildcardName(std::string_view name) { Assign(name); }
    // Takes another name, keeping the storage of the last one.
    void Assign(std::string_view name);

private:
    friend class WildcardMask;
    const std::u32string& Characters() const;

    std::string folded_; // UTF-8
    // Made on first need: only masks with wildcards inside look at single characters.
    mutable std::u32string characters_;
    mutable bool hasCharacters_ = false;
    mutable std::vector<signed char> scratch_;
};

// A UTF-8 mask prepared once; Matches gives what WildcardMatch gives for the same texts. A mask that is a
// plain text, or `*` followed by one, is decided by comparing bytes of the folded texts.
class WildcardMask {
public:
    explicit WildcardMask(std::string_view mask);
    bool Matches(const WildcardName& name) const;

private:
    enum class Kind { Exact, Suffix, General };
    Kind kind_ = Kind::General;
    std::string literal_; // UTF-8: the whole folded mask, or what follows its `*`
    std::u32string characters_;
};
