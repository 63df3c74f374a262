/*
 * Checks the functions that work on one shared matrix and take their arguments by pointer:
 * setting, adding, loading from tables, solving, multiplying and printing to a file. The matrix
 * lives on between calls, so the process state is reset before each test. Indices passed to
 * set_entry and add_entry count from 0, the columns in the tables from 1.
 */
#include <filesystem>

#include "math/ExternSolver.h"
#include "math/SparseMatrix.h"
#include "support/Expect.h"
#include "support/ScratchDirectory.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

class ExternSolver : public testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
};

TEST_F(ExternSolver, SolvesADiagonalSystem) {
    const std::int64_t zero = 0, one = 1, n = 2;
    const double two = 2, four = 4;
    set_entry(&zero, &zero, &two);
    set_entry(&one, &one, &four);
    double x[] = {0, 0};
    const double b[] = {2, 4};
    my_bicgstab(&n, x, b);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 1);
    // The pattern stays for the next step.
    init_s();
    const double six = 6;
    // Adds to a value that init_s has set to zero. Had the old 2 and 4 stayed, the product with x
    // = (1, 1) would be 8 and 10.
    add_entry(&zero, &zero, &six);
    add_entry(&one, &one, &six);
    double y[2];
    vec_mul(y, x, &n);
    EXPECT_EQ(y[0], 6);
    EXPECT_EQ(y[1], 6);
}

TEST_F(ExternSolver, TablesListColumnsFromOne) {
    // Counts (2, 0, 1); row 1 couples columns 1 and 3, row 3 column 3. The upper half of each
    // 64-bit word is not read.
    std::int64_t columns[60] = {};
    std::int64_t counts[3] = {2 + (std::int64_t{1} << 32), 0, 1};
    double values[60] = {};
    columns[0] = 1;
    columns[1] = 3;
    // Each row owns 20 slots, so the third row begins at 2 * 20 = 40, even though the second row
    // is empty.
    columns[40] = 3;
    values[0] = 5;
    values[1] = 6;
    values[40] = 7;
    const std::int64_t n = 3;
    reset_to_zero(&n, columns, counts);
    ScratchDirectory scratch;
    print_s();
    EXPECT_EQ(readTextFile("A_SoluteSparse_cpp.txt"), "0: (0) = 0\t(2) = 0\t\n1: \n2: (2) = 0\t\n");
    reset_s(&n, values, columns, counts);
    print_s();
    EXPECT_EQ(readTextFile("A_SoluteSparse_cpp.txt"), "0: (0) = 5\t(2) = 6\t\n1: \n2: (2) = 7\t\n");
    const std::int64_t none = 0;
    reset_s(&none, values, columns, counts);
    // A call with no rows leaves the matrix at its three rows.
    EXPECT_EQ(interfaceMatrix().size(), 3u);
}

TEST_F(ExternSolver, AFreshMatrixPrintsTwoEmptyRows) {
    ScratchDirectory scratch;
    print_s();
    EXPECT_EQ(readTextFile("A_SoluteSparse_cpp.txt"), "0: \n1: \n");
}

TEST_F(ExternSolver, BadIndicesAndUnwritableDumpsAreErrors) {
    const std::int64_t three = 3, minusOne = -1, zero = 0, five = 5;
    const double v = 1;
    double x[3] = {1, 2, 3}, y[3];
    EXPECT_ERROR(vec_mul(y, x, &three),
                 "SparseMatrix::vectorMultiply: size miss-match. Matrix size: 2. Vector size: 3");
    EXPECT_ERROR(set_entry(&minusOne, &zero, &v), "set_entry: negative index -1");
    EXPECT_ERROR(add_entry(&five, &zero, &v), "SparseMatrix::add: row 5 does not exist");
    std::int64_t columns[20] = {0};
    std::int64_t counts[1] = {1};
    const std::int64_t one = 1;
    EXPECT_ERROR(reset_to_zero(&one, columns, counts), "columns count from 1");
    // One more than the slots of a row; reading on would run into the next row or past the table.
    counts[0] = 21;
    EXPECT_ERROR(reset_to_zero(&one, columns, counts), "more than the 20 slots");
    // A right-hand side of the wrong length: the solve refuses, x keeps its values.
    const double b[3] = {1, 1, 1};
    EXPECT_ERROR(my_bicgstab(&three, x, b), "BiCGSTAB::solve: size miss-match");
    EXPECT_EQ(x[2], 3);

    ScratchDirectory scratch;
    // A directory of this name keeps the file from being opened for writing.
    std::filesystem::create_directory("A_SoluteSparse_cpp.txt");
    EXPECT_ERROR(print_s(), "A_SoluteSparse_cpp.txt");
}

}  // namespace
}  // namespace ostrel
