/*
 * Offers operations on one shared SparseMatrix to callers that pass arguments by address. The
 * table functions walk their rows through forEachListed(), which checks counts and columns and
 * shifts the columns to start at 0 before an entry reaches the matrix. The product and the solve
 * copy the caller's arrays into valarrays and write the result back at the end. The matrix
 * outlives a call, so later calls see what earlier ones stored.
 */
#include "math/ExternSolver.h"

#include <valarray>

#include "math/BiCGSTAB.h"
#include "math/SparseMatrix.h"
#include "tools/Messages.h"
#include "tools/OutputFile.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr std::int32_t slotsPerRow = 20;
constexpr double interfaceTolerance = 1e-6;

struct InterfaceState {
    SparseMatrix matrix;
};

ProcessState<InterfaceState> interfaceState;

// Drops the upper 32 bits, whatever they hold: the word 30064771075, which is 7 * 2^32 + 3, gives
// 3.
std::int32_t lowerHalf(std::int64_t word) { return static_cast<std::int32_t>(word); }

std::size_t index(std::int64_t value, const char* function) {
    // Tested before the cast, which would turn -1 into the largest size_t.
    if (value < 0) {
        msg::error(std::string(function) + ": negative index " + convertToString(value));
    }
    return static_cast<std::size_t>(value);
}

/// Calls `entry(row, column, slot)` for each listed slot, rows and columns from 0.
template <class Entry>
void forEachListed(const char* function, std::int32_t n, const std::int64_t* columns,
                   const std::int64_t* counts, Entry entry) {
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int32_t count = lowerHalf(counts[r]);
        if (count > slotsPerRow) {
            msg::error(std::string(function) + ": row " + convertToString(r + 1) + " lists " +
                       convertToString(count) + " couplings, more than the " +
                       convertToString(slotsPerRow) + " slots of a row");
        }
        for (std::int32_t j = 0; j < count; ++j) {
            // Row r owns slots 20r to 20r + 19, so r = 2 and j = 1 give slot 41. Casting r first
            // forms the product in size_t instead of 32 bits.
            const std::size_t slot = static_cast<std::size_t>(r) * slotsPerRow + j;
            const std::int32_t column = lowerHalf(columns[slot]);
            if (column < 1) {
                msg::error(std::string(function) + ": row " + convertToString(r + 1) +
                           " lists column " + convertToString(column) + "; columns count from 1");
            }
            // Entries are handed on as they are read, so those ahead of a bad one are already
            // applied when the error is raised.
            entry(static_cast<std::size_t>(r), static_cast<std::size_t>(column - 1), slot);
        }
    }
}

}  // namespace

SparseMatrix& interfaceMatrix() { return interfaceState->matrix; }

}  // namespace ostrel

using ostrel::interfaceMatrix;

void init_s() { interfaceMatrix().zeroValues(); }

void reset_to_zero(const std::int64_t* n, const std::int64_t* columns, const std::int64_t* counts) {
    ostrel::forEachListed("reset_to_zero", ostrel::lowerHalf(*n), columns, counts,
                          [](std::size_t row, std::size_t column, std::size_t) {
                              interfaceMatrix().insert(row, column, 0.0);
                          });
}

void reset_s(const std::int64_t* n, const double* values, const std::int64_t* columns,
             const std::int64_t* counts) {
    ostrel::forEachListed("reset_s", ostrel::lowerHalf(*n), columns, counts,
                          [values](std::size_t row, std::size_t column, std::size_t slot) {
                              // Inserting overwrites, so a column listed twice in a row ends with
                              // the later value, not the sum.
                              interfaceMatrix().insert(row, column, values[slot]);
                          });
}

void set_entry(const std::int64_t* i, const std::int64_t* j, const double* v) {
    interfaceMatrix().insert(ostrel::index(*i, "set_entry"), ostrel::index(*j, "set_entry"), *v);
}

void add_entry(const std::int64_t* i, const std::int64_t* j, const double* v) {
    interfaceMatrix().add(ostrel::index(*i, "add_entry"), ostrel::index(*j, "add_entry"), *v);
}

void vec_mul(double* y, const double* x, const std::int64_t* n) {
    const std::int32_t count = ostrel::lowerHalf(*n);
    const ostrel::SparseMatrix& matrix = interfaceMatrix();
    // This comes before the copies, which read count elements from x; a negative count would
    // become a huge size there.
    if (count < 0 || static_cast<std::size_t>(count) != matrix.size()) {
        ostrel::msg::error("SparseMatrix::vectorMultiply: size miss-match. Matrix size: " +
                           ostrel::convertToString(matrix.size()) +
                           ". Vector size: " + ostrel::convertToString(count));
    }
    const std::valarray<double> xs(x, static_cast<std::size_t>(count));
    std::valarray<double> ys(static_cast<std::size_t>(count));
    matrix.vectorMultiply(xs, ys);
    // y is written only once the product is complete, so x and y may be the same array.
    for (std::int32_t i = 0; i < count; ++i) y[i] = ys[static_cast<std::size_t>(i)];
}

void print_s() {
    ostrel::OutputFile file("A_SoluteSparse_cpp.txt");
    interfaceMatrix().print_sparse(file);
    file.close();
}

void my_bicgstab(const std::int64_t* n, double* x, const double* b) {
    // Unlike the other counts, this n is read in all 64 bits; 0 or less becomes an empty system.
    const std::size_t count = *n > 0 ? static_cast<std::size_t>(*n) : 0;
    std::valarray<double> xs(x, count);
    const std::valarray<double> bs(b, count);
    ostrel::BiCGSTAB::solve(interfaceMatrix(), bs, xs, ostrel::interfaceTolerance, count,
                            ostrel::Solvertype::Unpreconditioned);
    for (std::size_t i = 0; i < count; ++i) x[i] = xs[i];
}
