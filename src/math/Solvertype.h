#pragma once

namespace ostrel {

/// The preconditioner that a caller asks BiCGSTAB::solve or Pcg::solve for. The values are those
/// that callers have always passed, so keep them.
enum class Solvertype {
    Unpreconditioned = 0,
    GaussSeidel = 1,
    IncompleteLU = 2,
    Jacobi = 3,
    SymmetricGaussSeidel = 6,
};

}  // namespace ostrel
