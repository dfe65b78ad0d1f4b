#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <boost/noncopyable.hpp>

#include "components/FXTransitionCatalogue.h"
#include "components/FXTransitionEngine.h"
#include "components/KyvFXImageTypes.h"
#include "components/KyvFXPicList.h"
#include "platform/TColor.h"

class QObject;
class QPainter;
struct TFXImageLayout;
class TKyvFXImage;
class TKyvFrame;
class TKyvGradient;

// The FX image without a window: pictures of a picture list in a grid of cells over a gradient background,
// placed, stretched, resampled and framed, and every change shown through a transition. It draws into
// off-screen images only: Work is what the screen shows, Curr the target of a transition, Prev the
// routines' scratch. The screen, the clock, sleeping and message processing are the host's (Host()).
class TKyvFXImageCore : boost::noncopyable {
public:
    explicit TKyvFXImageCore(TKyvFXImage* owner = nullptr, QObject* gradientOwner = nullptr);
    virtual ~TKyvFXImageCore();

    // The surroundings: Clock, Sleep, ShowFrame (called by every transition frame) and ProcessMessages
    // (called by every frame while ProcessMessages is on). Defaults: a steady clock, a thread sleep, no screen.
    TFXHost& Host() { return host_; }
    // Asks the screen for a repaint of Work when a change was drawn without a transition.
    std::function<void()> OnInvalidate;
    // Told when the image gives itself a new size (auto size), so a window can follow.
    std::function<void(int width, int height)> OnSizeChanged;
    // Where transition numbers find their routines; the routine table unless replaced.
    void SetRoutineLookup(TFXRoutineLookup lookup) { routineLookup_ = std::move(lookup); }

    // Fired around every change that shows pictures, with or without a transition.
    std::function<void(TKyvFXImageCore& sender)> OnTransitionStart;
    std::function<void(TKyvFXImageCore& sender)> OnTransitionStop;

    // The control's size; the grid is laid out over it. Negative sizes count as 0.
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    // Takes a new size and renders Work for it. During a change the new size is kept and taken as soon as
    // the change has ended; the result says whether it was taken at once.
    bool Resize(int width, int height);

    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) { SetOption(0, value); }
    bool GetKeepAspect() const { return keepAspect_; }
    void SetKeepAspect(bool value) { SetOption(1, value); }
    bool GetProcessMessages() const { return processMessages_; }
    void SetProcessMessages(bool value) { SetOption(2, value); }
    // 0 AutoSize, 1 KeepAspect, 2 ProcessMessages; all but ProcessMessages re-render a loaded image.
    void SetOption(int index, bool value);

    // The gradient's first colour, or clBtnFace when it has none.
    platform::TColor GetColor() const;
    void SetColor(platform::TColor value);
    bool GetDrawing() const { return drawing_; }
    TKyvGradient& GetGradient() { return *gradient_; }
    TKyvFrame& GetFrame() { return *frame_; }
    TKyvFXPictureList& GetPictureList() { return *pictureList_; }

    // The picture of item 0; an empty item is added first when the list is empty.
    const QImage& GetPicture();
    void SetPicture(const QImage& value);

    TKyvFXImagePosition GetPosition() const { return position_; }
    void SetPosition(TKyvFXImagePosition value);
    TKyvFXImageStretch GetStretch() const { return stretch_; }
    void SetStretch(TKyvFXImageStretch value);
    int GetStretchPercent() const { return stretchPercent_; }
    void SetStretchPercent(int value); // clamped to 1..100
    TKyvFXStretchFilter GetStretchFilter() const { return stretchFilter_; }
    void SetStretchFilter(TKyvFXStretchFilter value);
    float GetStretchRadius() const { return stretchRadius_; }
    void SetStretchRadius(float value); // negative values are ignored; 0 is the filter's own radius
    TFXTransition GetTransEffect() const { return transEffect_; }
    void SetTransEffect(TFXTransition value) { transEffect_ = value; }
    bool GetTransInProgress() const { return transInProgress_; }
    int GetTransSpeed() const { return transSpeed_; }
    void SetTransSpeed(int value); // clamped to 1..10
    int GetFrameOverlap() const { return frameOverlap_; }
    void SetFrameOverlap(int value); // negative values are ignored
    int GetPictureRows() const { return pictureRows_; }
    int GetPictureCols() const { return pictureCols_; }
    void SetPictureRows(int value) { SetPictureGrid(0, value); }
    void SetPictureCols(int value) { SetPictureGrid(1, value); }
    // 0 rows, 1 columns; values below 1 are ignored. The picture list follows with one re-render.
    void SetPictureGrid(int index, int value);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // The re-render entry; dropped while updating or while a change is being shown.
    void PictureChanged(void* sender = nullptr);
    // True when some item holds a picture with a width and a height.
    bool PictureLoaded() const;
    // Ends a running transition at its next frame, leaving the frame it was at.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Renders pending changes, then replaces the file with Work as a 24-bit BMP file, whole or not at all;
    // std::runtime_error on failure.
    void SaveToFile(const QString& fileName);
    void DupCurrToWork(const QRect& r);

    // Copies the clip rectangle of Work to a painter, rendering pending updates first.
    void Paint(QPainter& painter, const QRect& clip);

    // Rendering.
    void FillBackground(QImage& bitmap) const;
    void InitBitmap(QImage& bitmap) const;
    QRect DestRect(const QRect& cell, int index);
    void LoadBitmap(QImage& bitmap);
    // What decides where each cell's picture goes and how it is drawn, as the image stands now.
    TFXImageLayout Layout() const;
    // Draws one picture onto `target` of `bitmap` as the rendering does: resampled by the stretch filter, or
    // stretched plainly.
    void DrawPicture(QImage& bitmap, const QImage& picture, const QRect& target);

    const QImage& Work() const { return work_; }
    const QImage& Curr() const { return curr_; }
    const QImage& Prev() const { return prev_; }
    TFXGenerator& Generator() { return generator_; }

protected:
    // Runs the transition of TransEffect from Work to Curr between the start and stop events.
    virtual void DoTransition();
    void DoTransitionStart();
    void DoTransitionStop();

private:
    class TChangeScope;
    class TShowScope;

    void SetSize(QSize size);
    void ApplyPendingSize();
    void Invalidate();
    void ReRenderIfLoaded();

    TFXHost host_;
    TFXRoutineLookup routineLookup_;
    std::unique_ptr<TKyvGradient> gradient_;
    std::unique_ptr<TKyvFrame> frame_;
    std::unique_ptr<TKyvFXPictureList> pictureList_;

    QSize size_{0, 0};
    std::optional<QSize> pendingSize_;
    bool autoSize_ = false;
    bool drawing_ = false;
    bool keepAspect_ = true;
    bool processMessages_ = false;
    bool transInProgress_ = false;
    TKyvFXImagePosition position_ = fxTopLeft;
    TKyvFXImageStretch stretch_ = fxNone;
    int stretchPercent_ = 100;
    TKyvFXStretchFilter stretchFilter_ = filtOriginal;
    float stretchRadius_ = 0;
    TFXTransition transEffect_ = fxtNone;
    int transSpeed_ = 5;
    int frameOverlap_ = 0;
    int pictureRows_ = 1;
    int pictureCols_ = 1;

    int updateCount_ = 0;
    bool changing_ = false;
    bool cancelled_ = false;

    QImage curr_;
    QImage work_;
    QImage prev_;
    TFXScratch scratch_; // what the transition routines keep between this image's runs
    TFXGenerator generator_;
};
