/*
 * Builds the symmetric matrix of a soil grid once, then refills its values in place at each
 * iteration. The constructor inserts every entry of the pattern as zero, records where the entries
 * of each tetrahedron and of the diagonal lie, and sets the starting heads. iteration() writes
 * through those recorded slots instead of searching rows, and leaves the system in A and w.rhs for
 * a caller to solve. The slots are looked up after the last insert, and no entry may be added
 * later without looking them up again.
 */
#pragma once

// The class-based soil's water system on a box of nodes, as one Picard iteration assembles it:
// shared by the assembly and the solver benchmarks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel {

struct WaterModel {
    explicit WaterModel(const soil::GridLayout& layout)
        : grid(layout), w(grid.numNodes), A(grid.numNodes) {
        const std::size_t n = grid.numNodes;
        for (std::size_t t = 0; t < grid.numTetra(); ++t)
            for (const auto& pair : soil::cornerPairs)
                A.insert(grid.tetraNodes[t][pair[0]], grid.tetraNodes[t][pair[1]], 0);
        for (std::size_t i = 0; i < n; ++i) A.insert(i, i, 0);
        // Ten places a tetrahedron: pair p of tetrahedron t sits at 10 * t + p, so tetrahedron 2
        // starts at 20. A slot must fit in 32 bits.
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
            w.setSoil(i, p);
            // Head plus z is -100 at every node: where z is -20 the head is -80.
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
        // Multiplied before the storage terms reach the diagonal, so finishWaterSystem() gets the
        // product of the conductances alone.
        A.vectorMultiply(hV, rV);
        for (std::size_t i = 0; i < n; ++i) product[i] = rV[i];
        soil::finishWaterSystem(w, grid.quarterVolume, product, dt, storage);
        for (std::size_t i = 0; i < n; ++i) A.addToSlot(diagonalSlots[i], storage[i]);
    }

    // Declared before w and A, which take their size from it: members are initialised in
    // declaration order.
    soil::SoilGrid grid;
    soil::WaterState w;
    SparseSymmetricMatrix A;
    std::vector<std::uint32_t> pairSlots, diagonalSlots;
    std::vector<double> storage, product;
    std::valarray<double> hV, rV;
};

// The arguments count nodes, not cells: 20, 20, 25 gives 10,000 nodes.
inline soil::GridLayout layout(std::size_t nx, std::size_t ny, std::size_t nz) {
    soil::GridLayout g;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    return g;
}

}  // namespace ostrel
