/*
 * Solves a symmetric system by conjugate gradients on rows that hold the diagonal first and then
 * the entries to its right. An iteration multiplies by the matrix, moves the solution along p,
 * updates the residual r, preconditions it into z and forms the next direction. The product r·z
 * that the preconditioner returns sets the step length and decides when to stop. Breakdown and
 * running out of iterations both end in notConverged(), which raises an error.
 */
#include "math/PcgSolve.h"

#include <cmath>
#include <vector>

#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr std::uint64_t residualRefresh = 20;  // iterations between true residuals

using Rows = FlatRows<std::uint32_t>;

void residual(const Rows& a, const double* b, const double* x, double* r, double* product) {
    // FlatRows::residual would leave out the entries below the diagonal, which are not stored.
    SparseSymmetricMatrix::multiply(a, x, product);
    for (std::size_t i = 0; i < a.rows; ++i) r[i] = b[i] - product[i];
}

double norm2(const double* v, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

/// z = M⁻¹ r, and returns r·z.
class Preconditioner {
public:
    Preconditioner(const Rows& a, Solvertype type)
        : a_(a), symmetric_(type == Solvertype::SymmetricGaussSeidel), diagonal_(a.rows) {
        // The diagonal has to be the first entry of its row; both sweeps start one past it.
        for (std::size_t i = 0; i < a.rows; ++i) diagonal_[i] = a.values[a.starts[i]];
        if (symmetric_) return;
        msg::warning("PCG: Jacobi Preconditioner is used ");
        for (double& d : diagonal_) d = 1 / d;
    }

    double apply(const double* r, double* z) const {
        const std::size_t n = a_.rows;
        if (!symmetric_) {
            double rz = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                z[i] = r[i] * diagonal_[i];
                rz += r[i] * z[i];
            }
            return rz;
        }
        // (D + Uᵀ) D⁻¹ (D + U): a forward sweep by columns, then a backward one by rows. The
        // backward sweep scales each forward value by its diagonal just before it replaces it.
        for (std::size_t i = 0; i < n; ++i) z[i] = r[i];
        // Row i of U is column i of Uᵀ, so a finished value is subtracted at once from the later
        // rows it couples to. With diagonal (2, 2), one coupling of 1 and r = (2, 3), this sweep
        // gives (1, 1) and the backward one (0.5, 1).
        for (std::size_t i = 0; i < n; ++i) {
            const double zi = z[i] / diagonal_[i];
            z[i] = zi;
            for (std::size_t k = a_.starts[i] + 1; k < a_.starts[i + 1]; ++k) {
                z[a_.columns[k]] -= a_.values[k] * zi;
            }
        }
        for (std::size_t i = n; i-- > 0;) {
            double sum = 0.0;
            for (std::size_t k = a_.starts[i] + 1; k < a_.starts[i + 1]; ++k) {
                sum += a_.values[k] * z[a_.columns[k]];
            }
            z[i] = (diagonal_[i] * z[i] - sum) / diagonal_[i];
        }
        double rz = 0.0;
        for (std::size_t i = 0; i < n; ++i) rz += r[i] * z[i];
        return rz;
    }

private:
    Rows a_;
    bool symmetric_;
    std::vector<double> diagonal_;  // its inverse for Jacobi
};

[[noreturn]] void notConverged(const Rows& a, const double* b, const double* x, double* r,
                               double* product, std::uint64_t k, double r2) {
    residual(a, b, x, r, product);
    // The mean factor per iteration by which the residual norm changed since the second one: from
    // 1 to 1e-4 at k = 6 gives 0.1.
    const double rate = std::pow(norm2(r, a.rows) / r2, 1.0 / (static_cast<double>(k) - 2.0));
    msg::error("pcgSolver: did not find a solution; Covergence Rate is " + convertToString(rate));
}

}  // namespace

void Pcg::solve(const SparseSymmetricMatrix& A, const std::valarray<double>& b,
                std::valarray<double>& x, double tol, std::uint64_t maxit, Solvertype type) {
    const std::size_t n = A.size();
    // Taking &x[0] and &b[0] further down needs at least one element.
    if (n == 0 && b.size() == 0) return;
    if (b.size() != n) {
        msg::error("Pcg::solve: size miss-match. Matrix size: " + convertToString(n) +
                   ". Vector size: " + convertToString(b.size()));
    }
    if (x.size() != n) x.resize(n, 0.0);
    const Rows a = A.flat("solve");
    std::vector<double> rVector(n), zVector(n), pVector(n), qVector(n);
    double* const r = rVector.data();
    double* const z = zVector.data();
    double* const p = pVector.data();
    double* const q = qVector.data();
    double* const xs = &x[0];
    const double* const bs = &b[0];
    residual(a, bs, xs, r, q);
    const Preconditioner m(a, type);
    double rho = m.apply(r, z);
    for (std::size_t i = 0; i < n; ++i) p[i] = z[i];
    // For n = 1000 and tol = 1e-6 the first form gives 1e-3; the second gives 4e-12 when the first
    // r·z is 4.
    const double bound =
        type == Solvertype::SymmetricGaussSeidel ? static_cast<double>(n) * tol : tol * tol * rho;
    std::uint64_t k = 0;
    double r2 = 0.0;
    while (rho > bound && k < maxit) {
        pollSignals();  // a solve of a large mesh can take many seconds
        const double pq = SparseSymmetricMatrix::multiply(a, p, q, p);
        // A vanishing curvature leaves no step to take: the solve has broken down.
        if (pq == 0) notConverged(a, bs, xs, r, q, k, r2);
        const double alpha = rho / pq;
        for (std::size_t i = 0; i < n; ++i) xs[i] = p[i] * alpha + xs[i];
        // The cheap update in the other branch drifts away from b - A x through rounding, so the
        // passes with k = 20, 40 and so on compute it afresh. q can serve as scratch, since the
        // next pass overwrites it.
        if (k > 0 && k % residualRefresh == 0) {
            residual(a, bs, xs, r, q);
        } else {
            for (std::size_t i = 0; i < n; ++i) r[i] = r[i] - alpha * q[i];
        }
        const double rhoNext = m.apply(r, z);
        const double beta = rhoNext / rho;
        for (std::size_t i = 0; i < n; ++i) p[i] = beta * p[i] + z[i];
        if (++k == 2) r2 = norm2(r, n);
        rho = rhoNext;
    }
    // Also a residual that is not a number.
    if (!(rho <= bound)) notConverged(a, bs, xs, r, q, k, r2);
}

}  // namespace ostrel
