#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

namespace ostrel {
class OutputFile;
}

namespace ostrel::zududer {

/// The row pattern of the routine layer's matrices: for every node the sorted list of the nodes
/// it shares a tetrahedron with, itself included, at most `rowCapacity` of them. Values live in a
/// flat array, row after row, each row as long as its entries (`values()` in all). While the
/// pattern is built every row has room for rowCapacity entries; the rows close up when it is
/// complete. Rows and columns are 0-based.
struct RowPattern {
    static constexpr std::size_t rowCapacity = 20;
    std::size_t rows = 0;
    std::vector<std::uint32_t> iad;       // the columns, row after row
    std::vector<std::uint32_t> rowStart;  // where each row begins, and one past the last
    std::vector<std::uint8_t> iadn;       // entries per row
    std::vector<std::uint8_t> iadd;       // position of the diagonal
    /// 16 per tetrahedron: the value index of (corner a, corner b) in the closed-up rows. The
    /// solute's compressed rows hold the same columns in the same order, so the one list serves
    /// both matrices.
    std::vector<std::uint32_t> slot;

    std::size_t at(std::size_t row, std::size_t k) const { return rowStart[row] + k; }
    /// The length of a value array on the pattern.
    std::size_t values() const { return rowStart.empty() ? 0 : rowStart.back(); }
    /// The value index of (corner a, corner b) of tetrahedron t.
    std::size_t slotOf(std::size_t t, std::size_t a, std::size_t b) const {
        return slot[16 * t + 4 * a + b];
    }
};

/// Enters column j into row i of a pattern being built, when missing, and returns its position; a
/// row that would need more than rowCapacity entries is a run-ending error.
std::size_t insert(RowPattern& p, std::size_t i, std::size_t j);
/// Position of column j in row i, or -1 when it is not there.
long find(const RowPattern& p, std::size_t i, std::size_t j);
/// The pattern of a grid: every ordered pair of a tetrahedron's corners, then each diagonal.
void iadmake(const soil::SoilGrid& grid, RowPattern& p);

/// Incomplete LU factorisation without fill-in, row by row: positions before the diagonal hold
/// L (the pivot stored as its reciprocal), positions after it U divided by the pivot.
void ilu(const RowPattern& p, const std::vector<double>& a, std::vector<double>& a1);
/// v := (L U)^-1 v.
void lusolv(const RowPattern& p, const std::vector<double>& a1, std::vector<double>& v);
/// y := a x.
void matm2(const RowPattern& p, const std::vector<double>& a, const std::vector<double>& x,
           std::vector<double>& y);
/// U(i, j) of the factor: 1 on the diagonal, the stored value right of it, else 0.
double du(const RowPattern& p, const std::vector<double>& a1, std::size_t i, std::size_t j);

/// Settings of ORTHOMIN, and what its last solve took.
struct Orthomin {
    double ecnvrg = 1e-6, rcnvrg = 1e-6, acnvrg = 1e-6;
    std::size_t north = 0;  // stored directions; 0 gives preconditioned conjugate gradients
    std::size_t maxit = 2000;
    std::size_t iterations = 0;  // of the last solve
};

/// Solves a x = b from the start value in x, preconditioned by the factor a1. Converged when
/// the largest residual, the relative or the absolute largest change falls below its limit.
/// Too many iterations write the failure block to `runInfo` (when given) and end the run; a
/// start value that already solves the system is returned as it is.
void orthomin(const RowPattern& p, const std::vector<double>& a, std::vector<double>& x,
              const std::vector<double>& b, const std::vector<double>& a1, Orthomin& w,
              OutputFile* runInfo);

}  // namespace ostrel::zududer
