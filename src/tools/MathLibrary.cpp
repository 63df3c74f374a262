/*
 * Solves quadratics and tridiagonal systems and reduces lists of numbers to one value, keeping no
 * state between calls. Both solvers eliminate the lower band in a forward sweep and then
 * substitute backward from the last row. Neither exchanges rows, so a divisor that becomes zero
 * gives infinities or NaN, not an error.
 */
#include "tools/MathLibrary.h"

#include <cmath>

#include "tools/Messages.h"

namespace ostrel {
namespace {

// Start values of the two searches, and so limits on their results: the minimum of {2e10} comes
// out as 1e10.
constexpr double noMinimum = 1e10;
constexpr double noMaximum = -1e10;

void needThreeRows(std::size_t n) {
    if (n < 3) msg::error("tridiagonalSolver: matrix should be at least 3x3");
}

}  // namespace

int quadraticFormula(double a, double b, double c, double& x1, double& x2) {
    if (a == 0 && b == 0) return 2;
    // The straight line must be handled before the divisions by 2a: for 2x - 6 both roots become
    // 3.
    if (a == 0) {
        x1 = x2 = -c / b;
        return 0;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 1;
    x1 = -b / (2 * a) + std::sqrt(disc) / (2 * a);
    x2 = -b / (2 * a) - std::sqrt(disc) / (2 * a);
    return 0;
}

void tridiagonalSolver(double first, double upper, double diagonal, double lower, double last,
                       const std::vector<double>& rhs, std::vector<double>& x) {
    const std::size_t n = rhs.size();
    needThreeRows(n);
    std::vector<double> e(n);
    std::vector<double> g(n);
    // From here on each finished row i is held as x[i] = e[i] * x[i + 1] + g[i]; putting that into
    // row i + 1 removes its lower term.
    e[0] = -upper / first;
    g[0] = rhs[0] / first;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double den = lower * e[i - 1] + diagonal;
        e[i] = -upper / den;
        g[i] = (rhs[i] - lower * g[i - 1]) / den;
    }
    if (x.size() < n) x.resize(n);
    // No unknown follows the last row, so once x[n - 2] is replaced it gives x[n - 1] directly.
    x[n - 1] = (rhs[n - 1] - g[n - 2] * lower) / (lower * e[n - 2] + last);
    // The test comes before the decrement, so the unsigned index runs from n - 2 down to 0 without
    // wrapping.
    for (std::size_t i = n - 1; i-- > 0;) x[i] = e[i] * x[i + 1] + g[i];
}

void tridiagonalSolver(std::vector<double>& diagonal, const std::vector<double>& lower,
                       std::vector<double>& upper, std::vector<double>& rhs) {
    const std::size_t n = rhs.size();
    needThreeRows(n);
    if (diagonal.size() != n || lower.size() != n || upper.size() != n) {
        msg::error("tridiagonalSolver: vectors of unequal length");
    }
    // The bands are factored before rhs is touched. Since the factors replace diagonal and upper,
    // a caller must refill both before solving again.
    upper[0] /= diagonal[0];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        diagonal[i] -= lower[i] * upper[i - 1];
        upper[i] /= diagonal[i];
    }
    diagonal[n - 1] -= lower[n - 1] * upper[n - 2];
    rhs[0] /= diagonal[0];
    for (std::size_t i = 1; i < n; ++i) rhs[i] = (rhs[i] - lower[i] * rhs[i - 1]) / diagonal[i];
    for (std::size_t i = n - 1; i-- > 0;) rhs[i] -= upper[i] * rhs[i + 1];
}

double elementMultiplication(const std::vector<double>& values) {
    double product = 1;
    for (const double v : values) product *= v;
    return product;
}

double vectorsMinimum(const std::vector<double>& values) {
    double minimum = noMinimum;
    for (const double v : values) {
        // A comparison with NaN is false, so NaN elements are passed over, here and in the
        // maximum.
        if (v < minimum) minimum = v;
    }
    return minimum;
}

double vectorsMaximum(const std::vector<double>& values) {
    double maximum = noMaximum;
    for (const double v : values) {
        if (v > maximum) maximum = v;
    }
    return maximum;
}

double vectorsAverage(const std::vector<double>& values) {
    double sum = 0;
    for (const double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

double vectorsMaxRelativeDeviationFromOne(const std::vector<double>& values) {
    double farthest = 1;
    for (const double v : values) {
        // The element itself is kept, not its distance: {1.2, 0.7} gives 0.7.
        if (std::abs(v - 1) > std::abs(farthest - 1)) farthest = v;
    }
    return farthest;
}

}  // namespace ostrel

void isnotanumber(double& value, bool& answer) { answer = std::isnan(value); }
