/*
 * Solves variably saturated water flow on tetrahedra by repeated linear solves for the head. The
 * constructor fixes the matrix pattern, the slot tables, the soil parameters and the starting
 * state. After that, calculate hands the state w to a shared Picard loop, which calls back through
 * PicardStep to assemble, set the weather, switch surface nodes, fix heads and solve. The codes in
 * w.kode decide how a boundary node is treated, and w.hTemp keeps the previous iterate beside
 * w.hNew. Once the loop ends, fixed-head fluxes are booked before the weather is refreshed, since
 * the refresh can change w.
 */
#include "FunctionLibrary/SoilModule/Watflow.h"

#include <algorithm>
#include <cmath>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "math/PcgSolve.h"
#include "tools/Messages.h"

namespace ostrel {

using soil::optional;
using soil::readField;
using soil::required;

Watflow::Watflow(OstrelDynamic* owner, const Mesh& m)
    : DerivativeBase(owner),
      mesh(m),
      w(m.grid.numNodes),
      solvedQ(m.grid.numNodes, 0.0),
      waterSink(m.grid.numNodes, 0.0),
      grid_(m.grid),
      A_(m.grid.numNodes),
      residual_(required(*owner, "/environment/soil/water/residualWaterContent", "100%")),
      saturated_(required(*owner, "/environment/soil/water/saturatedWaterContent", "100%")),
      airDry_(optional(*owner, "/environment/soil/water/waterContentAirDrySoil")),
      fieldCapacity_(optional(*owner, "/environment/soil/water/waterContentAtFieldCapacity")),
      exponent_(optional(*owner, "/environment/soil/water/soilScalingExponent")),
      depth_(optional(*owner, "/environment/soil/water/depthOfTheta")),
      precipitation_(required(*owner, "/environment/atmosphere/precipitation", "cm/day")),
      interception_(optional(*owner, "/atmosphere/interception", "cm/day")),
      concentration_(optional(*owner, "/atmosphere/concentrationInPrecipitation", "umol/ml")),
      potentialEvaporation_(optional(*owner, "/atmosphere/potentialEvaporation", "cm/day")),
      evaporation_(optional(*owner, "/atmosphere/evaporation", "cm/day")),
      environmentEvaporation_(optional(*owner, "/environment/atmosphere/evaporation", "cm/day")) {
    const std::size_t n = grid_.numNodes;
    // The pattern once; assembly then adds through precomputed slots.
    mesh.easy_init_matrix(A_);
    for (std::size_t i = 0; i < n; ++i) A_.insert(i, i, 0);  // also nodes outside every cell
    // The matrix is symmetric, so a tetrahedron needs ten slots: four diagonal entries and six
    // edges. Pair 3 of tetrahedron 2 sits at index 23, and assemble uses the same numbering.
    pairSlots_.resize(10 * grid_.numTetra());
    for (std::size_t t = 0; t < grid_.numTetra(); ++t)
        for (std::size_t p = 0; p < soil::cornerPairs.size(); ++p)
            pairSlots_[10 * t + p] =
                static_cast<std::uint32_t>(A_.slot(grid_.tetraNodes[t][soil::cornerPairs[p][0]],
                                                   grid_.tetraNodes[t][soil::cornerPairs[p][1]]));
    diagonalSlots_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        diagonalSlots_[i] = static_cast<std::uint32_t>(A_.slot(i, i));
    storage_.resize(n);
    product_.resize(n);
    gravity_.resize(n);
    rhsV_.resize(n);
    xV_.resize(n);
    hV_.resize(n);
    rV_.resize(n);

    // Hydraulic parameters per node (VanGenuchten).
    std::vector<double> thR, thS, alpha, nVG;
    readField(required(*owner, "environment/soil/water/residualWaterContent"), grid_.x, grid_.y,
              grid_.z, thR);
    readField(required(*owner, "environment/soil/water/saturatedWaterContent"), grid_.x, grid_.y,
              grid_.z, thS);
    readField(required(*owner, "environment/soil/water/vanGenuchten:alpha"), grid_.x, grid_.y,
              grid_.z, alpha);
    readField(required(*owner, "environment/soil/water/vanGenuchten:n"), grid_.x, grid_.y, grid_.z,
              nVG);
    soil::checkVanGenuchten(thR, thS, alpha, nVG);
    readField(required(*owner, "environment/soil/water/saturatedConductivity"), grid_.x, grid_.y,
              grid_.z, Ks);
    soil::checkConductivity(Ks);
    for (std::size_t i = 0; i < n; ++i) {
        w.setSoil(i, {thR[i], thS[i], thS[i], thS[i], alpha[i], nVG[i], Ks[i], Ks[i]});
        const soil::VanGenuchtenParameters& p = w.soil(i);
        w.hSat[i] = soil::headAtSaturation(1, p);
        // The residual content is taken from the retention curve at the head for saturation 0, so
        // it agrees with what waterContent returns there.
        w.thRes[i] = soil::waterContent(soil::headAtSaturation(0, p), p);
        w.thSat[i] = thS[i];
    }
    w.soils.shrink_to_fit();
    w.kode = mesh.Kode;

    readField(required(*owner, "environment/soil/water/initialHydraulicHead"), grid_.x, grid_.y,
              grid_.z, w.hNew);
    // The three head vectors start equal: hOld is the state a failed step returns to, hTemp the
    // previous iterate, hNew the current one.
    w.hOld = w.hNew;
    w.hTemp = w.hNew;
    for (std::size_t i = 0; i < n; ++i) {
        w.con[i] = soil::conductivity(w.hNew[i], w.soil(i));
        w.cap[i] = soil::capacity(w.hNew[i], w.soil(i));
        w.thOld[i] = soil::waterContent(w.hNew[i], w.soil(i));
    }
    w.thNew = w.thOld;
    w.conO = w.con;
    // This reads w.kode and w.thNew, so both must be filled before. Copying w.Q afterwards gives
    // solvedQ usable fluxes before a step has been solved.
    set_atmosphere(0);
    solvedQ = w.Q;

    // Without this input the mode keeps its default of 1.
    if (OstrelBase* mode = optional(*owner, "environment/dimensions/rootMatchingMode")) {
        std::string text;
        mode->get(text);
        if (text == "tavrek and quilmo, 2011") {
            rootMatchingMode_ = 1;
        } else if (text == "ignore root placement") {
            rootMatchingMode_ = 2;
            msg::warning(
                "Watflow: using rootMatchingMode: 'ignore root placement' as set in "
                "environment/dimensions/rootMatchingMode",
                0);
        } else {
            msg::error("Watflow: unknown string for environment/dimensions/rootMatchingMode ");
        }
    }
}

namespace {

/// The pieces of one Picard loop for the shared kernel loop.
struct PicardStep {
    // t, dt and dtOpt refer to the variables of the caller of Watflow::calculate, so a reduction
    // made here reaches the time loop; tOld and dtMin are plain copies.
    Watflow& f;
    soil::WaterState& w;
    double& t;
    double& dt;
    double& dtOpt;
    double tOld, dtMin;

