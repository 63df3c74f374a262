#pragma once

#include <cstdint>
#include <valarray>

#include "math/Solvertype.h"
#include "math/SparseSymmetricMatrix.h"
#include "math/VectorNorms.h"

namespace ostrel {

/// Preconditioned conjugate gradients for symmetric positive definite systems. A solve keeps no
/// state.
class Pcg {
public:
    /// x is the starting guess when it has the size of b, else it starts at zero. With
    /// SymmetricGaussSeidel the solve stops once r·z <= n * tol (an absolute bound on a squared
    /// quantity, kept as callers tuned their tolerances to it); any other type runs Jacobi, which
    /// stops once r·z <= tol² times its first value. An error when the bound is not reached
    /// within maxit iterations.
    static void solve(const SparseSymmetricMatrix& A, const std::valarray<double>& b,
                      std::valarray<double>& x, double tol, std::uint64_t maxit, Solvertype type);

    static double innerProduct(const std::valarray<double>& a, const std::valarray<double>& b) {
        return ostrel::innerProduct(a, b);
    }
    static double maxNorm(const std::valarray<double>& a) { return ostrel::maxNorm(a); }
    static double L1Norm(const std::valarray<double>& a) { return ostrel::L1Norm(a); }
    static double L2Norm(const std::valarray<double>& a) { return ostrel::L2Norm(a); }
};

}  // namespace ostrel
