/*
 * Sums water, head and solute over the tetrahedra of the grid and adds up boundary fluxes over
 * time steps. soilContents fills a SoilContents from scratch, and depthOf90Percent then reads its
 * cell sums and total, so it has to run afterwards on the same grid. accumulateFluxes is
 * independent of both: it adds to the totals it is given, which therefore have to live through the
 * whole run.
 */
#include "FunctionLibrary/SoilModule/kernels/Balance.h"

#include <cmath>
#include <cstdlib>

namespace ostrel::soil {

void soilContents(const SoilGrid& grid, const ContentInputs& in, SoilContents& out) {
    out = SoilContents{};
    out.cellWater.assign(grid.numCells, 0);
    out.cellSolute.assign(grid.numCells, 0);
    const double top = grid.numNodes ? grid.z[0] : 0;
    for (std::size_t t = 0; t < grid.numTetra(); ++t) {
        const auto& p = grid.tetraNodes[t];
        const TetraShape& s = grid.shape(t);
        double thN = 0, thO = 0, h = 0, dissolved = 0, total = 0, weighted = 0;
        bool sinkFree = true;
        for (int m = 0; m < 4; ++m) {
            const std::size_t n = p[m];
            constexpr double w = 0.25;
            thN += w * in.thNew[n];
            thO += w * in.thOld[n];
            h += s.weight[m] * in.hNew[n];
            dissolved += w * in.conc[n] * in.thNew[n];
            weighted += s.weight[m] * in.conc[n] * in.thNew[n];
            total += w * in.conc[n] * (in.thNew[n] + in.rho[n] * in.Kd[n]);
            if (in.sink[n] != 0) sinkFree = false;
        }
        const double V = s.volume;
        // Tetrahedra are stored five to a cell, so numbers 5 to 9 all fall in cell 1.
        const std::size_t cell = t / 5;
        out.volume += V;
        out.water += V * thN;
        out.cellWater[cell] += V * thN;
        out.inflow += (V * thN - V * thO) / in.dt;
        out.headSum += V * h;
        out.dissolved += V * dissolved;
        out.solute += V * total;
        out.cellSolute[cell] += V * total;
        // One corner with a non-zero sink excludes the whole tetrahedron.
        if (sinkFree) {
            out.sinkFreeCount += 1;
            out.sinkFreeAmount += V * weighted;
            out.leaching += V * weighted * (top - grid.z[p[0]]);
        }
    }
}

double depthOf90Percent(const SoilGrid& grid, const SoilContents& c) {
    if (grid.numCells == 0) return 0;
    double sum = 0;
    for (std::size_t e = 0; e < grid.numCells; ++e) {
        sum += c.cellSolute[e];
        // Cells are numbered from the top layer down. With cell sums 6, 3 and 1 the limit is 9,
        // reached in the second cell. A total of 0 stops at the first cell.
        if (sum >= 0.9 * c.solute) return grid.z[grid.tetraNodes[5 * e][3]];
    }
    return grid.z[grid.tetraNodes[5 * (grid.numCells - 1)][3]];
}

void accumulateFluxes(const SoilGrid& grid, const std::vector<int>& codes,
                      const std::array<double, 4>& widthTotals, const std::vector<double>& Q,
                      const std::vector<double>& Qc, double vRoot, double dt, FluxTotals& totals) {
    std::array<double, 4> solute{}, water{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int k = std::abs(codes[i]);
        if (k >= 1 && k <= 4) solute[static_cast<std::size_t>(k - 1)] -= Qc[i];
    }
    for (std::size_t b = 0; b < grid.boundaryNodes.size(); ++b) {
        const std::size_t n = grid.boundaryNodes[b];
        // Divided by the total width here and multiplied by it again below. With no node of code 4
        // the division is never reached, and the product stays 0.
        if (std::abs(codes[n]) == 4) water[3] -= Q[n] / widthTotals[3];
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        totals.absoluteWater += std::abs(Q[i]) * dt;
        const int k = std::abs(codes[i]);
        if (k >= 1 && k <= 3) water[static_cast<std::size_t>(k - 1)] -= Q[i];
    }
    // Root uptake counts in the absolute water sum as well as the node fluxes.
    totals.absoluteWater += std::abs(dt * vRoot * grid.area);
    for (std::size_t k = 0; k < 4; ++k) {
        totals.solute[k] += solute[k] * dt;
        totals.water[k] += water[k] * dt * (k == 3 ? widthTotals[3] : 1.0);
    }
    totals.rootWater += vRoot * dt * grid.area;
}

}  // namespace ostrel::soil