    void material(bool explicitMode) { soil::evaluateMaterial(w, explicitMode); }
    void assemble(std::uint64_t iter) { f.assemble(dt, iter); }
    void atmosphere() { f.set_atmosphere(t); }
    void shift(bool explicitMode) { f.shift_boundary_condition(explicitMode); }
    void fixHeads() {
        f.dirichlet();
        // Only now are the codes of this iteration known; the storage is added to the system.
        if (soil::anchorSaturatedColumn(w)) f.addStorage(dt);
    }
    void solve() { f.solve(); }
    bool converged() {
        // A mesh without nodes counts as converged, which ends the loop without comparing
        // anything.
        return w.hNew.empty() || soil::picardConverged(w, Watflow::tolTh, Watflow::tolH);
    }
    // Returns true to retry with a shorter step and false to go on explicitly. With dtMin 0.0002,
    // a failed step of 0.0003 becomes 0.0001; a second failure then finds dt below dtMin and
    // returns false. Either way the heads go back to the start of the step, so nothing of the
    // failed iterates survives.
    bool reduce() {
        if (dtMin < dt) {
            w.hNew = w.hOld;
            w.hTemp = w.hOld;
            dt /= 3;
            msg::warning(
                "new_watflow: Did not converge fast enough, reducing timestep by a factor "
                "3 and trying again. I am not sure if the code will work correctly from "
                "here on.",
                0);
            // Lowering the optimum as well keeps the step rule from starting again at the length
            // that has just failed.
            dtOpt = dt;
            t = tOld + dt;
            return true;
        }
        msg::warning("new_watflow: timestep is less than dtMin, switching to explicit solving", 0);
        w.hTemp = w.hOld;
        w.hNew = w.hOld;
        return false;
    }
};

}  // namespace

void Watflow::calculate(std::uint64_t& iterCum, std::uint64_t maxIt, double& t, double& dt,
                        double dtMin, double& dtOpt, double dtOld, double tOld,
                        std::uint64_t step) {
    std::fill(waterSink.begin(), waterSink.end(), 0.0);
    // The first step is flagged because no earlier step exists from which dtOld could be used.
    soil::startWaterStep(w, dt, dtOld, step == 1);
    PicardStep s{*this, w, t, dt, dtOpt, tOld, dtMin};
    iterationCount = soil::picardLoop(s, maxIt, iterCum);
    // Must run before set_atmosphere, which resets the head of groundwater nodes, while the
    // booking needs the solved heads. dt is the length finally used, after possible reductions.
    bookFixedHeadFluxes(dt);
    set_atmosphere(t);
    if (iterationCount > 20)
        msg::warning("new_watflow: needing more than 20 iterations to solve problem", 0);
}

// Builds the linear system for the current iterate. Sink terms are integrated only at iteration 0,
// since waterSink does not change within a step, and later iterations reuse sinkVolume and vRoot.
void Watflow::assemble(double dt, std::uint64_t iter) {
    if (iter == 0) {
        vRoot = 0;
        std::fill(w.sinkVolume.begin(), w.sinkVolume.end(), 0.0);
    }
    std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
    A_.zeroValues();
    soil::assembleConductance(grid_, w.con.data(), w.rhs.data(),
                              [this](std::size_t t, std::size_t p, double v) {
                                  A_.addToSlot(pairSlots_[10 * t + p], v);
                              });
    if (iter == 0) {
        for (std::size_t t = 0; t < grid_.numTetra(); ++t) {
            const auto& s = grid_.shape(t);
            double sum = 0;
            for (int m = 0; m < 4; ++m) {
                const auto node = grid_.tetraNodes[t][m];
                // Each corner takes its weighted share: volume 8, weight 0.25 and a sink of 0.01
                // per day add 0.02 cm3/day to the node. vRoot sums the same amounts per unit of
                // surface area.
                w.sinkVolume[node] += s.volume * s.weight[m] * waterSink[node];
                sum += s.weight[m] * waterSink[node];
            }
            if (grid_.area > 0) vRoot += s.volume * sum / grid_.area;
        }
    }
    const std::size_t n = grid_.numNodes;
    // The product with the current heads is taken while the matrix holds conductance alone. Adding
    // the storage diagonal before this point would mix storage into the fluxes computed from it.
    for (std::size_t i = 0; i < n; ++i) hV_[i] = w.hNew[i];
    A_.vectorMultiply(hV_, rV_);
    for (std::size_t i = 0; i < n; ++i) product_[i] = rV_[i];
    soil::finishWaterSystem(w, grid_.quarterVolume, product_, dt, storage_);
    // Kept apart because w.Q is overwritten with new weather at the end of the step.
    solvedQ = w.Q;
    for (std::size_t i = 0; i < n; ++i) A_.addToSlot(diagonalSlots_[i], storage_[i]);
}

void Watflow::bookFixedHeadFluxes(double dt) {
    const std::size_t n = grid_.numNodes;
    // With no node at a fixed head, the fluxes copied by assemble already stand and the second
    // pass over the elements is saved.
    bool any = false;
    for (std::size_t i = 0; i < n && !any; ++i) any = w.kode[i] > 0;
    if (!any) return;
    // Conductance times the solved heads, and gravity, at the conductivities of the last solve.
    std::fill(product_.begin(), product_.end(), 0.0);
    std::fill(gravity_.begin(), gravity_.end(), 0.0);
    // The product is summed element by element because A_ now also carries storage and the 1e31
    // diagonals. A pair is visited once, so an edge adds to both of its nodes, while a diagonal
    // pair with a equal to b must add only once.
    soil::assembleConductance(grid_, w.con.data(), gravity_.data(),
                              [this](std::size_t t, std::size_t p, double v) {
                                  const auto& nodes = grid_.tetraNodes[t];
                                  const std::size_t a = nodes[soil::cornerPairs[p][0]];
                                  const std::size_t b = nodes[soil::cornerPairs[p][1]];
                                  product_[a] += v * w.hNew[b];
                                  if (a != b) product_[b] += v * w.hNew[a];
                              });
    for (std::size_t i = 0; i < n; ++i) {
        if (w.kode[i] <= 0) continue;
        const double lumped = grid_.quarterVolume[i];
        // Water stored per day: a lumped volume of 2 with a rise in content of 0.01 over 0.001 day
        // gives 20 cm3/day.
        const double change = lumped * (w.thNew[i] - w.thOld[i]) / dt;
        // This term is zero when the last two iterates agree; otherwise it carries the part of the
        // storage that the linearised row still held.
        const double picard = lumped * w.cap[i] * (w.hNew[i] - w.hTemp[i]) / dt;
        solvedQ[i] = product_[i] + gravity_[i] + picard + change + w.sinkVolume[i];
    }
}

void Watflow::addStorage(double dt) {
    for (std::size_t i = 0; i < grid_.numNodes; ++i) {
        // The same s goes on the diagonal and, times the current head, on the right-hand side. An
        // iterate that no longer changes is therefore unaffected, and a row pinned by dirichlet
        // keeps its head, since both sides grow in proportion.
        const double s = grid_.quarterVolume[i] * w.cap[i] / dt;
        A_.addToSlot(diagonalSlots_[i], s);
        w.rhs[i] += s * w.hNew[i];
    }
}

void Watflow::dirichlet() {
    for (std::size_t i = 0; i < grid_.numNodes; ++i) {
        if (w.kode[i] <= 0) continue;
        msg::warning("Zududer::dirichlet: Dirichlet boundary set active", 0);
        // The fixed head is imposed by a huge diagonal: for a head of -300 the right-hand side is
        // -3e33, and dividing by 1e31 returns -300 while the neighbours' terms vanish in rounding.
        // Leaving the off-diagonal entries alone keeps the matrix symmetric, as conjugate
        // gradients require. The first entry of the row is read as the present diagonal.
        const double current = (*A_.row(i).begin()).second;
        A_.addToSlot(diagonalSlots_[i], 1e31 - current);
        w.rhs[i] = 1e31 * w.hNew[i];
    }
}

void Watflow::solve() {
    const std::size_t n = grid_.numNodes;
    for (std::size_t i = 0; i < n; ++i) {
        rhsV_[i] = w.rhs[i];
        // The last iterate is the starting guess, which is close to the answer once the Picard
        // loop settles.
        xV_[i] = w.hNew[i];
    }
    if (n > 0) Pcg::solve(A_, rhsV_, xV_, 1e-10, n, Solvertype::SymmetricGaussSeidel);
    for (std::size_t i = 0; i < n; ++i) {
        // The old iterate moves to hTemp before hNew is replaced; the convergence test and the
        // booking of fixed-head fluxes both rely on this pair.
        w.hTemp[i] = w.hNew[i];
        w.hNew[i] = xV_[i];
    }
    soil::requireFinite(w.hNew, "the soil water head");
}

// Uses the ramp stored by the latest set_atmosphere, so the ramp must be set before this is
// called.
double Watflow::getscaling(double theta) const {
    return soil::evaporationScaling(theta, airDryNow_, fieldCapacityNow_, exponentNow_);
}

void Watflow::set_atmosphere(double t) {
    // Rain and evaporation are taken by magnitude, so inputs of either sign work; the direction
    // comes from the formulas below.
    double P = std::abs(precipitation_.valueAt(t));
    if (interception_) {
        const double intercepted = interception_->valueAt(t);
        P = soil::throughfall(P, intercepted);
        msg::warning("set_atmosphere: using interception from atmosphere section", 0);
    }
    // Read every update, so that later rain brings its own concentration.
    cPrec = concentration_ ? std::abs(concentration_->valueAt(t)) : 0;
    // The first source present wins: potential evaporation, then evaporation from the atmosphere
    // section, then the one from the environment section.
    OstrelBase* source = nullptr;
    if (potentialEvaporation_) {
        source = potentialEvaporation_;
        msg::warning("set_atmosphere: using potentialEvaporation from atmosphere section", 0);
    } else if (evaporation_) {
        source = evaporation_;
        msg::warning("set_atmosphere: using evaporation from atmosphere section", 0);
    } else if (environmentEvaporation_) {
        source = environmentEvaporation_;
        msg::warning("set_atmosphere: using evaporation from environment section.", 0);
    } else {
        msg::error("No evaporation defined.");
    }
    const double E = std::abs(source->valueAt(t));
    cht = 0;
    crt = 0;
    hCritA = -1e6;
    // Negative means that more rain arrives than can evaporate.
    rTop = E - P;

    // The ramp is the same for every node of one update.
    double d = 0;
    // Both water contents are read at one depth, 0 unless depthOfTheta is given.
    if (depth_) depth_->get(d);
    const double thetaS = saturated_.valueAt(d);
    const double thetaR = residual_.valueAt(d);
    // Without explicit inputs the ramp follows from the retention limits: contents of 0.05 and
    // 0.45 give an air-dry value of 0.09 and a field capacity of 0.405.
    airDryNow_ = airDry_ ? airDry_->valueAt(d) : thetaR + 0.1 * (thetaS - thetaR);
    fieldCapacityNow_ = fieldCapacity_ ? fieldCapacity_->valueAt(d) : 0.9 * thetaS;
    exponentNow_ = 2;
    if (exponent_) exponent_->get(exponentNow_);

    for (std::size_t k = 0; k < grid_.boundaryNodes.size(); ++k) {
        // k numbers the boundary nodes and also indexes width, whereas n is the mesh node that
        // indexes the state vectors.
        const std::size_t n = grid_.boundaryNodes[k];
        const int code = w.kode[n];
        if (code == soil::atmosphericFlux) {
            // The scaling uses the node's own water content, so nodes under the same weather can
            // evaporate at different rates.
            const double s = soil::cappedEvaporationScaling(getscaling(w.thNew[n]));
            w.Q[n] = soil::surfaceFlux(P, E, s, grid_.width[k]);
        } else if (code == soil::ponded) {
            // A ponded node keeps its head and its balance flux until the switching releases it.
        } else if (code == soil::groundwater) {
            w.hNew[n] = gwl0l;
        }
        // Free drainage is set by the switching; the groundwater flux is off.
    }
    // Evaporated water leaves its solute behind, so the remaining infiltration is more
    // concentrated: P 2, E 0.5 and a concentration of 3 give 3 * 2 / 1.5 = 4. When evaporation
    // equals or exceeds rain nothing infiltrates and the value is 0, which also avoids dividing by
    // zero.
    cPrec = rTop < 0 ? cPrec * P / (P - E) : 0;
}

// Relies on rTop and hCritA from the latest set_atmosphere. The switching may change the code,
// flux and head of a node in place.
void Watflow::shift_boundary_condition(bool explicitMode) {
    for (std::size_t k = 0; k < grid_.boundaryNodes.size(); ++k) {
        const std::size_t n = grid_.boundaryNodes[k];
        const auto what = soil::switchSurfaceNode(w.kode[n], w.Q[n], w.hNew[n], rTop,
                                                  grid_.width[k], hCritA, hCritS, explicitMode);
        if (what == soil::SurfaceSwitch::tooDry)
            msg::warning("shift: hnew<h_residual swapping boundary condition from -4 to 4 ", 0);
        else if (what == soil::SurfaceSwitch::saturated)
            msg::warning("shift: hNew>h_saturated swapping boundary condition from -4 to 4", 0);
    }
    // A separate pass after the switching, so that it sees the final codes. Water leaves under
    // gravity alone: width 2 and conductivity 5 give a flux of -10, negative because it is an
    // outflow.
    for (std::size_t k = 0; k < grid_.boundaryNodes.size(); ++k) {
        const std::size_t n = grid_.boundaryNodes[k];
        if (w.kode[n] == soil::freeDrainage) w.Q[n] = -grid_.width[k] * w.conO[n];
    }
}

}  // namespace ostrel
