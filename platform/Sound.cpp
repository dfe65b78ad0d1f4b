#include "platform/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void MusicFinished();

// Opens the audio output once; every later call gives the same answer.
bool OpenAudio()
{
    static const bool open = [] {
        // The program's own handlers end it through its close path; SDL's would swallow the signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        if (std::filesystem::exists(kSoundFont))
            Mix_SetSoundFonts(kSoundFont);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_HookMusicFinished(&MusicFinished);
        return true;
    }();
    return open;
}

struct SoundSlot {
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
};
SoundSlot g_sound;

// Only one piece of music plays at a time; the player that started it hears when it ends.
struct MusicOwner {
    std::mutex lock;
    const void* owner = nullptr;
    std::function<void()> onEnd;
};
MusicOwner g_music;

void MusicFinished()
{
    // Called on the audio thread: hand the notice to the main thread.
    std::function<void()> onEnd;
    {
        std::lock_guard<std::mutex> guard(g_music.lock);
        onEnd.swap(g_music.onEnd);
        g_music.owner = nullptr;
    }
    if (onEnd && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), onEnd, Qt::QueuedConnection);
}

void ClaimMusic(const void* owner, std::function<void()> onEnd)
{
    std::lock_guard<std::mutex> guard(g_music.lock);
    g_music.owner = owner;
    g_music.onEnd = std::move(onEnd);
}

bool OwnsMusic(const void* owner)
{
    std::lock_guard<std::mutex> guard(g_music.lock);
    return g_music.owner == owner;
}

void HaltIfOwner(const void* owner)
{
    if (OwnsMusic(owner))
        Mix_HaltMusic(); // runs MusicFinished, which delivers any pending notice
}

// Loads a piece and checks that the decoder recognised it as the expected kind of music.
Mix_Music* LoadMusic(const std::string& path, Mix_MusicType type, const char* what)
{
    if (!OpenAudio())
        throw std::runtime_error(path + ": cannot open " + what + ": no audio output");
    Mix_Music* music = Mix_LoadMUSType_RW(SDL_RWFromFile(path.c_str(), "rb"), type, SDL_TRUE);
    if (!music)
        throw std::runtime_error(path + ": cannot open " + what + ": " + Mix_GetError());
    if (Mix_GetMusicType(music) != type) {
        Mix_FreeMusic(music);
        throw std::runtime_error(path + ": cannot open " + what + ": not that kind of file");
    }
    return music;
}

// The MIDI decoder accepts any bytes and stays silent; a standard MIDI file or an RMID wrapper is
// recognised by its header instead.
bool LooksLikeMidi(const std::string& path)
{
    char header[12] = {};
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file)
        return false;
    const size_t got = SDL_RWread(file, header, 1, sizeof header);
    SDL_RWclose(file);
    const std::string bytes(header, got);
    return bytes.rfind("MThd", 0) == 0 || (bytes.rfind("RIFF", 0) == 0 && bytes.substr(8, 4) == "RMID");
}

} // namespace

bool PlaySoundFile(const std::string& path)
{
    if (!OpenAudio())
        return false;
    StopSounds();
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk)
        return false;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        return false;
    }
    g_sound = {chunk, channel};
    return true;
}

bool AudioOutputOpen()
{
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
}

void StopSounds()
{
    if (!g_sound.chunk)
        return;
    Mix_HaltChannel(g_sound.channel);
    Mix_FreeChunk(g_sound.chunk);
    g_sound = {};
}

bool SoundPlaying()
{
    return g_sound.chunk && Mix_Playing(g_sound.channel) != 0;
}

// ---- MIDI ----

struct MidiPlayer::State {
    Mix_Music* music = nullptr;
};

MidiPlayer::MidiPlayer() : state_(new State) {}

MidiPlayer::~MidiPlayer()
{
    OnNotify = nullptr;
    Close();
    delete state_;
}

void MidiPlayer::Open()
{
    Close();
    if (!LooksLikeMidi(FileName))
        throw std::runtime_error(FileName + ": cannot open MIDI music: not a MIDI file");
    state_->music = LoadMusic(FileName, MUS_MID, "MIDI music");
}

void MidiPlayer::Play()
{
    if (!state_->music)
        return;
    std::function<void()> onEnd;
    if (Notify && OnNotify)
        onEnd = OnNotify;
    HaltIfOwner(this);
    ClaimMusic(this, onEnd);
    if (Mix_PlayMusic(state_->music, 0) != 0)
        MusicFinished();
}

// Stopping ends the piece; a notice asked for at Play is still delivered, as the caller expects.
void MidiPlayer::Stop()
{
    HaltIfOwner(this);
}

void MidiPlayer::Close()
{
    HaltIfOwner(this);
    if (state_->music) {
        Mix_FreeMusic(state_->music);
        state_->music = nullptr;
    }
}

bool MidiPlayer::IsPlaying() const
{
    return state_->music && OwnsMusic(this) && Mix_PlayingMusic() != 0;
}

// ---- MP3 ----

struct Mp3Player::State {
    Mix_Music* music = nullptr;
    Mode mode = pmClosed;
};

Mp3Player::Mp3Player() : state_(new State) {}

Mp3Player::~Mp3Player()
{
    DeInit();
    delete state_;
}

bool Mp3Player::Init()
{
    if (!initialised_)
        initialised_ = (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
    return initialised_;
}

void Mp3Player::DeInit()
{
    Close();
    initialised_ = false;
}

void Mp3Player::Open()
{
    Close();
    if (!initialised_)
        throw std::runtime_error(InputName + ": cannot open MP3 music: no MP3 decoder");
    state_->music = LoadMusic(InputName, MUS_MP3, "MP3 music");
    state_->mode = pmOpened;
}

void Mp3Player::InitStream()
{
    if (state_->music)
        state_->mode = pmReady;
}

void Mp3Player::Play()
{
    if (!state_->music)
        return;
    HaltIfOwner(this);
    ClaimMusic(this, nullptr);
    state_->mode = Mix_PlayMusic(state_->music, 0) == 0 ? pmPlaying : pmStopped;
}

void Mp3Player::Stop()
{
    HaltIfOwner(this);
    if (state_->music)
        state_->mode = pmStopped;
}

void Mp3Player::Close()
{
    HaltIfOwner(this);
    if (state_->music) {
        Mix_FreeMusic(state_->music);
        state_->music = nullptr;
    }
    state_->mode = pmClosed;
}

Mp3Player::Mode Mp3Player::PlayerMode() const
{
    if (state_->mode == pmPlaying && !(OwnsMusic(this) && Mix_PlayingMusic() != 0))
        return pmStopped; // the piece has ended by itself
    return state_->mode;
}

} // namespace platform
