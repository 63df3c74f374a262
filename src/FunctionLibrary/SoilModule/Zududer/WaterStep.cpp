// One water-flow step of the routine layer: Picard iterations of the mixed form of Richards'
// equation, solved with the layer's own incomplete-LU conjugate gradients.
#include <algorithm>
#include <cmath>
#include <string>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/kernels/StepRule.h"
#include "engine/OstrelTimeDriven.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

// Chooses the next step in two stages: first the time the soil would like to reach, then the step
// itself, once the wall time for that target is known.
double getsoiltimestep(Clock& c, std::uint64_t iter, bool& wallIgnored) {
    double target = 0;
    {
        // The target is worked out on a copy, so the step rule below still sees the caller's
        // dtopt.
        double dtOpt = c.dtopt;
        target = soil::stepTarget(dtOpt, c.dtmin, iter, c.tprint, c.time, c.dtmaxc);
    }
    const double wall = OstrelTimeDriven::getWallTime(target);
    const double dt =
        soil::soilTimeStep({c.dtopt, c.dtmin, iter, c.tprint, c.time, c.dtmaxc, wall}, wallIgnored);
    // Also at start-up, whose first step follows the same rule.
    if (wallIgnored)
        msg::warning(
            "Zududer::getSoilTimeStep:: wall time before lastTime, this is bad - ignoring wall "
            "time.",
            0);
    return dt;
}

// Sums the root sink over the tetrahedra into nodal volumes, a mean uptake per surface area and a
// volume-weighted mean head. With a sink of 0.02 at all corners, weights of 0.25 and a volume of
// 8, each corner gets 0.04; on an area of 4 the tetrahedron adds 0.02 * 8 / 4 = 0.04 to vmeanr.
void stepSinkTerms(const Grid& g, Water& water, const SinkTerms& sinks) {
    auto& w = water.w;
    const auto& m = g.mesh;
    water.vmeanr = 0;
    water.hmeanr = 0;
    double volume = 0;
    // The nodal volumes are accumulated below, because a node belongs to several tetrahedra, so
    // the last step's sums must go first.
    std::fill(w.sinkVolume.begin(), w.sinkVolume.end(), 0.0);
    for (std::size_t t = 0; t < m.numTetra(); ++t) {
        const auto& s = m.shape(t);
        double sinkE = 0, hE = 0;
        for (int c = 0; c < 4; ++c) {
            const auto node = m.tetraNodes[t][c];
            sinkE += s.weight[c] * sinks.sink[node];
            hE += s.weight[c] * w.hNew[node];
            w.sinkVolume[node] += sinks.sink[node] * s.volume * s.weight[c];
        }
        // Without a surface area vmeanr stays 0 instead of dividing by zero.
        if (m.area > 0) water.vmeanr += sinkE * s.volume / m.area;
        volume += s.volume;
        water.hmeanr += hE * s.volume;
    }
    // Until here hmeanr is a sum of head times volume.
    if (volume > 0) water.hmeanr /= volume;
}

// Applies the surface switch and then free drainage. The order counts: the second loop reads the
// node codes as the first one left them. Position k indexes both boundaryNodes and width, so the
// two lists must stay in step.
void switchBoundaries(const Grid& g, Water& water, const Boundary& b, const BoundarySwitch& how) {
    auto& w = water.w;
    const auto& m = g.mesh;
    if (how.atmospheric)
        for (std::size_t k = 0; k < m.boundaryNodes.size(); ++k) {
            const std::size_t n = m.boundaryNodes[k];
            const auto what =
                soil::switchSurfaceNode(w.kode[n], w.Q[n], w.hNew[n], b.rtop, m.width[k], b.hcrita,
                                        Boundary::hcrits, how.explicitMode);
            if (what == soil::SurfaceSwitch::tooDry)
                msg::warning(how.tooDry, 0);
            else if (what == soil::SurfaceSwitch::saturated)
                msg::warning(how.saturated, 0);
        }
    if (!how.freeDrainage) return;
    // Either the conductivity at the start of the step or that of the present iteration.
    const auto& K = how.startConductivity ? w.conO : w.con;
    for (std::size_t k = 0; k < m.boundaryNodes.size(); ++k) {
        const std::size_t n = m.boundaryNodes[k];
        // Water drains under gravity alone, so the flux is conductivity times width: width 5 and
        // conductivity 2 give Q = -10.
        if (w.kode[n] == soil::freeDrainage) w.Q[n] = -m.width[k] * K[n];
    }
}

