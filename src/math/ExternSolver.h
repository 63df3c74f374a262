#pragma once

#include <cstdint>

namespace ostrel {
class SparseMatrix;
/// The matrix that the functions below act on; tests may inspect it.
SparseMatrix& interfaceMatrix();
}  // namespace ostrel

// Linear algebra for the soil routines, which pass every argument by address. All act on one
// process-wide general sparse matrix. Indices of set_entry and add_entry start at 0; the coupling
// tables hold 20 slots per row, with column numbers from 1. Counts marked 32-bit are read from the
// lower half of their 64-bit words.
extern "C" {
/// Sets every stored value to 0; the pattern stays.
void init_s();
/// Sets the entries listed in the tables to 0, creating them; n and the counts are 32-bit.
void reset_to_zero(const std::int64_t* n, const std::int64_t* columns, const std::int64_t* counts);
/// Sets the listed entries to the values in the same slots; n and the counts are 32-bit.
void reset_s(const std::int64_t* n, const double* values, const std::int64_t* columns,
             const std::int64_t* counts);
void set_entry(const std::int64_t* i, const std::int64_t* j, const double* v);
void add_entry(const std::int64_t* i, const std::int64_t* j, const double* v);
/// y = A x for n (32-bit) elements.
void vec_mul(double* y, const double* x, const std::int64_t* n);
/// Writes the matrix to "A_SoluteSparse_cpp.txt".
void print_s();
/// Solves A x = b with unpreconditioned BiCGSTAB, tolerance 1e-6 and n iterations at most; x is
/// the starting guess.
void my_bicgstab(const std::int64_t* n, double* x, const double* b);
}
