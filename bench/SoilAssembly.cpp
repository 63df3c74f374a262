// One Picard iteration of the soil water flow outside the linear solver (material functions,
// assembly through the precomputed slots, the product with the heads, the right-hand side) on
// grids of 10,000 and 500,000 nodes: the time per node must stay within 1.5 times, the memory
// of grid, state and matrix within 1.5 kB a node, and the assembly must not allocate.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <valarray>
#include <vector>

#include "Measure.h"
#include "SoilWaterModel.h"

namespace ostrel {
namespace {

constexpr int runs = 3;

void SoilPicardIterationOutsideTheSolver(benchmark::State& state) {
    const std::size_t heapBefore = heapBytes();
    auto small = std::make_unique<WaterModel>(layout(20, 20, 25));  // 10,000 nodes
    const double smallBytes = double(heapBytes() - heapBefore) / double(small->grid.numNodes);
    small->iteration(0.1);
    const double smallTime =
        bestSeconds(runs * 20, [&] { small->iteration(0.1); }) / double(small->grid.numNodes);
    small.reset();

    const std::size_t heapMiddle = heapBytes();
    auto large = std::make_unique<WaterModel>(layout(100, 100, 50));  // 500,000 nodes
    const double largeBytes = double(heapBytes() - heapMiddle) / double(large->grid.numNodes);
    large->iteration(0.1);
    const std::size_t allocationsBefore = allocationCount();
    large->iteration(0.1);
    const double allocations = double(allocationCount() - allocationsBefore);
    const double largeTime =
        bestSeconds(runs, [&] { large->iteration(0.1); }) / double(large->grid.numNodes);

    state.counters["ns_per_node_10k"] = smallTime * 1e9;
    state.counters["ns_per_node_500k"] = largeTime * 1e9;
    state.counters["bytes_per_node_10k"] = smallBytes;
    reportAtMost(state, "time per node, 500,000 / 10,000 nodes", largeTime / smallTime, 1.5);
    reportAtMost(state, "bytes per node at 500,000 nodes", largeBytes, 1500);
    reportAtMost(state, "allocations in one iteration", allocations, 0);
}

OSTREL_BENCHMARK(SoilPicardIterationOutsideTheSolver);

}  // namespace
}  // namespace ostrel
