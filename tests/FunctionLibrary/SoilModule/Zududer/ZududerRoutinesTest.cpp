/*
 * Checks the zududer soil routines against answers that can be worked out by hand, from
 * tetrahedron volumes and blank-padded strings to a solved linear system and root uptake. The
 * matrix tests build a grid first, let iadmake derive the row pattern from it, and only then fill
 * or read values. The root tests pass a 64-node box and a scripted list of segments to the
 * matching, sink and surface-value routines. That list keeps a cursor, so uptake queries and
 * surface setters act on the segment fetched last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RootSinkRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/Zududer/SmallRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/Solver.h"
#include "FunctionLibrary/SoilModule/Zududer/TreeAccess.h"
#include "FunctionLibrary/SoilModule/Zududer/WaterPorts.h"
#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "support/TreeFixture.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

using namespace zududer;

TEST(ZududerSmallRoutines, EvennessAndTetrahedronVolumes) {
    // Negative numbers matter because in C++ -3 % 2 is -1, so a test for a remainder of 1 would
    // call -3 even.
    for (std::int64_t n : {-4, -2, 0, 2, 1000}) EXPECT_TRUE(iseven(n)) << n;
    for (std::int64_t n : {-3, -1, 1, 7}) EXPECT_FALSE(iseven(n)) << n;
    // Corner tetrahedra of a 2 x 3 x 4 box: a sixth of the box whatever the corner order.
    const std::vector<double> x{0, 2, 0, 0}, y{0, 0, 3, 0}, z{0, 0, 0, 4};
    // Corner numbers count from 1, so corner 1 is x[0]. The volume is 2 * 3 * 4 / 6 = 4.
    EXPECT_DOUBLE_EQ(volumetetrahedron(1, 2, 3, 4, x, y, z), 4.0);
    // Swapping two corners flips the sign of the underlying determinant, yet the volume must stay
    // positive.
    EXPECT_DOUBLE_EQ(volumetetrahedron(2, 1, 3, 4, x, y, z), 4.0);
    // A repeated corner makes the tetrahedron flat, which gives zero and no error.
    EXPECT_DOUBLE_EQ(volumetetrahedron(1, 2, 2, 4, x, y, z), 0.0);
}

TEST(ZududerSmallRoutines, ForwardFileSkipsWholeLines) {
    std::istringstream in("one\ntwo words\nthree\nfour\n");
    forwardfile(in, 2);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "three");
    // Only "four" is left at this point, so the skip runs out of input after one line and the next
    // read must fail.
    forwardfile(in, 5);  // past the end is no error
    EXPECT_FALSE(std::getline(in, line));
}

class ZududerTreeAccessTest : public TreeTest {};

TEST_F(ZududerTreeAccessTest, StringsArePaddedWithBlanksAndCutAtTheCapacity) {
    text(origin(), "f", "input/dir");
    text(origin(), "e", "");
    struct Case {
        const char* path;
        int capacity;
        std::string expected;
    };
    for (const Case& c : {Case{"f", 12, "input/dir   "}, Case{"f", 9, "input/dir"},
                          Case{"f", 5, "input"}, Case{"e", 3, "   "}}) {
        // The path ends at its zero; what follows it in the buffer is not read.
        std::string buffer(static_cast<std::size_t>(c.capacity), 'x');
        buffer[0] = c.path[0];
        buffer[1] = '\0';
        // One buffer carries the path in and the value out, so it needs at least two characters
        // here. The 9 characters of "input/dir" gain three blanks at capacity 12, fill capacity 9
        // exactly with no closing zero, and are cut to "input" at 5.
        getdatabypath_string(buffer.data(), c.capacity);
        EXPECT_EQ(buffer, c.expected) << c.path << " " << c.capacity;
    }
    auto* controls = origin()->getChildren().existing(Name("simulationControls"));
    text(controls, "ZududerInputFolder", "input/dir");
    std::string folder(12, '?');
    int length = 0;
    getinputfilefolder(length, folder.data(), 12);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(folder, "input/dir   ");
    // Here a capacity below the 9 characters needed is an error, whereas getdatabypath_string cuts
    // the value.
    EXPECT_THROW(getinputfilefolder(length, folder.data(), 8), MyException);
}

TEST_F(ZududerTreeAccessTest, AFieldThatIsNotANumberNamesItsObject) {
    number(origin(), "broken", NAN);
    const std::vector<double> x{0, 1}, y{0, 0}, z{0, 0};
    std::vector<double> v(2);
    try {
        // The path goes in with its length, 6 for "broken", and the 2 is the number of points in
        // x, y, z and v.
        getdataarraybypath(x.data(), y.data(), z.data(), v.data(), 2, "broken", 6);
        FAIL() << "no error";
    } catch (const MyException& e) {
        // The searched text starts at the object's own name, so the message may put anything in
        // front of it.
        EXPECT_NE(std::string(e.what()).find("broken' is not a finite"), std::string::npos)
            << e.what();
    }
}

TEST(ZududerSymmetricMatrix, AnEntryAndItsMirrorAreOne) {
    SparseSymmetricMatrix SSM(2);
    set_ssm_entry(SSM, 5, 2, 1.5);
    // Index 5 lies beyond the 2 given at construction, so setting the entry must have grown the
    // matrix to at least 6 rows.
    EXPECT_GE(SSM.size(), 6u);
    set_ssm_entry(SSM, 2, 5, 2.5);  // replaces, does not add
    for (std::size_t i = 0; i < 6; ++i) set_ssm_entry(SSM, i, i, 1);
    // A valarray takes the value first and the count second, the reverse of a vector. Multiplying
    // by a unit vector reads out one column: with e[5] = 1, y[2] is entry (2, 5), which would be 4
    // if the second call had added to the first.
    std::valarray<double> e(0.0, 6), y(6);
    e[5] = 1;
    SSM.vectorMultiply(e, y);
    EXPECT_DOUBLE_EQ(y[2], 2.5);
    EXPECT_DOUBLE_EQ(y[5], 1);
    std::vector<double> rhs(6, 0), h{1, 2, 3, 4, 5, 6};
    const std::vector<int> kode{0, 1, 0, 0, -4, 4};
    // Only positive codes fix a node's head. Nodes 1 and 5 get a diagonal of 1e31 and a right side
    // of 1e31 * h, so a solve returns h there almost exactly; node 4, with code -4, keeps its
    // right side of 0.
    dirichlet(SSM, rhs, kode, h);
    e = 0;
    e[1] = 1;
    SSM.vectorMultiply(e, y);
    EXPECT_EQ(y[1], 1e31);
    EXPECT_EQ(rhs[1], 2e31);
    EXPECT_EQ(rhs[5], 6e31);
    EXPECT_EQ(rhs[4], 0);
}

TEST(ZududerSymmetricMatrix, CompressedRowSolveFindsAKnownSolution) {
    soil::GridLayout layout;
    layout.nx = layout.ny = 3;
    layout.nz = 3;
    layout.firstCellCode = 1;
    const soil::SoilGrid grid(layout);
    RowPattern p;
    iadmake(grid, p);
    // A diagonally dominant matrix on the grid's pattern, not symmetric.
    std::vector<double> a(p.values(), 0);
    for (std::size_t i = 0; i < p.rows; ++i)
        for (std::size_t k = 0; k < p.iadn[i]; ++k) {
            const std::size_t j = p.iad[p.at(i, k)];
            // The off-diagonal value depends on the row alone, -0.5 in row 0 and -0.6 in row 10,
            // so a solver that mixed up rows and columns would miss the expected solution.
            a[p.at(i, k)] = i == j ? 30 : -0.5 - 0.01 * static_cast<double>(i);
        }
    std::vector<double> expected(p.rows), b(p.rows), x(p.rows, 0);
    for (std::size_t i = 0; i < p.rows; ++i) expected[i] = std::sin(static_cast<double>(i));
    // The right side is made from the known solution, so the solve, started from zeros, has to
    // recover it.
    matm2(p, a, expected, b);
    create_and_solve_csr_matrix(p, a, x, b);
    for (std::size_t i = 0; i < p.rows; ++i) EXPECT_NEAR(x[i], expected[i], 1e-8) << i;
}

// One list of slots serves both of the soil's systems, which lie on the water's closed-up rows:
// every corner pair (a, b) of every tetrahedron must land on column b of row a, on both splits of
// the first cell.
TEST(ZududerSolver, ACornerPairsSlotIsItsEntryInTheRows) {
    for (const int code : {1, 2}) {
        soil::GridLayout layout;
        layout.nx = 4;
        layout.ny = 3;
        layout.nz = 3;
        layout.firstCellCode = code;
        const soil::SoilGrid grid(layout);
        const std::size_t n = grid.numNodes;
        RowPattern p;
        iadmake(grid, p);
        for (std::size_t t = 0; t < grid.numTetra(); ++t)
            for (std::size_t a = 0; a < 4; ++a)
                for (std::size_t b = 0; b < 4; ++b) {
                    const std::size_t i = grid.tetraNodes[t][a], j = grid.tetraNodes[t][b];
                    const std::size_t slot = p.slotOf(t, a, b);
                    // The row bounds are checked before the column, because the same column number
                    // also occurs in other rows and a slot there would pass the column check
                    // alone.
                    ASSERT_GE(slot, p.rowStart[i]) << code << ' ' << t;
                    ASSERT_LT(slot, p.rowStart[i + 1]) << code << ' ' << t;
                    ASSERT_EQ(p.iad[slot], j) << code << ' ' << t;
                }
        // iadd gives the diagonal's place within its row, counted from the row's start, and p.at
        // turns that into a slot.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(p.iad[p.at(i, p.iadd[i])], i) << code << ' ' << i;
    }
}

/// Segments at fixed grid-frame positions, each taking fixed amounts; records what it is told.
class Segments final : public RootSegments {
public:
    // The first five values are set by the test, with water and nutrient as amounts per unit of
    // time. The last three stay 0 until a surface setter writes them.
    struct Segment {
        double x, y, z, water, nutrient;
        double h = 0, theta = 0, c = 0;
    };
    explicit Segments(std::vector<Segment> s) : list(std::move(s)) {}
    // Passing first as true rewinds to segment 0, so one list can serve several passes. After a
    // false return the cursor is past the end, and no uptake or setter call may follow until the
    // next rewind.
    bool getrootsegments(bool first, double& x, double& y, double& z) override {
        at = first ? 0 : at + 1;
        if (at >= list.size()) return false;
        x = list[at].x;
        y = list[at].y;
        z = list[at].z;
        return true;
    }
    // A rate of 0.3 from time 1 to 3 gives 0.6.
    double getrootsegmentwateruptake(double t0, double t1) override {
        return list[at].water * (t1 - t0);
    }
    double getrootsegmentnutrientuptake(double t0, double t1) override {
        return list[at].nutrient * (t1 - t0);
    }
    void setrootsurfacehydraulichead(double, double h) override { list[at].h = h; }
    void setrootsurfacevolumetricwatercontent(double, double t) override { list[at].theta = t; }
    void setrootsurfaceconcentration(double, double c) override { list[at].c = c; }
    std::vector<Segment> list;
    std::size_t at = 0;
};

/// A 4 x 4 x 4 box of nodes 1 cm apart, z from 0 at the top down to -3.
struct Box {
    Box() {
        for (int l = 0; l < 4; ++l)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    // x runs fastest, then y, then z, so node (c, r, l) has index c + 4r + 16l,
                    // the order the expected indices below rely on.
                    x.push_back(c);
                    y.push_back(r);
                    z.push_back(-l);
                }
    }
    std::vector<double> x, y, z;
    RegularGrid grid() const { return {4, 4, 4, x, y, z}; }
};

TEST(ZududerRootSinkRoutines, MatchingKeepsNodesInsideTheGridAndWeighsANodeItSitsOn) {
    const Box box;
    RootMatch m;
    matchingrootnodes(1, 2, -1, box.grid(), m);  // on node 1 + 2*4 + 1*16 (0-based 25)
    ASSERT_FALSE(m.nomatch);
    EXPECT_EQ(m.nrneigh, 27u);  // every neighbour lies within 1.01 cell diagonals
    // Slot 13 is the middle of the 27 candidates. The distance there is zero, and the weight is
    // held at a finite 1e8 in place of a division by zero.
    EXPECT_DOUBLE_EQ(m.nodedis[13], 1e8);
    EXPECT_EQ(m.neighbs[13], 25u);
    // The same match object is used again, so the count must drop from 27 to 8 and not carry over.
    matchingrootnodes(0, 0, 0, box.grid(), m);  // a corner: 8 candidates inside
    EXPECT_EQ(m.nrneigh, 8u);
    for (std::size_t k = 0; k < m.nrneigh; ++k) {
        const std::size_t n = m.neighbs[k];
        EXPECT_LE(box.x[n], 1);
        EXPECT_LE(box.y[n], 1);
        EXPECT_GE(box.z[n], -1);
    }
    // The last node in x is at 3, so 3.5 is outside the box.
    matchingrootnodes(3.5, 0, 0, box.grid(), m);
    EXPECT_TRUE(m.nomatch);
}

TEST(ZududerRootSinkRoutines, SinksKeepTheUptakeAndSurfaceValuesFollowALinearField) {
    const Box box;
    const std::size_t n = box.x.size();
    const std::vector<double> volume(n, 1.0), weight(n, 1.0);
    Segments roots({{1, 2, -1, 0.3, 0.2}, {0.2, 2.7, -2.2, 0.1, 0.4}, {9, 9, 9, 1, 1}});
    std::vector<double> sink(n), csink(n);
    // Method 1 shares each segment's uptake among its matched nodes. Sinks are per unit volume, so
    // summing sink times volume must give back the uptake over the two time units.
    betdis(box.grid(), 1, 3, sink, csink, volume, weight, 1, roots);
    double water = 0, nutrient = 0;
    for (std::size_t i = 0; i < n; ++i) {
        water += sink[i] * volume[i];
        nutrient += csink[i] * volume[i];
    }
    EXPECT_NEAR(water, (0.3 + 0.1) * 2, 1e-12);  // the segment outside the grid is left out
    EXPECT_NEAR(nutrient, (0.2 + 0.4) * 2, 1e-12);

    // Method 2 ignores position and spreads the total evenly, so the segment at (9, 9, 9) now
    // counts: water is 1.4 * 2 / 64 = 0.04375 per node. The arrays still hold the previous sinks,
    // which must be replaced and not added to.
    betdis(box.grid(), 1, 3, sink, csink, volume, weight, 2, roots);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(sink[i], (0.3 + 0.1 + 1) * 2 / 64, 1e-12);
        EXPECT_NEAR(csink[i], (0.2 + 0.4 + 1) * 2 / 64, 1e-12);
    }

    // A field linear in space: around an inner node its 27 neighbours lie symmetrically, so the
    // normalised weighted mean is the field's value there.
    std::vector<double> h(n), th(n), c(n);
    for (std::size_t i = 0; i < n; ++i) {
        h[i] = -100 + 2 * box.x[i] - 3 * box.y[i] + 5 * box.z[i];
        th[i] = 0.3;
        c[i] = 1 + box.z[i];
    }
    setrootsurfacevalues(box.grid(), 1, c, h, th, 1, roots);
    // Segment 0 sits on node (1, 2, -1), where the field gives -109.
    EXPECT_NEAR(roots.list[0].h, -100 + 2 - 6 - 5, 1e-9);
    EXPECT_NEAR(roots.list[0].theta, 0.3, 1e-12);
    EXPECT_NEAR(roots.list[0].c, 0, 1e-12);
    // A segment with no match gets a head of -1e8 and no water.
    EXPECT_EQ(roots.list[2].h, -1e8);
    EXPECT_EQ(roots.list[2].theta, 0);
    setrootsurfacevalues(box.grid(), 1, c, h, th, 2, roots);
    // The layers hold 1, 0, -1 and -2, whose mean is -0.5, and the segment outside the box
    // receives it as well.
    for (const auto& s : roots.list) EXPECT_NEAR(s.c, -0.5, 1e-12);  // the mean of 1 + z
}

}  // namespace
}  // namespace ostrel
