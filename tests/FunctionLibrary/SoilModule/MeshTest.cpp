#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "FunctionLibrary/SoilModule/Mesh.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "math/SparseMatrix.h"
#include "math/SparseSymmetricMatrix.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

class MeshTest : public TreeTest {
protected:
    /// A box whose grid (widened by 1 cm sideways and below) has 5 x 6 x 7 nodes of 1 cm.
    Mesh mesh(Coordinate low = Coordinate(-1, -5, -1.5, false),
              Coordinate high = Coordinate(1, 0, 1.5, false)) {
        auto* dims = plain(plain(origin(), "environment"), "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, low, 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, high, 0);
        return Mesh(*origin());
    }
    /// A mesh of the box from minCorner to maxCorner at the given spacing, with or without a
    /// round pot.
    Mesh mesh(const Coordinate& minCorner, const Coordinate& maxCorner, const Coordinate& spacing,
              bool pot) {
        auto* dims = plain(plain(origin(), "environment"), "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, minCorner, 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, maxCorner, 0);
        new OstrelConstant<Coordinate>(Name("resolution"), dims, spacing, 0);
        if (pot) flag(dims, "roundPot", true);
        return Mesh(*origin());
    }
    template <class Matrix>
    static std::size_t entries(const Matrix& m) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < m.size(); ++i) count += m.row(i).size();
        return count;
    }
};

TEST_F(MeshTest, RefusesABoxItCannotGrid) {
    const struct {
        Coordinate low, high;
        const char* error;
    } cases[] = {
        {{-1, -5, -1}, {1e30, 0, 1}, "Mesh: the soil grid has too many nodes"},
        {{-1, -1e300, -1}, {1, 0, 1}, "Mesh: the soil grid has too many nodes"},
        {{-1, -5, -1}, {1e5, 0, 1e5}, "Mesh: the soil grid has too many nodes"},
        {{1, -5, -1}, {-5, 0, 1}, "Mesh: environment/dimensions/minCorner lies beyond maxCorner"},
    };
    for (const auto& c : cases) {
        EXPECT_ERROR(mesh(c.low, c.high), c.error);
        delete origin()->getChildren().existing(Name("environment"));
    }
}

// Each spacing is judged on its own: three spacings of 1e308 are positive and finite although
// their sum is not, and being coarser than the box they leave a grid one node wide, without cells.
TEST_F(MeshTest, EachSpacingMustBePositiveAndFinite) {
    const Coordinate low(-1, -5, -1, false), high(1, 0, 1, false);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Coordinate refused[] = {{0, 1, 1}, {1, -1, 1}, {1, 1, inf}, {nan, 1, 1}};
    for (const Coordinate& spacing : refused) {
        EXPECT_ERROR(mesh(low, high, spacing, false),
                     "Mesh: environment/dimensions/resolution must be positive and finite in "
                     "every direction");
        delete origin()->getChildren().existing(Name("environment"));
    }
    const Mesh coarse = mesh(low, high, Coordinate(1e308, 1e308, 1e308, false), false);
    EXPECT_EQ(coarse.grid.layout.nx, 1u);
    EXPECT_EQ(coarse.grid.layout.ny, 1u);
    EXPECT_EQ(coarse.grid.layout.nz, 1u);
    EXPECT_EQ(coarse.grid.numCells, 0u);
}

