#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "math/FlatRows.h"

namespace ostrel {

class TextWriter;

/// A square matrix in compressed rows, as laid out by the caller. The pointers refer to arrays
/// that someone else owns.
struct csr_sparse {
    double* values = nullptr;                // valueCount, row after row
    std::uint64_t* rowStarts = nullptr;      // rows + 1: row i is [rowStarts[i], rowStarts[i + 1])
    std::uint64_t* columnIndices = nullptr;  // valueCount, from 0
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint64_t valueCount = 0;
};

/// Owns a csr_sparse record and its arrays. Built once and handed to BiCGSTAB.
class CSRmatrix {
public:
    CSRmatrix() = default;
    /// Copies the caller's arrays.
    CSRmatrix(std::uint64_t valueCount, std::uint64_t n, const double* values,
              const std::uint64_t* rowStarts, const std::uint64_t* columnIndices);
    /// Arrays of these sizes, all zero, for the caller to fill through record(). The third count
    /// is the column count some callers pass; the matrix is square all the same.
    CSRmatrix(std::uint64_t valueCount, std::uint64_t n, std::uint64_t m);
    /// A deep copy of the record's arrays.
    explicit CSRmatrix(const csr_sparse& record);
    CSRmatrix(const CSRmatrix& other) : CSRmatrix(other.record_) {}
    CSRmatrix& operator=(const CSRmatrix&) = delete;

    const csr_sparse& record() const { return record_; }
    csr_sparse& record() { return record_; }

    /// A header line, then "Row i ( start - end ) : column:value ..." for each row.
    void print_sparse(std::ostream& out) const;
    void print_sparse(TextWriter& out) const;

    /// The rows, checked: row starts ascending from 0 to valueCount, columns inside the matrix.
    FlatRows<std::uint64_t> flat(const char* operation) const;

private:
    void allocate(std::uint64_t valueCount, std::uint64_t n);

    std::vector<double> values_;
    std::vector<std::uint64_t> rowStarts_;
    std::vector<std::uint64_t> columnIndices_;
    csr_sparse record_;
};

}  // namespace ostrel
