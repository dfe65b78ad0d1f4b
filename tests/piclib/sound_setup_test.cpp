#include <gtest/gtest.h>

#include "piclib/SMSoundSetup.h"
#include "platform/Sound.h"

namespace {

TEST(SoundSetup, SoundPlayerIsUsableExactlyWhenTheDecoderStarts)
{
    platform::Mp3Player player;
    ASSERT_FALSE(player.Initialised());
    SetupSoundPlayer(player);
    platform::Mp3Player reference;
    EXPECT_EQ(player.Initialised(), reference.Init());
}

} // namespace
