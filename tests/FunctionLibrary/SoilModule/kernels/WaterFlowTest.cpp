#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace ostrel
