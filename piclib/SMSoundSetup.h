#pragma once

// Readies the MP3 player of the slide show. Apart from the appliers, so that only a program that plays
// sound links the sound layer.

namespace platform {
class Mp3Player;
}

// Starts the MP3 decoder; the player counts as usable only when that succeeded (Initialised()).
void SetupSoundPlayer(platform::Mp3Player& player);
