#pragma once
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "morsk/object_pool.h"
#include "piclib/SMLPicture.h"
#include "saverbase/SaverFrm.h"
#include "saver/SMSoundKit.h"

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
// music. Two timers drive it: the picture switch and the group switch.
class TSMSaverForm : public TSaverForm {
    Q_OBJECT
public:
    // Without a sound kit the form uses the system's players.
    explicit TSMSaverForm(QWidget* owner = nullptr, std::unique_ptr<TSMSoundKit> sound = nullptr);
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
    void PlaceLabel(TKyvCustom3DLabel* label, bool atTop, int place);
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

    int CurrentGroup() const { return currentGroup; }
    int LastPictureIndex() const { return lastPictureIndex; }
    const std::vector<int>& CellIndices() const { return cellIndices; }
    bool Armed() const { return armed; }
    bool GroupsUsable() const { return groupsUsable; }
    bool GroupSwitchWaiting() const { return groupSwitchWaiting; }
    bool Paused() const { return paused; }
    const TSMPicture& CurrentPicture() const { return currentPicture; }
    // True once the close was allowed (or the password accepted): nothing switches any more.
    bool Closing() const { return closing || passwordVerified; }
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
    class TBusyScope;

    void BuildComponents();
    void LoadConfiguration();
    void ChooseStartPicture();
    void ShowNoPictures();
    TSMGroup* Group();
    bool GroupHasPictures();
    bool FindGroupWithPictures();
    bool LoadCells();
    bool LoadCell(int cell, TSMGroup& group);
    unsigned NextPictureIndex(TSMGroup& group);
    void ChooseCaptionAndSound(TSMGroup& group);
    bool MusicPlays() const;
    void StartMusicIfIdle();
    void SaveWallpaper();
    void WriteLastDisplayed();
    void SetTimerOn(QTimer* timer, bool on);
    void CentreLoadingCaption();

    TSMPictureList& pictureList;
    TSMRegistry& settings;
    TSMPicture currentPicture;
    int currentGroup = 0;
    int lastPictureIndex = -1;
    bool armed = false;
    bool ignoreNextMidiNotify = false;
    bool groupSwitchWaiting = false;
    bool groupsUsable = true;
    bool paused = false;
    std::unique_ptr<TSMSoundKit> sound;
    morsk::object_pool<unsigned> transitionPool;
    std::vector<int> cellIndices;

    // A switch runs at most once at a time; nested message processing must not start another.
    bool switching = false;
    // Set when the close was allowed; from then on nothing switches.
    bool closing = false;
    bool closed = false;
    bool activated = false;
    // Work in progress below the event loop (a switch or a transition) that the form must outlive.
    int busyDepth = 0;
    bool deleteWhenIdle = false;
};
