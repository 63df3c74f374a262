/*
 * Checks how shortenStep recovers a water step that did not converge: it puts the trial heads back
 * to the old ones, then either cuts the time step to a third or returns false to ask for an
 * explicit finish. The warnings it leaves are shared by the whole process, so state is reset
 * before each caller's name is tried.
 */
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using namespace zududer;
using ZududerShortenStep = FreshProcess;

// Both water paths go through one shortened step; each warning names the path that gave it.
TEST_F(ZududerShortenStep, AThirdOfTheStepOrAnExplicitFinishUnderThePathsName) {
    for (const std::string who : {"Zududer::watflow", "new_watflow"}) {
        resetProcessState();
        Water water;
        water.w.hOld = {-10, -20};
        water.w.hNew = {-11, -21};
        water.w.hTemp = {-12, -22};
        Clock c;
        c.time = 2;
        c.dt = 0.003;
        c.dtmin = 0.0002;
        // A step of 0.003 becomes 0.001, and the target time is recomputed from the start of the
        // step as 2 + 0.001.
        EXPECT_TRUE(shortenStep(water, c, who));
        EXPECT_DOUBLE_EQ(c.dt, 0.001);
        EXPECT_DOUBLE_EQ(c.dtopt, 0.001);
        EXPECT_DOUBLE_EQ(c.t, 2.001);
        EXPECT_EQ(water.w.hNew, water.w.hOld);
        EXPECT_EQ(water.w.hTemp, water.w.hOld);
        EXPECT_EQ(
            msg::getWarnings().count(
                who + ": Did not converge fast enough, reducing timestep by a factor 3 and trying "
                      "again. I am not sure if the code will work correctly from here on."),
            1u);

        // At the minimum the step is kept at 0.0002, not cut. The heads are disturbed again to
        // show that this branch restores them too.
        c.dt = c.dtmin;
        water.w.hNew = {-11, -21};
        EXPECT_FALSE(shortenStep(water, c, who));
        EXPECT_DOUBLE_EQ(c.dt, 0.0002);
        EXPECT_EQ(water.w.hNew, water.w.hOld);
        EXPECT_EQ(msg::getWarnings().count(
                      who + ": timestep is less than dtMin, switching to Explicit solving"),
                  1u);
        EXPECT_EQ(msg::getWarnings().size(), 2u);
    }
}

}  // namespace
}  // namespace ostrel
