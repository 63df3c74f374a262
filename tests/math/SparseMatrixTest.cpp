/*
 * Checks the row-wise sparse matrix and its symmetric form, which keeps only the upper triangle:
 * assembly, products, resizing, slots and incomplete factors. An entry that was inserted counts as
 * stored even when its value is 0, and many tests compare the printed form because it shows
 * exactly this pattern. Inserting may add rows, while add refuses a row that does not exist.
 */
#include <sstream>
#include <valarray>

#include "math/SparseMatrix.h"
#include "math/SparseSymmetricMatrix.h"
#include "support/Expect.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

template <class Matrix>
std::string printed(const Matrix& matrix) {
    std::ostringstream out;
    matrix.print_sparse(out);
    return out.str();
}

TEST(SparseMatrix, HasAtLeastTwoRows) {
    EXPECT_EQ(SparseMatrix(0).size(), 2u);
    EXPECT_EQ(SparseMatrix(1).size(), 2u);
    EXPECT_EQ(SparseMatrix(5).size(), 5u);
    EXPECT_EQ(SparseSymmetricMatrix().size(), 2u);
    SparseMatrix matrix(5);
    // Only the constructors raise the size to two; resize takes the number as it is.
    matrix.resize(1);
    EXPECT_EQ(matrix.size(), 1u);
}

TEST(SparseMatrix, InsertGrowsByRowAndAddAccumulates) {
    SparseMatrix matrix;
    // Row 3 does not exist yet, so the matrix grows from two rows to four.
    matrix.insert(3, 0, 1.5);
    EXPECT_EQ(printed(matrix), "0: \n1: \n2: \n3: (0) = 1.5\t\n");
    matrix.insert(3, 0, 2);  // replaces
    matrix.add(3, 0, 0.25);
    matrix.add(0, 3, 4);  // creates
    EXPECT_EQ(printed(matrix), "0: (3) = 4\t\n1: \n2: \n3: (0) = 2.25\t\n");
}

TEST(SparseMatrix, SymmetricEntriesLiveInTheUpperTriangle) {
    SparseSymmetricMatrix matrix;
    // Stored as (1, 3). The size follows the larger of the two indices, which gives four rows.
    matrix.insert(3, 1, 5);
    EXPECT_EQ(matrix.size(), 4u);
    matrix.insert(1, 3, 7);
    // Reaches the same entry from the other side. The second insert replaced the 5, so the sum is
    // 7 + 0.5.
    matrix.add(3, 1, 0.5);
    EXPECT_EQ(printed(matrix), "0: \n1: (3) = 7.5\t\n2: \n3: \n");
}

