/*
 * Maps each entry (i, j) to the upper triangle before it reaches rows_, and works on flat arrays
 * to multiply or factorise. Those arrays come from flat(), which checks that each row begins with
 * its diagonal; the loops rely on that and do not test it again. ILU() and ICholesky() share
 * eliminate() and differ in the pivot they derive from a reduced diagonal and in how their
 * callback stores a row.
 */
#include "math/SparseSymmetricMatrix.h"

#include <algorithm>
#include <cmath>

#include "math/RowPrinter.h"
#include "math/SparseMatrix.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

constexpr double smallestPivot = 1e-30;

}  // namespace

void SparseSymmetricMatrix::insert(std::size_t i, std::size_t j, double v) {
    const std::size_t r = std::min(i, j);
    const std::size_t c = std::max(i, j);
    // c is the larger index, so growing to c + 1 rows gives both indices a row: insert(5, 2) on 3
    // rows grows to 6 and stores (2, 5).
    if (c >= size()) rows_.resize(rows_.narrow(c, "insert") + std::size_t{1});
    rows_.set(r, c, v);
}

void SparseSymmetricMatrix::add(std::size_t i, std::size_t j, double v) {
    const std::size_t c = std::max(i, j);
    if (c >= size()) {
        rows_.fail("add", "row " + convertToString(c) + " does not exist in a matrix of " +
                              convertToString(size()) + " rows");
    }
    rows_.add(std::min(i, j), c, v);
}

std::size_t SparseSymmetricMatrix::slot(std::size_t i, std::size_t j) const {
    return rows_.slot(std::min(i, j), std::max(i, j));
}

void SparseSymmetricMatrix::vectorMultiply(const std::valarray<double>& x,
                                           std::valarray<double>& y) const {
    y = 0.0;
    if (x.size() != size()) {
        msg::error("SparseSymmetricMatrix::vectorMultiply: size miss-match. Matrix size: " +
                   convertToString(size()) + ". Vector size: " + convertToString(x.size()));
    }
    if (y.size() < size()) {
        msg::error("SparseSymmetricMatrix::vectorMultiply: the result vector has " +
                   convertToString(y.size()) + " elements for a matrix of " +
                   convertToString(size()) + " rows");
    }
    // Taking x[0] of an empty valarray is undefined.
    if (size() == 0) return;
    multiply(flat("vectorMultiply"), &x[0], &y[0]);
}

double SparseSymmetricMatrix::multiply(const FlatRows<std::uint32_t>& a, const double* x, double* y,
                                       const double* w) {
    for (std::size_t i = 0; i < a.rows; ++i) y[i] = 0.0;
    double dot = 0.0;
    for (std::size_t i = 0; i < a.rows; ++i) {
        const std::size_t begin = a.starts[i];
        const std::size_t end = a.starts[i + 1];
        const double xi = x[i];
        // y[i] already holds the mirrored parts from earlier rows, and the diagonal counts once.
        // With rows {4, 2} and {5} and x = {1, 2}, row 0 gives y[0] = 4 + 4 = 8 and leaves 2 in
        // y[1]; row 1 makes that 2 + 10 = 12.
        double yi = y[i] + a.values[begin] * xi;
        for (std::size_t k = begin + 1; k < end; ++k) {
            const std::uint32_t j = a.columns[k];
            yi += a.values[k] * x[j];
            y[j] += a.values[k] * xi;
        }
        y[i] = yi;  // no later row adds to it
        if (w) dot += yi * w[i];
    }
    return dot;
}

void SparseSymmetricMatrix::print_sparse(std::ostream& out) const { printRows(rows_, out); }

void SparseSymmetricMatrix::print_sparse(TextWriter& out) const { printRows(rows_, out); }

