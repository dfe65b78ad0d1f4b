#pragma once
#include <QLabel>
#include <QTimer>
#include <memory>
#include <string>

#include "saverbase/SaverFrm.h"
#include "stub/Loader.h"
#include "stub/RandomPool.h"
#include "stub/SaverOptions.h"
#include "stub/SlideOrder.h"

class TKyvFXImage;
class TKyv3DLabel;
class TKyv3DClockLabel;

// The full-screen slide show of a standalone saver: the pictures of its own file with the snapshot's
// looks, the user's options from the INI file beside it, a caption and a clock. No sound, no music.
class TExpSaverForm : public TSaverForm {
    Q_OBJECT
public:
    // The running program's own file and options, unless given.
    explicit TExpSaverForm(QWidget* owner = nullptr, const std::string& saverFile = {},
                           const QString& optionsFile = {});
    ~TExpSaverForm() override;

    void FormShow();
    void FormActivate();
    void SwitchTimerTimer();
    void PicViewerTransitionStop();
    void FormKeyDown(int key);
    void FormMouseMove(const QPoint& globalPosition);
    void FormMouseBtnHandler();

    // For tests: the components and the state the switches leave.
    TKyvFXImage* PicViewer() const { return FPicViewer; }
    TKyv3DLabel* DescLabel() const { return FDescLabel; }
    TKyv3DClockLabel* ClockLabel() const { return FClockLabel; }
    QLabel* LoadLabel() const { return FLoadLabel; }
    QTimer* SwitchTimer() const { return FSwitchTimer; }
    const TSaverOptions& Options() const { return FOptions; }
    const TLoader& Loader() const { return FLoader; }
    int CurrentIndex() const { return FCurrentIndex; }
    bool Paused() const { return FPaused; }
    // The seed of the picture order, which the first switch takes from the clock unless set.
    void SetOrderSeedForTesting(std::uint32_t seed) { FOrderSeed = seed; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceLabels();
    void PlaceHorizontally(QWidget* label, int place, bool setAlignment);
    void Switch();

    TKyvFXImage* FPicViewer;
    QLabel* FLoadLabel;
    TKyv3DLabel* FDescLabel;
    TKyv3DClockLabel* FClockLabel;
    QTimer* FSwitchTimer;

    TLoader FLoader;
    TSaverOptions FOptions;
    TRandomPool FTransitionPool;
    std::unique_ptr<TSlideOrder> FOrder;
    std::uint32_t FOrderSeed = 0;
    int FCurrentIndex = -1;
    bool FPaused = false;
    bool FActivated = false;
    bool FSwitching = false;
    bool FClosing = false;
};
