// The coupling class's second water-flow path, over the same kernels as the layer's step.
#include "FunctionLibrary/SoilModule/Zududer/WaterPorts.h"

#include <algorithm>
#include <valarray>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "math/BiCGSTAB.h"
#include "math/CSRmatrix.h"
#include "math/PcgSolve.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

void set_ssm_entry(SparseSymmetricMatrix& SSM, std::size_t i, std::size_t j, double value) {
    // Only the upper triangle is stored, so (5, 2) and (2, 5) both land in row 2, column 5, and
    // the matrix then needs at least 6 rows.
    const std::size_t row = std::min(i, j), column = std::max(i, j);
    if (SSM.size() < column + 1) SSM.resize(column + 1);
    SSM.insert(row, column, value);
}

// The huge diagonal swamps the other terms of the row, so the solve returns almost exactly the
// wanted head: for h = -100 the row reads 1e31 x = -1e33 plus negligible terms. No row or column
// is struck out, which keeps the matrix symmetric for the conjugate gradients. It has to follow
// the assembly, which zeroes the matrix and rebuilds the right-hand side.
void dirichlet(SparseSymmetricMatrix& SSM, std::vector<double>& rhs, const std::vector<int>& kode,
               const std::vector<double>& hnew) {
    for (std::size_t i = 0; i < kode.size(); ++i) {
        if (kode[i] <= 0) continue;
        // Given for each held node on each call, so for every iteration that has fixed heads.
        msg::warning("Zududer::dirichlet: Dirichlet boundary set active", 0);
        if (SSM.size() < i + 1) SSM.resize(i + 1);
        SSM.insert(i, i, 1e31);
        rhs[i] = 1e31 * hnew[i];
    }
}

// Repacks the padded row pattern into compressed rows, solves, and copies the result back over x.
// Both x and b must hold at least p.rows values.
void create_and_solve_csr_matrix(const RowPattern& p, const std::vector<double>& a,
                                 std::vector<double>& x, const std::vector<double>& b) {
    const std::size_t n = p.rows;
    std::vector<std::uint64_t> starts(n + 1, 0), columns;
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the first iadn[i] places of a row are in use; p.at gives the position shared by the
        // column list and the values. Rows with 3 and 2 entries give the starts 0, 3, 5.
        for (std::size_t k = 0; k < p.iadn[i]; ++k) {
            columns.push_back(p.iad[p.at(i, k)]);
            values.push_back(a[p.at(i, k)]);
        }
        starts[i + 1] = columns.size();
    }
    // The pointers are taken only now, since growing the vectors earlier could have moved their
    // storage.
    const CSRmatrix A(values.size(), n, values.data(), starts.data(), columns.data());
    std::valarray<double> bv(b.data(), n), xv(x.data(), n);
    BiCGSTAB::solve(A, bv, xv, 1e-10, n);
    std::copy(std::begin(xv), std::end(xv), x.begin());
}

// Packs the loose flags into a BoundarySwitch and leaves the work to switchBoundaries, so both
// water paths follow one switching rule and differ only in flags and warning texts.
void shift_boundary_condition(const Grid& g, Water& w, const Boundary& b, bool explicitMode,
                              bool atminf, bool freed, bool startConductivity) {
    BoundarySwitch how;
    how.explicitMode = explicitMode;
    how.atmospheric = atminf;
    how.freeDrainage = freed;
    how.startConductivity = startConductivity;
    how.tooDry = "shift: hnew<h_residual swapping boundary condition from -4 to 4 ";
    how.saturated = "shift: hNew>h_saturated swapping boundary condition from -4 to 4";
    switchBoundaries(g, w, b, how);
}

void mat_in(const Grid& g, Water& w) { matinquorvel(g, w); }

