#include "stub/SlideOrder.h"
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

std::vector<int> Draw(TSlideOrder& order, int n)
{
    std::vector<int> drawn;
    for (int i = 0; i < n; ++i)
        drawn.push_back(order.Next());
    return drawn;
}

TEST(SlideOrder, InOrderModes)
{
    const struct {
        int displayOrder, lastDisplayed;
        std::vector<int> expected;
    } cases[] = {
        {1, 2, {0, 1, 2, 0, 1}},
        {2, 1, {1, 2, 0, 1}},       // starts again with the picture shown last
        {2, 7, {1, 2, 0}},          // a stored index past the end wraps
        {2, -1, {0, 1, 2}},         // nothing stored: (2^32 - 1) mod 3
        {5, 0, {0, 1, 2, 0}},       // an unknown order goes in order
    };
    for (const auto& c : cases) {
        TSlideOrder order(3, c.displayOrder, c.lastDisplayed, 1234);
        EXPECT_EQ(Draw(order, int(c.expected.size())), c.expected) << "order " << c.displayOrder;
    }
    TSlideOrder four(4, 2, -1, 1);
    EXPECT_EQ(four.Next(), 3); // (2^32 - 1) mod 4
}

TEST(SlideOrder, RandomShowsEveryPictureOncePerRoundWithoutRepeatAtTheBoundary)
{
    for (std::uint32_t seed : {1u, 99u, 123456u}) {
        TSlideOrder order(5, 0, 3, seed);
        int previous = -1;
        for (int round = 0; round < 4; ++round) {
            const std::vector<int> drawn = Draw(order, 5);
            EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 5u);
            EXPECT_NE(drawn.front(), previous);
            previous = drawn.back();
            EXPECT_EQ(order.Current(), previous);
        }
    }
}

TEST(SlideOrder, FromARandomPictureThenInOrder)
{
    std::set<int> starts;
    // Seeds as the clock gives them, an hour apart.
    for (std::uint32_t seed = 1765000000u; seed < 1765000000u + 20 * 3600; seed += 3600) {
        TSlideOrder order(4, 3, 0, seed);
        const std::vector<int> drawn = Draw(order, 6);
        for (std::size_t i = 1; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i], (drawn[i - 1] + 1) % 4);
        starts.insert(drawn.front());
    }
    EXPECT_GT(starts.size(), 1u);
}

TEST(SlideOrder, NoPictures)
{
    TSlideOrder order(0, 0, 0, 1);
    EXPECT_EQ(order.Next(), -1);
}

} // namespace
