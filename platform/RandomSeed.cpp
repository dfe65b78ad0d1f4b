/*
 * Seeds come from splitmix64 steps: NewSeed gathers system entropy and a nanosecond clock reading,
 * MixSeed folds both into the generator state and returns half of a later draw, and DeriveSeed
 * reuses MixSeed with the stream number in the clock's place.
 */
#include "platform/RandomSeed.h"

#include <chrono>
#include <random>

namespace platform {

namespace {

// Draws discarded before the seed is taken, so that neighbouring inputs have spread over all bits.
constexpr int kDiscardedDraws = 4;

// Advances the caller's state by a fixed increment and returns a scrambled copy of it.
std::uint64_t SplitMix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::uint32_t MixSeed(std::uint64_t entropy, std::uint64_t clockNanoseconds)
{
    std::uint64_t state = entropy;
    SplitMix64(state);
    state ^= clockNanoseconds;
    for (int i = 0; i < kDiscardedDraws; ++i)
        SplitMix64(state);
    return static_cast<std::uint32_t>(SplitMix64(state) >> 32);
}

std::uint32_t NewSeed()
{
    std::random_device device;
    // Two draws fill the high and low halves of the entropy.
    const std::uint64_t entropy = (std::uint64_t{device()} << 32) | device();
    const auto now = std::chrono::system_clock::now().time_since_epoch()
        + std::chrono::steady_clock::now().time_since_epoch();
    return MixSeed(entropy, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

// The same seed and stream always give the same derived seed.
std::uint32_t DeriveSeed(std::uint32_t seed, std::uint32_t stream)
{
    return MixSeed(seed, stream);
}

} // namespace platform
