#pragma once
#include <functional>
#include <string>

namespace platform {

// Sound effects and background music on the system's audio output, which is opened on first use.
// Without an audio device everything here quietly does nothing.

// Plays a WAV file asynchronously; a sound still playing is stopped first. False when it cannot play.
bool PlaySoundFile(const std::string& path);
// Stops the sound started by PlaySoundFile.
void StopSounds();
// True while a sound started by PlaySoundFile is still playing.
bool SoundPlaying();
// True while the audio output is open; only playing something opens it.
bool AudioOutputOpen();

// The MIDI music player. One piece plays at a time, shared with the MP3 player.
class MidiPlayer {
public:
    MidiPlayer();
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    std::string FileName;
    // When set at Play, OnNotify runs on the main thread once that piece ends, finished or stopped.
    bool Notify = false;
    std::function<void()> OnNotify;

    // Raises std::runtime_error when the file cannot be opened as music.
    void Open();
    void Play();
    void Stop();
    void Close();
    bool IsPlaying() const;

private:
    struct State;
    State* state_;
};

// The MP3 music player. Usable once Init found the MP3 decoder; the audio output opens with the first piece.
class Mp3Player {
public:
    enum Mode { pmClosed, pmOpened, pmReady, pmStopped, pmPlaying, pmPaused };

    Mp3Player();
    ~Mp3Player();
    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    // True when the MP3 decoder is ready. Leaves the audio output closed, so a player that is readied
    // but never plays costs no audio device.
    bool Init();
    void DeInit();
    bool Initialised() const { return initialised_; }

    std::string InputName;
    // Raises std::runtime_error when the file cannot be opened as MP3 music.
    void Open();
    void InitStream();
    void Play();
    void Stop();
    void Close();
    Mode PlayerMode() const;

private:
    struct State;
    State* state_;
    bool initialised_ = false;
};

} // namespace platform
