/*
 * Checks the root finder, the two tridiagonal solvers and the small vector aggregations. Solver
 * results are either compared with a known solution or multiplied back by the matrix and compared
 * with the right-hand side. Edge cases such as empty vectors, undersized systems and equations
 * without a solution have fixed answers that are pinned here.
 */
#include "tools/MathLibrary.h"

#include <cmath>
#include <limits>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using MathLibrary = FreshProcess;

TEST_F(MathLibrary, QuadraticFormula) {
    double x1 = 9;
    double x2 = 9;
    // With a = 0 the equation is linear: 2x - 4 = 0 puts the single root 2 in both outputs, and 0
    // reports success.
    EXPECT_EQ(quadraticFormula(0, 2, -4, x1, x2), 0);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 2);
    x1 = x2 = 9;
    // Code 2 means that a and b are both zero; code 1 means no real root. Both leave the outputs
    // at 9.
    EXPECT_EQ(quadraticFormula(0, 0, 1, x1, x2), 2);
    EXPECT_EQ(quadraticFormula(1, 0, 1, x1, x2), 1);
    EXPECT_EQ(x1, 9);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(quadraticFormula(1, -3, 2, x1, x2), 0);
    // The root with the positive square root comes first: (3 + 1) / 2 = 2, then (3 - 1) / 2 = 1.
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 1);
    EXPECT_EQ(quadraticFormula(-1, 0, 4, x1, x2), 0);  // a < 0 turns the order round
    EXPECT_EQ(x1, -2);
    EXPECT_EQ(x2, 2);
}

TEST_F(MathLibrary, SquareRootOfAState) {
    EXPECT_EQ(sqrt(State(9, true)), State(3, true));
    // A negative value gives NaN rather than an error.
    EXPECT_TRUE(std::isnan(sqrt(State(-1, false)).value));
}

/// The product of the tridiagonal matrix with bands (lower, diagonal, upper) and x.
std::vector<double> multiply(const std::vector<double>& lower, const std::vector<double>& diagonal,
                             const std::vector<double>& upper, const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<double> b(n);
    // The bands have full length, but lower[0] and upper[n - 1] lie outside the matrix and are
    // never read.
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = diagonal[i] * x[i];
        if (i > 0) b[i] += lower[i] * x[i - 1];
        if (i + 1 < n) b[i] += upper[i] * x[i + 1];
    }
    return b;
}

TEST_F(MathLibrary, ConstantBandSolver) {
    std::vector<double> x;  // shorter than the system: it is made long enough
    // The arguments are the first diagonal element, upper band, inner diagonal, lower band and
    // last diagonal element. For x = (1, 1, 1) the rows give 2 - 1 = 1, -1 + 2 - 1 = 0 and 1.
    tridiagonalSolver(2, -1, 2, -1, 2, {1, 0, 1}, x);
    ASSERT_EQ(x.size(), 3u);
    for (const double xi : x) EXPECT_DOUBLE_EQ(xi, 1);

    std::vector<double> longer(6, 7.0);
    const std::vector<double> rhs{1, 2, 3, 4};
    tridiagonalSolver(3, 1, 4, -1, 5, rhs, longer);
    ASSERT_EQ(longer.size(), 6u);
    EXPECT_EQ(longer[5], 7) << "places beyond n are left alone";
    // Cut to the size of the system, since multiply takes its size from x.
    longer.resize(4);
    const auto product = multiply({0, -1, -1, -1}, {3, 4, 4, 5}, {1, 1, 1, 0}, longer);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(product[i], rhs[i], 1e-12);

    EXPECT_ERROR(tridiagonalSolver(2, -1, 2, -1, 2, {1, 0}, x),
                 "tridiagonalSolver: matrix should be at least 3x3");
}

TEST_F(MathLibrary, ThomasSolver) {
    std::vector<double> diagonal{2, 2, 2};
    std::vector<double> upper{-1, -1, 0};
    std::vector<double> rhs{1, 0, 1};
    // The right-hand side goes in through the last argument and is overwritten with the solution.
    tridiagonalSolver(diagonal, {0, -1, -1}, upper, rhs);
    for (const double xi : rhs) EXPECT_DOUBLE_EQ(xi, 1);

    const std::vector<double> lower{0, 1, -2, 0.5, 1};
    std::vector<double> d{4, 5, 6, 5, 4};
    std::vector<double> u{1, -1, 2, 1, 0};
    // The check needs the original matrix, so the bands are copied before the solver gets the
    // modifiable ones.
    const std::vector<double> d0 = d;
    const std::vector<double> u0 = u;
    const std::vector<double> b{1, -2, 3, 0, 5};
    std::vector<double> solution = b;
    tridiagonalSolver(d, lower, u, solution);
    const auto product = multiply(lower, d0, u0, solution);
    for (std::size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(product[i], b[i], 1e-12);

    std::vector<double> two{1, 1};
    EXPECT_ERROR(tridiagonalSolver(two, two, two, two), "at least 3x3");
    std::vector<double> three{1, 1, 1};
    std::vector<double> four{1, 1, 1, 1};
    // Length 3 passes the size check, so the longer upper band is what raises this error.
    EXPECT_ERROR(tridiagonalSolver(three, three, four, three),
                 "tridiagonalSolver: vectors of unequal length");
}

TEST_F(MathLibrary, Aggregations) {
    // The empty product is 1, the neutral start value.
    EXPECT_EQ(elementMultiplication({}), 1);
    EXPECT_EQ(elementMultiplication({2, 3, 0.5}), 3);
    // The search starts from 1e10, so larger elements never show and an empty vector gives 1e10.
    // The maximum starts from -1e10 in the same way.
    EXPECT_EQ(vectorsMinimum({2e10, 3e10}), 1e10);
    EXPECT_EQ(vectorsMinimum({3, -1, 2}), -1);
    EXPECT_EQ(vectorsMinimum({}), 1e10);
    EXPECT_EQ(vectorsMaximum({-2e10}), -1e10);
    EXPECT_EQ(vectorsMaximum({3, -1, 5}), 5);
    EXPECT_EQ(vectorsAverage({1, 2, 6}), 3);
    // No elements means zero divided by zero, hence NaN rather than an error.
    EXPECT_TRUE(std::isnan(vectorsAverage({})));
    // The element itself is returned, not its deviation. Both are 0.5 away from 1, and the first
    // one wins the tie; below, 1.5 deviates by 0.5 and beats 0.6 with 0.4.
    EXPECT_EQ(vectorsMaxRelativeDeviationFromOne({0.5, 1.5}), 0.5);
    EXPECT_EQ(vectorsMaxRelativeDeviationFromOne({0.9, 1.5, 0.6}), 1.5);
    EXPECT_EQ(vectorsMaxRelativeDeviationFromOne({}), 1);

    double nan = std::numeric_limits<double>::quiet_NaN();
    double one = 1;
    bool answer = false;
    isnotanumber(nan, answer);
    EXPECT_TRUE(answer);
    // The answer is still true from the NaN call, so this shows that false is written as well.
    isnotanumber(one, answer);
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace ostrel
