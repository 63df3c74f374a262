// One iteration of our solvers against one of Eigen's, on the 64³ seven-point matrices that the
// soil models assemble, both on one thread. Each solve runs a fixed number of iterations (the
// tolerance is out of reach) and the time is divided by that number. The two sides take turns,
// so that a change in the machine's load falls on both.

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <functional>
#include <valarray>
#include <vector>

#include "Measure.h"
#include "math/BiCGSTAB.h"
#include "math/PcgSolve.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

constexpr int gridSize = 64;
constexpr int runs = 3;
constexpr std::uint64_t cgIterations = 100;
constexpr std::uint64_t bicgIterations = 50;
constexpr double unreachable = 1e-300;  // tolerance

using EigenMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;

/// The seven-point stencil with Dirichlet boundaries: 6 + 3c on the diagonal, -1 - c towards the
/// lower neighbours, -1 towards the upper ones; entry(i, j, value) in row order.
void forEachEntry(double c, const std::function<void(int, int, double)>& entry) {
    const int m = gridSize;
    const int strides[] = {m * m, m, 1};
    for (int i = 0; i < m * m * m; ++i) {
        const int coordinates[] = {i / (m * m), (i / m) % m, i % m};
        for (int d = 0; d < 3; ++d) {
            if (coordinates[d] > 0) entry(i, i - strides[d], -1 - c);
        }
        entry(i, i, 6 + 3 * c);
        for (int d = 2; d >= 0; --d) {
            if (coordinates[d] < m - 1) entry(i, i + strides[d], -1);
        }
    }
}

EigenMatrix eigenMatrix(double c) {
    std::vector<Eigen::Triplet<double>> entries;
    forEachEntry(c, [&](int i, int j, double v) { entries.emplace_back(i, j, v); });
    const int n = gridSize * gridSize * gridSize;
    EigenMatrix matrix(n, n);
    matrix.setFromTriplets(entries.begin(), entries.end());
    matrix.makeCompressed();
    return matrix;
}

std::valarray<double> rightHandSide() {
    const std::size_t n = std::size_t(gridSize) * gridSize * gridSize;
    std::valarray<double> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = 1.0 + double(i % 7) / 7;
    return b;
}

/// Runs a solve that ends on its iteration limit, which is an error by design here.
void untilTheLimit(const std::function<void()>& solve) {
    try {
        solve();
    } catch (const MyException&) {
    }
}

/// Allocations of a solve of 2k iterations minus those of k: what the loop itself allocates.
double loopAllocations(const std::function<void(std::uint64_t)>& solve, std::uint64_t k) {
    const std::size_t before = allocationCount();
    solve(k);
    const std::size_t once = allocationCount() - before;
    solve(2 * k);
    const std::size_t twice = allocationCount() - before - once;
    return double(twice) - double(once);
}

void report(benchmark::State& state, const char* what, double ours, double eigen,
            double allocations) {
    state.counters["ours_ms_per_iteration"] = ours * 1e3;
    state.counters["eigen_ms_per_iteration"] = eigen * 1e3;
    reportAtMost(state, std::string(what) + ": ours / Eigen per iteration", ours / eigen, 1.0);
    reportAtMost(state, "allocations in the loop", allocations, 0);
}

void JacobiCgIteration(benchmark::State& state) {
    Eigen::setNbThreads(1);
    SparseSymmetricMatrix ours(std::size_t(gridSize) * gridSize * gridSize);
    forEachEntry(0, [&](int i, int j, double v) {
        if (j >= i) ours.insert(i, j, v);
    });
    const std::valarray<double> b = rightHandSide();
    std::valarray<double> x;
    const auto solveOurs = [&](std::uint64_t iterations) {
        x = std::valarray<double>();
        untilTheLimit([&] { Pcg::solve(ours, b, x, unreachable, iterations, Solvertype::Jacobi); });
    };
    solveOurs(1);  // merges the assembled entries

    const EigenMatrix eigen = eigenMatrix(0);
    const Eigen::VectorXd eigenB = Eigen::Map<const Eigen::VectorXd>(&b[0], b.size());
    Eigen::ConjugateGradient<EigenMatrix, Eigen::Lower | Eigen::Upper,
                             Eigen::DiagonalPreconditioner<double>>
        cg;
    cg.setMaxIterations(cgIterations);
    cg.setTolerance(unreachable);
    cg.compute(eigen);
    Eigen::VectorXd eigenX;
    const PairOfTimes times = bestSecondsInTurns(
        runs, [&] { solveOurs(cgIterations); }, [&] { eigenX = cg.solve(eigenB); });
    if (cg.iterations() != Eigen::Index(cgIterations)) state.SkipWithError("Eigen stopped early");

    report(state, "Jacobi CG", times.a / cgIterations, times.b / cgIterations,
           loopAllocations(solveOurs, cgIterations));
}

void BiCGSTABIteration(benchmark::State& state) {
    Eigen::setNbThreads(1);
    constexpr double advection = 1;
    SparseMatrix ours(std::size_t(gridSize) * gridSize * gridSize);
    forEachEntry(advection, [&](int i, int j, double v) { ours.insert(i, j, v); });
    const std::valarray<double> b = rightHandSide();
    std::valarray<double> x;
    const auto solveOurs = [&](std::uint64_t iterations) {
        x = std::valarray<double>();
        untilTheLimit([&] {
            BiCGSTAB::solve(ours, b, x, unreachable, iterations, Solvertype::Unpreconditioned);
        });
    };
    solveOurs(1);

    const EigenMatrix eigen = eigenMatrix(advection);
    const Eigen::VectorXd eigenB = Eigen::Map<const Eigen::VectorXd>(&b[0], b.size());
    Eigen::BiCGSTAB<EigenMatrix, Eigen::IdentityPreconditioner> bicg;
    bicg.setMaxIterations(bicgIterations);
    bicg.setTolerance(unreachable);
    bicg.compute(eigen);
    Eigen::VectorXd eigenX;
    const PairOfTimes times = bestSecondsInTurns(
        runs, [&] { solveOurs(bicgIterations); }, [&] { eigenX = bicg.solve(eigenB); });
    if (bicg.iterations() != Eigen::Index(bicgIterations)) {
        state.SkipWithError("Eigen stopped early");
    }

    report(state, "BiCGSTAB", times.a / bicgIterations, times.b / bicgIterations,
           loopAllocations(solveOurs, bicgIterations));
}

OSTREL_BENCHMARK(JacobiCgIteration);
OSTREL_BENCHMARK(BiCGSTABIteration);

}  // namespace

}  // namespace ostrel
