#include "morsk/object_pool.h"

#include <gtest/gtest.h>

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int.hpp>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using Pool = morsk::object_pool<std::uint32_t>;

Pool poolOf(std::uint32_t count, std::int32_t seed)
{
    Pool pool(seed);
    for (std::uint32_t i = 0; i < count; ++i)
        pool.push(i);
    return pool;
}

std::vector<std::uint32_t> drawMany(Pool& pool, int count)
{
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(pool.draw());
    return drawn;
}

TEST(ObjectPool, EmptyPoolThrowsAndStaysUsable)
{
    Pool pool(1);
    EXPECT_EQ(pool.size(), 0);
    EXPECT_THROW(pool.draw(), morsk::exception_empty_pool);
    pool.push(7);
    EXPECT_EQ(pool.draw(), 7u);
}

TEST(ObjectPool, DrawsWithTheMinimalStandardGeneratorAndUniformInt)
{
    for (std::int32_t seed : {1, 42, 1700000000}) {
        boost::random::minstd_rand engine(1);
        engine.seed(static_cast<std::uint32_t>(seed));
        boost::uniform_int<int> position(0, 9);
        const std::uint32_t expected = static_cast<std::uint32_t>(position(engine));
        Pool pool = poolOf(10, seed);
        EXPECT_EQ(pool.draw(), expected) << "seed " << seed;
    }
}

TEST(ObjectPool, OneItemTakesNoRandomNumbers)
{
    // Draws from a single item must leave the generator alone: afterwards the pool draws exactly
    // as a pool that never drew.
    Pool drawnFrom(99);
    drawnFrom.push(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(drawnFrom.draw(), 0u);
    Pool untouched(99);
    untouched.push(0);
    for (std::uint32_t i = 1; i < 6; ++i) {
        drawnFrom.push(i);
        untouched.push(i);
    }
    EXPECT_EQ(drawMany(drawnFrom, 20), drawMany(untouched, 20));
}

TEST(ObjectPool, TwoItemsAlternateAfterARandomFirst)
{
    for (std::int32_t seed = 1; seed < 20; ++seed) {
        Pool pool = poolOf(2, seed);
        std::uint32_t previous = pool.draw();
        for (int i = 0; i < 10; ++i) {
            const std::uint32_t next = pool.draw();
            EXPECT_EQ(next, 1 - previous);
            previous = next;
        }
    }
}

TEST(ObjectPool, EveryItemOncePerRound)
{
    // First n draws: every item once. Then blocks of n-1 draws: every item but the one drawn just
    // before the block, which opened the block's round.
    for (std::uint32_t n : {3u, 4u, 7u, 16u}) {
        for (std::int32_t seed : {3, 1234, 777777}) {
            Pool pool = poolOf(n, seed);
            std::vector<std::uint32_t> first = drawMany(pool, static_cast<int>(n));
            std::vector<std::uint32_t> sorted = first;
            std::sort(sorted.begin(), sorted.end());
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(sorted[i], i) << "n " << n << " seed " << seed;

            std::uint32_t last = first.back();
            for (int block = 0; block < 5; ++block) {
                std::set<std::uint32_t> seen;
                for (std::uint32_t i = 0; i + 1 < n; ++i) {
                    const std::uint32_t item = pool.draw();
                    EXPECT_NE(item, last) << "same item twice in a row";
                    EXPECT_TRUE(seen.insert(item).second) << "item repeated within a round";
                    last = item;
                }
                EXPECT_EQ(seen.size(), n - 1);
            }
        }
    }
}

TEST(ObjectPool, PushRestartsTheRoundOverAllItems)
{
    Pool pool = poolOf(5, 11);
    std::set<std::uint32_t> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.insert(pool.draw());
    pool.push(5);
    std::vector<std::uint32_t> round = drawMany(pool, 6);
    std::sort(round.begin(), round.end());
    EXPECT_EQ(round, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ObjectPool, CopiesAndAssignmentsDrawFromTheirOwnEngine)
{
    Pool original = poolOf(8, 2024);
    original.draw();
    Pool copy(original);
    Pool reference(original);
    // Drawing from the copy must not move the original's generator, and vice versa.
    const std::vector<std::uint32_t> fromCopy = drawMany(copy, 30);
    EXPECT_EQ(drawMany(original, 30), fromCopy);

    Pool assigned(1);
    {
        Pool source = poolOf(8, 31337);
        Pool twin(source);
        assigned = source;
        EXPECT_EQ(drawMany(assigned, 10), drawMany(twin, 10));
        // The source is destroyed here; the assigned pool must not depend on it.
    }
    Pool expected = poolOf(8, 31337);
    drawMany(expected, 10);
    EXPECT_EQ(drawMany(assigned, 30), drawMany(expected, 30));
    EXPECT_EQ(drawMany(reference, 30), fromCopy);
}

} // namespace
