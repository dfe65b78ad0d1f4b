#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "stub/RandomPool.h"

namespace {

std::vector<std::uint32_t> draw(TRandomPool& pool, int count)
{
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(pool.Next());
    return drawn;
}

TEST(RandomPool, EveryRoundHandsOutEachItemOnceAndNeverRepeatsAcrossTheBoundary)
{
    for (std::uint32_t n : {2u, 3u, 5u, 17u}) {
        for (std::uint32_t seed : {1u, 42u, 2024u}) {
            TRandomPool pool(n, seed);
            std::vector<std::uint32_t> expected(n);
            std::iota(expected.begin(), expected.end(), 0u);
            std::uint32_t lastOfRound = n;
            for (int round = 0; round < 30; ++round) {
                std::vector<std::uint32_t> drawn = draw(pool, static_cast<int>(n));
                if (round > 0) {
                    ASSERT_NE(drawn.front(), lastOfRound) << "n " << n << " seed " << seed << " round " << round;
                }
                lastOfRound = drawn.back();
                std::sort(drawn.begin(), drawn.end());
                ASSERT_EQ(drawn, expected) << "n " << n << " seed " << seed << " round " << round;
            }
        }
    }
}

TEST(RandomPool, OneItemIsAlwaysReturned)
{
    TRandomPool pool;
    pool.Add(7);
    EXPECT_EQ(draw(pool, 5), std::vector<std::uint32_t>(5, 7));
}

TEST(RandomPool, TwoItemsAlternateFromTheSecondRoundOn)
{
    TRandomPool pool(2, 99);
    pool.Next();
    pool.Next();
    std::vector<std::uint32_t> drawn = draw(pool, 10);
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_NE(drawn[i], drawn[i - 1]);
}

TEST(RandomPool, SameCountAndSeedGiveTheSameSequenceAndCopiesShareState)
{
    TRandomPool a(10, 12345);
    TRandomPool b(10, 12345);
    EXPECT_EQ(draw(a, 40), draw(b, 40));

    TRandomPool shared = a;
    std::vector<std::uint32_t> mixed;
    for (int i = 0; i < 10; ++i)
        mixed.push_back(i % 2 ? a.Next() : shared.Next());
    std::sort(mixed.begin(), mixed.end());
    std::vector<std::uint32_t> expected(10);
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(mixed, expected);
}

TEST(RandomPool, AddStartsAFreshRoundWithTheAddedItems)
{
    TRandomPool pool(0, 5);
    for (std::uint32_t item : {10u, 20u, 30u})
        pool.Add(item);
    std::vector<std::uint32_t> drawn = draw(pool, 3);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{10, 20, 30}));

    pool.Next();
    pool.Add(40);
    drawn = draw(pool, 4);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{10, 20, 30, 40}));

    pool.Reset();
    drawn = draw(pool, 4);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(RandomPool, EmptyPoolRefusesToDraw)
{
    TRandomPool pool;
    EXPECT_THROW(pool.Next(), std::logic_error);
}

TEST(RandomPool, SeedZeroStillGivesARandomOrder)
{
    TRandomPool pool(50, 0);
    std::vector<std::uint32_t> drawn = draw(pool, 50);
    std::vector<std::uint32_t> ordered(50);
    std::iota(ordered.begin(), ordered.end(), 0u);
    EXPECT_NE(drawn, ordered);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, ordered);
}

} // namespace