// A grid without nodes counts as converged, so the loop can end without testing any head.
bool picardDone(const Water& water) {
    return water.w.hNew.empty() || soil::picardConverged(water.w, Water::tolth, Water::tolh);
}

// Handles an iteration that did not converge. It returns true when the step was shortened and
// should be tried again, and false when the step is already at its minimum and the explicit
// solution is next. Both ways put the heads back to the start of the step, since the failed
// iterates are no use as a start.
bool shortenStep(Water& water, Clock& c, std::string_view who) {
    auto& w = water.w;
    if (c.dt > c.dtmin) {
        msg::warning(
            std::string(who) +
                ": Did not converge fast enough, reducing timestep by a factor 3 and "
                "trying again. I am not sure if the code will work correctly from here on.",
            0);
        w.hNew = w.hOld;
        w.hTemp = w.hOld;
        // A step of 0.09 becomes 0.03. The test is made before the division, so with dtmin at 0.01
        // a step of 0.02 is still cut, to about 0.0067, and only the next failure goes explicit.
        c.dt /= 3;
        // The optimum is lowered as well, so the choice of the following step begins from the
        // shortened size. The end time is then rebuilt from the unchanged start time, which keeps
        // t and dt consistent.
        c.dtopt = c.dt;
        c.t = c.time + c.dt;
        return true;
    }
    msg::warning(std::string(who) + ": timestep is less than dtMin, switching to Explicit solving",
                 0);
    w.hTemp = w.hOld;
    w.hNew = w.hOld;
    return false;
}

namespace {

/// Assembly: conductance, gravity, the root sink of the step (first iteration only) and storage.
void reset(const Grid& g, Water& water, const SinkTerms& sinks, double dt, std::uint64_t iter) {
    auto& w = water.w;
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    // Later iterations reuse these sums, so the sink does not change while the heads are iterated.
    if (iter == 0) stepSinkTerms(g, water, sinks);
    std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
    std::fill(water.a.begin(), water.a.end(), 0.0);
    // Holds 16 places per tetrahedron, one for each ordered pair of local corners. For t = 2, a =
    // 1, b = 3 the place is 32 + 4 + 3 = 39, and its mirror is 32 + 12 + 1 = 45.
    const auto& slot = water.pattern.slot;
    soil::assembleConductance(m, w.con.data(), w.rhs.data(),
                              [&](std::size_t t, std::size_t p, double v) {
                                  const auto a = static_cast<std::size_t>(soil::cornerPairs[p][0]);
                                  const auto b = static_cast<std::size_t>(soil::cornerPairs[p][1]);
                                  water.a[slot[16 * t + 4 * a + b]] += v;
                                  // This matrix stores both halves, so a pair of different corners
                                  // is entered twice, but a diagonal pair only once.
                                  if (a != b) water.a[slot[16 * t + 4 * b + a]] += v;
                              });
    // The product must be taken while the matrix still holds conductance alone; the storage goes
    // onto the diagonal at the end.
    matm2(water.pattern, water.a, w.hNew, water.product);
    soil::finishWaterSystem(w, m.quarterVolume, water.product, dt, water.storage);
    // The right-hand side holds these fluxes; the switches after assembly reach only the next one.
    water.solvedQ = w.Q;
    // The solve starts from the heads as assembled, before the switches may pin some of them.
    water.x = w.hNew;
    for (std::size_t i = 0; i < n; ++i)
        water.a[water.pattern.at(i, water.pattern.iadd[i])] += water.storage[i];
}

/// A node held at a fixed head in the last solve takes what its own row of the solved system
/// leaves over: conductance times the solved heads, gravity, storage and the root sink. Its flux
/// from assembly stood on the heads before the solve, or it was switched only after assembly.
void bookFixedHeadFluxes(const Grid& g, Water& water, double dt) {
    auto& w = water.w;
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    // Without a fixed head the fluxes saved at assembly stand, and the second pass over the
    // tetrahedra is spared.
    bool any = false;
    for (std::size_t i = 0; i < n && !any; ++i) any = w.kode[i] > 0;
    if (!any) return;
    // Conductance is assembled anew because the matrix now carries storage on its diagonal.
    // Gravity goes into a vector of its own, so the right-hand side is left alone.
    std::vector<double> product(n, 0.0), gravity(n, 0.0);
    soil::assembleConductance(m, w.con.data(), gravity.data(),
                              [&](std::size_t t, std::size_t p, double v) {
                                  const auto& nodes = m.tetraNodes[t];
                                  const std::size_t a = nodes[soil::cornerPairs[p][0]];
                                  const std::size_t b = nodes[soil::cornerPairs[p][1]];
                                  product[a] += v * w.hNew[b];
                                  if (a != b) product[b] += v * w.hNew[a];
                              });
    for (std::size_t i = 0; i < n; ++i) {
        if (w.kode[i] <= 0) continue;
        const double lumped = m.quarterVolume[i];
        // With a lumped volume of 10, a content change of 0.01 and dt = 0.1, this is 10 * 0.01 /
        // 0.1 = 1.
        const double change = lumped * (w.thNew[i] - w.thOld[i]) / dt;
        // The capacity term covers the head change of the last solve and shrinks towards 0 as the
        // iterations settle. With capacity 0.001 and a head change of 2, the same node adds 10 *
        // 0.001 * 2 / 0.1 = 0.2.
        const double picard = lumped * w.cap[i] * (w.hNew[i] - w.hTemp[i]) / dt;
        water.solvedQ[i] = product[i] + gravity[i] + picard + change + w.sinkVolume[i];
    }
}

// Sets only the mode and the texts; which switches run is left to the defaults of BoundarySwitch.
void shift(const Grid& g, Water& water, const Boundary& b, bool explicitMode) {
    BoundarySwitch how;
    how.explicitMode = explicitMode;
    how.tooDry = "VUZI3Z::shift: hnew<h_residual swapping boundary condition from -4 to 4";
    how.saturated = "VUZI3Z::shift: hNew>h_saturated swapping boundary condition from -4 to 4";
    switchBoundaries(g, water, b, how);
}

// The layer's own set of operations for the Picard loop, the counterpart of SymmetricStep. It
// lives for one watflow call and holds references, so every change lands directly in the caller's
// water, boundary and clock.
struct PicardStep {
    Grid& g;
    Water& water;
    Boundary& b;
    Clock& c;
    const SinkTerms& sinks;
    OutputFile* runInfo;

