#include "math/BiCGSTAB.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Break-down thresholds of the inner products, relative to the size they have in the system at
// hand: |b|^2 for r·r̂, times the largest matrix entry a for v·r̂ and t·s, times a^2 for t·t. A
// system of tiny concentrations, or one assembled in small units, thus breaks down no sooner
// than the same system of ordinary size.
constexpr double breakDown = 1e-32;
constexpr double tinyStep = 1e-28;  // for t·t
constexpr double tinyOmega = 1e-32;
constexpr double tinyNorm = 1e-32;  // a right-hand side below it counts as 1

struct Bound {
    double residual;  // tol * |b|
    double rho;       // the scale of r·r̂
    double product;   // of v·r̂ and t·s
    double step;      // of t·t
};

double largestMagnitude(const double* values, std::size_t count) {
    double largest = 0.0;
    for (std::size_t k = 0; k < count; ++k) largest = std::max(largest, std::abs(values[k]));
    return largest > 0 ? largest : 1.0;
}

/// False for the empty system; an error for a right-hand side of another size.
bool prepare(std::size_t n, const std::valarray<double>& b, std::valarray<double>& x) {
    if (n == 0 && b.size() == 0) return false;
    if (b.size() != n) {
        msg::error("BiCGSTAB::solve: size miss-match. Matrix size: " + convertToString(n) +
                   ". Vector size: " + convertToString(b.size()));
    }
    if (x.size() != n) x.resize(n, 0.0);
    return true;
}

template <class Rows>
Bound boundOf(const Rows& a, const std::valarray<double>& b, double tol) {
    double norm = L2Norm(b);
    if (norm < tinyNorm) norm = 1;
    const double entry = largestMagnitude(a.values, a.starts[a.rows]);
    const double squared = norm * norm;
    return {tol * norm, breakDown * squared, breakDown * entry * squared,
            tinyStep * entry * entry * squared};
}

[[noreturn]] void notConverged() { msg::error("BiCGSTAB not converged, higher maxit needed?"); }

[[noreturn]] void breakDownAt(int line) {
    msg::error("BiCGSTAB break-down! At line " + convertToString(line));
}

double norm2(const double* v, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

/// The last word of every solve that does not end on the recursive residual: b - A x itself.
template <class Rows>
void checkTrueResidual(const Rows& a, const double* b, const double* x, double* r, double bound) {
    a.residual(b, x, r);
    if (!(norm2(r, a.rows) <= bound)) notConverged();
}

/// The half step of both loops: s = r - alpha v. When s is already below the bound, x moves by
/// alpha along the search direction and the solve is done.
bool halfStepDone(const double* r, const double* v, double alpha, double* s, double* x,
                  const double* direction, std::size_t n, double bound) {
    double ss = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = r[i] - alpha * v[i];
        ss += s[i] * s[i];
    }
    if (!(std::sqrt(ss) < bound)) return false;
    for (std::size_t i = 0; i < n; ++i) x[i] = x[i] + alpha * direction[i];
    return true;
}

/// Work vectors, allocated once per solve.
struct Vectors {
    explicit Vectors(std::size_t n) : r(n), rHat(n), p(n), v(n), s(n), t(n) {}
    std::vector<double> r, rHat, p, v, s, t;
};

