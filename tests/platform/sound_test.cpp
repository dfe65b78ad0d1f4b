#include "platform/Sound.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void put16(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit tone of the given length.
std::string toneWav(int milliseconds)
{
    const int rate = 22050;
    const int samples = rate * milliseconds / 1000;
    std::string data;
    for (int i = 0; i < samples; ++i)
        put16(data, static_cast<int>(12000 * std::sin(2 * M_PI * 440.0 * i / rate)));
    std::string wav = "RIFF";
    put32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

// One short note, as a format-0 MIDI file.
std::string shortMidi()
{
    const std::string track = std::string("\x00\x90\x3C\x64", 4) + std::string("\x40\x80\x3C\x40", 4) +
                              std::string("\x00\xFF\x2F\x00", 4);
    std::string midi = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk";
    midi += static_cast<char>(0);
    midi += static_cast<char>(0);
    midi += static_cast<char>(0);
    midi += static_cast<char>(track.size());
    return midi + track;
}

// How long a sound may take to end before it counts as never ending: generous, as the machine may be loaded.
constexpr int kPatience = 20000;

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

// The disk driver writes everything the mixer produces to a file we can inspect.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        output_ = dir_.path() / "audio.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }

    bool outputHasSignal() const
    {
        std::ifstream in(output_, std::ios::binary);
        char byte;
        while (in.get(byte))
            if (byte != 0)
                return true;
        return false;
    }

    testsupport::TempDir dir_;
    std::filesystem::path output_;
};

TEST_F(SoundTest, PlayedSoundReachesTheOutput)
{
    const auto wav = dir_.write("tone.wav", toneWav(200));
    ASSERT_TRUE(platform::PlaySoundFile(wav.string()));
    EXPECT_TRUE(waitFor([] { return !platform::SoundPlaying(); }, kPatience));
    EXPECT_TRUE(outputHasSignal());
    platform::StopSounds();
}

TEST_F(SoundTest, MissingOrBrokenSoundIsNotPlayed)
{
    EXPECT_FALSE(platform::PlaySoundFile((dir_.path() / "absent.wav").string()));
    const auto broken = dir_.write("broken.wav", "RIFF\x10\x00\x00\x00WAVEjunk");
    EXPECT_FALSE(platform::PlaySoundFile(broken.string()));
    EXPECT_FALSE(platform::SoundPlaying());
}

TEST_F(SoundTest, StopSilencesTheSound)
{
    const auto wav = dir_.write("long.wav", toneWav(3000));
    ASSERT_TRUE(platform::PlaySoundFile(wav.string()));
    EXPECT_TRUE(platform::SoundPlaying());
    platform::StopSounds();
    EXPECT_FALSE(platform::SoundPlaying());
}

// The forms ready the players as they open, also when they will never play: that must not open the audio
// output, which on a machine without a sound card fills the terminal with the sound system's complaints.
// Ctest runs every test in a process of its own; in a process that has played before, it is open already.
TEST_F(SoundTest, ReadyingThePlayersLeavesTheAudioOutputClosedUntilSomethingPlays)
{
    if (platform::AudioOutputOpen())
        GTEST_SKIP() << "an earlier test of this process opened the audio output";
    platform::Mp3Player mp3;
    ASSERT_TRUE(mp3.Init());
    platform::MidiPlayer midi;
    EXPECT_FALSE(platform::AudioOutputOpen());
    ASSERT_TRUE(platform::PlaySoundFile(dir_.write("tone.wav", toneWav(50)).string()));
    EXPECT_TRUE(platform::AudioOutputOpen());
    platform::StopSounds();
}

// Starts the short MIDI piece with its completion notice counted in notices.
void playNoteWithNotice(platform::MidiPlayer& player, const testsupport::TempDir& dir, int& notices)
{
    player.OnNotify = [&notices] { ++notices; };
    player.FileName = dir.write("note.mid", shortMidi()).string();
    player.Open();
    player.Notify = true;
    player.Play();
}

TEST_F(SoundTest, MidiPieceNotifiesOnceWhenItEnds)
{
    platform::MidiPlayer player;
    int notices = 0;
    playNoteWithNotice(player, dir_, notices);
    EXPECT_TRUE(waitFor([&] { return notices > 0; }, kPatience));
    EXPECT_FALSE(player.IsPlaying());
    // Closing ends whatever could still notify; a second notice would be among the events posted by then.
    player.Close();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notices, 1);
}

TEST_F(SoundTest, StoppedMidiPieceStillDeliversItsNotice)
{
    platform::MidiPlayer player;
    int notices = 0;
    playNoteWithNotice(player, dir_, notices);
    player.Notify = false;
    player.Stop();
    player.Close();
    EXPECT_TRUE(waitFor([&] { return notices == 1; }, kPatience));
}

TEST_F(SoundTest, MidiFileThatIsNoMusicRaises)
{
    platform::MidiPlayer player;
    player.FileName = dir_.write("text.mid", "not music at all").string();
    EXPECT_THROW(player.Open(), std::runtime_error);
}

TEST_F(SoundTest, Mp3PlayerRefusesOtherMusic)
{
    platform::Mp3Player player;
    ASSERT_TRUE(player.Init());
    EXPECT_EQ(player.PlayerMode(), platform::Mp3Player::pmClosed);
    player.InputName = dir_.write("note.mid", shortMidi()).string();
    EXPECT_THROW(player.Open(), std::runtime_error);
    EXPECT_EQ(player.PlayerMode(), platform::Mp3Player::pmClosed);
}

} // namespace