TEST(SparseMatrix, RowsAreWalkedInColumnOrderWhateverTheAssemblyOrder) {
    SparseMatrix matrix(4);
    // Inserted out of order on purpose; the row must still come out sorted.
    for (const std::size_t column : {3, 0, 2, 1}) matrix.insert(1, column, column * 10.0);
    std::vector<std::size_t> columns;
    for (const auto& [column, value] : matrix.row(1)) {
        columns.push_back(column);
        EXPECT_EQ(value, column * 10.0);
    }
    EXPECT_EQ(columns, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(SparseMatrix, ZeroValuesKeepsThePattern) {
    SparseMatrix matrix;
    matrix.insert(0, 1, 2.5);
    matrix.insert(1, 0, -1);
    matrix.zeroValues();
    EXPECT_EQ(printed(matrix), "0: (1) = 0\t\n1: (0) = 0\t\n");
}

TEST(SparseMatrix, PrintsOneLineARow) {
    SparseMatrix matrix;
    matrix.insert(0, 1, 2.5);
    EXPECT_EQ(printed(matrix), "0: (1) = 2.5\t\n1: \n");
    TextWriter writer;
    matrix.print_sparse(writer);
    EXPECT_EQ(writer.text(), "0: (1) = 2.5\t\n1: \n");
}

TEST(SparseMatrix, ResizeDropsRowsWithTheirEntries) {
    SparseMatrix matrix(4);
    matrix.insert(0, 0, 1);
    matrix.insert(3, 3, 2);
    matrix.resize(2);
    // Growing again adds an empty row 2; nothing of the dropped rows comes back.
    matrix.resize(3);
    EXPECT_EQ(printed(matrix), "0: (0) = 1\t\n1: \n2: \n");
}

TEST(SparseMatrix, MultipliesInBothForms) {
    // [[2, 1], [1, 3]] stored whole and as its upper triangle.
    SparseMatrix general;
    SparseSymmetricMatrix symmetric;
    for (const auto& [i, j, v] : {std::tuple{0, 0, 2.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 3.0}}) {
        general.insert(i, j, v);
        if (i <= j) symmetric.insert(i, j, v);
    }
    // Starts at 7 so that a product which adds to the result instead of replacing it would show,
    // as 10 in place of 3.
    std::valarray<double> y(7.0, 2);
    general.vectorMultiply({1, 1}, y);
    EXPECT_EQ(y[0], 3);
    EXPECT_EQ(y[1], 4);
    // The single entry (0, 1) serves both rows: 2 * 1 + 1 * 2 = 4 and 1 * 1 + 3 * 2 = 7.
    symmetric.vectorMultiply({1, 2}, y);
    EXPECT_EQ(y[0], 4);
    EXPECT_EQ(y[1], 7);
}

TEST(SparseMatrix, SizeMismatchInAProductIsAnError) {
    SparseMatrix general(4);
    std::valarray<double> y(1.0, 4);
    EXPECT_ERROR(general.vectorMultiply(std::valarray<double>(3), y),
                 "SparseMatrix::vectorMultiply: size miss-match. Matrix size: 4. Vector size: 3");
    // The refused product has already set the result to zero, so the old values of y are lost.
    EXPECT_EQ(y.sum(), 0);
    SparseSymmetricMatrix symmetric(4);
    EXPECT_ERROR(symmetric.vectorMultiply(std::valarray<double>(3), y),
                 "SparseSymmetricMatrix::vectorMultiply: size miss-match. Matrix size: 4. "
                 "Vector size: 3");
    std::valarray<double> shortResult(3);
    EXPECT_ERROR(general.vectorMultiply(std::valarray<double>(4), shortResult), "result vector");
}

TEST(SparseMatrix, IndicesOutsideTheMatrixAreErrors) {
    SparseMatrix general(3);
    EXPECT_ERROR(general.add(3, 0, 1), "SparseMatrix::add: row 3 does not exist");
    EXPECT_ERROR(general.row(3), "SparseMatrix::row");
    general.insert(0, 5, 1);  // may become valid when the matrix grows
    std::valarray<double> y(3);
    EXPECT_ERROR(general.vectorMultiply(std::valarray<double>(3), y), "column 5 lies outside");
    // Brings the matrix to six rows, and with them the column 5 that row 0 already refers to.
    general.insert(5, 5, 1);
    std::valarray<double> y6(6);
    general.vectorMultiply(std::valarray<double>(1.0, 6), y6);
    EXPECT_EQ(y6[0], 1);

    SparseSymmetricMatrix symmetric(3);
    // Row 0 exists, but the symmetric form needs both indices to be inside the matrix.
    EXPECT_ERROR(symmetric.add(0, 3, 1), "SparseSymmetricMatrix::add: row 3 does not exist");
    symmetric.insert(0, 0, 1);
    // Gives row 1 an entry but no diagonal, which the symmetric product does not accept.
    symmetric.insert(1, 2, 1);
    symmetric.insert(2, 2, 1);
    EXPECT_ERROR(symmetric.vectorMultiply(std::valarray<double>(3), y),
                 "row 1 has no diagonal entry");
    symmetric.insert(1, 1, 1);
    symmetric.resize(2);  // leaves (1, 2) pointing past the end
    std::valarray<double> y2(2);
    EXPECT_ERROR(symmetric.vectorMultiply(std::valarray<double>(2), y2), "column 2 lies outside");
}

TEST(SparseMatrix, SlotsAddIntoTheEntryTheyWereTakenFor) {
    SparseMatrix general(3);
    SparseSymmetricMatrix symmetric(3);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            // The zeros create the entries. A slot can only be taken for an entry that is stored.
            general.insert(i, j, 0);
            symmetric.insert(i, j, 0);
        }
    }
    const std::size_t generalSlot = general.slot(2, 1);
    const std::size_t symmetricSlot = symmetric.slot(2, 1);
    // Both orders of the indices name the same stored entry and so the same slot.
    EXPECT_EQ(symmetric.slot(1, 2), symmetricSlot);
    for (int step = 0; step < 3; ++step) {
        general.addToSlot(generalSlot, 1.5);
        symmetric.addToSlot(symmetricSlot, 2);
    }
    // Rows are walked by ascending column, so the second entry of row 2 is column 1. Three steps
    // of 1.5 add up to 4.5.
    EXPECT_EQ((*std::next(general.row(2).begin())).second, 4.5);
    // A symmetric row begins at its diagonal, so the second entry of row 1 is (1, 2), the one
    // asked for as (2, 1).
    EXPECT_EQ((*std::next(symmetric.row(1).begin())).second, 6);
    EXPECT_EQ((*general.row(2).begin()).second, 0);
    // The full matrix has nine entries, slots 0 to 8.
    EXPECT_ERROR(general.addToSlot(9, 1), "SparseMatrix::addToSlot: slot 9");
    SparseMatrix sparse(3);
    EXPECT_ERROR(sparse.slot(0, 1), "SparseMatrix::slot: no entry at row 0, column 1");
}

