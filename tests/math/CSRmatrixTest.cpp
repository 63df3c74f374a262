/*
 * Checks the compressed-row matrix when built from arrays, copied, left empty, filled in place or
 * given bad indices. Row i takes the values from rowStarts[i] up to, but not including,
 * rowStarts[i + 1], so 2 rows need 3 starts.
 */
#include <sstream>
#include <valarray>

#include "math/BiCGSTAB.h"
#include "math/CSRmatrix.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

std::string printed(const CSRmatrix& matrix) {
    std::ostringstream out;
    matrix.print_sparse(out);
    return out.str();
}

TEST(CSRmatrix, PrintsItsRows) {
    const double values[] = {5, 1, 2};
    const std::uint64_t starts[] = {0, 2, 3};
    const std::uint64_t columns[] = {0, 1, 1};
    const CSRmatrix matrix(3, 2, values, starts, columns);
    EXPECT_EQ(printed(matrix),
              "CSR Storage 2 x 2, #values = 3\n"
              "Row 0 ( 0 - 2 ) : 0:5 1:1\n"
              "Row 1 ( 2 - 3 ) : 1:2\n");
    EXPECT_EQ(printed(CSRmatrix()), "CSR Storage 0 x 0, #values = 0\n");
}

TEST(CSRmatrix, CopiesOwnTheirArrays) {
    const double values[] = {5, 1, 2};
    const std::uint64_t starts[] = {0, 2, 3};
    const std::uint64_t columns[] = {0, 1, 1};
    const CSRmatrix source(3, 2, values, starts, columns);
    { const CSRmatrix copy(source.record()); }
    // The copy is destroyed by now. Had it shared the arrays, this would read freed memory.
    EXPECT_EQ(source.record().values[2], 2);
    const CSRmatrix empty;
    const CSRmatrix emptyCopy(empty);
    EXPECT_EQ(emptyCopy.record().rowStarts, nullptr);
}

TEST(CSRmatrix, UnfilledArraysStartAtZero) {
    CSRmatrix matrix(2, 2, 2);
    EXPECT_EQ(matrix.record().rows, 2u);
    EXPECT_EQ(matrix.record().columns, 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(matrix.record().values[k], 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(matrix.record().rowStarts[k], 0u);
    // Filled by the caller: diag(2, 4).
    csr_sparse& a = matrix.record();
    // Only what differs from zero is written: the first row start and the first column index are
    // already right.
    a.values[0] = 2;
    a.values[1] = 4;
    a.rowStarts[1] = 1;
    a.rowStarts[2] = 2;
    a.columnIndices[1] = 1;
    std::valarray<double> x;
    BiCGSTAB::solve(matrix, {2, 4}, x, 1e-10, 2);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 1);
}

TEST(CSRmatrix, IndicesOutsideTheArraysAreErrors) {
    const double values[] = {5, 1, 2};
    const std::uint64_t starts[] = {0, 2, 3};
    const std::uint64_t badColumns[] = {0, 2, 1};
    // Columns count from 0, so a matrix of two columns has no column 2.
    EXPECT_ERROR(CSRmatrix(3, 2, values, starts, badColumns), "column 2 of value 1 lies outside");
    const std::uint64_t columns[] = {0, 1, 1};
    // The last start must equal the number of values, here 3 and not 4.
    const std::uint64_t badStarts[] = {0, 2, 4};
    EXPECT_ERROR(CSRmatrix(3, 2, values, badStarts, columns), "row starts must run from 0");
    // Row 1 would run from 3 to 2, although the first and last starts are right.
    const std::uint64_t descending[] = {0, 3, 2, 3};
    EXPECT_ERROR(CSRmatrix(3, 3, values, descending, columns), "row 1 ends before it starts");
}

}  // namespace
}  // namespace ostrel
