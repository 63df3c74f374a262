#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using EvaporationCap = FreshProcess;

// Both soil models cut a scaling above 1 to 1 and say so once per cut; 1 itself, anything below
// and a NaN (which is no number above 1) pass unchanged and silently.
TEST_F(EvaporationCap, CutsOnlyAScalingAboveOne) {
    const char* text =
        "Scaling of evaporation was greater than one, check code. Simulation run scaled with 1.0.";
    struct Case {
        double scaling, expected;
        bool warned;
    };
    const Case cases[] = {{0, 0, false},  {0.25, 0.25, false}, {1, 1, false},
                          {1.5, 1, true}, {1e300, 1, true},    {-0.5, -0.5, false}};
    for (const auto& [scaling, expected, warned] : cases) {
        resetProcessState();
        EXPECT_EQ(soil::cappedEvaporationScaling(scaling), expected) << scaling;
        EXPECT_EQ(msg::getWarnings().count(text), warned ? 1u : 0u) << scaling;
    }
    resetProcessState();
    EXPECT_TRUE(
        std::isnan(soil::cappedEvaporationScaling(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(msg::getWarnings().empty());
}

// Nodes of one soil share one set of parameters, yet every node reads back its own numbers to the
// bit: a layer that returns after another soil, or whose numbers differ only in the sign of a
// zero, gets a set of its own.
TEST(WaterState, NodesOfOneSoilShareTheirParametersAndEachKeepsItsOwn) {
    const soil::VanGenuchtenParameters loam{0.05, 0.43, 0.43, 0.43, 0.02, 1.6, 25, 25};
    const soil::VanGenuchtenParameters sand{0.02, 0.38, 0.38, 0.38, 0.1, 2.5, 300, 300};
    soil::VanGenuchtenParameters signedZero = loam;
    soil::VanGenuchtenParameters plainZero = loam;
    signedZero.thetaA = -0.0;
    plainZero.thetaA = 0.0;
    const std::vector<soil::VanGenuchtenParameters> nodes{loam, loam, sand,      sand,
                                                          loam, loam, plainZero, signedZero};
    soil::WaterState w(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) w.setSoil(i, nodes[i]);
    // The start's set of zeros, then one for each run: loam, sand, loam, 0 and -0.
    EXPECT_EQ(w.soils.size(), 6u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(w.soil(i).thetaA),
                  std::bit_cast<std::uint64_t>(nodes[i].thetaA))
            << i;
        EXPECT_EQ(w.soil(i), nodes[i]) << i;
    }
    EXPECT_TRUE(w.sameSoil(0, 1));
    EXPECT_FALSE(w.sameSoil(1, 2));
    EXPECT_FALSE(w.sameSoil(0, 4));
    EXPECT_FALSE(w.sameSoil(6, 7));
}

}  // namespace
}  // namespace ostrel
