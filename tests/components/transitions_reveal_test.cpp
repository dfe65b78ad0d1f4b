#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

namespace {

// Every transition of the pattern, pixelate, shape-mask, radar and puzzle families.
constexpr int RevealTransitions[] = {fxtDissolve,       fxtHStripe,        fxtVStripe,       fxtCrossHatch,
                                     fxtMesh,           fxtHoles,          fxtPixelate,      fxtImplodeCircle,
                                     fxtImplodeDiamond, fxtImplodeStar,    fxtExplodeCircle, fxtExplodeDiamond,
                                     fxtExplodeStar,    fxtJawsClose,      fxtJawsOpen,      fxtRadar,
                                     fxtRadarRev,       fxtPinwheel,       fxtPinwheelRev,   fxtPuzzle};

} // namespace

TEST(RevealTransitions, GoFromOldToNewThroughTwoColoursOnly)
{
    for (int effect : RevealTransitions) {
        for (int speed : {1, 5, 10}) {
            TRecordedRun r(64, 48);
            r.Run(effect, speed);
            ASSERT_GE(r.frames.size(), 3u) << effect;
            const int area = 64 * 48;
            EXPECT_GT(Count(r.frames.front(), OldColor), area / 2) << effect << " starts with the old picture";
            EXPECT_EQ(Count(r.frames.back(), NewColor), area) << effect << " ends with the new picture";
            EXPECT_EQ(r.work, r.curr) << effect;
            int previousNew = 0;
            for (std::size_t i = 0; i < r.frames.size(); ++i) {
                const int fresh = Count(r.frames[i], NewColor);
                ASSERT_EQ(fresh + Count(r.frames[i], OldColor), area) << effect << " frame " << i;
                ASSERT_GE(fresh, previousNew) << effect << " frame " << i << ": revealed pixels never return";
                previousNew = fresh;
            }
        }
    }
}

TEST(RevealTransitions, TinyAndThinControlsFinish)
{
    struct Case { int w, h; };
    const Case cases[] = {{1, 1}, {1, 300}, {300, 1}, {2, 2}, {9, 3}, {1, 10000}, {10000, 1}};
    for (int effect : RevealTransitions) {
        for (const auto& c : cases) {
            TRecordedRun r(c.w, c.h);
            r.step = 100; // fewer frames: only the end matters here
            r.Run(effect, 10);
            EXPECT_EQ(r.work, r.curr) << effect << " at " << c.w << "x" << c.h;
            ASSERT_FALSE(r.frames.empty());
            EXPECT_EQ(r.frames.back(), r.curr) << effect << " at " << c.w << "x" << c.h;
        }
    }
}

TEST(RevealTransitions, CancelKeepsThePartlyDrawnFrame)
{
    for (int effect : RevealTransitions) {
        TRecordedRun r(64, 48);
        r.cancelAfter = 2;
        r.Run(effect, 5);
        ASSERT_EQ(r.frames.size(), 2u) << effect;
        EXPECT_EQ(r.work, r.frames.back()) << effect;
        EXPECT_LT(Count(r.work, NewColor), 64 * 48) << effect;
    }
}

TEST(RevealTransitions, SpeedsOutsideTheRangeStillFinish)
{
    for (int effect : RevealTransitions)
        for (int speed : {-5, 0, 11, 1000}) {
            TRecordedRun r(16, 12);
            r.Run(effect, speed);
            EXPECT_EQ(r.work, r.curr) << effect << " at speed " << speed;
            EXPECT_LT(r.drawn, 2000) << effect << " at speed " << speed;
        }
}
