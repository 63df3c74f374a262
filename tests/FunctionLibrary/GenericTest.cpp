#include <gtest/gtest.h>

#include <string>

#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

using GenericTest = TreeTest;

// The sensed object is found by a path from the root; one that climbs above the root finds
// nothing, which must end the run with a message, not a crash.
TEST_F(GenericTest, PointSensorWithAPathAboveTheRootNamesItself) {
    auto* sensor = new OstrelDerivative<double>("sensor", origin(), "pointSensor", "na", 0);
    new OstrelConstant<Coordinate>(Name("location"), sensor, Coordinate(0, -5, 0), 0);
    text(sensor, "path", "/../sensed");
    EXPECT_ERROR(sensor->valueAt(1), "/origin/sensor climbs above the root");

    number(origin(), "sensed", 4);
    auto* working = new OstrelDerivative<double>("working", origin(), "pointSensor", "na", 0);
    new OstrelConstant<Coordinate>(Name("location"), working, Coordinate(0, -5, 0), 0);
    text(working, "path", "/sensed");
    EXPECT_EQ(working->valueAt(1), 4);
}

}  // namespace
}  // namespace ostrel
