#pragma once

#include <cstdint>
#include <valarray>

#include "math/CSRmatrix.h"
#include "math/FlatRows.h"
#include "math/Solvertype.h"
#include "math/SparseMatrix.h"
#include "math/VectorNorms.h"

namespace ostrel {

/// Stabilised bi-conjugate gradients for general sparse systems A x = b. A solve keeps no state.
class BiCGSTAB {
public:
    /// x is the starting guess when it has the size of b, else it starts at zero. The solve stops
    /// when the residual's 2-norm is at most tol * |b| (tol itself for b = 0), and raises an
    /// error when it cannot get there within maxit iterations.
    static void solve(const SparseMatrix& A, const std::valarray<double>& b,
                      std::valarray<double>& x, double tol, std::uint64_t maxit, Solvertype type);
    /// The same without preconditioner.
    static void solve(const CSRmatrix& A, const std::valarray<double>& b, std::valarray<double>& x,
                      double tol, std::uint64_t maxit);
    /// The same on compressed rows that the caller keeps, without preconditioner: the columns
    /// must lie inside the matrix.
    static void solve(const FlatRows<std::uint32_t, std::uint32_t>& A,
                      const std::valarray<double>& b, std::valarray<double>& x, double tol,
                      std::uint64_t maxit);

    static double innerProduct(const std::valarray<double>& a, const std::valarray<double>& b) {
        return ostrel::innerProduct(a, b);
    }
    static double maxNorm(const std::valarray<double>& a) { return ostrel::maxNorm(a); }
    static double L1Norm(const std::valarray<double>& a) { return ostrel::L1Norm(a); }
    static double L2Norm(const std::valarray<double>& a) { return ostrel::L2Norm(a); }
};

}  // namespace ostrel