TEST_F(MeshTest, BothPatternOperationsGiveTheNeighboursOfTheTetrahedra) {
    const Mesh m = mesh();
    ASSERT_EQ(m.grid.numNodes, 5u * 6 * 7);
    // Counted by hand: 210 diagonal entries, 1914 off the diagonal.
    SparseMatrix general(m.grid.numNodes), walked(m.grid.numNodes);
    SparseSymmetricMatrix upper(m.grid.numNodes), walkedUpper(m.grid.numNodes);
    m.easy_init_matrix(general);
    m.init_matrix(walked);
    m.easy_init_matrix(upper);
    m.init_matrix(walkedUpper);
    EXPECT_EQ(entries(general), 2124u);
    EXPECT_EQ(entries(upper), 1167u);
    for (std::size_t i = 0; i < m.grid.numNodes; ++i) {
        std::vector<std::size_t> a, b;
        for (auto [j, v] : general.row(i)) a.push_back(j);
        for (auto [j, v] : walked.row(i)) b.push_back(j);
        ASSERT_EQ(a, b) << i;
        EXPECT_EQ(upper.row(i).size(), walkedUpper.row(i).size()) << i;
        EXPECT_EQ((*upper.row(i).begin()).first, i);  // each row led by its diagonal
    }
}

TEST_F(MeshTest, CornersAndShapeCoefficientsOfATetrahedron) {
    const Mesh m = mesh();
    // Cell 1 is split the other way from cell 0; its central tetrahedron (s = 4) is 0, 5, 6, 3.
    std::array<double, 4> B, C, D;
    m.calc_det(4, 1, B, C, D);
    EXPECT_EQ(B, (std::array<double, 4>{-1, 1, -1, 1}));
    EXPECT_EQ(C, (std::array<double, 4>{-1, -1, 1, 1}));
    EXPECT_EQ(D, (std::array<double, 4>{1, -1, -1, 1}));
    std::size_t i, j, k, l;
    double wi, wj, wk, wl, fraction;
    m.calc_elem_corners(7, 1, i, j, k, l, wi, wj, wk, wl, fraction);  // past 4: row 4
    EXPECT_EQ(fraction, 1.0 / 3.0);
    EXPECT_EQ(wi + wj + wk + wl, 1.0);
    const std::size_t a = 1, nx = 5, layer = 30;  // cell 1's first corner, row and layer steps
    EXPECT_EQ((std::array<std::size_t, 4>{i, j, k, l}),
              (std::array<std::size_t, 4>{a, a + 1 + layer, a + nx + layer, a + 1 + nx}));
    // The coefficients of any tetrahedron sum to zero: a uniform field has no gradient.
    for (std::size_t s = 0; s < 5; ++s) {
        m.calc_det(s, 0, B, C, D);
        EXPECT_EQ(B[0] + B[1] + B[2] + B[3], 0);
        EXPECT_EQ(D[0] + D[1] + D[2] + D[3], 0);
    }
}

// Neither fault arises from a box the constructor accepts; each is checked on a grid made
// without it: layers that rise instead of descend turn every tetrahedron over, and a cell
// without a shape of either split has no code.
TEST_F(MeshTest, ACellWithoutSplitOrTurnedOverIsARunEndingError) {
    soil::GridLayout rising;
    rising.dz = -1;
    EXPECT_ERROR(Mesh::checkCells(soil::SoilGrid(rising)),
                 "Mesh: Wrong orientation of nodes of element: 0, subelement: 0! Determinant <= 0 "
                 "!!!");
    Mesh m = mesh();
    Mesh::checkCells(m.grid);                                          // a valid grid passes
    for (std::size_t t = 5; t < 10; ++t) m.grid.tetraShape[t] = 0xff;  // cell 1 loses its split
    EXPECT_ERROR(Mesh::checkCells(m.grid), "Mesh: elemCode not set!");
    std::size_t i, j, k, l;
    double wi, wj, wk, wl, fraction;
    EXPECT_ERROR(m.calc_elem_corners(0, 1, i, j, k, l, wi, wj, wk, wl, fraction),
                 "Mesh: elemCode not set!");
    m.calc_elem_corners(0, 0, i, j, k, l, wi, wj, wk, wl, fraction);  // cell 0 still has its own
    EXPECT_EQ(fraction, 1.0 / 6.0);
}

