#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <valarray>

#include "math/CompressedRows.h"
#include "math/FlatRows.h"

namespace ostrel {

class TextWriter;

/// A general square sparse matrix, assembled entry by entry in any order and solved with
/// BiCGSTAB. Indices start at 0. Rows are walked in ascending column order.
class SparseMatrix {
public:
    SparseMatrix() : SparseMatrix(2) {}
    /// At least 2 rows, as callers have always had.
    explicit SparseMatrix(std::size_t n) : rows_(n < 2 ? 2 : n, "SparseMatrix") {}

    std::size_t size() const { return rows_.size(); }
    /// Rows from n on go with their entries; new rows are empty.
    void resize(std::size_t n) { rows_.resize(n); }
    RowView row(std::size_t i) const { return rows_.row(i); }

    /// Sets entry (i, j), appending empty rows first if row i does not exist yet.
    void insert(std::size_t i, std::size_t j, double v);
    /// Adds to entry (i, j), which is created if need be; row i must exist.
    void add(std::size_t i, std::size_t j, double v) { rows_.add(i, j, v); }
    /// Keeps the pattern.
    void zeroValues() { rows_.zeroValues(); }

    /// The position of the stored entry (i, j), for addToSlot(). It stays valid until an entry is
    /// created or rows are removed.
    std::size_t slot(std::size_t i, std::size_t j) const { return rows_.slot(i, j); }
    void addToSlot(std::size_t slot, double v) { rows_.addToSlot(slot, v); }

    /// y = A x. y keeps its size, which must be at least the row count.
    void vectorMultiply(const std::valarray<double>& x, std::valarray<double>& y) const;

    /// One line per row: "i: (j) = value\t..." .
    void print_sparse(std::ostream& out) const;
    void print_sparse(TextWriter& out) const;

    /// Incomplete LU factor without fill-in: the multipliers of a unit lower triangle left of the
    /// diagonal, the upper factor on and right of it. LU keeps rows it already had.
    void ILU(SparseMatrix& LU) const;

    /// The flat rows, checked to lie inside the matrix.
    FlatRows<std::uint32_t> flat(const char* operation) const;
    /// Position of each row's diagonal in the flat storage; an error if a row has none.
    std::vector<std::size_t> diagonalSlots(const char* operation) const;

private:
    CompressedRows rows_;
};

}  // namespace ostrel
