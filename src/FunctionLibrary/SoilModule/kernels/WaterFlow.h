#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "tools/Signals.h"

namespace ostrel::soil {

/// Boundary codes of the water flow. A positive code prescribes the head.
enum BoundaryCode : int {
    atmosphericFlux = -4,
    ponded = 4,  // atmospheric node held at a head (saturated or air-dry surface)
    freeDrainage = -3,
    groundwater = 3,
    interior = 0,
};

/// The water state of every node. Heads cm, water contents cm3/cm3, conductivities cm/day,
/// capacities 1/cm, boundary fluxes Q cm3/day (positive into the soil).
struct WaterState {
    explicit WaterState(std::size_t n = 0);
    std::vector<double> hNew, hOld, hTemp, thNew, thOld, con, conO, cap, Q, sinkVolume, rhs;
    std::vector<int> kode;
    std::vector<double> hSat, thSat, thRes;  // per node, from the hydraulic parameters
    /// The hydraulic parameters of node i. Nodes of one soil come in runs (layer after layer), so
    /// each run shares one set: a copy for each node would hold the same numbers over and over.
    const VanGenuchtenParameters& soil(std::size_t i) const { return soils[soilOf[i]]; }
    /// Gives node i the parameters p: the last set made when p is that set to the bit, else a new
    /// one. The nodes start with one set of zeros.
    void setSoil(std::size_t i, const VanGenuchtenParameters& p);
    /// Whether nodes i and j share their set (the same numbers, though of two sets, may not).
    bool sameSoil(std::size_t i, std::size_t j) const { return soilOf[i] == soilOf[j]; }
    std::vector<VanGenuchtenParameters> soils;
    std::vector<std::uint32_t> soilOf;
};

/// Start of a step: extrapolates the heads linearly over the new step (not at prescribed heads)
/// and makes the end of the last step the start of this one. The first step keeps the start-up.
void startWaterStep(WaterState& w, double dt, double dtOld, bool firstStep);

/// A column that is saturated at every node while no node has a prescribed head has neither
/// storage nor an anchor, and its Picard matrix is singular (a storm ends on a soaked column that
/// drains at the bottom). Then each node's capacity becomes that of its curve 1 cm below
/// saturation, so that the iteration can let the soil desaturate. The mixed form's storage term
/// cancels at convergence, so the converged heads still conserve the water exactly. Returns true
/// when it changed the capacities.
bool anchorSaturatedColumn(WaterState& w);

/// Conductivity at the head relaxed a tenth towards the previous iterate (or at the previous
/// iterate when explicit); capacity and water content at the latest iterate (or the step's start).
void evaluateMaterial(WaterState& w, bool explicitMode);

/// Calls add(tetrahedron, pair, value) with the conductance of each of the ten corner pairs of
/// every tetrahedron at the weighted mean conductivity, and adds the gravity term d K / 6 to
/// `gravity`. Pairs as in cornerPairs; the caller decides where a pair is stored.
template <class Add>
void assembleConductance(const SoilGrid& grid, const double* con, double* gravity, Add&& add) {
    const std::size_t count = grid.numTetra();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& nodes = grid.tetraNodes[t];
        const TetraShape& s = grid.shape(t);
        const double k = s.weight[0] * con[nodes[0]] + s.weight[1] * con[nodes[1]] +
                         s.weight[2] * con[nodes[2]] + s.weight[3] * con[nodes[3]];
        for (int m = 0; m < 4; ++m) gravity[nodes[m]] += s.d[m] * k / 6;
        for (std::size_t p = 0; p < cornerPairs.size(); ++p) add(t, p, s.conductance[p] * k);
    }
}

/// After the conductance is assembled: Q at prescribed heads from the node's balance (with
/// r = conductance times hNew), the right-hand side of the mixed-form Picard system, and the
/// lumped storage that the caller adds to the diagonal, returned in `storage`.
void finishWaterSystem(WaterState& w, const std::vector<double>& lumpedVolume,
                       const std::vector<double>& r, double dt, std::vector<double>& storage);

/// Picard convergence: by water content where both iterates are below saturation, else by head.
bool picardConverged(const WaterState& w, double tolTheta, double tolHead);

/// The rain that reaches the soil under a canopy that intercepts `intercepted` (cm/day): the
/// canopy holds back at most what falls, so no rain is ever negative (which would evaporate
/// more than the potential rate).
double throughfall(double rain, double intercepted);

/// Evaporation actually taken from a surface node, and its flux (cm3/day): rain above the
/// potential evaporation infiltrates; rain between the reduced and the potential evaporation
/// gives no flux; otherwise the reduced evaporation less the rain leaves.
double surfaceFlux(double rain, double evaporation, double scaling, double width);

/// A scaling of the evaporation above 1 is cut to 1 with a warning; any other passes unchanged.
double cappedEvaporationScaling(double scaling);

/// The evaporation ramp: 0 at air-dry, 1 at field capacity, a raised cosine between, to the
/// power `exponent`.
double evaporationScaling(double theta, double airDry, double fieldCapacity, double exponent);

/// What happened to a surface node in the switch between flux and head conditions.
enum class SurfaceSwitch { none, released, tooDry, saturated };

/// Switches an atmospheric node: a ponded node stays ponded while its balance flux has the sign
/// and at most the size of the atmospheric demand, else returns to the flux condition; a node
/// under flux whose head leaves [hCritA, hCritS] is held at the limit.
SurfaceSwitch switchSurfaceNode(int& kode, double& q, double& h, double rTop, double width,
                                double hCritA, double hCritS, bool explicitMode);

/// One Picard loop of a water step, shared by both soil models. `Step` supplies the pieces:
///   material(explicit), assemble(iteration), atmosphere(), shift(explicit), fixHeads(),
///   solve() (hTemp := hNew, hNew := solution), converged(), reduce() -> bool (true when the
///   step was shortened, false when it is at its minimum and must be finished explicitly).
/// Returns the iterations after the last reduction.
template <class Step>
std::uint64_t picardLoop(Step& step, std::uint64_t maxIt, std::uint64_t& iterCum) {
    std::uint64_t iter = 0;
    bool explicitMode = false;
    for (;;) {
        step.material(explicitMode);
        step.assemble(iter);
        if (iter != 0) step.atmosphere();
        step.shift(explicitMode);
        step.fixHeads();
        step.solve();
        pollSignals();  // one soil step of a fine mesh may take longer than a second
        ++iter;
        ++iterCum;
        if (explicitMode || step.converged()) return iter;
        if (iter < maxIt) continue;
        if (step.reduce()) {
            iter = 0;
            explicitMode = false;
        } else {
            explicitMode = true;
        }
    }
}

}  // namespace ostrel::soil
