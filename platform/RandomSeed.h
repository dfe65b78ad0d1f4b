#pragma once
#include <cstdint>

namespace platform {

// The one source of seeds for every random pool and generator. Seeds taken a moment apart differ from
// their first draw on: the system's entropy and a fine clock are mixed through splitmix64, so that a
// second's difference in the clock changes every bit of the seed.

// The seed made from an entropy value and a clock reading in nanoseconds; the same inputs give the same
// seed. May be 0; the pools take a seed of 0 as 1.
std::uint32_t MixSeed(std::uint64_t entropy, std::uint64_t clockNanoseconds);

// A fresh seed from the system's entropy and its clock.
std::uint32_t NewSeed();

// A second seed of its own made from one seed, for a second generator of the same owner.
std::uint32_t DeriveSeed(std::uint32_t seed, std::uint32_t stream);

} // namespace platform
