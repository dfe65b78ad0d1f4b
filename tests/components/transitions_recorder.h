#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"
#include "support/SolidImage.h"

using testsupport::Solid;

// Runs one transition through the routine table with a clock that moves only while the engine sleeps, and
// keeps every frame the routine shows, with the final one.
struct TransitionRecorder {
    std::uint32_t start = 7000;
    std::uint32_t step = 10;
    int speed = 5;
    int cancelAfter = -1; // frames shown before a cancel arrives; -1 never
    QRgb scratch = 0xFF00FF00; // what Prev holds before the run, so a routine that reads it unset is seen

    std::vector<QImage> frames;
    QImage work;

    void Run(int effect, const QImage& old, const QImage& fresh)
    {
        frames.clear();
        std::uint32_t now = start;
        bool cancelled = false;
        TFXHost host;
        host.Clock = [&] { return now; };
        host.Sleep = [&](std::uint32_t) { now += step; };
        host.ShowFrame = [&](const QImage& frame) {
            frames.push_back(frame.copy());
            // A routine that never ends is stopped here and shows up as an unfinished run.
            if ((cancelAfter >= 0 && static_cast<int>(frames.size()) >= cancelAfter) || frames.size() > 5000)
                cancelled = true;
        };
        host.ProcessMessages = [] {};
        work = old.copy();
        QImage prev(old.size(), old.format());
        prev.fill(scratch);
        TFXGenerator generator(1);
        TFXTransitionRun run(host, work, fresh, prev, effect, speed, true, cancelled, generator);
        RunTransition(run, &RoutineFor);
    }

    // The position a routine pacing itself at `rate` units per second drew in frame `index`.
    std::int64_t PositionOfFrame(std::size_t index, double rate) const
    {
        return static_cast<std::int64_t>(static_cast<double>(index * step) * rate / 1000.0);
    }
};

// Pixels of `frame` equal to `color`.
inline int CountColor(const QImage& frame, QRgb color)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            count += frame.pixel(x, y) == color ? 1 : 0;
    return count;
}

// Between two solid pictures a transition starts at the old one, only ever shows the two colours, never takes
// back new picture it has shown, ends at the new one, and at a usual size takes 4 / speed seconds.
// The new picture may come in another pixel format than the shown one.
inline void ExpectSolidRun(int effect, int w, int h, int speed = 5,
                           QImage::Format newFormat = QImage::Format_RGB32)
{
    constexpr QRgb Old = 0xFF203040;
    constexpr QRgb New = 0xFFC0A080;
    TransitionRecorder recorder;
    recorder.speed = speed;
    recorder.Run(effect, Solid(w, h, Old), Solid(w, h, New).convertToFormat(newFormat));
    const auto& frames = recorder.frames;
    SCOPED_TRACE(testing::Message() << "transition " << effect << " at " << w << "x" << h);
    ASSERT_GE(frames.size(), 2u);
    ASSERT_LE(frames.size(), 5000u) << "the run did not end";
    EXPECT_EQ(frames.front(), Solid(w, h, Old)) << "the first frame shows the old picture";
    EXPECT_EQ(frames.back(), Solid(w, h, New));
    EXPECT_EQ(recorder.work, Solid(w, h, New));
    int shown = 0;
    bool mixed = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int fresh = CountColor(frames[i], New);
        ASSERT_EQ(fresh + CountColor(frames[i], Old), w * h) << "foreign colour in frame " << i;
        ASSERT_GE(fresh, shown) << "new picture taken back in frame " << i;
        shown = fresh;
        mixed = mixed || (fresh > 0 && fresh < w * h);
    }
    if (w >= 16 && h >= 16) {
        EXPECT_TRUE(mixed) << "no frame between the pictures";
        const int expected = 4000 / speed / static_cast<int>(recorder.step);
        EXPECT_NEAR(static_cast<int>(frames.size()) - 1, expected, 3) << "frames drawn";
    }
}

// A cancel arriving with the third frame ends the run there, the partial frame staying in place.
inline void ExpectCancelKeepsPartialFrame(int effect)
{
    TransitionRecorder recorder;
    recorder.cancelAfter = 3;
    const QImage fresh = Solid(64, 48, 0xFFC0A080);
    recorder.Run(effect, Solid(64, 48, 0xFF203040), fresh);
    SCOPED_TRACE(testing::Message() << "transition " << effect);
    EXPECT_EQ(recorder.frames.size(), 3u);
    EXPECT_EQ(recorder.work, recorder.frames.back());
    EXPECT_NE(recorder.work, fresh);
}

// Every run of `effects` at a usual size and at degenerate ones.
inline void ExpectSolidRuns(const std::vector<int>& effects)
{
    struct Size { int w, h, speed; };
    // A speed of 0 never reaches the control, which keeps 1 to 10; a run given one must still end.
    const Size sizes[] = {{64, 48, 5}, {37, 23, 1}, {1, 1, 10}, {1, 300, 10}, {300, 1, 10}, {2, 2, 10}, {3, 5, 10},
                          {5, 4, 0}};
    for (int effect : effects) {
        for (const auto& s : sizes)
            ExpectSolidRun(effect, s.w, s.h, s.speed);
        ExpectSolidRun(effect, 40, 30, 5, QImage::Format_RGB888);
        ExpectCancelKeepsPartialFrame(effect);
    }
}

// Whether pixel (x, y) shows the new picture in the frame drawn at `position`.
using NewRegionRule = std::function<bool(int x, int y, int position)>;

// Between two solid pictures, every frame but the final one shows the new picture exactly where `isNew`
// says within `checked` (all of the frame when empty), for the position the routine reached at that frame
// (extent x speed / 4 x factor units per second).
inline void ExpectNewRegion(int effect, int w, int h, int extent, double factor, const NewRegionRule& isNew,
                            QRect checked = {})
{
    checked = checked.isEmpty() ? QRect(0, 0, w, h) : checked.intersected(QRect(0, 0, w, h));
    constexpr QRgb New = 0xFFC0A080;
    TransitionRecorder recorder;
    recorder.Run(effect, Solid(w, h, 0xFF203040), Solid(w, h, New));
    const double rate = static_cast<double>(extent) * recorder.speed * 0.25 * factor;
    ASSERT_GE(recorder.frames.size(), 2u) << effect;
    for (std::size_t k = 0; k + 1 < recorder.frames.size(); ++k) {
        const int position = static_cast<int>(recorder.PositionOfFrame(k, rate));
        const QImage& frame = recorder.frames[k];
        for (int y = checked.top(); y <= checked.bottom(); ++y)
            for (int x = checked.left(); x <= checked.right(); ++x)
                if ((frame.pixel(x, y) == New) != isNew(x, y, position)) {
                    ADD_FAILURE() << "transition " << effect << " frame " << k << " position " << position
                                  << ": pixel " << x << "," << y << " shows the wrong picture";
                    return;
                }
    }
}

// A picture whose column x holds the value base + x, so a frame tells which column of which picture it shows.
inline QImage ColumnCoded(int w, int h, int base)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(base + x));
    return image;
}

inline int CodeAt(const QImage& frame, int x, int y = 0)
{
    return static_cast<int>(frame.pixel(x, y) & 0xFFFFFF);
}
