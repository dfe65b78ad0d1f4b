#include <iterator>
#include <string>
#include <vector>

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

// Names that try the shortcuts of prepared masks: letter case, characters that fold to ASCII or to more
// than one character, text that is not UTF-8.
const char* const kNames[] = {
    "photo.jpg", "PHOTO.JPG", "", "a", "X.K", "STRASSE.jpg", "a.jpg.png",
    "x.\xe2\x84\xaa", // the Kelvin sign, which folds to an ASCII k
    "\xc4\xb0.png", "i\xcc\x87.png", // a dotted capital I, which folds to two characters
    "\xc3\x89T\xc3\x89.PNG", // accented capitals
    "stra\u00dfe.JPG", // a sharp s
    "\xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3.png", // Greek capitals ending in a sigma
    "\xff\xfe.jpg", "\xc3.jpg", // no UTF-8
    "\xe6\x97\xa5\xe6\x9c\xac.JPEG", // no letter case
    "\xf0\x9f\x98\x80.png", // four bytes in one character
    "\xc7\x85.png", "\xef\xbd\x81.jpg", // a title-case digraph, a full-width letter
};

// Prepared masks take shortcuts (a folded name compared as bytes with a folded suffix); for every pairing of
// these names and masks they must decide as the plain match of whole characters does.
TEST(WildcardMatch, PreparedMasksDecideAsThePlainMatch)
{
    const char* masks[] = {
        "*.jpg", "*.JPG", "*.k", "*.png", "*", "", "?", "*.jp?", "?.png", "*.pnG", "*.*", "*?.png", "*SS*",
        "*.jpeg", "i\xcc\x87.png", "*\xc4\xb0.png", "*\xc3\xa9.png", "\xc3\x89T\xc3\xa9.png", "*\xff.jpg",
        "stra\u00dfe.jpg", "*\xc7\x86.png", "\xef\xbc\xa1.JPG", "*\xcf\x83.png",
    };
    for (const char* mask : masks) {
        const WildcardMask prepared(mask);
        for (const char* name : kNames) {
            const bool plain = WildcardMatch(QString::fromUtf8(name), QString::fromUtf8(mask));
            const std::string pair = '"' + std::string(name) + "\" against \"" + mask + '"';
            EXPECT_EQ(prepared.Matches(WildcardName(name)), plain) << pair;
            EXPECT_EQ(WildcardMatch(std::string(name), std::string(mask)), plain) << pair;
        }
    }

    // One name object serves many masks, and another name after it.
    WildcardName name("\xc3\x89t\xc3\xa9.JPG");
    EXPECT_TRUE(WildcardMask("*.jpg").Matches(name));
    EXPECT_TRUE(WildcardMask("?t?.jpg").Matches(name));
    name.Assign("plain.png");
    EXPECT_FALSE(WildcardMask("*.jpg").Matches(name));
    EXPECT_TRUE(WildcardMask("p*.p?g").Matches(name));
}

// A list tries a name only on the masks that can match a name ending as it does; what it gives must be the
// first mask that the plain match accepts, trying every mask in turn.
TEST(WildcardMatch, MaskListGivesTheFirstMaskThatMatches)
{
    const std::vector<std::vector<std::string>> lists = {
        {"*.jpg", "*.png", "*.jpeg", "*.wav"},
        {"*.k", "*.JPG", "?.png", "*", "*.png"},
        {"a", "*.pnG", "*\xc3\xa9.png", "*.jp?", "i\xcc\x87.png", "*SS*", "*.jpeg"},
        {"", "*\xcf\x83.png", "*\xff.jpg", "stra\u00dfe.jpg", "*\xc4\xb0.png", "*.*"},
        {},
    };
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    for (const char* more : {"photo.jpeg", "x.k", "X.K", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe_12.JPG", "a", ".png", "b.wav", "CAF\xc3\x89.PNG"})
        names.push_back(more);
    for (const std::vector<std::string>& masks : lists) {
        const WildcardMaskList list(masks);
        for (const std::string& name : names) {
            std::size_t expected = WildcardMaskList::NoMatch;
            for (std::size_t i = 0; i < masks.size() && expected == WildcardMaskList::NoMatch; ++i)
                if (WildcardMatch(QString::fromStdString(name), QString::fromStdString(masks[i])))
                    expected = i;
            EXPECT_EQ(list.FirstMatch(name), expected) << '"' << name << "\" against list " << &masks - lists.data();
        }
    }
}

TEST(WildcardMatch, CharsVersionIsCaseSensitive)
{
    EXPECT_TRUE(WildcardMatchChars("photo.jpg", "*.jpg"));
    EXPECT_FALSE(WildcardMatchChars("PHOTO.JPG", "*.jpg"));
    EXPECT_TRUE(WildcardMatchChars("", "?"));
}

} // namespace
