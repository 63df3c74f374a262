#include "engine/RandomEngine.h"

#include <unistd.h>

#include <ctime>

#include "tools/ProcessState.h"

namespace ostrel {
namespace {

/// Two starts in the same second with the same process id draw the same numbers.
std::uint32_t startSeed() {
    const auto seconds = static_cast<std::uint32_t>(std::time(nullptr));
    const auto process = static_cast<std::uint32_t>(getpid());
    return seconds * process;  // modulo 2^32
}

ProcessState<RandomState> state;

}  // namespace

RandomState::RandomState()
    : seed(static_cast<std::int32_t>(startSeed())), generator(static_cast<std::uint32_t>(seed)) {
    sampleCounts.fill(-1);
}

RandomState& randomState() { return *state; }

void seedRandomEngine(std::uint32_t seed) {
    state->seed = static_cast<std::int32_t>(seed);
    state->generator.seed(seed);
}

}  // namespace ostrel
