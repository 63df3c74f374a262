/*
 * Builds a general square matrix on CompressedRows, growing it by rows as entries are inserted.
 * Products and the factorization read it through flat(), which checks the columns and merges
 * waiting entries first. ILU() works on a copy of the values and then hands the factors to LU in
 * this matrix's pattern.
 */
#include "math/SparseMatrix.h"

#include <cmath>

#include "math/RowPrinter.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

constexpr double smallestPivot = 1e-30;

}  // namespace

void SparseMatrix::insert(std::size_t i, std::size_t j, double v) {
    // Inserting into row 5 of a 3-row matrix makes 6 rows, with rows 3 and 4 empty. A column
    // beyond the last row is allowed until flat() checks it.
    if (i >= size()) rows_.resize(rows_.narrow(i, "insert") + std::size_t{1});
    rows_.set(i, j, v);
}

void SparseMatrix::vectorMultiply(const std::valarray<double>& x, std::valarray<double>& y) const {
    // x and y must be different arrays, because y is cleared before x is read.
    y = 0.0;
    if (x.size() != size()) {
        msg::error("SparseMatrix::vectorMultiply: size miss-match. Matrix size: " +
                   convertToString(size()) + ". Vector size: " + convertToString(x.size()));
    }
    if (y.size() < size()) {
        msg::error("SparseMatrix::vectorMultiply: the result vector has " +
                   convertToString(y.size()) + " elements for a matrix of " +
                   convertToString(size()) + " rows");
    }
    if (size() == 0) return;
    flat("vectorMultiply").multiply(&x[0], &y[0]);
}

void SparseMatrix::print_sparse(std::ostream& out) const { printRows(rows_, out); }

void SparseMatrix::print_sparse(TextWriter& out) const { printRows(rows_, out); }

FlatRows<std::uint32_t> SparseMatrix::flat(const char* operation) const {
    rows_.checkColumns(operation);
    return {rows_.rowStarts().data(), rows_.columns().data(), rows_.values().data(), size()};
}

std::vector<std::size_t> SparseMatrix::diagonalSlots(const char* operation) const {
    std::vector<std::size_t> slots(size());
    for (std::size_t i = 0; i < size(); ++i) {
        // find() does not merge waiting entries, so flat() has to run first, as it does in ILU().
        slots[i] = rows_.find(i, i);
        if (slots[i] == CompressedRows::absent) {
            rows_.fail(operation, "row " + convertToString(i) + " has no diagonal entry");
        }
    }
    return slots;
}

// ILU(0) in the row-by-row (IKJ) order: row i is reduced by the finished rows k < i that it has
// entries in, in ascending k, using their already reduced values.
void SparseMatrix::ILU(SparseMatrix& LU) const {
    const std::size_t n = size();
    LU.resize(n);
    if (n == 1) return;
    const FlatRows<std::uint32_t> a = flat("ILU");
    const std::vector<std::size_t> diagonal = diagonalSlots("ILU");
    std::vector<double> factor(a.values, a.values + a.starts[n]);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t ik = a.starts[i]; ik < diagonal[i]; ++ik) {
            const std::size_t k = a.columns[ik];
            // Row k is finished, so its pivot has passed the test below. For rows (4, 2) and (2,
            // 3) the multiplier is 2 / 4 = 0.5 and the second pivot 3 - 0.5 * 2 = 2.
            factor[ik] /= factor[diagonal[k]];
            // Subtract the multiple of row k within row i's pattern, right of column k.
            std::size_t ij = ik + 1;
            for (std::size_t kj = diagonal[k] + 1; kj < a.starts[k + 1]; ++kj) {
                while (ij < a.starts[i + 1] && a.columns[ij] < a.columns[kj]) ++ij;
                if (ij == a.starts[i + 1]) break;
                if (a.columns[ij] == a.columns[kj]) factor[ij] -= factor[ik] * factor[kj];
            }
        }
        // Written as a negation so that a NaN pivot fails too.
        if (!(std::abs(factor[diagonal[i]]) > smallestPivot)) {
            msg::error("Sparse ILU: Division by really small value");
        }
    }
    // An empty LU takes over the whole pattern at once. A filled one is written entry by entry,
    // which keeps its slots if it already has these positions.
    if (LU.rows_.rowStarts().back() == 0) {
        LU.rows_.assign(rows_.rowStarts(), rows_.columns(), std::move(factor));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = a.starts[i]; k < a.starts[i + 1]; ++k) {
            LU.insert(i, a.columns[k], factor[k]);
        }
    }
}

}  // namespace ostrel
