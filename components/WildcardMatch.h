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

// A UTF-8 file name for matching against many masks: its letter case is folded at most once, and only when
// a mask needs more than the name's ASCII end.
class WildcardName {
public:
    WildcardName() = default;
    explicit WildcardName(std::string_view name) { Assign(name); }
    WildcardName(const WildcardName&) = delete;
    WildcardName& operator=(const WildcardName&) = delete;
    // Takes another name, keeping the storage of the last one.
    void Assign(std::string_view name);

private:
    friend class WildcardMask;
    friend class WildcardMaskList;
    // Takes a name that the caller keeps for as long as this object looks at it.
    void Refer(std::string_view name);
    const std::string& Folded() const;
    const std::u32string& Characters() const;

    std::string own_;      // the name taken by Assign
    std::string_view raw_; // UTF-8 as given
    // Made on first need: a mask `*` followed by ASCII text looks only at the name's last bytes.
    mutable std::string folded_; // UTF-8
    mutable bool hasFolded_ = false;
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

    // The last byte of every name this mask matches whose own last byte is ASCII, folded; 0 when that is
    // not known beforehand.
    char LastAsciiByte() const;

private:
    enum class Kind { Exact, Suffix, General };
    Kind kind_ = Kind::General;
    std::string literal_; // UTF-8: the whole folded mask, or what follows its `*`
    bool asciiLiteral_ = false;
    std::u32string characters_;
};

// Masks tried in order, as a folder scan tries its file masks on every name: FirstMatch gives the index of
// the first mask that the name matches. A name is tried only against the masks that can match a name with
// its last byte.
class WildcardMaskList {
public:
    WildcardMaskList() = default;
    explicit WildcardMaskList(const std::vector<std::string>& masks);

    static constexpr std::size_t NoMatch = static_cast<std::size_t>(-1);
    std::size_t FirstMatch(std::string_view name) const;

private:
    std::vector<WildcardMask> masks_;
    std::vector<std::size_t> all_;
    // For a name whose last byte is the ASCII byte c: the masks that can match it, by index, in order.
    std::vector<std::size_t> byLastByte_[128];
    mutable WildcardName name_;
};
