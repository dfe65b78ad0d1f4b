#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "components/FXTransitionEngine.h"
#include "support/SolidImage.h"

using testsupport::Solid;

namespace {

constexpr QRgb OldColor = 0xFF102030;
constexpr QRgb NewColor = 0xFFA0B0C0;

// A wipe from the left at extent x speed / 4 pixels per second, as the edge routines pace themselves.
void TestWipe(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = args.Values[0];
    TSlideTransition slide(TFXManner::Wipe);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);
    const double rate = extent * run.TransSpeed() * 0.25;
    std::int64_t p = 0;
    std::int64_t d = 0;
    while (p < extent && !run.Cancelled()) {
        const int h = run.Height();
        slide.DrawFrame({}, {}, {}, {}, FXRect(static_cast<int>(p - d), 0, static_cast<int>(p), h));
        run.Flip();
        const auto next = run.Progress(rate);
        d = next - p;
        p = next;
    }
}

TFXRoutine WipeOnly(TFXRoutineId id)
{
    return id == TFXRoutineId::Edge ? &TestWipe : nullptr;
}

// A clock that advances only when the engine sleeps, and records every frame shown.
struct FakeScreen {
    std::uint32_t now = 1000;
    std::uint32_t step = 10;
    std::vector<QImage> frames;
    int cancelAfter = -1;
    bool cancelled = false;
    TFXHost host;

    FakeScreen()
    {
        host.Clock = [this] { return now; };
        host.Sleep = [this](std::uint32_t) { now += step; };
        host.ShowFrame = [this](const QImage& frame) {
            frames.push_back(frame.copy());
            if (cancelAfter >= 0 && static_cast<int>(frames.size()) >= cancelAfter)
                cancelled = true;
        };
        host.ProcessMessages = [] {};
    }
};

int NewColumns(const QImage& frame)
{
    int columns = 0;
    for (int x = 0; x < frame.width(); ++x)
        columns += frame.pixel(x, 0) == NewColor ? 1 : 0;
    return columns;
}

struct Bitmaps {
    QImage work, curr, prev;
    TFXGenerator generator{1};
    Bitmaps(int w, int h) : work(Solid(w, h, OldColor)), curr(Solid(w, h, NewColor)), prev(Solid(w, h, 0)) {}
};

} // namespace

TEST(FXEngine, TimedRunLastsFourSecondsOverSpeed)
{
    struct Case { int speed; int width; std::uint32_t start; };
    const Case cases[] = {{1, 800, 1000}, {5, 800, 1000}, {10, 800, 1000}, {10, 37, 1000}, {5, 800, 0xFFFFFF00u}};
    for (const auto& c : cases) {
        FakeScreen screen;
        screen.now = c.start;
        Bitmaps b(c.width, 4);
        TFXTransitionRun run(screen.host, b.work, b.curr, b.prev, fxtWipeLeft, c.speed, false, screen.cancelled,
                             b.generator);
        const int frames = RunTransition(run, WipeOnly);
        const std::uint32_t duration = 4000 / static_cast<std::uint32_t>(c.speed);
        EXPECT_EQ(static_cast<std::uint32_t>(frames), duration / screen.step) << c.speed;
        ASSERT_EQ(screen.frames.size(), static_cast<std::size_t>(frames) + 1);
        EXPECT_EQ(NewColumns(screen.frames.front()), 0) << "the first frame shows the old image";
        for (std::size_t i = 1; i < screen.frames.size(); ++i)
            ASSERT_GE(NewColumns(screen.frames[i]), NewColumns(screen.frames[i - 1]));
        EXPECT_EQ(screen.frames.back(), b.curr);
        EXPECT_EQ(b.work, b.curr);
    }
}

TEST(FXEngine, CancelKeepsTheFrameItWasAt)
{
    FakeScreen screen;
    screen.cancelAfter = 5;
    Bitmaps b(200, 3);
    TFXTransitionRun run(screen.host, b.work, b.curr, b.prev, fxtWipeLeft, 5, false, screen.cancelled,
                         b.generator);
    EXPECT_EQ(RunTransition(run, WipeOnly), 5);
    ASSERT_EQ(screen.frames.size(), 5u);
    EXPECT_EQ(b.work, screen.frames.back());
    EXPECT_GT(NewColumns(b.work), 0);
    EXPECT_LT(NewColumns(b.work), 200);
}