template <class Rows>
void iteratePlain(const Rows& a, const double* b, double* x, const Bound& bound,
                  std::uint64_t maxit, int lineV, int lineT) {
    const std::size_t n = a.rows;
    Vectors w(n);
    double* const r = w.r.data();
    double* const rHat = w.rHat.data();
    double* const p = w.p.data();
    double* const v = w.v.data();
    double* const s = w.s.data();
    double* const t = w.t.data();
    a.residual(b, x, r);
    double rho = 0.0;
    double rr = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        rHat[i] = r[i];
        p[i] = r[i];
        rho += r[i] * rHat[i];
        rr += r[i] * r[i];
    }
    std::uint64_t k = 0;
    while (maxit > 0 && std::sqrt(rr) > bound.residual) {
        pollSignals();  // a solve of a large mesh can take many seconds
        const double vr = a.multiplyDot(p, v, rHat);
        if (std::abs(vr) < bound.product) breakDownAt(lineV);
        if (std::abs(rho) < bound.rho) {
            msg::error("BiCGSTAB solution stagnates!");
        }
        const double alpha = rho / vr;
        if (halfStepDone(r, v, alpha, s, x, p, n, bound.residual)) break;
        double tt = 0.0;
        const double ts = a.multiplyDots(s, t, s, tt);
        if (tt < bound.step || std::abs(ts) < bound.product) {
            breakDownAt(lineT);
        }
        const double omega = ts / tt;
        double rhoNext = 0.0;
        rr = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = (omega * s[i] + alpha * p[i]) + x[i];
            r[i] = s[i] - omega * t[i];
            rhoNext += r[i] * rHat[i];
            rr += r[i] * r[i];
        }
        const double beta = (alpha * rhoNext) / (rho * omega);
        for (std::size_t i = 0; i < n; ++i) p[i] = (p[i] - omega * v[i]) * beta + r[i];
        if (++k == maxit) break;
        rho = rhoNext;
    }
    // A residual that is not a number ends the loop too, and fails here.
    checkTrueResidual(a, b, x, r, bound.residual);
}

/// The products read the row starts from a copy of 32 bits where they fit: memory is what they
/// wait for, and the starts are a sixth of what they read. The sums are the same.
template <class Column>
void solvePlain(const FlatRows<Column>& a, const double* b, double* x, const Bound& bound,
                std::uint64_t maxit, int lineV, int lineT) {
    if (a.starts[a.rows] > std::numeric_limits<std::uint32_t>::max()) {
        iteratePlain(a, b, x, bound, maxit, lineV, lineT);
        return;
    }
    const std::vector<std::uint32_t> starts(a.starts, a.starts + a.rows + 1);
    const FlatRows<Column, std::uint32_t> narrow{starts.data(), a.columns, a.values, a.rows};
    iteratePlain(narrow, b, x, bound, maxit, lineV, lineT);
}

/// z = M⁻¹ y for the preconditioners of general matrices.
class Preconditioner {
public:
    Preconditioner(const SparseMatrix& A, Solvertype type) : type_(type) {
        if (type == Solvertype::IncompleteLU) {
            factor_.emplace(A.size());
            A.ILU(*factor_);
        }
        const SparseMatrix& m = factor_ ? *factor_ : A;
        rows_ = m.flat("solve");
        diagonal_ = m.diagonalSlots("solve");
        if (type == Solvertype::Jacobi) {
            values_.resize(rows_.rows);
            for (std::size_t i = 0; i < rows_.rows; ++i) values_[i] = rows_.values[diagonal_[i]];
        }
    }

    int line() const {
        if (type_ == Solvertype::IncompleteLU) return 185;
        if (type_ == Solvertype::Jacobi) return 115;
        return 247;
    }

    void apply(const double* y, double* z) const {
        const std::size_t n = rows_.rows;
        if (type_ == Solvertype::Jacobi) {
            for (std::size_t i = 0; i < n; ++i) z[i] = y[i] / values_[i];
            return;
        }
        const std::size_t* const starts = rows_.starts;
        const std::uint32_t* const columns = rows_.columns;
        const double* const values = rows_.values;
        // Forward: the lower triangle, which for the factor has a unit diagonal.
        const bool unitDiagonal = type_ == Solvertype::IncompleteLU;
        for (std::size_t k = 0; k < n; ++k) {
            double zk = y[k];
            for (std::size_t e = starts[k]; e < diagonal_[k]; ++e) zk -= values[e] * z[columns[e]];
            z[k] = unitDiagonal ? zk : zk / values[diagonal_[k]];
        }
        if (!unitDiagonal) return;
        // Backward with the upper factor.
        for (std::size_t k = n; k-- > 0;) {
            double sum = 0.0;
            for (std::size_t e = diagonal_[k] + 1; e < starts[k + 1]; ++e) {
                sum += values[e] * z[columns[e]];
            }
            z[k] = (z[k] - sum) / values[diagonal_[k]];
        }
    }

private:
    Solvertype type_;
    std::optional<SparseMatrix> factor_;
    FlatRows<std::uint32_t> rows_{};
    std::vector<std::size_t> diagonal_;
    std::vector<double> values_;
};