    void material(bool explicitMode) { setmatd(water, explicitMode); }
    // The step length is read from the clock at each call, because reduce may have shortened it
    // since the last one.
    void assemble(std::uint64_t iter) { reset(g, water, sinks, c.dt, iter); }
    void atmosphere() { setatmquorvel(c.t, g, water, b); }
    // The qualified name is needed: inside the struct a plain shift would find this method.
    void shift(bool explicitMode) { zududer::shift(g, water, b, explicitMode); }
    void fixHeads() { dirich(water); }
    // The factors in a1 come from the matrix as it stands after the fixed heads were set, so ilu
    // must run again at each iteration. The iterative solver starts from water.x, which the
    // assembly filled, and leaves the solution there.
    void solve() {
        auto& w = water.w;
        ilu(water.pattern, water.a, water.a1);
        orthomin(water.pattern, water.a, water.x, w.rhs, water.a1, water.solver, runInfo);
        soil::requireFinite(water.x, "the soil water head");
        w.hTemp = w.hNew;
        w.hNew = water.x;
    }
    bool converged() { return picardDone(water); }
    bool reduce() { return shortenStep(water, c, "Zududer::watflow"); }
};

}  // namespace

// Runs one step: save the start state, iterate, book the fluxes at fixed heads, then set the
// boundary anew.
void watflow(Grid& g, Water& water, Boundary& b, Clock& c, const SinkTerms& sinks,
             OutputFile* runInfo) {
    soil::startWaterStep(water.w, c.dt, c.dtold, c.tlevel == 1);
    PicardStep step{g, water, b, c, sinks, runInfo};
    water.iter = soil::picardLoop(step, water.maxit, water.itcum);
    // Must come before the boundary update, as it picks its nodes by the codes this step ended
    // with. It uses the clock's dt after the loop, which is the length really solved.
    bookFixedHeadFluxes(g, water, c.dt);
    // The boundary of the next step: it is not what this step solved with.
    setatmquorvel(c.t, g, water, b);
    if (water.iter > 20)
        msg::warning("Zududer::watflow: needing more than 20 iterations to solve problem", 0);
}

}  // namespace ostrel::zududer
