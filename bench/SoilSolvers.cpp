// The soil models' own solvers against Eigen 3 on the water system that one Picard iteration of
// the soil assembles (symmetric positive definite, the pattern of the tetrahedral grid), at
// 10^4, 10^5 and 10^6 unknowns, all on one thread. Each side solves from zero, preconditioner
// set-up included: ours with the stopping rule the soil models give it, then Eigen to the
// relative residual |b - A x| / |b| that ours reached. SGS-preconditioned CG against Eigen's CG
// with its incomplete Cholesky; ILU with ORTHOMIN and unpreconditioned BiCGSTAB against Eigen's
// BiCGSTAB with IncompleteLUT. Ours must be no slower.

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/Solver.h"
#include "Measure.h"
#include "SoilWaterModel.h"
#include "math/BiCGSTAB.h"
#include "math/PcgSolve.h"
#include "math/SparseMatrix.h"
#include "math/VectorNorms.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

using EigenMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;

/// Calls entry(i, j, v) for every entry of the symmetric matrix, both triangles.
template <class Entry>
void forEachEntry(const SparseSymmetricMatrix& a, Entry&& entry) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& [j, v] : a.row(i)) {
            entry(i, j, v);
            if (j != i) entry(j, i, v);
        }
    }
}

double relativeResidual(const SparseSymmetricMatrix& a, const std::valarray<double>& x,
                        const std::valarray<double>& b) {
    std::valarray<double> ax(b.size());
    a.vectorMultiply(x, ax);
    const std::valarray<double> r = b - ax;
    return L2Norm(r) / L2Norm(b);
}

struct Comparison {
    double ours = 0;   // seconds
    double eigen = 0;  // seconds
    double residual = 0;
    bool eigenConverged = false;
};

/// Eigen's iterations are bounded: a residual that its preconditioner cannot reach within them
/// counts as Eigen's failure, not as a long wait.
constexpr int eigenIterations = 5000;

/// Ours first; Eigen's solver is then set up and run to the residual ours reached.
template <class EigenSolver, class SolveOurs>
Comparison compare(const SparseSymmetricMatrix& a, const std::valarray<double>& b,
                   SolveOurs&& solveOurs) {
    Comparison c;
    std::valarray<double> x;
    c.ours = seconds([&] { x = solveOurs(); });
    c.residual = relativeResidual(a, x, b);
    std::vector<Eigen::Triplet<double>> entries;
    forEachEntry(a, [&](std::size_t i, std::size_t j, double v) {
        entries.emplace_back(static_cast<int>(i), static_cast<int>(j), v);
    });
    const auto n = static_cast<Eigen::Index>(b.size());
    EigenMatrix matrix(n, n);
    matrix.setFromTriplets(entries.begin(), entries.end());
    entries = {};
    const Eigen::VectorXd eigenB = Eigen::Map<const Eigen::VectorXd>(&b[0], n);
    Eigen::VectorXd eigenX;
    EigenSolver solver;
    // Fill comparable to our factor, which has none; with the default (ten times the entries of
    // a row) the factorisation alone took 35 s at 10^5 unknowns.
    if constexpr (requires { solver.preconditioner().setFillfactor(1); }) {
        solver.preconditioner().setFillfactor(1);
    }
    solver.setTolerance(c.residual);
    solver.setMaxIterations(eigenIterations);
    c.eigen = seconds([&] {
        solver.compute(matrix);
        eigenX = solver.solve(eigenB);
    });
    c.eigenConverged = solver.info() == Eigen::Success;
    return c;
}

void report(benchmark::State& state, const std::string& what, std::size_t n, const Comparison& c) {
    const std::string size = std::to_string(n);
    state.counters[what + " ours s " + size] = c.ours;
    state.counters[what + " Eigen s " + size] = c.eigen;
    state.counters[what + " residual " + size] = c.residual;
    std::printf("    %s, %s unknowns: ours %.3f s, Eigen %.3f s%s, relative residual %.2e\n",
                what.c_str(), size.c_str(), c.ours, c.eigen,
                c.eigenConverged ? "" : " (did not reach it)", c.residual);
    std::fflush(stdout);
    reportAtMost(state, what + ", " + size + " unknowns: ours / Eigen", c.ours / c.eigen, 1.0);
}

void SoilSolversAgainstEigen(benchmark::State& state) {
    Eigen::setNbThreads(1);
    const soil::GridLayout sizes[] = {layout(20, 20, 25), layout(50, 40, 50),
                                      layout(100, 100, 100)};
    for (const soil::GridLayout& size : sizes) {
        auto model = std::make_unique<WaterModel>(size);
        model->iteration(0.1);
        const SparseSymmetricMatrix& a = model->A;
        const std::size_t n = model->grid.numNodes;
        std::valarray<double> known(n);
        for (std::size_t i = 0; i < n; ++i) known[i] = 1.0 + double(i % 7) / 7;
        std::valarray<double> b(n);
        a.vectorMultiply(known, b);

        // The class-based soil: symmetric Gauss-Seidel CG with its tolerance.
        const Comparison sgs =
            compare<Eigen::ConjugateGradient<EigenMatrix, Eigen::Lower | Eigen::Upper,
                                             Eigen::IncompleteCholesky<double>>>(a, b, [&] {
                std::valarray<double> x;
                Pcg::solve(a, b, x, 1e-10, 100000, Solvertype::SymmetricGaussSeidel);
                return x;
            });
        report(state, "SGS-CG", n, sgs);

        // The routine-based soil: ILU without fill-in and ORTHOMIN with four directions.
        zududer::RowPattern pattern;
        zududer::iadmake(model->grid, pattern);
        std::vector<double> values(pattern.iad.size(), 0.0);
        forEachEntry(a, [&](std::size_t i, std::size_t j, double v) {
            values[pattern.at(i, static_cast<std::size_t>(zududer::find(pattern, i, j)))] = v;
        });
        const std::vector<double> right(std::begin(b), std::end(b));
        const Comparison orthomin =
            compare<Eigen::BiCGSTAB<EigenMatrix, Eigen::IncompleteLUT<double>>>(a, b, [&] {
                std::vector<double> factor;
                std::vector<double> x(n, 0.0);
                zududer::Orthomin settings;
                settings.north = 4;
                zududer::ilu(pattern, values, factor);
                zududer::orthomin(pattern, values, x, right, factor, settings, nullptr);
                return std::valarray<double>(x.data(), n);
            });
        report(state, "ILU-ORTHOMIN", n, orthomin);

        // Unpreconditioned BiCGSTAB, as the routine-based soil's water ports use it.
        SparseMatrix general(n);
        forEachEntry(a, [&](std::size_t i, std::size_t j, double v) { general.insert(i, j, v); });
        const Comparison bicg =
            compare<Eigen::BiCGSTAB<EigenMatrix, Eigen::IncompleteLUT<double>>>(a, b, [&] {
                std::valarray<double> x;
                BiCGSTAB::solve(general, b, x, 1e-10, 100000, Solvertype::Unpreconditioned);
                return x;
            });
        report(state, "BiCGSTAB", n, bicg);
    }
}

OSTREL_BENCHMARK(SoilSolversAgainstEigen);

}  // namespace

}  // namespace ostrel
