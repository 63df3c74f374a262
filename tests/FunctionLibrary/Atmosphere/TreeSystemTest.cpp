// The direct elimination of a root network against the conjugate-gradient iteration it replaced.

#include "FunctionLibrary/Atmosphere/TreeSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <valarray>
#include <vector>

#include "math/PcgSolve.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel {
namespace {

// A branched network of 3000 nodes, numbered in shuffled order with the collar in the middle,
// with conductances over six orders of magnitude. The collar term enters only through b.
TEST(TreeSystemTest, AgreesWithTheIterationOnABranchedNetwork) {
    const std::size_t n = 3000;
    const double collarConductance = 15, collarTerm = -800 * collarConductance;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    // Built as parent < child, then relabelled.
    std::vector<std::int32_t> parentOf(n, -1);
    for (std::size_t i = 1; i < n; ++i) {
        // Mostly the node before (a root growing on), sometimes any earlier one (a branch).
        parentOf[i] = unit(random) < 0.9 ? static_cast<std::int32_t>(i - 1)
                                         : static_cast<std::int32_t>(unit(random) * i);
    }
    std::vector<std::int32_t> label(n);
    std::iota(label.begin(), label.end(), 0);
    std::shuffle(label.begin(), label.end(), random);
    std::vector<std::int32_t> neighbour(n, -1);
    std::vector<double> edge(n, 0), diagonal(n, 0), rhs(n, 0), radial(n, 0), head(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        radial[label[i]] = 1e-6 * std::pow(10, 2 * unit(random));
        head[label[i]] = -100 - 900 * unit(random);
        diagonal[label[i]] += radial[label[i]];
        rhs[label[i]] = radial[label[i]] * head[label[i]];
        if (parentOf[i] < 0) continue;
        const double k = 1e-4 * std::pow(10, 4 * unit(random));
        neighbour[label[i]] = label[parentOf[i]];
        edge[label[i]] = k;
        diagonal[label[i]] += k;
        diagonal[label[parentOf[i]]] += k;
    }
    const std::int32_t collar = label[0];
    diagonal[collar] += collarConductance;

    SparseSymmetricMatrix A(n);
    std::valarray<double> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        A.insert(i, i, diagonal[i]);
        b[i] = rhs[i];
        if (neighbour[i] >= 0) {
            const auto p = static_cast<std::size_t>(neighbour[i]);
            A.insert(std::min(i, p), std::max(i, p), -edge[i]);
        }
    }
    b[collar] += collarTerm;
    std::valarray<double> iterated(0.0, n);
    const double tolerance = 1e-11;
    Pcg::solve(A, b, iterated, tolerance, 150000, Solvertype::SymmetricGaussSeidel);

    TreeSystem system;
    system.assemble(neighbour, edge, diagonal, rhs, collar);
    std::vector<double> direct;
    system.solve(collarTerm, direct);
    ASSERT_EQ(direct.size(), n);

    // The direct solution meets the iteration's stopping bound, r.r <= n tol, with room to
    // spare, and the two agree node by node and in the uptake sum K (H - x).
    std::valarray<double> x(direct.data(), n), ax(n);
    A.vectorMultiply(x, ax);
    const std::valarray<double> r = b - ax;
    EXPECT_LE((r * r).sum(), 1e-3 * n * tolerance);
    // The iteration stops on a residual bound that leaves the potentials some 0.1 hPa loose;
    // the direct solution is at least as good, and the uptake, what the model uses, agrees.
    std::valarray<double> ai(n);
    A.vectorMultiply(iterated, ai);
    const std::valarray<double> ri = b - ai;
    EXPECT_LE((r * r).sum(), (ri * ri).sum());
    double directUptake = 0, iteratedUptake = 0, worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        directUptake += radial[i] * (head[i] - direct[i]);
        iteratedUptake += radial[i] * (head[i] - iterated[i]);
        worst = std::max(worst, std::abs(direct[i] - iterated[i]));
    }
    EXPECT_LT(worst, 1);  // hPa, against potentials of some hundred
    // Well inside the collar search's tolerance of 1e-4 of the demand.
    EXPECT_NEAR(directUptake, iteratedUptake, 1e-5 * std::abs(iteratedUptake));
    // All that the soil gives leaves through the collar.
    EXPECT_NEAR(directUptake, collarConductance * direct[collar] - collarTerm,
                1e-9 * std::abs(directUptake));
    // Solving again with another collar term reuses the elimination.
    std::vector<double> again;
    system.solve(collarTerm / 2, again);
    b[collar] -= collarTerm / 2;
    std::valarray<double> y(again.data(), n), ay(n);
    A.vectorMultiply(y, ay);
    const std::valarray<double> s = b - ay;
    EXPECT_LE((s * s).sum(), 1e-3 * n * tolerance);
}

}  // namespace
}  // namespace ostrel
