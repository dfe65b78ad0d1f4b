#include <gtest/gtest.h>

#include "components/WildcardMatch.h"

namespace {

struct Case {
    const char* name;
    const char* mask;
    bool matches;
};

constexpr Case kCases[] = {
    {"photo.jpg", "*.jpg", true},
    {"PHOTO.JPG", "*.jpg", true},
    {"photo.jpg", "*.JPG", true},
    {".jpg", "*.jpg", true},
    {"photo.jpeg", "*.jpg", false},
    {"photo.jpg.bak", "*.jpg", false},
    {"", "*", true},
    {"anything at all", "*", true},
    {"", "", true},
    {"a", "", false},
    {"", "?", true},
    {"a", "?", true},
    {"ab", "?", false},
    {"ac", "a?c", true},
    {"abc", "a?c", true},
    {"abbc", "a?c", false},
    {"a.jpg", "*.jp?", true},
    {"a.jp", "*.jp?", true},
    {"abc", "abc*", true},
    {"abc", "abc**", false},
    {"abc", "abc*?", false},
    {"abcd", "abc**", true},
    {"abcd", "abc*?", true},
    {"readme", "*.*", false},
    {"read.me", "*.*", true},
    {"", "**", false},
    {"", "a", false},
    {"abc", "abd", false},
    {"abc", "ab", false},
    {"ab", "abc", false},
    {"Été.PNG", "été.png", true},
    {"café.png", "caf?.png", true},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
};

TEST(WildcardMatch, CasesFollowTheMatchingRules)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(WildcardMatch(std::string(c.name), std::string(c.mask)), c.matches)
            << '"' << c.name << "\" against \"" << c.mask << '"';
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << '"' << c.name << "\" against \"" << c.mask << '"';
    }
}

TEST(WildcardMatch, CharsVersionIsCaseSensitive)
{
    EXPECT_TRUE(WildcardMatchChars("photo.jpg", "*.jpg"));
    EXPECT_FALSE(WildcardMatchChars("PHOTO.JPG", "*.jpg"));
    EXPECT_TRUE(WildcardMatchChars("", "?"));
}

} // namespace
