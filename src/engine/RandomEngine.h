#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace ostrel {

/// The one engine from which every stochastic parameter draws, and what goes with it.
/// resetProcessState() seeds it afresh.
struct RandomState {
    RandomState();

    /// The 32 bits the engine was seeded with, as the seed reports write them.
    std::int32_t seed;
    std::mt19937 generator;
    /// How many samples each kind of stochastic parameter averages; -1 until its first draw.
    std::array<std::int32_t, 8> sampleCounts;
};

RandomState& randomState();

/// Seeds the engine anew; at start-up it is seeded from the wall clock and the process id.
void seedRandomEngine(std::uint32_t seed);

}  // namespace ostrel
