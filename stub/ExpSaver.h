#pragma once
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "saverbase/SaverFrm.h"
#include "saverbase/SlideLabels.h"
#include "saverbase/SlideShow.h"
#include "stub/Loader.h"
#include "stub/SaverFileSource.h"
#include "stub/SaverOptions.h"

class TKyvFXImage;
class TKyv3DLabel;
class TKyv3DClockLabel;

// The full-screen slide show of a standalone saver: the pictures of its own file with the snapshot's
// looks, the user's options from the INI file beside it, a caption and a clock. No sound, no music. The
// slide show itself is the shared controller's; the form adds the loader and the options file.
class TExpSaverForm : public TSaverForm {
    Q_OBJECT
public:
    // The running program's own file and options, unless given; a seed of 0 takes a fresh one.
    explicit TExpSaverForm(QWidget* owner = nullptr, const std::string& saverFile = {},
                           const QString& optionsFile = {}, std::uint32_t seed = 0);
    ~TExpSaverForm() override;

    void FormShow();
    void FormActivate();
    void SwitchTimerTimer();
    void PicViewerTransitionStart();
    void PicViewerTransitionStop();
    void FormKeyDown(int key);
    void FormMouseMove(const QPoint& globalPosition);
    void FormMouseBtnHandler();

    // For tests: the components and the state the switches leave.
    TKyvFXImage* PicViewer() const { return picViewer_; }
    TKyv3DLabel* DescLabel() const { return descLabel_; }
    TKyv3DClockLabel* ClockLabel() const { return clockLabel_; }
    QLabel* LoadLabel() const { return loadLabel_; }
    QTimer* SwitchTimer() const { return &slideShow_->SwitchTimer(); }
    const TSaverOptions& Options() const { return options_; }
    const TLoader& Loader() const { return loader_; }
    int CurrentIndex() const { return slideShow_->LastIndex(); }
    bool Paused() const { return slideShow_->Paused(); }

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
    void BuildComponents();
    TSlideShowOptions ShowOptions() const;

    TKyvFXImage* picViewer_;
    QLabel* loadLabel_;
    TKyv3DLabel* descLabel_;
    TKyv3DClockLabel* clockLabel_;
    TSlideLabels labels_;

    TLoader loader_;
    TSaverOptions options_;
    std::unique_ptr<TSaverFileSource> source_;
    std::unique_ptr<TSlideShow> slideShow_;
    bool closing_ = false;
    // A switch has begun: the show has a place to remember when it closes.
    bool showStarted_ = false;
};
