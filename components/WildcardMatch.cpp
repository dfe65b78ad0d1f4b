#include "components/WildcardMatch.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The matcher's rules are a recursion over the rests of name and mask. Its result depends only on where
// both rests begin, so each pair of positions is decided once: a mask full of `*` and `?` stays cheap.
template <typename Char>
class Matcher {
public:
    Matcher(std::basic_string_view<Char> name, std::basic_string_view<Char> mask)
        : name_(name), mask_(mask), memo_((name.size() + 1) * (mask.size() + 1), Unknown)
    {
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
    std::vector<signed char> memo_;
};

template <typename Char>
bool matchText(std::basic_string_view<Char> name, std::basic_string_view<Char> mask)
{
    return Matcher<Char>(name, mask).matches(0, 0);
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
    return WildcardMatch(QString::fromStdString(Name), QString::fromStdString(Mask));
}