TEST(SparseMatrix, IncompleteLUOfATridiagonalMatrixIsExact) {
    // No fill-in arises, so the factor is the exact LU: for diagonal 2 and neighbours -1 the
    // multipliers are -(k)/(k+1) and the pivots (k+2)/(k+1).
    SparseMatrix matrix(4);
    for (std::size_t i = 0; i < 4; ++i) {
        matrix.insert(i, i, 2);
        if (i > 0) matrix.insert(i, i - 1, -1);
        if (i < 3) matrix.insert(i, i + 1, -1);
    }
    SparseMatrix factor(4);
    matrix.ILU(factor);
    // The factor holds both parts in one matrix, the multipliers below the diagonal and the pivots
    // on it. Row 1 has -1/2 and 2 - 1/2 = 3/2, row 2 has -2/3 and 2 - 2/3 = 4/3.
    for (std::size_t k = 0; k < 4; ++k) {
        for (const auto& [column, value] : factor.row(k)) {
            if (column + 1 == k) {
                EXPECT_DOUBLE_EQ(value, -double(k) / double(k + 1));
            } else if (column == k) {
                EXPECT_DOUBLE_EQ(value, double(k + 2) / double(k + 1));
            } else {
                // Entries above the diagonal keep their value, as there is nothing two rows up to
                // subtract.
                EXPECT_EQ(value, -1);
            }
        }
    }
}

TEST(SparseMatrix, FactorisationsRefuseTinyPivots) {
    SparseMatrix general(2);
    // Small but not zero: the division would go through and give huge factors, so the pivot has to
    // be checked explicitly.
    general.insert(0, 0, 1e-31);
    general.insert(1, 1, 1);
    SparseMatrix factor(2);
    EXPECT_ERROR(general.ILU(factor), "Sparse ILU: Division by really small value");
    SparseSymmetricMatrix symmetric(2);
    symmetric.insert(0, 0, 1e-31);
    symmetric.insert(1, 1, 1);
    SparseMatrix l, u;
    EXPECT_ERROR(symmetric.ILU(l, u), "Sparse ILU: Division by really small value");
    SparseSymmetricMatrix f;
    symmetric.insert(0, 0, 1e-62);  // its root is 1e-31
    EXPECT_ERROR(symmetric.ICholesky(f), "Sparse ICholesky: Division by really small value");
}

TEST(SparseMatrix, SymmetricFactorsReproduceATridiagonalMatrix) {
    // Without fill-in, L U and F^T F give back the matrix exactly.
    SparseSymmetricMatrix matrix(3);
    const double diagonal[] = {4, 5, 6};
    for (std::size_t i = 0; i < 3; ++i) {
        matrix.insert(i, i, diagonal[i]);
        if (i < 2) matrix.insert(i, i + 1, -1);
    }
    SparseMatrix l, u;
    matrix.ILU(l, u);
    SparseSymmetricMatrix f;
    matrix.ICholesky(f);
    // Looks up an entry by walking its row; one that is not stored counts as zero.
    const auto at = [](const auto& m, std::size_t i, std::size_t j) {
        for (const auto& [column, value] : m.row(i)) {
            if (column == j) return value;
        }
        return 0.0;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        // The upper half is enough, since the matrix is symmetric.
        for (std::size_t j = i; j < 3; ++j) {
            double lu = 0, ff = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                lu += at(l, i, k) * at(u, k, j);
                // Adds F(k, i) * F(k, j). The symmetric class would answer for k > i with the
                // mirrored entry, but F is zero there, so min and max keep the lookup in the
                // stored triangle and the factors 0 or 1 drop such terms. For i = j = 1 this
                // leaves (-1/2)² + 4.75 = 5.
                ff += at(f, std::min(k, i), std::max(k, i)) * (k <= i ? 1 : 0) *
                      at(f, std::min(k, j), std::max(k, j)) * (k <= j ? 1 : 0);
            }
            const double expected = i == j ? diagonal[i] : (j == i + 1 ? -1 : 0);
            // The factors involve divisions and roots, so the products match only up to rounding.
            EXPECT_NEAR(lu, expected, 1e-12) << i << ", " << j;
            EXPECT_NEAR(ff, expected, 1e-12) << i << ", " << j;
        }
    }
}

}  // namespace
}  // namespace ostrel
