#include <cmath>

#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

namespace {

// The screen angle of pixel (x, y) seen from (cx, cy), counter-clockwise from the right, 0 to 360.
double AngleOf(int x, int y, double cx, double cy)
{
    const double degrees = std::atan2(cy - (y + 0.5), (x + 0.5) - cx) * 180 / 3.14159265358979;
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

TEST(RadarTransition, FramesFollowTheSpeedAlone)
{
    // A step of speed + 5 degrees up to a full turn, or a quarter of it up to a quarter turn.
    struct Case { int speed; int frames; };
    const Case cases[] = {{1, 59}, {5, 35}, {10, 23}};
    for (int effect : {fxtRadar, fxtRadarRev, fxtPinwheel, fxtPinwheelRev})
        for (const auto& c : cases) {
            TRecordedRun r(40, 30);
            r.step = 1000; // the clock does not matter here
            r.Run(effect, c.speed);
            EXPECT_EQ(r.drawn, c.frames) << effect << " at speed " << c.speed;
        }
}

TEST(RadarTransition, FirstWedgeStartsOnTheBottomRightDiagonal)
{
    // Speed 5: the first wedge covers 10 degrees, counter-clockwise from 315 or clockwise from it.
    struct Case { int effect; double from, to; };
    const Case cases[] = {{fxtRadar, 315, 325}, {fxtRadarRev, 305, 315}};
    for (const auto& c : cases) {
        TRecordedRun r(101, 101);
        r.Run(c.effect, 5);
        const QImage& first = r.frames.front();
        int fresh = 0;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                if (first.pixel(x, y) == NewColor) {
                    ++fresh;
                    const double angle = AngleOf(x, y, 51, 51);
                    EXPECT_TRUE(angle > c.from - 3 && angle < c.to + 3) << c.effect << ": " << x << "," << y;
                }
        EXPECT_GT(fresh, 101 * 101 / 50) << c.effect;
    }
}

TEST(RadarTransition, ReversedSweepMirrorsTheSweepAboutTheDiagonal)
{
    // On a square control the bottom right diagonal is the main diagonal through the centre, so the
    // mirror image is the transposed frame.
    for (auto [forward, reversed] : {std::pair{fxtRadar, fxtRadarRev}, std::pair{fxtPinwheel, fxtPinwheelRev}}) {
        TRecordedRun a(64, 64);
        a.Run(forward, 5);
        TRecordedRun b(64, 64);
        b.Run(reversed, 5);
        ASSERT_EQ(a.frames.size(), b.frames.size());
        for (std::size_t i = 0; i < a.frames.size(); i += 7) {
            int mismatches = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    mismatches += a.frames[i].pixel(x, y) != b.frames[i].pixel(y, x) ? 1 : 0;
            // Only pixels on the wedges' edges may round the other way.
            EXPECT_LE(mismatches, 64 * 64 / 40) << forward << " frame " << i;
        }
    }
}
