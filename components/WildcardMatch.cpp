#include "components/WildcardMatch.h"

#include <algorithm>

namespace {

// The matcher's rules are a recursion over the rests of name and mask. Its result depends only on where
// both rests begin, so each pair of positions is decided once: a mask full of `*` and `?` stays cheap.
template <typename Char>
class Matcher {
public:
    Matcher(std::basic_string_view<Char> name, std::basic_string_view<Char> mask, std::vector<signed char>& memo)
        : name_(name), mask_(mask), memo_(memo)
    {
        memo_.assign((name.size() + 1) * (mask.size() + 1), Unknown);
    }

    bool matches(std::size_t i, std::size_t j)
    {
        signed char& known = memo_[i * (mask_.size() + 1) + j];
        if (known == Unknown)
            known = decide(i, j) ? Yes : No;
        return known == Yes;
    }

private:
    enum : signed char { Unknown = -1, No = 0, Yes = 1 };

    bool decide(std::size_t i, std::size_t j)
    {
        const std::size_t maskRest = mask_.size() - j;
        if (maskRest == 0)
            return i == name_.size();
        const Char m = mask_[j];
        if (maskRest == 1 && m == Char('*'))
            return true;
        if (i == name_.size())
            return maskRest == 1 && m == Char('?');
        if (m == Char('*'))
            return matches(i, j + 1) || matches(i + 1, j);
        if (m == Char('?'))
            return matches(i, j + 1) || matches(i + 1, j + 1);
        return name_[i] == m && matches(i + 1, j + 1);
    }

    std::basic_string_view<Char> name_;
    std::basic_string_view<Char> mask_;
    std::vector<signed char>& memo_;
};

template <typename Char>
bool matchText(std::basic_string_view<Char> name, std::basic_string_view<Char> mask)
{
    std::vector<signed char> memo;
    return Matcher<Char>(name, mask, memo).matches(0, 0);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's lower-casing, which WildcardMatch applies; for ASCII text it is plain ASCII lower-casing.
void foldInto(std::string_view text, std::string& folded)
{
    if (isAscii(text)) {
        folded.resize(text.size());
        std::transform(text.begin(), text.end(), folded.begin(), asciiLower);
        return;
    }
    const QByteArray lowered = fromUtf8(text).toLower().toUtf8();
    folded.assign(lowered.constData(), static_cast<std::size_t>(lowered.size()));
}

// Characters as WildcardMatch compares them. Folded text holds no invalid UTF-8 unless it came in as ASCII.
std::u32string charactersOf(const std::string& folded)
{
    if (isAscii(folded))
        return std::u32string(folded.begin(), folded.end());
    return fromUtf8(folded).toStdU32String();
}

} // namespace

bool WildcardMatchChars(const char* Name, const char* Mask)
{
    return matchText<char>(Name ? Name : "", Mask ? Mask : "");
}

// Whole characters are compared, so `?` stands for one accented letter as it does for a plain one.
bool WildcardMatch(const QString& Name, const QString& Mask)
{
    const std::u32string name = Name.toLower().toStdU32String();
    const std::u32string mask = Mask.toLower().toStdU32String();
    return matchText<char32_t>(name, mask);
}

bool WildcardMatch(const std::string& Name, const std::string& Mask)
{
    return WildcardMask(Mask).Matches(WildcardName(Name));
}

void WildcardName::Assign(std::string_view name)
{
    own_.assign(name);
    Refer(own_);
}

void WildcardName::Refer(std::string_view name)
{
    raw_ = name;
    hasFolded_ = false;
    hasCharacters_ = false;
}

const std::string& WildcardName::Folded() const
{
    if (!hasFolded_) {
        foldInto(raw_, folded_);
        hasFolded_ = true;
    }
    return folded_;
}

const std::u32string& WildcardName::Characters() const
{
    if (!hasCharacters_) {
        characters_ = charactersOf(Folded());
        hasCharacters_ = true;
    }
    return characters_;
}

WildcardMask::WildcardMask(std::string_view mask)
{
    std::string folded;
    foldInto(mask, folded);
    const std::size_t wildcard = folded.find_first_of("*?");
    if (wildcard == std::string::npos) {
        kind_ = Kind::Exact;
        literal_ = std::move(folded);
    } else if (wildcard == 0 && folded[0] == '*' && folded.find_first_of("*?", 1) == std::string::npos) {
        kind_ = Kind::Suffix;
        literal_ = folded.substr(1);
        asciiLiteral_ = isAscii(literal_);
    } else {
        kind_ = Kind::General;
        characters_ = charactersOf(folded);
    }
}

// Both texts are folded the same way into UTF-8, where one text ends with another exactly when its
// characters end with the other's characters. Folding works character by character and takes ASCII to
// ASCII, so a name whose last bytes are ASCII ends in those bytes lowered, whatever comes before them: an
// ASCII byte that differs from the mask's there decides, and so does an ASCII end as long as the mask's.
bool WildcardMask::Matches(const WildcardName& name) const
{
    switch (kind_) {
    case Kind::Exact:
        return name.Folded() == literal_;
    case Kind::Suffix: {
        const std::size_t size = literal_.size();
        if (size == 0)
            return true;
        const std::string_view raw = name.raw_;
        if (asciiLiteral_ && raw.size() >= size) {
            // From the end, while the name is ASCII; the last byte alone turns most names away.
            const char* tail = raw.data() + (raw.size() - size);
            std::size_t i = size;
            for (; i > 0 && static_cast<unsigned char>(tail[i - 1]) < 0x80; --i)
                if (asciiLower(tail[i - 1]) != literal_[i - 1])
                    return false;
            if (i == 0)
                return true;
        }
        const std::string& folded = name.Folded();
        return folded.size() >= size && folded.back() == literal_.back()
            && folded.compare(folded.size() - size, size, literal_) == 0;
    }
    case Kind::General:
        break;
    }
    return Matcher<char32_t>(name.Characters(), characters_, name.scratch_).matches(0, 0);
}

char WildcardMask::LastAsciiByte() const
{
    if (kind_ == Kind::General || literal_.empty() || static_cast<unsigned char>(literal_.back()) >= 0x80)
        return 0;
    return literal_.back();
}

WildcardMaskList::WildcardMaskList(const std::vector<std::string>& masks)
{
    masks_.reserve(masks.size());
    for (const std::string& mask : masks)
        masks_.emplace_back(mask);
    for (std::size_t i = 0; i < masks_.size(); ++i) {
        all_.push_back(i);
        const char last = masks_[i].LastAsciiByte();
        for (int c = 0; c < 128; ++c)
            if (last == 0 || last == c)
                byLastByte_[c].push_back(i);
    }
}

// A name whose last byte is ASCII folds to a text that ends with that byte lowered; a mask whose folded
// text ends with another byte cannot match it.
std::size_t WildcardMaskList::FirstMatch(std::string_view name) const
{
    name_.Refer(name);
    const bool asciiEnd = !name.empty() && static_cast<unsigned char>(name.back()) < 0x80;
    const std::vector<std::size_t>& candidates = asciiEnd ? byLastByte_[static_cast<unsigned char>(asciiLower(name.back()))] : all_;
    for (const std::size_t i : candidates)
        if (masks_[i].Matches(name_))
            return i;
    return NoMatch;
}
