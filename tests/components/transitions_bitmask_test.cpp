#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "transitions_reveal_fixture.h"

using namespace reveal_test;

namespace {

// The frames that differ from the one before: one per pattern, then the engine's final copy.
std::vector<QImage> DistinctFrames(const std::vector<QImage>& frames)
{
    std::vector<QImage> distinct;
    for (const QImage& frame : frames)
        if (distinct.empty() || distinct.back() != frame)
            distinct.push_back(frame);
    return distinct;
}

// One 8 x 8 pattern as the frame shows it: row bytes, bit 7 the leftmost pixel, set for the new picture.
std::vector<std::uint8_t> PatternOf(const QImage& frame)
{
    std::vector<std::uint8_t> rows(8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (frame.pixel(x, y) == NewColor)
                rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80u >> x);
    return rows;
}

} // namespace

TEST(BitmaskTransition, PatternsFillInAndRepeatEveryEightPixels)
{
    struct Case {
        int effect;
        std::vector<std::uint8_t> first; // pattern of the first frame
        std::vector<std::uint8_t> last;  // pattern of the eighth
    };
    const Case cases[] = {
        {fxtDissolve,
         {0x00, 0x44, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00},
         {0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF}},
        {fxtHStripe,
         {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {fxtVStripe,
         {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {fxtCrossHatch,
         {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},
         {0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E}},
        {fxtMesh,
         {0x81, 0x42, 0x24, 0x10, 0x08, 0x24, 0x42, 0x81},
         {0xEB, 0xF7, 0xFF, 0x7E, 0xBE, 0x7F, 0xFF, 0xE7}},
        {fxtHoles,
         {0x81, 0x42, 0x24, 0x10, 0x08, 0x24, 0x42, 0x81},
         {0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}},
    };
    for (const auto& c : cases) {
        TRecordedRun r(21, 19);
        r.Run(c.effect, 5);
        const std::vector<QImage> distinct = DistinctFrames(r.frames);
        // Eight patterns and the final copy; the last pattern of a family that ends on a full pattern
        // already shows the whole picture.
        const bool endsFull = c.last == std::vector<std::uint8_t>(8, 0xFF);
        ASSERT_EQ(distinct.size(), endsFull ? 8u : 9u) << c.effect;
        EXPECT_EQ(PatternOf(distinct.front()), c.first) << c.effect;
        EXPECT_EQ(PatternOf(distinct[7]), c.last) << c.effect;
        for (const QImage& frame : distinct)
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    ASSERT_EQ(frame.pixel(x, y), frame.pixel(x % 8, y % 8)) << c.effect << " at " << x << "," << y;
    }
}

TEST(BitmaskTransition, EachPatternStaysItsDelay)
{
    // (475 - 45 x speed) / 8 ms per pattern, never under 25 ms, whether the clock creeps on by a
    // millisecond per sleep or moves by exactly what was asked (frames then come a tick apart).
    struct Case { int speed; std::uint32_t delay; bool sleepsAsAsked; };
    const Case cases[] = {{1, 53, false}, {2, 48, false}, {3, 42, false}, {4, 36, false}, {5, 31, false},
                          {6, 25, false}, {10, 25, false}, {1, 53, true}, {5, 31, true}, {10, 25, true}};
    for (const auto& c : cases) {
        TRecordedRun r(8, 8);
        r.step = 1;
        r.sleepsAsAsked = c.sleepsAsAsked;
        const std::uint32_t start = r.now;
        r.Run(fxtHStripe, c.speed);
        EXPECT_EQ(r.now - start, 8 * c.delay) << c.speed << (c.sleepsAsAsked ? " sleeping as asked" : "");
    }
}
