/*
 * Keeps a sparse matrix as compressed rows in its own vectors, while a plain record of pointers
 * into them serves the printing and the solvers. The constructors size the vectors through
 * allocate() and then copy in what they are given. Printing and solving go through flat(), which
 * checks the structure before anything is indexed by it.
 */
#include "math/CSRmatrix.h"

#include <algorithm>

#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

// The overloads let one print template serve both outputs: a standard stream is flushed at each
// line, a TextWriter just gets the newline.
void endLine(std::ostream& out) { out << std::endl; }
void endLine(TextWriter& out) { out << '\n'; }

template <class Out>
void printRecord(const csr_sparse& a, Out& out) {
    out << "CSR Storage " << a.rows << " x " << a.columns << ", #values = " << a.valueCount;
    endLine(out);
    for (std::uint64_t i = 0; i < a.rows; ++i) {
        out << "Row " << i << " ( " << a.rowStarts[i] << " - " << a.rowStarts[i + 1] << " ) :";
        for (std::uint64_t k = a.rowStarts[i]; k < a.rowStarts[i + 1]; ++k) {
            out << " " << a.columnIndices[k] << ":" << a.values[k];
        }
        endLine(out);
    }
}

}  // namespace

// `rowStarts` must hold n + 1 entries and the other arrays `valueCount`, since they are copied
// before the check. The flat() call is there for its errors only; its result is dropped.
CSRmatrix::CSRmatrix(std::uint64_t valueCount, std::uint64_t n, const double* values,
                     const std::uint64_t* rowStarts, const std::uint64_t* columnIndices) {
    allocate(valueCount, n);
    std::copy_n(values, valueCount, values_.data());
    std::copy_n(rowStarts, n + 1, rowStarts_.data());
    std::copy_n(columnIndices, valueCount, columnIndices_.data());
    flat("CSRmatrix");
}

// The third argument is ignored and the matrix is square. All row starts are zero, so with rows
// and a nonzero value count flat() raises an error until they are filled in.
CSRmatrix::CSRmatrix(std::uint64_t valueCount, std::uint64_t n, std::uint64_t) {
    allocate(valueCount, n);
}

CSRmatrix::CSRmatrix(const csr_sparse& record) {
    allocate(record.valueCount, record.rows);
    // allocate() has set the columns equal to the rows, so the record's own count must be stored
    // after it.
    record_.columns = record.columns;
    if (record.values) std::copy_n(record.values, record.valueCount, values_.data());
    if (record.rowStarts) std::copy_n(record.rowStarts, record.rows + 1, rowStarts_.data());
    if (record.columnIndices) {
        std::copy_n(record.columnIndices, record.valueCount, columnIndices_.data());
    }
    if (!record.rowStarts) {  // a default record: no arrays
        rowStarts_.clear();
        // The pointer must go together with the cleared vector. flat() then accepts the matrix if
        // it has no rows and refuses it otherwise.
        record_.rowStarts = nullptr;
    }
}

void CSRmatrix::allocate(std::uint64_t valueCount, std::uint64_t n) {
    values_.assign(valueCount, 0.0);
    rowStarts_.assign(n + 1, 0);
    columnIndices_.assign(valueCount, 0);
    // Comes last because assign() may move the storage, which would leave earlier pointers
    // dangling.
    record_ = {values_.data(), rowStarts_.data(), columnIndices_.data(), n, n, valueCount};
}

void CSRmatrix::print_sparse(std::ostream& out) const {
    flat("print_sparse");
    printRecord(record_, out);
}

void CSRmatrix::print_sparse(TextWriter& out) const {
    flat("print_sparse");
    printRecord(record_, out);
}

FlatRows<std::uint64_t> CSRmatrix::flat(const char* operation) const {
    const csr_sparse& a = record_;
    const auto fail = [&](const std::string& text) {
        msg::error("CSRmatrix::" + std::string(operation) + ": " + text);
    };
    if (a.rows > 0 &&
        (!a.rowStarts || a.rowStarts[0] != 0 || a.rowStarts[a.rows] != a.valueCount)) {
        fail("the row starts must run from 0 to the value count " + convertToString(a.valueCount));
    }
    // With the ends already fixed, rising starts keep each row inside the value arrays. For three
    // values, starts 0 2 3 pass, while 0 4 3 fail at row 1.
    for (std::uint64_t i = 0; i < a.rows; ++i) {
        if (a.rowStarts[i + 1] < a.rowStarts[i]) {
            fail("row " + convertToString(i) + " ends before it starts");
        }
    }
    for (std::uint64_t k = 0; k < a.valueCount && a.rows > 0; ++k) {
        // Columns are held against the row count because solvers use them to index vectors of that
        // length.
        if (a.columnIndices[k] >= a.rows) {
            fail("column " + convertToString(a.columnIndices[k]) + " of value " +
                 convertToString(k) + " lies outside the matrix of " + convertToString(a.rows) +
                 " rows");
        }
    }
    return {a.rowStarts, a.columnIndices, a.values, a.rows};
}

}  // namespace ostrel
