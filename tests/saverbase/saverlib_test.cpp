/*
 * Tests the saver's command-line handling, its number conversion, its cached mode and its platform
 * query. The mode comes from the first argument's letter. The parent window comes either from text
 * after a colon or from a second argument, and a second-argument number is accepted only when the
 * supplied existence check says the window exists. WindowNumberFromText accepts 32-bit values,
 * including negatives read as two's complement. GetSaverMode keeps a known mode once found.
 * GetPlatform follows the platform family set for testing.
 */
#include "platform/SaverServices.h"
#include "saverbase/Saverlib.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// All bits set. No case expects this window number, so it marks the cases where ParseParentWindow
// must throw ConvertError.
constexpr WId kThrows = ~WId{0};

struct CommandLineCase {
    QStringList arguments;
    SaverMode mode;
    WId parentWindow; // kThrows: the window number is not a number
};

// Windows 1234 and 77 exist; every other number names no window.
bool WindowExists(WId window)
{
    // Passed to ParseParentWindow, which takes a second-argument number only if this returns true.
    return window == 1234 || window == 77;
}

TEST(SaverCommandLine, ModeAndParentWindow)
{
    // A single leading / or - is skipped and letter case ignored. No letter means Configure, s
    // means Run ("saver" starts with s), and an unknown letter, or a second slash, gives None.
    // Numbers may be decimal or 0x hex. A second-argument window that does not exist (999), or a
    // third argument, gives 0. Text after a colon is taken without the check. Malformed text,
    // signs, spaces, an empty number or 2^32 throw.
    const CommandLineCase cases[] = {
        {{}, SaverMode::Configure, 0},
        {{""}, SaverMode::Configure, 0},
        {{"/"}, SaverMode::Configure, 0},
        {{"-"}, SaverMode::Configure, 0},
        {{"/c"}, SaverMode::Configure, 0},
        {{"c"}, SaverMode::Configure, 0},
        {{"/c:5678"}, SaverMode::Configure, 5678},
        {{"/S"}, SaverMode::Run, 0},
        {{"-s"}, SaverMode::Run, 0},
        {{"saver"}, SaverMode::Run, 0},
        {{"/a", "1234"}, SaverMode::ChangePassword, 1234},
        {{"-A"}, SaverMode::ChangePassword, 0},
        {{"/p", "1234"}, SaverMode::Preview, 1234},
        {{"-P", "77"}, SaverMode::Preview, 77},
        {{"/p", "0x4d2"}, SaverMode::Preview, 1234},
        {{"/p", "0X4D2"}, SaverMode::Preview, 1234},
        {{"/p", "999"}, SaverMode::Preview, 0},   // two arguments: the window must exist
        {{"/p:999"}, SaverMode::Preview, 999},     // after a colon it is taken as given
        {{"/p:0x3e7"}, SaverMode::Preview, 999},
        {{"/p", "0"}, SaverMode::Preview, 0},
        {{"/p"}, SaverMode::Preview, 0},
        {{"/p", "1234", "x"}, SaverMode::Preview, 0},
        {{"/p:1234:5"}, SaverMode::Preview, kThrows},
        {{"/p:abc"}, SaverMode::Preview, kThrows},
        {{"/p", "abc"}, SaverMode::Preview, kThrows},
        {{"/p", ""}, SaverMode::Preview, kThrows},
        {{"/p:"}, SaverMode::Preview, kThrows},
        {{"/p", "12x"}, SaverMode::Preview, kThrows},
        {{"/p", " 12"}, SaverMode::Preview, kThrows},
        {{"/p", "+12"}, SaverMode::Preview, kThrows},
        {{"/p", "0x"}, SaverMode::Preview, kThrows},
        {{"/p", "0x-5"}, SaverMode::Preview, kThrows},
        {{"/p", "4294967296"}, SaverMode::Preview, kThrows},
        {{"/X"}, SaverMode::None, 0},
        {{"q"}, SaverMode::None, 0},
        {{"//s"}, SaverMode::None, 0},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(ParseSaverMode(c.arguments), c.mode);
        // kThrows cases expect an exception rather than a value.
        if (c.parentWindow == kThrows)
            EXPECT_THROW(ParseParentWindow(c.arguments, WindowExists), ConvertError);
        else
            EXPECT_EQ(ParseParentWindow(c.arguments, WindowExists), c.parentWindow);
    }
}

TEST(SaverCommandLine, WindowNumbersCoverThirtyTwoBits)
{
    // The full unsigned range is accepted. Negatives down to -2^31 map by two's complement: -1
    // becomes 0xFFFFFFFF and -2147483648 becomes 0x80000000, while one below that throws.
    EXPECT_EQ(WindowNumberFromText("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(WindowNumberFromText("0xffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(WindowNumberFromText("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(WindowNumberFromText("-2147483648"), 0x80000000u);
    EXPECT_THROW(WindowNumberFromText("-2147483649"), ConvertError);
    try {
        WindowNumberFromText("abc");
        FAIL() << "no conversion error";
    } catch (const ConvertError& error) {
        // The error text quotes the input as given.
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

// A mode is kept once known; an unknown letter is read again on every call.
TEST(SaverCommandLine, KnownModeIsKept)
{
    // None is not cached, so the later /s is read. Run is cached, so the following /c is ignored.
    SetSaverArguments({"/X"});
    EXPECT_EQ(GetSaverMode(), SaverMode::None);
    SetSaverArguments({"/s"});
    EXPECT_EQ(GetSaverMode(), SaverMode::Run);
    SetSaverArguments({"/c"});
    EXPECT_EQ(GetSaverMode(), SaverMode::Run);
}

TEST(SaverPreview, EndsAtOnceWithoutAnXWindow)
{
    // No window numbered 1234 exists here, so the parent comes back as 0. The RunPreview calls
    // must then return rather than block.
    SetSaverArguments({"/p", "1234"});
    EXPECT_EQ(GetParentWindow(), 0u);
    RunPreview(0, 100);
    RunPreview(1234, 100);
}

TEST(SaverPlatform, FollowsThePlatformFamily)
{
    // The family starts as NT here and is set back to NT at the end, so later tests see the same
    // state.
    EXPECT_EQ(GetPlatform(), Platform::NT);
    platform::SetPlatformFamilyForTesting(platform::PlatformFamily::Other);
    EXPECT_EQ(GetPlatform(), Platform::Other);
    platform::SetPlatformFamilyForTesting(platform::PlatformFamily::NT);
}

} // namespace
