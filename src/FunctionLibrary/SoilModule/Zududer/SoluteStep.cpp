// Solute transport of the routine layer: two time levels of the Galerkin advection-dispersion
// equations on the shared kernels, solved with BiCGSTAB. The Courant limit of the step binds the
// next soil step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <valarray>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"
#include "math/BiCGSTAB.h"
#include "math/FlatRows.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {

/// `stability` false leaves the Peclet and Courant numbers as they were: each level starts them
/// afresh, so that only the last level's are ever read.
void coefficients(const Grid& g, const std::vector<double>& h, const std::vector<double>& K,
                  const std::vector<double>& theta, const std::vector<double>& thetaS, Solute& s,
                  double dt, bool stability = true) {
    auto& c = s.coeffs;
    c.sizeNodeFields(g.mesh.numNodes);
    veloc(g, h, K, c);
    disper(theta, thetaS, s.soil, dt, s.settings, c);
    if (stability) pecour(g, theta, s.soil, dt, s.settings, c);
    if (s.settings.upstreamWeighting) wefact(g, c);
    if (!stability) return;
    s.peclet = c.peclet;
    s.courant = c.courant;
    s.pecrmx = c.peCrMax;
}

}  // namespace

void chinit(const Grid& g, const Water& water, Solute& s, double dt) {
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    s.coeffs = soil::TransportCoefficients(n);
    s.qc.assign(n, 0);
    // The start-up coefficients: head at the end, water content at the start of the state.
    coefficients(g, water.w.hNew, water.w.con, water.w.thOld, water.w.thSat, s, dt);
}

namespace {

/// The two-level system of one step, entered through `m`: m.zero(), m.add(t, a, b, v) for corner
/// pair (a, b) of tetrahedron t, m.diagonal(node, v); the right-hand side comes back in `rhs`.
template <class Matrix>
void assembleStep(const Grid& g, const Water& water, const Boundary& b, const SinkTerms& k,
                  Solute& s, double dt, Matrix& A, std::vector<double>& rhs) {
    const auto& m = g.mesh;
    const auto& w = water.w;
    const std::size_t n = m.numNodes;
    const double nLevel = 2;
    std::vector<double> h(n), K(n), theta(n), F(n), DS(n);
    rhs.assign(n, 0.0);
    std::fill(s.qc.begin(), s.qc.end(), 0.0);
    A.zero();
    soil::ReactionSums reactions;
    for (int L = 1; L <= 2; ++L) {
        const bool last = L == 2;
        const double f = L / nLevel;
        if (last) {
            h = w.hNew;
            K = w.con;
            theta = w.thNew;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                h[i] = (1 - f) * w.hNew[i] + f * w.hOld[i];
                K[i] = (1 - f) * w.con[i] + f * w.conO[i];
                theta[i] = (1 - f) * w.thNew[i] + f * w.thOld[i];
            }
        }
        std::fill(DS.begin(), DS.end(), 0.0);
        const soil::SoluteLevel level{&h, &K, &theta, &k.csink, &k.sink, last};
        soil::addReactions(m, level, s.conc, dt, nLevel, reactions);
        coefficients(g, h, K, theta, w.thSat, s, dt, last);
        std::fill(F.begin(), F.end(), 0.0);
        soil::assembleSoluteLevel(m, level, s.soil, s.coeffs, s.settings, nLevel, s.conc, rhs, F,
                                  DS, [&](std::size_t t, int a, int c, double v) {
                                      A.add(t, static_cast<std::size_t>(a),
                                            static_cast<std::size_t>(c), v);
                                  });
        if (!last)
            for (std::size_t i = 0; i < n; ++i) rhs[i] -= F[i] / nLevel;
    }
    s.cumch0 += reactions.zeroOrder;
    s.cumch1 += reactions.firstOrder;
    s.cumchr += reactions.sink;
    for (std::size_t i = 0; i < n; ++i) {
        A.diagonal(i, DS[i] / dt);
        rhs[i] += DS[i] * s.conc[i] / dt - s.settings.epsi * F[i];
    }
    SoluteBoundaryTerms boundary;
    c_bound(g, water, b, s, boundary);
    for (std::size_t e = 0; e < m.boundaryNodes.size(); ++e) {
        const std::size_t node = m.boundaryNodes[e];
        rhs[node] += boundary.rhs[e];
        if (boundary.diagonal[e] != 0) A.diagonal(node, boundary.diagonal[e]);
    }
}

/// The system on the water's closed-up rows, its entries found through the water's slots.
struct PatternMatrix {
    const RowPattern& p;
    std::vector<double>& a;
    void zero() { a.assign(p.values(), 0.0); }
    void add(std::size_t t, std::size_t i, std::size_t j, double v) { a[p.slotOf(t, i, j)] += v; }
    void diagonal(std::size_t i, double v) { a[p.at(i, p.iadd[i])] += v; }
};

}  // namespace

void solute_transport(const Grid& g, const Water& water, const Boundary& b, const SinkTerms& k,
                      Solute& s, double dt, std::vector<double>& matrix) {
    const std::size_t n = g.mesh.numNodes;
    std::vector<double> rhs;
    const RowPattern& p = water.pattern;
    PatternMatrix A{p, matrix};
    assembleStep(g, water, b, k, s, dt, A, rhs);
    // Worked out afresh at each level: not kept between the steps.
    s.coeffs.releaseNodeFields();
    const FlatRows<std::uint32_t, std::uint32_t> rows{p.rowStart.data(), p.iad.data(),
                                                      matrix.data(), n};
    std::valarray<double> x(s.conc.data(), n), bv(rhs.data(), n);
    if (n > 0) BiCGSTAB::solve(rows, bv, x, 1e-6, n);
    for (std::size_t i = 0; i < n; ++i) s.conc[i] = x[i];
    soil::requireFinite(s.conc, "the solute concentration");
}

void solute(int mode, const Grid& g, const Water& water, const Boundary& b, const SinkTerms& k,
            Solute& s, double dt) {
    if (mode == 0) {
        cheminquorvel(g, s);
        chinit(g, water, s, dt);
        return;
    }
    std::vector<double> rhs, a, a1;
    PatternMatrix A{water.pattern, a};
    assembleStep(g, water, b, k, s, dt, A, rhs);
    s.coeffs.releaseNodeFields();
    Orthomin solver;
    solver.north = 4;
    std::vector<double> x = s.conc;
    ilu(water.pattern, a, a1);
    orthomin(water.pattern, a, x, rhs, a1, solver, nullptr);
    s.conc = x;
    soil::requireFinite(s.conc, "the solute concentration");
}

}  // namespace ostrel::zududer
