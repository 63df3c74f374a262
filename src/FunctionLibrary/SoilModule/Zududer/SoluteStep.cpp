// Solute transport of the routine layer: two time levels of the Galerkin advection-dispersion
// equations on the shared kernels, solved with BiCGSTAB. The Courant limit of the step binds the
// next soil step.
#include <algorithm>
#include <cmath>
#include <string>
#include <valarray>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"
#include "math/BiCGSTAB.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {

/// `stability` false leaves the Peclet and Courant numbers as they were: each level starts them
/// afresh, so that only the last level's are ever read.
void coefficients(const Grid& g, const std::vector<double>& h, const std::vector<double>& K,
                  const std::vector<double>& theta, const std::vector<double>& thetaS, Solute& s,
                  double dt, bool stability = true) {
    auto& c = s.coeffs;
    veloc(g, h, K, c);
    disper(theta, thetaS, s.soil, dt, s.settings, c);
    if (stability) pecour(g, theta, s.soil, dt, s.settings, c);
    if (s.settings.upstreamWeighting) wefact(g, c);
    if (!stability) return;
    s.peclet = c.peclet;
    s.courant = c.courant;
    s.pecrmx = c.peCrMax;
}

/// Checks that the solute's matrix lies in memory as the water's closed-up rows do: the same
/// columns in the same order, row after row (both are every pair of a tetrahedron's corners and
/// the diagonal), so that the water's slots address it too.
void matchRows(const RowPattern& p, const SparseMatrix& A) {
    const std::size_t n = A.size();
    if (p.rows != n) msg::error("Zududer: programming error: the solute's rows are not the grid's");
    for (std::size_t i = 0; i < n; ++i) {
        bool same = A.row(i).size() == p.iadn[i];
        for (std::size_t k = 0; same && k < p.iadn[i]; ++k)
            same = A.slot(i, p.iad[p.at(i, k)]) == p.at(i, k);
        if (!same) {
            msg::error("Zududer: programming error: row " + std::to_string(i) +
                       " of the solute's matrix differs from the water's pattern");
        }
    }
}

}  // namespace

void chinit(const Grid& g, const Water& water, Solute& s, double dt) {
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    s.coeffs = soil::TransportCoefficients(n);
    s.qc.assign(n, 0);
    s.A = SparseMatrix(n);
    for (const auto& nodes : m.tetraNodes)
        for (auto p : nodes)
            for (auto q : nodes) s.A.insert(p, q, 0);
    for (std::size_t i = 0; i < n; ++i) s.A.insert(i, i, 0);
    matchRows(water.pattern, s.A);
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

/// The coupling's system: a general sparse matrix, its entries found through the water's
/// slots.
struct SlotMatrix {
    Solute& s;
    const RowPattern& p;
    void zero() { s.A.zeroValues(); }
    void add(std::size_t t, std::size_t a, std::size_t b, double v) {
        s.A.addToSlot(p.slotOf(t, a, b), v);
    }
    void diagonal(std::size_t i, double v) { s.A.addToSlot(p.at(i, p.iadd[i]), v); }
};

/// The layer's own banded rows of the water pattern.
struct BandedMatrix {
    const RowPattern& p;
    std::vector<double>& a;
    void zero() { a.assign(p.values(), 0.0); }
    void add(std::size_t t, std::size_t i, std::size_t j, double v) { a[p.slotOf(t, i, j)] += v; }
    void diagonal(std::size_t i, double v) { a[p.at(i, p.iadd[i])] += v; }
};

}  // namespace

void solute_transport(const Grid& g, const Water& water, const Boundary& b, const SinkTerms& k,
                      Solute& s, double dt) {
    const std::size_t n = g.mesh.numNodes;
    std::vector<double> rhs;
    SlotMatrix A{s, water.pattern};
    assembleStep(g, water, b, k, s, dt, A, rhs);
    std::valarray<double> x(s.conc.data(), n), bv(rhs.data(), n);
    if (n > 0) BiCGSTAB::solve(s.A, bv, x, 1e-6, n, Solvertype::Unpreconditioned);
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
    BandedMatrix A{water.pattern, a};
    assembleStep(g, water, b, k, s, dt, A, rhs);
    Orthomin solver;
    solver.north = 4;
    std::vector<double> x = s.conc;
    ilu(water.pattern, a, a1);
    orthomin(water.pattern, a, x, rhs, a1, solver, nullptr);
    s.conc = x;
    soil::requireFinite(s.conc, "the solute concentration");
}

}  // namespace ostrel::zududer
