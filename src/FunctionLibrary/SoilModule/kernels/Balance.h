#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

namespace ostrel::soil {

/// Contents of the soil at one time, summed over the tetrahedra with weighted corner means.
struct SoilContents {
    double volume = 0, water = 0, inflow = 0, headSum = 0, dissolved = 0, solute = 0;
    double sinkFreeCount = 0, sinkFreeAmount = 0, leaching = 0;
    std::vector<double> cellWater, cellSolute;  // per cell
};

struct ContentInputs {
    const std::vector<double>& conc;
    const std::vector<double>& thNew;
    const std::vector<double>& thOld;
    const std::vector<double>& hNew;
    const std::vector<double>& rho;
    const std::vector<double>& Kd;
    const std::vector<double>& sink;
    double dt;
};

/// Contents at one time. The amounts (water, inflow, solute, the cell sums and the sink-free
/// amounts) give each corner of a tetrahedron a quarter: the exact integral of the linear field,
/// and what the water and solute solvers store at a node (its lumped quarter volume), so that a
/// balance closes on what the solvers conserve. The mean head and the solute of the tetrahedra
/// without a root sink (and its leaching risk) keep the grid's corner weights: they are
/// indicators of where the solute lies, not balances.
void soilContents(const SoilGrid& grid, const ContentInputs& in, SoilContents& out);

/// Depth at which the running sum of cell solute from the top reaches 90 % of the total: z of
/// corner 4 of the cell's first tetrahedron. 0 without cells, and the bottom cell's when the sum
/// never gets there (a negative total).
double depthOf90Percent(const SoilGrid& grid, const SoilContents& c);

/// Boundary fluxes accumulated over the run, by code magnitude 1 to 4 (index 0 for 1): water
/// (cm3) and solute (umol), positive out of the soil; the sum of absolute water fluxes; root
/// water uptake (cm3).
struct FluxTotals {
    std::array<double, 4> water{}, solute{};
    double absoluteWater = 0, rootWater = 0;
};

/// Adds one step of dt days of the fluxes Q (cm3/day) and Qc (umol/day) at the boundary.
void accumulateFluxes(const SoilGrid& grid, const std::vector<int>& codes,
                      const std::array<double, 4>& widthTotals, const std::vector<double>& Q,
                      const std::vector<double>& Qc, double vRoot, double dt, FluxTotals& totals);

}  // namespace ostrel::soil
