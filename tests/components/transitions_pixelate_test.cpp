#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

TEST(PixelateTransition, FramesFollowTheSpeed)
{
    // 800 x 600 has 101 x 76 = 7676 cells: 7676 / (125 - 10 x speed) cells per frame.
    struct Case { int speed; int frames; };
    const Case cases[] = {{1, 116}, {5, 75}, {10, 25}};
    for (const auto& c : cases) {
        TRecordedRun r(800, 600);
        r.keepFrames = false;
        r.Run(fxtPixelate, c.speed);
        EXPECT_EQ(r.drawn, c.frames) << c.speed;
        EXPECT_EQ(r.work, r.curr);
    }
}

TEST(PixelateTransition, EveryCellOnceAndOneCellPerFrameOnSmallControls)
{
    // 63 x 47 has 8 x 6 cells, all on the control (the last column and row 7 pixels wide), fewer than the
    // frames a speed asks for: each frame then shows exactly one more cell and the last frame all of them.
    TRecordedRun r(63, 47);
    r.Run(fxtPixelate, 5);
    ASSERT_EQ(r.drawn, 48);
    int before = 0;
    for (int i = 0; i < r.drawn; ++i) {
        const int now = Count(r.frames[static_cast<std::size_t>(i)], NewColor);
        const int added = now - before;
        EXPECT_TRUE(added == 64 || added == 56 || added == 49) << "frame " << i << " added " << added;
        before = now;
    }
    EXPECT_EQ(before, 63 * 47);
}
