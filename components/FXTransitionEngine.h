#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <boost/random/linear_congruential.hpp>

#include "components/FXTransitionDispatch.h"
#include "components/FXTransitionScratch.h"

// The transition engine: runs one transition frame by frame from the shown image to the new one.
// Routines only compose frames; the clock, the screen, sleeping and message processing come from the host,
// so tests and tools can drive a run with a fake clock and record every frame.

using TFXGenerator = boost::random::minstd_rand;

// What the engine needs from its surroundings.
struct TFXHost {
    std::function<std::uint32_t()> Clock;                  // milliseconds; wraps at 2^32
    std::function<void(std::uint32_t milliseconds)> Sleep; // yields the processor between frames
    std::function<void(const QImage& frame)> ShowFrame;    // puts a finished frame on the screen
    std::function<void()> ProcessMessages;                 // runs waiting events, when asked to
};

// A steady millisecond clock, a thread sleep, and no screen or event loop.
TFXHost DefaultFXHost();

// Copies rectangle `from` of `source` to `to` in `target`; parts outside either image are clipped and an
// empty rectangle copies nothing. Source and target may be the same image, also where the two rectangles
// overlap. Both images must have the same 32-bit format for the fast path.
void FXCopyRect(QImage& target, QPoint to, const QImage& source, const QRect& from);

// Makes `snapshot` a copy of `source`, with pixels that start half a page (2 KiB) away from the source's
// within a 4 KiB page; its memory is kept when it already is such a copy. Two images whose pixels sit alike
// in their pages are slow to copy between with a small shift, each load waiting on a store just made to the
// same page offset; half a page apart, such copies run at full speed.
void FXSnapshot(QImage& snapshot, const QImage& source);

// Rectangle copies into one image, gathered and then made row by row: many narrow rectangles side by side
// then cost about one pass over the image instead of one pass each. Copies are made in the order they were
// added, so where two overlap the later one wins, as with FXCopyRect one after the other. A copy that reads
// the image it writes is gathered too when it keeps to its rows (each row then sees the copies made to it
// before, as one after the other); one that moves rows, or that needs a format conversion, is made at once,
// after those gathered before it.
class TFXRowCopies {
public:
    void Add(QImage& target, QPoint to, const QImage& source, const QRect& from);
    // Makes the gathered copies.
    void Run();

private:
    struct TCopy {
        int X;
        int Y;
        int Width;
        int Height;
        const uchar* Source; // the first pixel of the clipped source rectangle
        qsizetype SourceStride;
        bool Within; // the source is the target, in the same rows
    };
    QImage* target_ = nullptr;
    std::vector<TCopy> copies_;
};

// The rectangle with exclusive right and bottom edges (l, t, r, b); empty when r <= l or b <= t.
constexpr QRect FXRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0);
}

// The state one run of a routine works on. Work is what the screen shows and the routine's drawing
// surface, Curr the new image, Prev scratch for the old view. What routines keep between runs lives in
// `scratch` (the FX image's); a run given none keeps its own for its lifetime.
class TFXTransitionRun {
public:
    TFXTransitionRun(const TFXHost& host, QImage& work, const QImage& curr, QImage& prev, int transEffect,
                     int transSpeed, bool processMessages, const bool& cancelled, TFXGenerator& generator,
                     TFXScratch* scratch = nullptr);

    QImage& Work;
    const QImage& Curr;
    QImage& Prev;
    TFXGenerator& Generator;

    int Width() const { return Work.width(); }
    int Height() const { return Work.height(); }
    TFXScratch& Scratch() { return scratch_; }
    int TransEffect() const { return transEffect_; }
    int TransSpeed() const { return transSpeed_; }
    bool Cancelled() const { return cancelled_; }

    std::uint32_t StartTime() const { return startTime_; }
    std::uint32_t FrameTime() const { return frameTime_; }
    // Restarts the run's time, so that a routine's set-up does not count.
    void RestartClock();
    // Milliseconds from the start to the latest frame; a wrap of the clock does not disturb it.
    std::uint32_t Elapsed() const { return frameTime_ - startTime_; }
    // Elapsed x rate / 1000, truncated toward zero: the whole units a routine has reached.
    std::int64_t Progress(double ratePerSecond) const;

    // Puts Work on the screen, processes messages when asked to, sleeps 1 ms and reads the clock into the
    // frame time.
    void Flip();
    // Keeps the frame on the screen until `ms` have passed since the start, processing messages when asked
    // to; a cancel ends it early.
    void HoldUntilElapsed(std::uint32_t ms);
    // Puts Work on the screen without counting a frame.
    void ShowWork();
    // Copies rectangle r of Curr into the same rectangle of Work.
    void DupCurrToWork(const QRect& r);

    int Frames() const { return frames_; }

private:
    const TFXHost& host_;
    std::unique_ptr<TFXScratch> ownScratch_;
    TFXScratch& scratch_;
    int transEffect_;
    int transSpeed_;
    bool processMessages_;
    const bool& cancelled_;
    std::uint32_t startTime_ = 0;
    std::uint32_t frameTime_ = 0;
    int frames_ = 0;
};

using TFXRoutine = void (*)(TFXTransitionRun& run, const TFXRoutineArgs& args);
using TFXRoutineLookup = std::function<TFXRoutine(TFXRoutineId)>;

// Runs a transition from Work to Curr: starts the clock, dispatches the transition number to its routine
// (0, numbers above the catalogue and routines not present draw nothing) and, unless cancelled, completes
// Work with Curr and shows it. Work, Curr and Prev must share one size.
// Returns the number of frames the routine drew.
int RunTransition(TFXTransitionRun& run, const TFXRoutineLookup& lookup);

// The record six routine families share to compose slide frames.
class TSlideTransition {
public:
    // A wipe, slide-in, slide-out or push; any other manner draws nothing.
    explicit TSlideTransition(TFXManner manner) : manner_(manner) {}

    void SetBitmaps(QImage& work, const QImage& newImage, const QImage& oldImage);
    // Slide-out and push move the old picture (oldSource to oldDest); slide-in and push move the new one
    // (newSource to newDest); wipe and slide-out uncover `reveal` of the new picture in place.
    void DrawFrame(const QRect& oldDest, const QRect& oldSource, const QRect& newDest, const QRect& newSource,
                   const QRect& reveal);
    // Between BeginFrame and EndFrame the copies of every DrawFrame are gathered, and EndFrame makes them
    // row by row; outside, DrawFrame copies at once.
    void BeginFrame() { gathering_ = true; }
    void EndFrame();

private:
    void Copy(const QRect& to, const QImage& source, const QRect& from);

    TFXManner manner_;
    QImage* work_ = nullptr;
    const QImage* new_ = nullptr;
    const QImage* old_ = nullptr;
    bool gathering_ = false;
    TFXRowCopies frame_;
};