TEST_F(MeshTest, MatchNodesWeighsTheNearNodes) {
    const Mesh m = mesh();
    std::vector<long> nodes;
    std::vector<double> weights;
    double sum = 0;
    // Model position (x, vertical, z) of node 0 plus a little: x -2, z -2.5, top 0.
    m.matchNodes(Coordinate(-2, 0, -2.5, false), nodes, weights, sum);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0], 0);
    EXPECT_EQ(weights[0], 1e8);
    m.matchNodes(Coordinate(-1.5, -0.5, -2, false), nodes, weights, sum);
    // Within sqrt(0.51 * 3) cm of the centre of a cell: its eight corners, at equal distance.
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_NEAR(sum, 8 / std::pow(0.75, 1.5), 1e-9);
    m.matchNodes(Coordinate(0, 5, 0, false), nodes, weights, sum);  // above the soil
    EXPECT_EQ(nodes, std::vector<long>{-1});
}

TEST_F(MeshTest, NodeCountsComeFromTheEndsOfTheWidenedBox) {
    // The widened box runs from min - 1 to max + 1 sideways and from min - 1 up to max; each
    // count is floor((high - low) / spacing) + 1 on those ends as doubles. With 0.2 cm, x and z
    // from -3.9 to 1.3 give 26 whole steps and 27 nodes, the vertical from -3.9 to -0.3 18 steps
    // and 19 nodes. Figured as 2 + max - min (or 1 + max - min) the doubles fall just short of
    // the whole step and each axis loses a node.
    const double high = 1 + 0.3, low = -2.9 - 1, top = -0.3;
    const auto count = [](double range) { return std::floor(range / 0.2) + 1; };
    const Mesh m = mesh(Coordinate(-2.9, -2.9, -2.9, false), Coordinate(0.3, top, 0.3, false),
                        Coordinate(0.2, 0.2, 0.2, false), false);
    EXPECT_EQ(static_cast<double>(m.grid.layout.nx), count(high - low));
    EXPECT_EQ(static_cast<double>(m.grid.layout.ny), count(high - low));
    EXPECT_EQ(static_cast<double>(m.grid.layout.nz), count(top - low));
    EXPECT_EQ(m.grid.layout.nx, 27u);
    EXPECT_EQ(m.grid.layout.nz, 19u);
}

TEST_F(MeshTest, TheRoundPotsRadiusComesFromTheWidenedBox) {
    // x and z from -2 to 2.5, widened to -3 .. 3.5 (6.5 cm); at 2 cm the nodes lie at -3, -1, 1
    // and 3, so they span only 6 cm. The pot's radius is half the widened range plus half a
    // spacing, 4.25 cm, which holds even the corner nodes (sqrt(18) = 4.243 cm); a radius from
    // the nodes' span (4 cm) would leave them outside.
    const Mesh m = mesh(Coordinate(-2, -3, -2, false), Coordinate(2.5, 0, 2.5, false),
                        Coordinate(2, 1, 2, false), true);
    ASSERT_EQ(m.grid.layout.nx, 4u);
    for (std::size_t n = 0; n < m.grid.numNodes; ++n) EXPECT_EQ(m.potmask[n], 0) << n;
}

TEST_F(MeshTest, NodesBeyondThePotsCircleAreMarked) {
    // x from -4 to 20 (widened -5 .. 21) and z from -4 to 4 (widened -5 .. 5) at 1 cm: the
    // radius is min(13, 5) + 0.5 = 5.5 cm around x = 0, z = 0.
    const Mesh m = mesh(Coordinate(-4, -2, -4, false), Coordinate(20, 0, 4, false),
                        Coordinate(1, 1, 1, false), true);
    const auto& g = m.grid;
    for (std::size_t n = 0; n < g.numNodes; ++n) {
        const bool outside = g.x[n] * g.x[n] + g.y[n] * g.y[n] > 5.5 * 5.5;
        EXPECT_EQ(m.potmask[n], outside ? 1 : 0) << n;
    }
}

}  // namespace
}  // namespace ostrel
