#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

TEST(ShapeMaskTransition, SizeGrowsWithTheClockToTheShapesFinalSize)
{
    // 640 x 480 at speed 5: centre (321, 241), 250 pixels per second, one frame per 10 ms, so frame k has
    // size trunc(2.5 k) and the run ends at the final size.
    struct Case { int effect; int frames; };
    const Case cases[] = {
        {fxtExplodeCircle, 161}, {fxtImplodeCircle, 161}, {fxtExplodeDiamond, 227}, {fxtImplodeDiamond, 227},
        {fxtExplodeStar, 129},   {fxtImplodeStar, 129},   {fxtJawsClose, 97},       {fxtJawsOpen, 97},
    };
    for (const auto& c : cases) {
        TRecordedRun r(640, 480);
        r.keepFrames = false;
        r.Run(c.effect, 5);
        EXPECT_EQ(r.drawn, c.frames) << c.effect;
    }
}

TEST(ShapeMaskTransition, ExplodingCircleReachesRadius200After800Milliseconds)
{
    TRecordedRun r(640, 480);
    r.keepFrames = false;
    QImage at800;
    r.onFrame = [&](const QImage& frame) {
        if (r.shown == 81) // drawn at 800 ms
            at800 = frame.copy();
    };
    r.Run(fxtExplodeCircle, 5);
    ASSERT_FALSE(at800.isNull());
    EXPECT_EQ(at800.pixel(321 + 199, 241), NewColor);
    EXPECT_EQ(at800.pixel(321 + 201, 241), OldColor);
    EXPECT_EQ(at800.pixel(321, 241 - 199), NewColor);
    EXPECT_EQ(at800.pixel(321, 241 - 202), OldColor);
    const double disc = 3.14159265 * 200 * 200;
    EXPECT_NEAR(Count(at800, NewColor), disc, disc * 0.02);
}

TEST(ShapeMaskTransition, ShrinkingShapesStartWithTheOldPictureEverywhere)
{
    for (int effect : {fxtImplodeCircle, fxtImplodeDiamond, fxtImplodeStar, fxtJawsClose}) {
        TRecordedRun r(64, 48);
        r.Run(effect, 5);
        EXPECT_EQ(Count(r.frames.front(), OldColor), 64 * 48) << effect;
    }
}

TEST(ShapeMaskTransition, StarStartsAsACrossOfLines)
{
    TRecordedRun r(64, 48);
    r.Run(fxtExplodeStar, 5);
    const QImage& first = r.frames.front();
    const int fresh = Count(first, NewColor);
    EXPECT_GT(fresh, 48);
    EXPECT_LE(fresh, 64 + 48);
    // Every new pixel lies on the fullest column or the fullest row.
    std::vector<int> columns(64, 0);
    std::vector<int> rows(48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (first.pixel(x, y) == NewColor) {
                ++columns[static_cast<std::size_t>(x)];
                ++rows[static_cast<std::size_t>(y)];
            }
    const auto column = std::max_element(columns.begin(), columns.end()) - columns.begin();
    const auto row = std::max_element(rows.begin(), rows.end()) - rows.begin();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (first.pixel(x, y) == NewColor) {
                EXPECT_TRUE(x == column || y == row) << x << "," << y;
            }
}