FlatRows<std::uint32_t> SparseSymmetricMatrix::flat(const char* operation) const {
    rows_.checkColumns(operation);
    const FlatRows<std::uint32_t> a{rows_.rowStarts().data(), rows_.columns().data(),
                                    rows_.values().data(), size()};
    for (std::size_t i = 0; i < a.rows; ++i) {
        // The test for an empty row comes first, since its start points at a later row's entry or
        // past the end.
        if (a.starts[i] == a.starts[i + 1] || a.columns[a.starts[i]] != i) {
            rows_.fail(operation, "row " + convertToString(i) + " has no diagonal entry");
        }
    }
    return a;
}

// Row i, once reduced, is divided by its pivot; each pair of its later entries (j, k), j <= k,
// then reduces the entry (j, k) where the pattern has one. The last row is never a pivot.
template <class Pivot, class Finish>
void SparseSymmetricMatrix::eliminate(const char* message, Pivot pivot, Finish finish) const {
    const std::size_t n = size();
    if (n == 1) return;
    const FlatRows<std::uint32_t> a = flat("factorise");
    std::vector<double> u(a.values, a.values + a.starts[n]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t begin = a.starts[i];
        const std::size_t end = a.starts[i + 1];
        const double diagonal = u[begin];
        const double d = pivot(diagonal);
        // Written as a negation so that NaN fails too, such as the root of a negative reduced
        // diagonal in ICholesky().
        if (!(std::abs(d) > smallestPivot)) msg::error(message);
        finish(i, d, &a.columns[begin], &u[begin], end - begin);
        for (std::size_t ij = begin + 1; ij < end; ++ij) {
            const std::size_t j = a.columns[ij];
            // Rows i and j both ascend by column, so jk only moves forward. If row i has later
            // columns 3 and 7, this reduces (3, 3), (3, 7) and (7, 7), and passes over (3, 7)
            // where row 3 has no such entry.
            std::size_t jk = a.starts[j];
            for (std::size_t ik = ij; ik < end; ++ik) {
                while (jk < a.starts[j + 1] && a.columns[jk] < a.columns[ik]) ++jk;
                if (jk == a.starts[j + 1]) break;
                // Divides by the reduced diagonal and not by d, which is its root in ICholesky().
                if (a.columns[jk] == a.columns[ik]) u[jk] -= u[ij] * (u[ik] / diagonal);
            }
        }
    }
    finish(n - 1, pivot(u[a.starts[n - 1]]), &a.columns[a.starts[n - 1]], &u[a.starts[n - 1]],
           std::size_t{1});
}

void SparseSymmetricMatrix::ILU(SparseMatrix& L, SparseMatrix& U) const {
    U.resize(size());
    L.resize(size());
    eliminate(
        "Sparse ILU: Division by really small value", [](double diagonal) { return diagonal; },
        [&](std::size_t i, double d, const std::uint32_t* columns, const double* values,
            std::size_t count) {
            L.insert(i, i, 1.0);
            U.insert(i, i, d);
            for (std::size_t k = 1; k < count; ++k) {
                // By symmetry, column i of L is row i of U over the pivot: rows {4, 2} and {5}
                // give L(1, 0) = 0.5 and a last pivot of 5 - 2 * 0.5 = 4.
                L.insert(columns[k], i, values[k] / d);
                U.insert(i, columns[k], values[k]);
            }
        });
}

void SparseSymmetricMatrix::ICholesky(SparseSymmetricMatrix& F) const {
    F.resize(size());
    eliminate(
        "Sparse ICholesky: Division by really small value",
        [](double diagonal) { return std::sqrt(diagonal); },
        [&](std::size_t i, double d, const std::uint32_t* columns, const double* values,
            std::size_t count) {
            F.insert(i, i, d);
            // Rows {4, 2} and {5} give {2, 1} and {2}, the upper factor whose transpose times
            // itself restores 4, 2 and 5.
            for (std::size_t k = 1; k < count; ++k) F.insert(i, columns[k], values[k] / d);
        });
}

}  // namespace ostrel
