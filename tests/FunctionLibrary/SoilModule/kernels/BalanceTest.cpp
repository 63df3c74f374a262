#include "FunctionLibrary/SoilModule/kernels/Balance.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel {
namespace {

// The routine-based soil's balance of a box of 3 x 4 x 3 nodes, spacings 1, 2 and 0.5 cm, top at
// z = 0, in its own split (first cell code 1, corner weights 3/4 and 1/12): heads
// -100 - 10 (n - 1), old water contents 0.30 + 0.001 (n - 1), new ones 0.31 + 0.0015 (n - 1),
// concentrations 1 + 0.1 (n - 1), bulk density 1.5 and sorption 0.25 everywhere, a root sink at
// nodes 6, 7 and 18 (counted from 1), and a step of 0.1 day. The figures are the text's worked
// example; an independent reader of the tetrahedron table gives the same.
TEST(SoilBalance, TheWorkedExampleOfTheLayersBox) {
    soil::GridLayout layout;
    layout.nx = 3;
    layout.ny = 4;
    layout.nz = 3;
    layout.dx = 1;
    layout.dy = 2;
    layout.dz = 0.5;
    layout.firstCellCode = 1;
    layout.cutCornerWeight = 0.75;
    layout.otherCornerWeight = 1.0 / 12.0;
    const soil::SoilGrid grid(layout);
    ASSERT_EQ(grid.numNodes, 36u);
    std::vector<double> h, thOld, thNew, conc, rho(36, 1.5), Kd(36, 0.25), sink(36, 0);
    for (int n = 0; n < 36; ++n) {
        h.push_back(-100 - 10.0 * n);
        thOld.push_back(0.30 + 0.001 * n);
        thNew.push_back(0.31 + 0.0015 * n);
        conc.push_back(1 + 0.1 * n);
    }
    for (int n : {6, 7, 18}) sink[static_cast<std::size_t>(n - 1)] = 0.2;
    soil::SoilContents c;
    soil::soilContents(grid, {conc, thNew, thOld, h, rho, Kd, sink, 0.1}, c);
    EXPECT_NEAR(c.volume, 12, 1e-12);
    EXPECT_NEAR(c.water, 4.035, 1e-12);
    EXPECT_NEAR(c.inflow, 2.25, 1e-12);
    EXPECT_NEAR(c.headSum / c.volume, -275, 1e-9);
    EXPECT_NEAR(c.solute, 23.6166, 1e-10);
    EXPECT_NEAR(c.solute / c.volume, 1.96805, 1e-10);
    EXPECT_NEAR(c.dissolved / c.volume, 0.9368, 1e-10);
    EXPECT_NEAR(c.sinkFreeCount / 60, 0.6, 1e-12);
    EXPECT_NEAR(c.sinkFreeAmount, 7.0650778, 1e-7);
    EXPECT_NEAR(c.leaching, 4.9262958, 1e-7);
    EXPECT_EQ(soil::depthOf90Percent(grid, c), -0.5);
}

}  // namespace
}  // namespace ostrel
