#include "platform/RandomSeed.h"

#include <gtest/gtest.h>

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <cstdint>
#include <set>

namespace {

constexpr std::uint64_t second = 1000000000ull;

TEST(RandomSeed, TheSameInputsGiveTheSameSeed)
{
    EXPECT_EQ(platform::MixSeed(5, 77), platform::MixSeed(5, 77));
    EXPECT_EQ(platform::DeriveSeed(9, 1), platform::DeriveSeed(9, 1));
    EXPECT_NE(platform::DeriveSeed(9, 1), platform::DeriveSeed(9, 2));
}

// The first draw of a generator seeded a second later, with the same entropy, lands anywhere: a small
// range of choices (the first picture of eight) is not the same for every start within the hour.
TEST(RandomSeed, StartsASecondApartDrawDifferentlyFromTheFirstDrawOn)
{
    for (std::uint64_t entropy : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
        std::set<int> firsts;
        for (int start = 0; start < 5; ++start) {
            boost::random::minstd_rand generator(platform::MixSeed(entropy, 1765000000ull * second + start * second) | 1u);
            firsts.insert(boost::random::uniform_int_distribution<int>(0, 7)(generator));
        }
        EXPECT_GE(firsts.size(), 3u) << entropy;
    }
}

TEST(RandomSeed, FreshSeedsDiffer)
{
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 8; ++i)
        seeds.insert(platform::NewSeed());
    EXPECT_GE(seeds.size(), 7u);
}

} // namespace
