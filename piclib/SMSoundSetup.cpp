#include "piclib/SMSoundSetup.h"

#include "platform/Sound.h"

void SetupSoundPlayer(platform::Mp3Player& player)
{
    // The decoder belongs to the sound layer, so there is no module file to look for first.
    player.Init();
}