void solvePreconditioned(const SparseMatrix& A, const double* b, double* x, const Bound& bound,
                         std::uint64_t maxit, Solvertype type) {
    const Preconditioner m(A, type);
    const FlatRows<std::uint32_t> a = A.flat("solve");
    const std::size_t n = a.rows;
    Vectors w(n);
    std::vector<double> pHatVector(n);
    std::vector<double> sHatVector(n);
    double* const r = w.r.data();
    double* const rHat = w.rHat.data();
    double* const p = w.p.data();
    double* const v = w.v.data();
    double* const s = w.s.data();
    double* const t = w.t.data();
    double* const pHat = pHatVector.data();
    double* const sHat = sHatVector.data();
    a.residual(b, x, r);
    for (std::size_t i = 0; i < n; ++i) {
        rHat[i] = r[i];
        p[i] = r[i];
    }
    std::uint64_t k = 1;
    double rhoPrevious = 1;
    double alpha = 0;
    double omega = 1;
    double normR = norm2(r, n);
    while (maxit > 0) {
        if (std::isnan(normR)) break;  // fails on the true residual
        if (normR <= bound.residual) return;
        pollSignals();  // a solve of a large mesh can take many seconds
        double rho = 0.0;
        for (std::size_t i = 0; i < n; ++i) rho += rHat[i] * r[i];
        if (std::abs(rho) < bound.rho) {
            msg::error("Preconditioned BiCGSTAB break-down! At iteration " + convertToString(k));
        }
        if (k > 1) {
            const double beta = (rho / rhoPrevious) * (alpha / omega);
            for (std::size_t i = 0; i < n; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
        }
        m.apply(p, pHat);
        alpha = rho / a.multiplyDot(pHat, v, rHat);
        if (halfStepDone(r, v, alpha, s, x, pHat, n, bound.residual)) break;
        m.apply(s, sHat);
        double tt = 0.0;
        const double ts = a.multiplyDots(sHat, t, s, tt);
        omega = ts / tt;
        double rr = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = (omega * sHat[i] + alpha * pHat[i]) + x[i];
            r[i] = s[i] - omega * t[i];
            rr += r[i] * r[i];
        }
        normR = std::sqrt(rr);
        if (normR < bound.residual) return;
        if (std::abs(omega) < tinyOmega) {
            msg::error("Preconditioned BiCGSTAB break-down! At line " + convertToString(m.line()));
        }
        if (++k > maxit) break;
        rhoPrevious = rho;
    }
    checkTrueResidual(a, b, x, r, bound.residual);
}

}  // namespace

void BiCGSTAB::solve(const SparseMatrix& A, const std::valarray<double>& b,
                     std::valarray<double>& x, double tol, std::uint64_t maxit, Solvertype type) {
    if (!prepare(A.size(), b, x)) return;
    const Bound bound = boundOf(A.flat("solve"), b, tol);
    if (type == Solvertype::GaussSeidel || type == Solvertype::IncompleteLU ||
        type == Solvertype::Jacobi) {
        solvePreconditioned(A, &b[0], &x[0], bound, maxit, type);
    } else {
        solvePlain(A.flat("solve"), &b[0], &x[0], bound, maxit, 283, 294);
    }
}

void BiCGSTAB::solve(const CSRmatrix& A, const std::valarray<double>& b, std::valarray<double>& x,
                     double tol, std::uint64_t maxit) {
    const FlatRows<std::uint64_t> a = A.flat("solve");
    if (!prepare(a.rows, b, x)) return;
    solvePlain(a, &b[0], &x[0], boundOf(a, b, tol), maxit, 370, 381);
}

void BiCGSTAB::solve(const FlatRows<std::uint32_t, std::uint32_t>& A,
                     const std::valarray<double>& b, std::valarray<double>& x, double tol,
                     std::uint64_t maxit) {
    if (!prepare(A.rows, b, x)) return;
    // The lines of the general matrix's plain solve: the same solve, on rows kept elsewhere.
    iteratePlain(A, &b[0], &x[0], boundOf(A, b, tol), maxit, 283, 294);
}

}  // namespace ostrel
