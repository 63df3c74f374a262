// One Picard iteration of the soil water flow outside the linear solver (material functions,
// assembly through the precomputed slots, the product with the heads, the right-hand side) on
// grids of 10,000 and 500,000 nodes: the time per node must stay within 1.5 times, the memory
// of grid, state and matrix within 1.5 kB a node, and the assembly must not allocate.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "Measure.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel {
namespace {

constexpr int runs = 3;

struct WaterModel {
    explicit WaterModel(const soil::GridLayout& layout)
        : grid(layout), w(grid.numNodes), A(grid.numNodes) {
        const std::size_t n = grid.numNodes;
        for (std::size_t t = 0; t < grid.numTetra(); ++t)
            for (const auto& pair : soil::cornerPairs)
                A.insert(grid.tetraNodes[t][pair[0]], grid.tetraNodes[t][pair[1]], 0);
        for (std::size_t i = 0; i < n; ++i) A.insert(i, i, 0);
        pairSlots.resize(10 * grid.numTetra());
        for (std::size_t t = 0; t < grid.numTetra(); ++t)
            for (std::size_t p = 0; p < soil::cornerPairs.size(); ++p)
                pairSlots[10 * t + p] =
                    static_cast<std::uint32_t>(A.slot(grid.tetraNodes[t][soil::cornerPairs[p][0]],
                                                      grid.tetraNodes[t][soil::cornerPairs[p][1]]));
        diagonalSlots.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            diagonalSlots[i] = static_cast<std::uint32_t>(A.slot(i, i));
        storage.resize(n);
        product.resize(n);
        hV.resize(n);
        rV.resize(n);
        const soil::VanGenuchtenParameters p{0.05, 0.4, 0.4, 0.4, 0.01, 2, 10, 10};
        for (std::size_t i = 0; i < n; ++i) {
            w.soil[i] = p;
            w.hNew[i] = w.hOld[i] = w.hTemp[i] = -100 - grid.z[i];
            w.thOld[i] = soil::waterContent(w.hNew[i], p);
        }
    }

    /// What Watflow does in one iteration besides the solve.
    void iteration(double dt) {
        soil::evaluateMaterial(w, false);
        std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
        A.zeroValues();
        soil::assembleConductance(grid, w.con.data(), w.rhs.data(),
                                  [this](std::size_t t, std::size_t p, double v) {
                                      A.addToSlot(pairSlots[10 * t + p], v);
                                  });
        const std::size_t n = grid.numNodes;
        for (std::size_t i = 0; i < n; ++i) hV[i] = w.hNew[i];
        A.vectorMultiply(hV, rV);
        for (std::size_t i = 0; i < n; ++i) product[i] = rV[i];
        soil::finishWaterSystem(w, grid.quarterVolume, product, dt, storage);
        for (std::size_t i = 0; i < n; ++i) A.addToSlot(diagonalSlots[i], storage[i]);
    }

    soil::SoilGrid grid;
    soil::WaterState w;
    SparseSymmetricMatrix A;
    std::vector<std::uint32_t> pairSlots, diagonalSlots;
    std::vector<double> storage, product;
    std::valarray<double> hV, rV;
};

soil::GridLayout layout(std::size_t nx, std::size_t ny, std::size_t nz) {
    soil::GridLayout g;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    return g;
}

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