TEST(FXEngine, MissingRoutinesAndUnknownNumbersShowTheChangeAtOnce)
{
    for (int effect : {0, 1, 104, 202, 203, 255}) {
        FakeScreen screen;
        Bitmaps b(30, 20);
        TFXTransitionRun run(screen.host, b.work, b.curr, b.prev, effect, 5, false, screen.cancelled, b.generator);
        EXPECT_EQ(RunTransition(run, WipeOnly), 0) << effect;
        ASSERT_EQ(screen.frames.size(), 1u) << effect;
        EXPECT_EQ(b.work, b.curr) << effect;
    }
}

TEST(FXEngine, TinyAndEmptyImagesFinish)
{
    struct Case { int w, h; std::size_t shown; };
    const Case cases[] = {{1, 1, 41}, {1, 5000, 41}, {0, 10, 0}, {10, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        FakeScreen screen;
        Bitmaps b(c.w, c.h);
        TFXTransitionRun run(screen.host, b.work, b.curr, b.prev, fxtWipeLeft, 10, true, screen.cancelled,
                             b.generator);
        RunTransition(run, WipeOnly);
        EXPECT_EQ(screen.frames.size(), c.shown) << c.w << "x" << c.h;
        EXPECT_EQ(b.work, b.curr);
    }
}

TEST(FXEngine, FlipProcessesMessagesOnlyWhenAsked)
{
    for (bool process : {false, true}) {
        FakeScreen screen;
        int processed = 0;
        screen.host.ProcessMessages = [&] { ++processed; };
        Bitmaps b(40, 2);
        TFXTransitionRun run(screen.host, b.work, b.curr, b.prev, fxtWipeLeft, 10, process, screen.cancelled,
                             b.generator);
        const int frames = RunTransition(run, WipeOnly);
        EXPECT_EQ(processed, process ? frames : 0);
    }
}

TEST(FXEngine, CopyRectClipsAtEveryEdge)
{
    struct Case { QPoint to; QRect from; int copied; };
    const Case cases[] = {
        {{0, 0}, {0, 0, 10, 10}, 100},
        {{-5, 0}, {0, 0, 10, 10}, 50},
        {{8, 8}, {0, 0, 10, 10}, 4},
        {{0, 0}, {-3, -3, 10, 10}, 49},
        {{0, 0}, {5, 5, 10, 10}, 25},
        {{0, 0}, {0, 0, 0, 10}, 0},
        {{20, 0}, {0, 0, 10, 10}, 0},
    };
    for (const auto& c : cases) {
        QImage target = Solid(10, 10, OldColor);
        const QImage source = Solid(10, 10, NewColor);
        FXCopyRect(target, c.to, source, c.from);
        int copied = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                copied += target.pixel(x, y) == NewColor ? 1 : 0;
        EXPECT_EQ(copied, c.copied) << c.to.x() << "," << c.to.y();
    }
}

TEST(FXEngine, SlideFrameMovesPicturesByManner)
{
    // Old image left half 1, right half 2; new image all 3. Push by 2 columns to the right.
    QImage old = Solid(6, 1, 0xFF000001);
    for (int x = 3; x < 6; ++x)
        old.setPixel(x, 0, 0xFF000002);
    const QImage fresh = Solid(6, 1, 0xFF000003);
    struct Case { TFXManner manner; std::vector<QRgb> expected; };
    const Case cases[] = {
        {TFXManner::Push, {3, 3, 1, 1, 1, 2}},
        {TFXManner::SlideIn, {3, 3, 9, 9, 9, 9}},
        {TFXManner::SlideOut, {3, 3, 1, 1, 1, 2}},
        {TFXManner::Wipe, {3, 3, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        QImage work = Solid(6, 1, 0xFF000009);
        TSlideTransition slide(c.manner);
        slide.SetBitmaps(work, fresh, old);
        slide.DrawFrame(FXRect(2, 0, 6, 1), FXRect(0, 0, 4, 1), FXRect(0, 0, 2, 1), FXRect(4, 0, 6, 1),
                        FXRect(0, 0, 2, 1));
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(work.pixel(x, 0) & 0xFF, c.expected[static_cast<std::size_t>(x)]) << x;
    }
}

// Copies between two images by shifts around the one that puts the target just after the source within a
// memory page (the snapshot lies half a page after its source), which are made from the end of each row.
TEST(FXEngine, CopyRectShiftsRowsExactly)
{
    constexpr int W = 1100;
    QImage coded(W, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < W; ++x)
            coded.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(y << 16 | x));
    QImage source;
    FXSnapshot(source, coded);
    QImage blank;
    for (int shift = -530; shift <= -480; ++shift) {
        FXSnapshot(blank, source); // half a page after the source: as far from it as the source's own place
        blank.fill(OldColor);
        FXCopyRect(blank, QPoint(530 + shift, 0), source, QRect(530, 0, W - 530, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < W; ++x) {
                const int from = x - shift;
                const QRgb expected = from >= 530 && from < W ? coded.pixel(from, y) : OldColor;
                ASSERT_EQ(blank.pixel(x, y), expected) << "shift " << shift << " at " << x << "," << y;
            }
    }
}

// Gathered copies, moves within the target among them, leave what the same copies one after the other
// leave; the target may share its pixels with another image until the copies begin.
TEST(FXEngine, RowCopiesMatchCopiesOneAfterTheOther)
{
    const auto coded = [](int seed) {
        QImage image(23, 9, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(seed << 16 | y << 8 | x));
        return image;
    };
    const QImage other = coded(1);
    struct Copy { bool within; QPoint to; QRect from; };
    struct Case { const char* name; std::vector<Copy> copies; };
    const Case cases[] = {
        {"moves left and right within rows, overlapping themselves",
         {{true, {0, 0}, QRect(2, 0, 10, 9)}, {true, {14, 1}, QRect(12, 1, 9, 5)}}},
        {"a move reads what a copy before it wrote to its row",
         {{false, {0, 2}, QRect(0, 0, 8, 4)}, {true, {5, 2}, QRect(0, 2, 8, 4)}, {false, {3, 0}, QRect(9, 3, 4, 9)}}},
        {"moves that change rows are made at once, in order",
         {{false, {0, 0}, QRect(0, 0, 23, 3)}, {true, {0, 2}, QRect(0, 0, 23, 5)}, {true, {1, 0}, QRect(0, 4, 20, 5)},
          {true, {4, 3}, QRect(3, 3, 10, 6)}}},
        {"clipped at every edge",
         {{true, {-3, 0}, QRect(0, -2, 30, 12)},
          {false, {20, 7}, QRect(-4, -4, 10, 10)},
          {true, {19, 0}, QRect(17, 0, 9, 9)}}},
    };
    for (const Case& c : cases) {
        QImage expected = coded(2);
        for (const Copy& copy : c.copies)
            FXCopyRect(expected, copy.to, copy.within ? expected : other, copy.from);

        const QImage original = coded(2);
        QImage gathered = original; // shares its pixels until written
        TFXRowCopies copies;
        for (const Copy& copy : c.copies)
            copies.Add(gathered, copy.to, copy.within ? gathered : other, copy.from);
        copies.Run();
        EXPECT_EQ(gathered, expected) << c.name;
        EXPECT_EQ(original, coded(2)) << c.name;
    }
}

TEST(FXEngine, SnapshotCopiesHalfAPageAway)
{
    const auto pageOffset = [](const QImage& image) {
        return reinterpret_cast<std::uintptr_t>(image.constBits()) % 4096;
    };
    const QImage source = Solid(640, 480, NewColor);
    QImage snapshot;
    FXSnapshot(snapshot, source);
    EXPECT_EQ(snapshot, source);
    EXPECT_EQ((pageOffset(snapshot) + 4096 - pageOffset(source)) % 4096, 2048u);

    // A snapshot that fits keeps its memory; one shared with another image is copied apart first.
    const uchar* memory = snapshot.constBits();
    const QImage other = Solid(640, 480, OldColor);
    FXSnapshot(snapshot, other);
    EXPECT_EQ(snapshot.constBits(), memory);
    EXPECT_EQ(snapshot, other);
    const QImage sharing = snapshot;
    FXSnapshot(snapshot, source);
    EXPECT_EQ(sharing, other);
    EXPECT_EQ(snapshot, source);

    FXSnapshot(snapshot, Solid(3, 2, OldColor));
    EXPECT_EQ(snapshot, Solid(3, 2, OldColor));
}
