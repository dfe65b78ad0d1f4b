#pragma once
#include <functional>
#include <memory>
#include <string>

// The sound the slide show makes: the MIDI player with its completion notice, the MP3 player, and the
// picture sounds. The slide show reaches them only through this class, so tests can listen in.
class TSMSoundKit {
public:
    virtual ~TSMSoundKit() = default;

    // Runs on the main thread when a MIDI piece that was started with notification on ends, whether it
    // finished or was stopped.
    std::function<void()> OnMidiNotify;

    // Notification for the next play command.
    virtual void SetMidiNotify(bool notify) = 0;
    // Opens the file as MIDI music; raises std::runtime_error when it cannot.
    virtual void OpenMidi(const std::string& fileName) = 0;
    virtual void PlayMidi() = 0;
    virtual void StopMidi() = 0;
    virtual void CloseMidi() = 0;
    virtual bool MidiPlaying() const = 0;

    // Readies the MP3 player; it is usable afterwards only when its decoder started.
    virtual void SetupMp3() = 0;
    virtual bool Mp3Usable() const = 0;
    virtual void ReleaseMp3() = 0;
    // Opens the file and its stream; raises std::runtime_error when it cannot.
    virtual void OpenMp3(const std::string& fileName) = 0;
    virtual void PlayMp3() = 0;
    virtual void StopMp3() = 0;
    virtual void CloseMp3() = 0;
    virtual bool Mp3Playing() const = 0;

    // Plays a sound file asynchronously.
    virtual void PlaySound(const std::string& fileName) = 0;
    // Stops every sound started with PlaySound.
    virtual void StopSounds() = 0;
};

// The system's players.
std::unique_ptr<TSMSoundKit> MakeSystemSoundKit();
