#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <valarray>

#include "math/CompressedRows.h"
#include "math/FlatRows.h"

namespace ostrel {

class SparseMatrix;
class TextWriter;

/// A symmetric square sparse matrix that stores its upper triangle: (i, j) and (j, i) are one
/// entry, kept in row min(i, j). A row's first entry is therefore its diagonal, and every row that
/// is multiplied, solved or factorised must have one. Indices start at 0.
class SparseSymmetricMatrix {
public:
    SparseSymmetricMatrix() : SparseSymmetricMatrix(2) {}
    /// At least 2 rows, as callers have always had.
    explicit SparseSymmetricMatrix(std::size_t n) : rows_(n < 2 ? 2 : n, "SparseSymmetricMatrix") {}

    std::size_t size() const { return rows_.size(); }
    void resize(std::size_t n) { rows_.resize(n); }
    RowView row(std::size_t i) const { return rows_.row(i); }

    /// Sets entry (i, j), appending empty rows first up to row max(i, j).
    void insert(std::size_t i, std::size_t j, double v);
    /// Adds to entry (i, j), which is created if need be; both rows must exist.
    void add(std::size_t i, std::size_t j, double v);
    void zeroValues() { rows_.zeroValues(); }

    /// The position of the stored entry (i, j) or (j, i), for addToSlot(). It stays valid until an
    /// entry is created or rows are removed.
    std::size_t slot(std::size_t i, std::size_t j) const;
    void addToSlot(std::size_t slot, double v) { rows_.addToSlot(slot, v); }

    /// y = A x. y keeps its size, which must be at least the row count.
    void vectorMultiply(const std::valarray<double>& x, std::valarray<double>& y) const;

    void print_sparse(std::ostream& out) const;
    void print_sparse(TextWriter& out) const;

    /// Incomplete factorisations without fill-in. Nothing in the models uses them.
    void ILU(SparseMatrix& L, SparseMatrix& U) const;
    void ICholesky(SparseSymmetricMatrix& F) const;

    /// The flat upper triangle, checked: columns inside the matrix, each row led by its diagonal.
    FlatRows<std::uint32_t> flat(const char* operation) const;

    /// y = A x on the flat rows. Row i adds its diagonal and later entries to y[i], and its later
    /// entries' mirror images to y[j], in row order; returns y·w when w is given.
    static double multiply(const FlatRows<std::uint32_t>& a, const double* x, double* y,
                           const double* w = nullptr);

private:
    /// Reduces a copy of the values by the symmetric elimination of the rows before each;
    /// `pivot` turns a row's reduced diagonal into the value that its later entries are divided
    /// by, and `finish` receives each row with its pivot.
    template <class Pivot, class Finish>
    void eliminate(const char* message, Pivot pivot, Finish finish) const;

    CompressedRows rows_;
};

}  // namespace ostrel
