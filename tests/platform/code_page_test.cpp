#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, AnsiTextBecomesUtf8AndUtf8StaysAsItIs)
{
    struct Case {
        const char* trait;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"plain ASCII", "C:\\Photos\\Sea.jpg", "C:\\Photos\\Sea.jpg"},
        {"Latin-1 range", "Caf\xE9 Z\xFCrich \xFF", "Caf\xC3\xA9 Z\xC3\xBCrich \xC3\xBF"},
        {"the code page's own letters", "\x80 \x8A\x9C \x93quoted\x94 \x96", "\xE2\x82\xAC \xC5\xA0\xC5\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93"},
        {"unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"valid UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"an overlong form is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"a cut-off sequence is no UTF-8", "ab\xC3", "ab\xC3\x83"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::AnsiTextToUtf8(c.bytes), c.utf8) << c.trait;
    EXPECT_EQ(platform::Windows1252ToUtf8("Caf\xC3\xA9"), "Caf\xC3\x83\xC2\xA9") << "always the code page";
}

} // namespace
