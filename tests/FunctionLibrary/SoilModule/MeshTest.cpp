#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

}  // namespace
}  // namespace ostrel
