#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <QImage>
#include <gtest/gtest.h>

#include "components/KyvFXImageCore.h"
#include "transitions_recorder.h"

namespace {

// A picture in which every pixel differs from its neighbours and from the other pictures' pixels.
QImage Pattern(int w, int h, std::uint32_t seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xFF000000u | ((static_cast<std::uint32_t>(x * 31 + y * 17) * 2654435761u) ^ seed));
    return image;
}

// An FX image that shows `first`, then changes to `second` through a transition, on a clock that moves
// only while it sleeps, keeping every frame of the change.
class TRecordedImage {
public:
    TRecordedImage(int effect, const QImage& first, const QImage& second) : second_(second)
    {
        image_.Host().Clock = [this] { return now_; };
        image_.Host().Sleep = [this](std::uint32_t ms) { now_ += ms; };
        image_.Host().ShowFrame = [this](const QImage& frame) { Frames.push_back(frame.copy()); };
        image_.Host().ProcessMessages = [this] {
            if (DuringFrame && ++processed_ == 3)
                DuringFrame();
        };
        image_.SetProcessMessages(true);
        image_.Resize(first.width(), first.height());
        image_.SetPicture(first);
        image_.SetTransEffect(static_cast<TFXTransition>(effect));
        image_.Generator().seed(static_cast<std::uint32_t>(effect));
    }

    void Change()
    {
        Frames.clear();
        image_.SetPicture(second_);
    }

    std::vector<QImage> Frames;
    std::function<void()> DuringFrame; // runs while the image processes messages in its third frame

private:
    TKyvFXImageCore image_;
    QImage second_;
    std::uint32_t now_ = 5000;
    int processed_ = 0;
};

std::vector<QImage> RunAlone(int effect, const QImage& first, const QImage& second)
{
    TRecordedImage image(effect, first, second);
    image.Change();
    return image.Frames;
}

// One run through the routine table with a scratch of its own; `onFrame` sees every frame shown. Returns
// the image the run leaves.
QImage RunThroughTable(int effect, const QImage& old, const QImage& fresh, const std::function<void(const QImage&)>& onFrame)
{
    std::uint32_t now = 0;
    bool cancelled = false;
    TFXHost host;
    host.Clock = [&] { return now; };
    host.Sleep = [&](std::uint32_t ms) { now += ms; };
    host.ShowFrame = onFrame;
    host.ProcessMessages = [] {};
    QImage work = old.copy();
    QImage prev(old.size(), old.format());
    TFXGenerator generator(static_cast<std::uint32_t>(effect));
    TFXTransitionRun run(host, work, fresh, prev, effect, 5, false, cancelled, generator);
    RunTransition(run, &RoutineFor);
    return work;
}

std::vector<QImage> RecordRun(int effect, const QImage& old, const QImage& fresh)
{
    std::vector<QImage> frames;
    RunThroughTable(effect, old, fresh, [&](const QImage& frame) { frames.push_back(frame.copy()); });
    return frames;
}

// CPU time of the whole process and of the calling thread, in microseconds.
struct TCpuTimes {
    long long Process = 0;
    long long Thread = 0;
};

long long Microseconds(const rusage& usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

TCpuTimes CpuTimes()
{
    rusage process{};
    rusage thread{};
    getrusage(RUSAGE_SELF, &process);
    getrusage(RUSAGE_THREAD, &thread);
    return {Microseconds(process), Microseconds(thread)};
}

} // namespace

// Two images of different sizes show the same transition, the second inside a frame of the first (as a
// handler run by message processing can): each shows exactly the frames it shows on its own.
TEST(TransitionIsolation, ARunInsideAnotherImagesRunShowsItsOwnFrames)
{
    const QImage outerFirst = Pattern(72, 40, 1);
    const QImage outerSecond = Pattern(72, 40, 2);
    const QImage innerFirst = Pattern(45, 58, 3);
    const QImage innerSecond = Pattern(45, 58, 4);
    for (int effect = 1; effect <= FXLastTransition; ++effect) {
        SCOPED_TRACE(effect);
        const std::vector<QImage> outerAlone = RunAlone(effect, outerFirst, outerSecond);
        const std::vector<QImage> innerAlone = RunAlone(effect, innerFirst, innerSecond);
        ASSERT_GT(outerAlone.size(), 3u);

        TRecordedImage outer(effect, outerFirst, outerSecond);
        TRecordedImage inner(effect, innerFirst, innerSecond);
        bool nested = false;
        outer.DuringFrame = [&] {
            inner.Change();
            nested = true;
        };
        outer.Change();
        ASSERT_TRUE(nested);
        EXPECT_TRUE(inner.Frames == innerAlone) << "the inner run";
        EXPECT_TRUE(outer.Frames == outerAlone) << "the outer run";
    }
}

TEST(TransitionIsolation, RunsOnTwoThreadsShowTheFramesOfOne)
{
    const QImage old = Pattern(56, 36, 5);
    const QImage fresh = Pattern(56, 36, 6);
    for (int effect = 1; effect <= FXLastTransition; ++effect) {
        SCOPED_TRACE(effect);
        const std::vector<QImage> alone = RecordRun(effect, old, fresh);
        std::vector<QImage> first;
        std::vector<QImage> second;
        std::thread one([&] { first = RecordRun(effect, old, fresh); });
        std::thread other([&] { second = RecordRun(effect, old, fresh); });
        one.join();
        other.join();
        EXPECT_TRUE(first == alone);
        EXPECT_TRUE(second == alone);
    }
}

// Painting with Qt can hand work to Qt's pool of threads; a transition keeps all its work on the thread
// that runs it. The size is large enough for Qt to share out every kind of fill.
TEST(TransitionIsolation, RunsKeepTheirWorkOnTheirOwnThread)
{
    const QImage old = Pattern(640, 360, 7);
    const QImage fresh = Pattern(640, 360, 8);
    for (int effect = 1; effect <= FXLastTransition; ++effect) {
        SCOPED_TRACE(effect);
        int frames = 0;
        const TCpuTimes before = CpuTimes();
        const QImage last = RunThroughTable(effect, old, fresh, [&](const QImage&) { ++frames; });
        const TCpuTimes after = CpuTimes();
        EXPECT_GT(frames, 1);
        EXPECT_EQ(last, fresh);
        const long long elsewhere = (after.Process - before.Process) - (after.Thread - before.Thread);
        EXPECT_LT(elsewhere, 2000) << "microseconds of work on other threads";
    }
}
