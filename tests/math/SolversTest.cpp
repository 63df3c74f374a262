/*
 * Checks the iterative solvers, BiCGSTAB for general matrices and Pcg for symmetric ones, in two
 * ways. Larger systems come from a grid stencil: a solution is chosen first, the right-hand side
 * is computed from it without the matrix classes, and the solver has to find the solution again.
 * Small systems can be followed by hand and cover early ends, break-downs and refused input. The
 * vector x is both the start and the result of a solve, and several tests look at what it holds
 * after an error.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <valarray>

#include "math/BiCGSTAB.h"
#include "math/PcgSolve.h"
#include "support/Expect.h"
#include "tools/Signals.h"

namespace ostrel {
namespace {

// Every ordered comparison with this value is false. A solver that merely asks whether the
// residual is still above the bound would take it for converged.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Builds a matrix from its written-out rows. Zeros off the diagonal are left out, but zeros on it
// are stored, because a preconditioner refuses a row without a diagonal entry: {{0, 1}, {1, 0}}
// gives four entries.
SparseMatrix general(std::initializer_list<std::initializer_list<double>> rows) {
    SparseMatrix matrix(rows.size());
    std::size_t i = 0;
    for (const auto& row : rows) {
        std::size_t j = 0;
        for (const double value : row) {
            if (value != 0 || i == j) matrix.insert(i, j, value);
            ++j;
        }
        ++i;
    }
    return matrix;
}

// Takes full rows but keeps only the entries with j >= i. The lower half is ignored and not
// compared with the upper one.
SparseSymmetricMatrix symmetric(std::initializer_list<std::initializer_list<double>> rows) {
    SparseSymmetricMatrix matrix(rows.size());
    std::size_t i = 0;
    for (const auto& row : rows) {
        std::size_t j = 0;
        for (const double value : row) {
            if (j >= i && (value != 0 || i == j)) matrix.insert(i, j, value);
            ++j;
        }
        ++i;
    }
    return matrix;
}

// ---- Systems with a known solution ----------------------------------------------------------

/// A seven-point stencil on an m³ grid with zero values outside: 6 + 3c on the diagonal, -1 - c
/// towards the lower neighbours and -1 towards the upper ones (c = 0: the Poisson matrix;
/// c > 0: upwind advection-diffusion, unsymmetric), all times `scale`.
struct Stencil {
    int m;
    double c;
    double scale;

    std::size_t size() const { return std::size_t(m) * m * m; }
    /// Calls `entry(i, j, value)` for each entry in row order, columns ascending.
    void forEach(const std::function<void(std::size_t, std::size_t, double)>& entry) const {
        // Point i has the coordinates (i / m², (i / m) % m, i % m), so neighbours along the three
        // axes lie m², m and 1 apart. For m = 8, point 83 is (1, 2, 3) and its lower neighbours
        // are 19, 75 and 82.
        const int strides[] = {m * m, m, 1};
        for (int i = 0; i < m * m * m; ++i) {
            const int coordinates[] = {i / (m * m), (i / m) % m, i % m};
            for (int d = 0; d < 3; ++d) {
                // A neighbour beyond the edge of the grid gets no entry, which is how the zero
                // values outside enter the system.
                if (coordinates[d] > 0) entry(i, i - strides[d], scale * (-1 - c));
            }
            // In an inner row the entries cancel: 6 + 3c - 3(1 + c) - 3 = 0. Rows at the edge lack
            // a neighbour and keep a positive sum, which is what makes the matrix invertible.
            entry(i, i, scale * (6 + 3 * c));
            // Runs through the axes backwards, since the smallest stride now gives the smallest
            // column. Row 83 of the m = 8 grid comes out as 19, 75, 82, 83, 84, 91, 147.
            for (int d = 2; d >= 0; --d) {
                if (coordinates[d] < m - 1) entry(i, i + strides[d], scale * -1);
            }
        }
    }
    SparseMatrix general() const {
        SparseMatrix matrix(size());
        forEach([&](std::size_t i, std::size_t j, double v) { matrix.insert(i, j, v); });
        return matrix;
    }
    // Use with c = 0 only. For c > 0 the lower entries are dropped, the upper ones stand for both
    // halves, and the matrix no longer agrees with times().
    SparseSymmetricMatrix symmetric() const {
        SparseSymmetricMatrix matrix(size());
        forEach([&](std::size_t i, std::size_t j, double v) {
            if (j >= i) matrix.insert(i, j, v);
        });
        return matrix;
    }
    /// b = A x, summed here independently of the matrix classes.
    std::valarray<double> times(const std::valarray<double>& x) const {
        // A valarray takes the value first and the count second, the reverse of a vector. The sums
        // need the zeros to start from.
        std::valarray<double> b(0.0, size());
        forEach([&](std::size_t i, std::size_t j, double v) { b[i] += v * x[j]; });
        return b;
    }
};

// The values lie between 0.5 and 2.5 times the given size. None is zero, so a component the solver
// leaves out shows up as an error.
std::valarray<double> knownSolution(std::size_t n, double size) {
    std::valarray<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = size * (1.5 + std::sin(0.7 * double(i)));
    return x;
}

// Both vectors must have the same length, and the expected one must not be all zero.
double relativeError(const std::valarray<double>& x, const std::valarray<double>& expected) {
    const std::valarray<double> difference = x - expected;
    return L2Norm(difference) / L2Norm(expected);
}

struct SystemCase {
    const char* name;
    Stencil stencil;
    double solutionSize;
};

// The last two cases make the right-hand side tiny, with a norm below 1e-11. An absolute bound of
// 1e-10 would accept x = 0 there, so the solver has to measure its residual against b.
const SystemCase systems[] = {
    {"Poisson", {8, 0, 1}, 1},
    {"advection-diffusion", {8, 2, 1}, 1},
    {"advection-diffusion, matrix times 1e-14", {8, 2, 1e-14}, 1},
    {"advection-diffusion, solution times 1e-14", {8, 2, 1}, 1e-14},
};

TEST(BiCGSTAB, SolvesSystemsWithAKnownSolutionWithEachPreconditioner) {
    for (const SystemCase& system : systems) {
        const SparseMatrix A = system.stencil.general();
        const std::valarray<double> expected =
            knownSolution(system.stencil.size(), system.solutionSize);
        const std::valarray<double> b = system.stencil.times(expected);
        for (const Solvertype type :
             {Solvertype::Unpreconditioned, Solvertype::GaussSeidel, Solvertype::IncompleteLU,
              Solvertype::Jacobi, Solvertype::SymmetricGaussSeidel}) {
            SCOPED_TRACE(std::string(system.name) + ", type " + std::to_string(int(type)));
            // Left empty on purpose: the solver brings it to the size of the system.
            std::valarray<double> x;
            EXPECT_EQ(errorOf([&] { BiCGSTAB::solve(A, b, x, 1e-10, A.size(), type); }),
                      "(no error)");
            // Wider than the bound on the residual, because the error in x can exceed the relative
            // residual by up to the condition number of the matrix.
            EXPECT_LT(relativeError(x, expected), 1e-8);
            const std::valarray<double> residual = b - system.stencil.times(x);
            // The residual is computed afresh from x. The one a solver updates from step to step
            // drifts away from it by rounding, for which the factor 1.0001 leaves room.
            EXPECT_LE(L2Norm(residual), 1e-10 * L2Norm(b) * 1.0001);
        }
    }
}

TEST(BiCGSTAB, CompressedRowsGiveTheSameIterates) {
    const Stencil stencil{6, 2, 1};
    const SparseMatrix rowWise = stencil.general();
    std::vector<double> values;
    std::vector<std::uint64_t> starts{0}, columns;
    for (std::size_t i = 0; i < rowWise.size(); ++i) {
        for (const auto& [column, value] : rowWise.row(i)) {
            values.push_back(value);
            columns.push_back(column);
        }
        // Closes the row: the number of values so far is where the next row starts, and after the
        // last row it is the total.
        starts.push_back(values.size());
    }
    const CSRmatrix compressed(values.size(), rowWise.size(), values.data(), starts.data(),
                               columns.data());
    const std::valarray<double> expected = knownSolution(stencil.size(), 1);
    const std::valarray<double> b = stencil.times(expected);
    std::valarray<double> x1, x2;
    // The compressed solve is given no preconditioner type, so this one must run without a
    // preconditioner to be comparable.
    BiCGSTAB::solve(rowWise, b, x1, 1e-10, 1000, Solvertype::Unpreconditioned);
    BiCGSTAB::solve(compressed, b, x2, 1e-10, 1000);
    // Exact equality is meant. Both forms list the entries of a row in the same order, so the sums
    // round alike; a product that adds in another order would break this.
    for (std::size_t i = 0; i < x1.size(); ++i) ASSERT_EQ(x1[i], x2[i]);
    EXPECT_LT(relativeError(x1, expected), 1e-8);
}

TEST(Pcg, SolvesThePoissonSystemWithEachPreconditioner) {
    // With m = 2 every grid point lies at the edge and the system has 8 rows; with m = 8 it has
    // 512 and most points in the interior differ from the edge rows.
    for (const int m : {2, 8}) {
        const Stencil stencil{m, 0, 1};
        const SparseSymmetricMatrix A = stencil.symmetric();
        const std::valarray<double> expected = knownSolution(A.size(), 1);
        const std::valarray<double> b = stencil.times(expected);
        for (const Solvertype type : {Solvertype::SymmetricGaussSeidel, Solvertype::Jacobi}) {
            SCOPED_TRACE("m " + std::to_string(m) + ", type " + std::to_string(int(type)));
            std::valarray<double> x;
            // Either bound amounts to a relative residual of about 1e-10 here.
            const double tol = type == Solvertype::Jacobi ? 1e-10 : 1e-20;
            EXPECT_EQ(errorOf([&] { Pcg::solve(A, b, x, tol, 10000, type); }), "(no error)");
            EXPECT_LT(relativeError(x, expected), 1e-8);
        }
    }
}

TEST(Solvers, ALongSolveAnswersAStopRequestedMeanwhile) {
    const Stencil stencil{8, 0, 1};
    const SparseSymmetricMatrix A = stencil.symmetric();
    const std::valarray<double> b = stencil.times(knownSolution(A.size(), 1));
    // Runs in the child process that EXPECT_EXIT starts, so neither the exit routines nor the
    // pending signal reach the other tests.
    const auto solveWithStopPending = [&](auto solve) {
        setExitRoutines({[] {}, [] { std::cerr << "[finalised]"; }});
        pendingSignal = SIGTERM;  // as if it came during the solve
        solve();
        // Reached only if the solve ended without acting on the signal. Leaving with code 0 is not
        // a death by SIGABRT, so the expectation then fails.
        std::_Exit(0);
    };
    EXPECT_EXIT(solveWithStopPending([&] {
                    std::valarray<double> x;
                    Pcg::solve(A, b, x, 1e-20, 10000, Solvertype::Jacobi);
                }),
                testing::KilledBySignal(SIGABRT), "SigTerm:\\[finalised\\]$");
    EXPECT_EXIT(solveWithStopPending([&] {
                    std::valarray<double> x;
                    BiCGSTAB::solve(stencil.general(), b, x, 1e-10, 1000,
                                    Solvertype::Unpreconditioned);
                }),
                testing::KilledBySignal(SIGABRT), "SigTerm:\\[finalised\\]$");
}

// ---- BiCGSTAB, small cases worked by hand -----------------------------------------------------

TEST(BiCGSTAB, OneIterationOfATwoByTwoSystem) {
    // r = p = (1, 2), v = (6, 7), alpha = 5/20, s = (-0.5, 0.25), t = (-1.75, 0.25),
    // omega = 0.9375/3.125 = 0.3, x = omega s + alpha p.
    const SparseMatrix A = general({{4, 1}, {1, 3}});
    for (const Solvertype type : {Solvertype::Unpreconditioned, Solvertype::SymmetricGaussSeidel}) {
        std::valarray<double> x;
        EXPECT_ERROR(BiCGSTAB::solve(A, {1, 2}, x, 1e-6, 1, type),
                     "BiCGSTAB not converged, higher maxit needed?");
        // The iterate stays in x although the solve reports an error: 0.3 * -0.5 + 0.25 * 1 = 0.1
        // and 0.3 * 0.25 + 0.25 * 2 = 0.575.
        EXPECT_DOUBLE_EQ(x[0], 0.1);
        EXPECT_DOUBLE_EQ(x[1], 0.575);
    }
    std::valarray<double> x;
    // In exact arithmetic two unknowns take at most two iterations. The determinant is 4 * 3 - 1 *
    // 1 = 11, so x = ((3 - 2) / 11, (8 - 1) / 11).
    BiCGSTAB::solve(A, {1, 2}, x, 1e-6, 2, Solvertype::Unpreconditioned);
    EXPECT_NEAR(x[0], 1.0 / 11, 1e-12);
    EXPECT_NEAR(x[1], 7.0 / 11, 1e-12);
}

TEST(BiCGSTAB, EndsAtTheHalfStepOrBeforeTheLoop) {
    std::valarray<double> x;
    // With the identity v equals r, so alpha = 5/5 = 1 and s is already zero. The solve must end
    // here, because the second half of the step would compute omega as 0/0.
    BiCGSTAB::solve(general({{1, 0}, {0, 1}}), {1, 2}, x, 1e-6, 5, Solvertype::Unpreconditioned);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
    // Dividing by the diagonal turns this matrix into the identity, so the half step is enough
    // again. The assignment empties the x of the previous solve before it is passed on.
    BiCGSTAB::solve(general({{2, 0}, {0, 4}}), {2, 4}, x = {}, 1e-6, 5, Solvertype::Jacobi);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 1);
    std::valarray<double> zero(0.0, 2);
    // The start already solves the system, so the solve ends before the zeros on the diagonal can
    // matter.
    BiCGSTAB::solve(general({{0, 1}, {1, 0}}), {0, 0}, zero, 1e-6, 5, Solvertype::Jacobi);
    EXPECT_EQ(zero[0], 0);
}

TEST(BiCGSTAB, UnmetBoundsAndBadInputAreErrors) {
    const SparseMatrix A = general({{4, 1}, {1, 3}});
    std::valarray<double> x;
    EXPECT_ERROR(BiCGSTAB::solve(A, {1, 2}, x, 1e-6, 0, Solvertype::Unpreconditioned),
                 "BiCGSTAB not converged, higher maxit needed?");
    std::valarray<double> kept{7, 8};
    EXPECT_ERROR(BiCGSTAB::solve(A, {1, 2, 3}, kept, 1e-6, 5, Solvertype::Unpreconditioned),
                 "BiCGSTAB::solve: size miss-match. Matrix size: 2. Vector size: 3");
    // The sizes are compared before x is touched.
    EXPECT_EQ(kept[0], 7);
    SparseMatrix empty;
    // A constructed matrix has at least two rows; only resize brings it down to none.
    empty.resize(0);
    BiCGSTAB::solve(empty, {}, kept, 1e-6, 5, Solvertype::Unpreconditioned);
    EXPECT_EQ(kept.size(), 2u);
    // A residual that is not a number is no solution, with or without preconditioner.
    for (const Solvertype type :
         {Solvertype::Unpreconditioned, Solvertype::Jacobi, Solvertype::GaussSeidel}) {
        EXPECT_ERROR(BiCGSTAB::solve(general({{nan, 0}, {0, 1}}), {1, 1}, x = {}, 1e-6, 5, type),
                     "BiCGSTAB not converged");
    }
    // Built entry by entry, because general() would store a zero on the diagonal of row 0.
    SparseMatrix noDiagonal(2);
    noDiagonal.insert(0, 1, 1);
    noDiagonal.insert(1, 1, 1);
    EXPECT_ERROR(BiCGSTAB::solve(noDiagonal, {1, 1}, x = {}, 1e-6, 5, Solvertype::Jacobi),
                 "SparseMatrix::solve: row 0 has no diagonal entry");
}

TEST(BiCGSTAB, BreakDownsAreErrors) {
    // [[0, 1], [1, 0]] with b = (1, 0): v = (0, 1) is orthogonal to r = (1, 0).
    std::valarray<double> x;
    EXPECT_ERROR(BiCGSTAB::solve(general({{0, 1}, {1, 0}}), {1, 0}, x, 1e-6, 5,
                                 Solvertype::Unpreconditioned),
                 "BiCGSTAB break-down! At line 283");
    // Here alpha would be 1/0. The error comes before any step, so x has its size but still the
    // zeros of the start.
    EXPECT_EQ(x[0], 0);
}

TEST(BiCGSTAB, Norms) {
    EXPECT_EQ(BiCGSTAB::L2Norm({}), 0);
    EXPECT_EQ(BiCGSTAB::maxNorm({}), 0);
    EXPECT_EQ(BiCGSTAB::maxNorm({-3, 2}), 3);
    EXPECT_EQ(BiCGSTAB::L1Norm({-3, 2}), 5);
    EXPECT_EQ(BiCGSTAB::L2Norm({3, 4}), 5);
    EXPECT_EQ(BiCGSTAB::innerProduct({1, 2}, {3, 4}), 11);
    EXPECT_EQ(Pcg::innerProduct({}, {}), 0);
    // A second vector shorter than the first is refused, since the sum would read past its end.
    EXPECT_ERROR(Pcg::innerProduct({1, 2}, {3}), "innerProduct: the second vector");
}

// ---- Pcg, small cases ---------------------------------------------------------------------------

TEST(Pcg, ADiagonalSystemTakesOneIteration) {
    // For a diagonal matrix the preconditioner is the exact inverse, so the first step lands on
    // the solution. Plain conjugate gradients would take alpha = 20/72 and reach only about (0.56,
    // 1.11).
    const SparseSymmetricMatrix A = symmetric({{2, 0}, {0, 4}});
    // The counter may already include warnings from other tests, so only the increase is compared.
    const std::int64_t warningsBefore = warningCount("PCG: Jacobi Preconditioner is used ");
    for (const Solvertype type : {Solvertype::SymmetricGaussSeidel, Solvertype::Unpreconditioned}) {
        std::valarray<double> x;
        // One allowed iteration is enough: converging in the last one is success.
        Pcg::solve(A, {2, 4}, x, 1e-10, 1, type);
        EXPECT_EQ(x[0], 1);
        EXPECT_EQ(x[1], 1);
    }
    EXPECT_EQ(warningCount("PCG: Jacobi Preconditioner is used ") - warningsBefore, 1);
    std::valarray<double> start{1, 1};
    // The start is the solution, so no iteration is needed and a limit of 0 is no error.
    Pcg::solve(A, {2, 4}, start, 1e-10, 0, Solvertype::SymmetricGaussSeidel);
    EXPECT_EQ(start[0], 1);
    std::valarray<double> zero(0.0, 2);
    Pcg::solve(A, {0, 0}, zero, 1e-10, 0, Solvertype::SymmetricGaussSeidel);
    EXPECT_EQ(zero[0], 0);
}

TEST(Pcg, UnmetBoundsAndBadInputAreErrors) {
    SparseSymmetricMatrix tridiagonal(20);
    // Row i gets its diagonal and its upper neighbour; the lower one is implied by the symmetry.
    // Each iteration carries the influence of the ends one row further, so after 5 of them the
    // middle rows still share one value, while the true solution is curved there.
    for (std::size_t i = 0; i < 20; ++i) {
        tridiagonal.insert(i, i, 2);
        if (i + 1 < 20) tridiagonal.insert(i, i + 1, -1);
    }
    std::valarray<double> x;
    EXPECT_ERROR(
        Pcg::solve(tridiagonal, std::valarray<double>(1.0, 20), x, 1e-10, 5, Solvertype::Jacobi),
        "pcgSolver: did not find a solution; Covergence Rate is ");
    // The unfinished iterate is left in x despite the error.
    EXPECT_GT(L2Norm(x), 0);
    // [[1, 1], [1, 1]] p = 0 for p = (1, -1): a break-down before the bound.
    EXPECT_ERROR(
        Pcg::solve(symmetric({{1, 1}, {1, 1}}), {1, -1}, x = {}, 1e-10, 5, Solvertype::Jacobi),
        "pcgSolver: did not find a solution");
    EXPECT_ERROR(Pcg::solve(symmetric({{nan, 0}, {0, 1}}), {1, 1}, x = {}, 1e-10, 5,
                            Solvertype::SymmetricGaussSeidel),
                 "pcgSolver: did not find a solution");
    std::valarray<double> kept{7, 8};
    EXPECT_ERROR(Pcg::solve(tridiagonal, {1, 2}, kept, 1e-10, 5, Solvertype::SymmetricGaussSeidel),
                 "Pcg::solve: size miss-match. Matrix size: 20. Vector size: 2");
    EXPECT_EQ(kept[0], 7);
}

}  // namespace
}  // namespace ostrel
