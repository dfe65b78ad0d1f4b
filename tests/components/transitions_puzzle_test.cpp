#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

TEST(PuzzleTransition, SpeedTilesPerFrameAndOneFrameMore)
{
    struct Case { int speed; int frames; };
    const Case cases[] = {{1, 65}, {5, 14}, {10, 8}};
    for (const auto& c : cases) {
        TRecordedRun r(32, 24);
        r.step = 1000; // the clock does not matter here
        r.Run(fxtPuzzle, c.speed);
        EXPECT_EQ(r.drawn, c.frames) << c.speed;
    }
}

TEST(PuzzleTransition, EveryTileComesOnceAndTheLinesStayOld)
{
    TRecordedRun r(160, 120);
    r.Run(fxtPuzzle, 1);
    ASSERT_EQ(r.drawn, 65);
    int before = 0;
    for (int i = 0; i < 64; ++i) {
        const int now = Count(r.frames[static_cast<std::size_t>(i)], NewColor);
        EXPECT_GT(now, before) << "frame " << i << " reveals a tile not shown before";
        before = now;
    }
    EXPECT_EQ(r.frames[64], r.frames[63]) << "the extra frame reveals nothing";
    // The outline and the margin outside the frame wait for the final copy.
    const int area = 160 * 120;
    EXPECT_GT(before, area * 8 / 10);
    EXPECT_LT(before, area);
}

TEST(PuzzleTransition, ConsecutivePuzzlesTakeDifferentOrders)
{
    // The image's generator runs on from one puzzle to the next.
    TRecordedRun first(80, 60);
    first.Run(fxtPuzzle, 1);
    TRecordedRun second(80, 60);
    second.generator = first.generator;
    second.Run(fxtPuzzle, 1);
    int differing = 0;
    for (std::size_t i = 0; i < 8; ++i)
        differing += first.frames[i] != second.frames[i] ? 1 : 0;
    EXPECT_GT(differing, 0);
}
