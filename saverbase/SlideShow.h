#pragma once
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/random/linear_congruential.hpp>

#include "morsk/object_pool.h"
#include "piclib/SMSettings.h"

class TFXCellCutter;
class TKyvFXImageCore;
class TSlideSource;

// Where the two savers differ on purpose; everything else of the show is the same for both.
struct TSlideShowRules {
    // Display order 2: the picture shown last is shown again (true) or the show goes on after it (false).
    bool FromLastShowsItAgain = false;
    // Page Down closes the show (true), or takes the next group and steps on (false).
    bool PageDownCloses = false;
    // Mouse movement closes the show only once the first switch has handled its first cell.
    bool MouseWaitsForFirstPicture = true;
    // A picture that cannot be decoded leaves its cell empty (true), or leaves the show and the cells are
    // chosen again (false).
    bool FailedPictureLeavesCellEmpty = false;
    // When a transition starts the caption is hidden (true), or keeps its place with its text emptied (false).
    bool TransitionHidesCaption = false;
};

// The values of one run of a show, as the saver keeps them.
struct TSlideShowOptions {
    int DisplayTime = smsettings::DisplayTime.Default; // seconds
    // 0 random, 1 in order, 2 in order from the last displayed, 3 from a random one.
    int DisplayOrder = smsettings::DisplaySequence.Default;
    int LastDisplayed = smsettings::LastDisplayed.Default; // the picture shown last by an earlier run
    bool ShowCaption = false; // the show takes it only with one cell
    bool ShowClock = false;
    bool UseTransitions = false; // the show takes it only with an enabled transition
    std::array<std::uint8_t, 32> TransBits{}; // bit n - 1 enables transition n
};

// The slide show without a window: which pictures come in which order, how they are loaded into the cells
// of an FX image, which transition shows them, the caption, and what keys, the mouse and the timer do.
// The forms show it and add what is theirs alone (sound and music, the options file).
class TSlideShow : public QObject {
    Q_OBJECT
public:
    enum class TSwitchResult { Switched, NoPictures, Busy, Interrupted };
    enum class TKeyResult { Handled, Close };

    TSlideShow(TSlideSource& source, TKyvFXImageCore& image, const TSlideShowRules& rules, std::uint32_t seed);

    // Takes the run's values: the timer's interval, the caption with one cell only, the enabled transitions,
    // the first group and the start picture.
    void Setup(const TSlideShowOptions& options);

    // Switches pictures every display time while on.
    QTimer& SwitchTimer() { return switchTimer_; }
    // The first activation: the timer goes on. False when the show was already started or is closing.
    bool Start();
    // One switch: the next picture of every cell, of which the cell keeps only what it shows, and a
    // transition. Skipped while a transition runs, a switch is under way or the show is closing.
    TSwitchResult Switch();
    // Space pauses and resumes, Right and Down step and set the timer going (also while paused), Page Down
    // by the rules; any other key closes.
    TKeyResult Key(int key);
    // Whether a movement of the cursor by `moved` from its reference point closes the show.
    bool MouseMoveCloses(QPoint moved, int threshold, bool passwordDialogShowing) const;
    // From now on nothing switches: the timer stops and a running transition ends at its next frame.
    void Close();
    // Takes the next group in turn (in random order the group's own order starts afresh).
    void NextGroup();
    // Once the flag is set (a request to end the program), a picture's load under way stops between its
    // rows and the switch ends without showing anything new; the picture counts as neither shown nor broken.
    void StopLoadsWhen(const std::atomic<bool>* stop) { loadStop_ = stop; }

    // A cell at random, for what one picture of a switch stands for (Slidemere's sound).
    int RandomCell();

    bool Usable() const { return usable_; }
    bool Armed() const { return armed_; }
    bool Paused() const { return paused_; }
    bool Closing() const { return closing_; }
    bool Switching() const { return switching_; }
    // The run's values as the show took them.
    const TSlideShowOptions& Options() const { return options_; }
    bool UseTransitions() const { return options_.UseTransitions; }
    // The picture shown last (the last cell of the last switch), -1 before any.
    int LastIndex() const { return lastIndex_; }
    const std::vector<int>& CellIndices() const { return cellIndices_; }
    // The caption the last switch chose: the picture's description where the run shows a caption.
    const std::string& Caption() const { return caption_; }

    // A switch begins: the caption and the clock of the pictures before go, whatever the switch shows.
    std::function<void()> OnSwitchStart;
    // Before a switch loads its pictures (Slidemere's music).
    std::function<void()> OnBeforeLoad;
    // After a switch loaded its pictures, before the image shows them.
    std::function<void()> OnLoaded;
    // Page Down, before the step: the form changes the group (Slidemere).
    std::function<void()> OnPageDown;
    // No group can be shown: the timer has stopped.
    std::function<void()> OnNoPictures;
    // The current group changed.
    std::function<void()> OnGroupChanged;

private:
    void ChooseStartPicture();
    bool EnsureGroupWithPictures();
    bool LoadCells();
    void ChooseCell(int cell);
    bool LoadCell(int cell, TFXCellCutter& cutter);
    unsigned NextIndex();
    void SetTimerOn(bool on);
    TSwitchResult NoPictures();
    bool LoadsStopped() const;

    TSlideSource& source_;
    TKyvFXImageCore& image_;
    const TSlideShowRules rules_;
    TSlideShowOptions options_;
    QTimer switchTimer_;
    morsk::object_pool<unsigned> transitionPool_;
    boost::random::minstd_rand cellGenerator_;
    std::vector<int> cellIndices_;
    std::string caption_;
    int lastIndex_ = -1;
    bool usable_ = true;
    bool armed_ = false;
    bool paused_ = false;
    bool started_ = false;
    bool switching_ = false;
    bool closing_ = false;
    const std::atomic<bool>* loadStop_ = nullptr;
};