// Builds the same system as the layer's own assembly, but on the symmetric matrix. The matrix must
// hold conductance alone when it is multiplied by the heads; storage joins the diagonal only
// afterwards, or it would be counted in the product too.
void reset_system(const Grid& g, Water& water, SparseSymmetricMatrix& SSM, const SinkTerms& s,
                  double dt, std::uint64_t iter, std::vector<double>& start) {
    auto& w = water.w;
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    // The root sink is held through the iterations of a step: later ones reuse the nodal sink
    // volumes worked out at iteration 0.
    if (iter == 0) stepSinkTerms(g, water, s);
    if (SSM.size() < n) SSM.resize(n);
    SSM.zeroValues();
    std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
    soil::assembleConductance(m, w.con.data(), w.rhs.data(),
                              [&](std::size_t t, std::size_t p, double v) {
                                  const auto& nodes = m.tetraNodes[t];
                                  const auto a = nodes[soil::cornerPairs[p][0]];
                                  const auto c = nodes[soil::cornerPairs[p][1]];
                                  // Each corner pair is added once, with the smaller node as row,
                                  // since one stored entry stands for both halves of the matrix.
                                  SSM.add(std::min(a, c), std::max(a, c), v);
                              });
    std::valarray<double> h(w.hNew.data(), n), product(n);
    SSM.vectorMultiply(h, product);
    water.product.assign(std::begin(product), std::end(product));
    soil::finishWaterSystem(w, m.quarterVolume, water.product, dt, water.storage);
    for (std::size_t i = 0; i < n; ++i) SSM.add(i, i, water.storage[i]);
    // Copied before the boundary switches or fixed heads come into play, so the solver starts from
    // the heads the system was assembled with.
    start = w.hNew;
}

namespace {

// The operations that the Picard loop calls for the symmetric path. It holds references to the
// caller's state and owns only the start heads, which assemble fills and solve reads, so a solve
// without an assembly before it has no valid start.
struct SymmetricStep {
    Grid& g;
    Water& water;
    SparseSymmetricMatrix& SSM;
    Boundary& b;
    Clock& c;
    const SinkTerms& sinks;
    std::vector<double> start;

    void material(bool explicitMode) { setmatd(water, explicitMode, true); }
    void assemble(std::uint64_t iter) { reset_system(g, water, SSM, sinks, c.dt, iter, start); }
    // The coupling class's own boundary update: the start-up inputs and the start contents.
    void atmosphere() { set_atmosphere(c.t, g, water, b, true); }
    void shift(bool explicitMode) {
        shift_boundary_condition(g, water, b, explicitMode, true, true, true);
    }
    void fixHeads() { dirichlet(SSM, water.w.rhs, water.w.kode, water.w.hNew); }
    void solve() {
        auto& w = water.w;
        const std::size_t n = w.hNew.size();
        std::valarray<double> rhs(w.rhs.data(), n), x(start.data(), n);
        // An empty grid skips the solver.
        if (n > 0) Pcg::solve(SSM, rhs, x, 1e-10, n, Solvertype::SymmetricGaussSeidel);
        water.x.assign(std::begin(x), std::end(x));
        // Checked before the heads are replaced, so a failed solve does not get into hNew. The old
        // iterate then moves to hTemp, and this order matters: the other way round both would hold
        // the new heads and their difference would vanish.
        soil::requireFinite(water.x, "the soil water head");
        w.hTemp = w.hNew;
        w.hNew = water.x;
    }
    bool converged() { return picardDone(water); }
    bool reduce() { return shortenStep(water, c, "new_watflow"); }
};

}  // namespace

// Runs one step: save the start state, iterate, then renew the boundary.
void new_watflow(int mode, Grid& g, Water& water, SparseSymmetricMatrix& SSM, Boundary& b, Clock& c,
                 const SinkTerms& s) {
    if (mode == 0 || mode == 2) return;
    if (mode != 1) msg::error("new_watflow: undefined mode.");
    soil::startWaterStep(water.w, c.dt, c.dtold, c.tlevel == 1);
    SymmetricStep step{g, water, SSM, b, c, s, {}};
    water.iter = soil::picardLoop(step, water.maxit, water.itcum);
    // Uses c.t as it stands after the loop, which a shortened step may have moved back.
    set_atmosphere(c.t, g, water, b, true);
    if (water.iter > 20)
        msg::warning("new_watflow: needing more than 20 iterations to solve problem", 0);
}

}  // namespace ostrel::zududer
