#include "saver/SMSoundKit.h"

#include "piclib/SMSoundSetup.h"
#include "platform/Sound.h"

namespace {

class SystemSoundKit : public TSMSoundKit {
public:
    SystemSoundKit()
    {
        // The notice is delivered later through the event loop; it must not reach a kit that is gone.
        midi_.OnNotify = [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock() && OnMidiNotify)
                OnMidiNotify();
        };
    }

    void SetMidiNotify(bool notify) override { midi_.Notify = notify; }
    void OpenMidi(const std::string& fileName) override
    {
        midi_.FileName = fileName;
        midi_.Open();
    }
    void PlayMidi() override { midi_.Play(); }
    void StopMidi() override { midi_.Stop(); }
    void CloseMidi() override
    {
        midi_.Close();
        midi_.FileName.clear();
    }
    bool MidiPlaying() const override { return midi_.IsPlaying(); }

    void SetupMp3() override { SetupSoundPlayer(mp3_); }
    bool Mp3Usable() const override { return mp3_.Initialised(); }
    void ReleaseMp3() override { mp3_.DeInit(); }
    void OpenMp3(const std::string& fileName) override
    {
        mp3_.InputName = fileName;
        mp3_.Open();
        mp3_.InitStream();
    }
    void PlayMp3() override { mp3_.Play(); }
    void StopMp3() override { mp3_.Stop(); }
    void CloseMp3() override
    {
        mp3_.Close();
        mp3_.InputName.clear();
    }
    bool Mp3Playing() const override { return mp3_.PlayerMode() == platform::Mp3Player::pmPlaying; }

    void PlaySound(const std::string& fileName) override { platform::PlaySoundFile(fileName); }
    void StopSounds() override { platform::StopSounds(); }

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    platform::MidiPlayer midi_;
    platform::Mp3Player mp3_;
};

} // namespace

std::unique_ptr<TSMSoundKit> MakeSystemSoundKit()
{
    return std::make_unique<SystemSoundKit>();
}
