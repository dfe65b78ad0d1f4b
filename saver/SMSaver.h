#pragma once
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "saver/SMSlideSource.h"
#include "saver/SMSoundKit.h"
#include "saverbase/SaverFrm.h"
#include "saverbase/SlideLabels.h"
#include "saverbase/SlideShow.h"

class QLabel;
class QTimer;
class TKyv3DClockLabel;
class TKyv3DLabel;
class TKyvCustom3DLabel;
class TKyvFXImage;
class TSMGroup;
class TSMPictureList;
class TSMRegistry;

// Slidemere's full-screen slide show: the groups of the user's configuration, picture by picture (or a
// grid at a time) through the FX image's transitions, with caption, clock, picture sounds and each group's
// music. The slide show itself (order, loading, keys, mouse) is the shared controller's; the form adds the
// sound and music, the group timer, the wallpaper, the traces and the event log.
class TSMSaverForm : public TSaverForm {
    Q_OBJECT
public:
    // Shows the pictures of the list by the display settings, which it loads first. Without a sound kit the
    // form uses the system's players.
    TSMSaverForm(TSMRegistry& settings, TSMPictureList& pictures, QWidget* owner = nullptr,
                 std::unique_ptr<TSMSoundKit> sound = nullptr);
    ~TSMSaverForm() override;

    // Components.
    TKyvFXImage* PictureBox = nullptr;
    TKyv3DLabel* lblFilename = nullptr;
    TKyv3DClockLabel* ClockLabel = nullptr;
    QLabel* LoadingCap = nullptr;
    QTimer* tmSwitch = nullptr;
    QTimer* GroupTimer = nullptr;

    void GetRegistryValues();
    // Puts the label 8 pixels from the top or the bottom, at the left (0), centre (1) or right (2), and shows it.
    void ShowLabel(TKyvCustom3DLabel* label, const TLabelPlace& place);
    void NextGroup();

    // One switch: the next picture of every cell, a transition, the caption and the sound to follow.
    void multiSwitchTimer();
    void PictureBoxTransitionStart();
    void PictureBoxTransitionStop();
    void GroupTimerTimer();
    void MidiPlayerNotify();
    void PlayMusic();
    void StopMusic();

    void FormShow();
    void FormActivate();
    void FormKeyHandler(int key);
    void FormMouseMove();
    void FormMouseBtnHandler();
    void FormClose();

    int CurrentGroup() const { return source_.CurrentGroup(); }
    int LastPictureIndex() const { return slideShow_->LastIndex(); }
    const std::vector<int>& CellIndices() const { return slideShow_->CellIndices(); }
    bool Armed() const { return slideShow_->Armed(); }
    bool GroupsUsable() const { return slideShow_->Usable(); }
    bool GroupSwitchWaiting() const { return groupSwitchWaiting_; }
    bool Paused() const { return slideShow_->Paused(); }
    // Whether the run shows captions: only where the settings ask for them and the grid has one cell.
    bool ShowsCaption() const { return slideShow_->Options().ShowCaption; }
    // The sound chosen for the pictures of the last switch, played once they are shown.
    const std::string& PictureSound() const { return pictureSound_; }
    // True once the close was allowed (or the password accepted): nothing switches any more.
    bool Closing() const { return slideShow_->Closing() || passwordVerified; }
    // Where the wallpaper is saved on close.
    static std::string WallpaperPath();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildComponents();
    void LoadConfiguration();
    void ShowNoPictures();
    void ChooseSound();
    bool MusicPlays() const;
    void StartMusicIfIdle();
    void ChangeGroupForPageDown();
    void SaveWallpaper();
    void ReportWallpaperFailure(const std::string& reason);
    void WriteLastDisplayed();
    void SetTimerOn(QTimer* timer, bool on);
    void CentreLoadingCaption();

    TSMPictureList& pictureList_;
    TSMRegistry& settings_;
    TSMSlideSource source_;
    std::unique_ptr<TSlideShow> slideShow_;
    std::unique_ptr<TSlideLabels> labels_;
    std::string pictureSound_;
    bool ignoreNextMidiNotify_ = false;
    bool groupSwitchWaiting_ = false;
    std::unique_ptr<TSMSoundKit> sound_;
    bool closed_ = false;
    bool activated_ = false;
    // A switch has begun: the show has a place to remember when it closes.
    bool showStarted_ = false;
};
