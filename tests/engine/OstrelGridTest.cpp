/*
 * Checks how OstrelGrid turns scattered values into a value at any position, with one small
 * two-point grid whose results can be worked out by hand. The fixture builds the grid and picks
 * the interpolation method, and a helper asks for the value at a place. Parameters such as the
 * power, background level and multiplier are child objects, added after the grid is made and
 * before it is first asked.
 */
#include "engine/OstrelGrid.h"

#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// Values 1 at (0, 0, 0) and 3 at (10, 0, 0).
class GridTest : public TreeTest {
protected:
    OstrelGrid* grid(const char* method) {
        auto* made = new OstrelGrid("g", origin(), "na", 0, 0);
        made->set({0, 0, 0}, 1);
        made->set({10, 0, 0}, 3);
        // A null method leaves the grid's own default in place, which the test of refusals needs.
        if (method) made->setInterpolationMethod(method);
        return made;
    }
    static double at(OstrelGrid* g, const Coordinate& position) {
        double value = 0;
        g->get(0, position, value);
        return value;
    }
};

TEST_F(GridTest, NearestNeighbourTakesTheFirstOfEquallyNearPoints) {
    OstrelGrid* g = grid("nearestNeighbourInterpolation");
    EXPECT_EQ(at(g, {4, 0, 0}), 1);
    EXPECT_EQ(at(g, {6, 0, 0}), 3);
    EXPECT_EQ(at(g, {5, 0, 0}), 1);
    EXPECT_EQ(at(g, {1e12, 0, 0}), 3);  // however far away
}

TEST_F(GridTest, InverseDistanceWeighting) {
    OstrelGrid* g = grid("inverseDistanceWeightedAverage");
    // Both points are 5 away and weigh the same: (1 + 3) / 2 = 2.
    EXPECT_DOUBLE_EQ(at(g, {5, 0, 0}), 2);
    // On a point the distance counts as 0.001 instead of 0, which avoids a division by zero. The
    // result is about 1.0002, not exactly the point's value 1.
    EXPECT_DOUBLE_EQ(at(g, {0, 0, 0}), (1 / 0.001 * 1 + 1 / 10.0 * 3) / (1 / 0.001 + 1 / 10.0));
}

TEST_F(GridTest, DiffuseSpotsAddTheirExcessOverTheBackground) {
    OstrelGrid* g = grid("diffuseSpots");
    // A sum, not an average: 1 / 5 + 3 / 5 = 0.8, with no background.
    EXPECT_DOUBLE_EQ(at(g, {5, 0, 0}), 0.8);
    // A distance below 1 counts as 1, so the near point adds 1 rather than 1 / 0.5 = 2.
    EXPECT_DOUBLE_EQ(at(g, {0.5, 0, 0}), 1 + 3 / 9.5);

    auto* raised = new OstrelGrid("raised", origin(), "na", 0, 0);
    raised->set({0, 0, 0}, 2);
    raised->set({10, 0, 0}, 4);
    raised->setInterpolationMethod("diffuseSpots");
    number(raised, "backgroundlevel", 2);
    number(raised, "power", 2);
    // The point of value 4 exceeds the background by 2 and is 4 away; with power 2 that adds 2 /
    // 16, giving 2.125.
    EXPECT_DOUBLE_EQ(at(raised, {10, 0, 4}), 2 + 2.0 / 16);  // the point of value 2 adds nothing
    EXPECT_NEAR(at(raised, {1e6, 0, 0}), 2, 1e-9);
}

TEST_F(GridTest, MultiplierScalesEveryMethodAndTheRateStaysZero) {
    for (const char* method :
         {"nearestNeighbourInterpolation", "inverseDistanceWeightedAverage", "diffuseSpots"}) {
        OstrelGrid* g = grid(method);
        const double plain = at(g, {3, 0, 0});
        // The next grid takes the same name under the same parent, so this one goes first. A fresh
        // grid also has its multiplier before its first answer.
        delete g;
        g = grid(method);
        number(g, "multiplier", 10);
        EXPECT_DOUBLE_EQ(at(g, {3, 0, 0}), 10 * plain) << method;
        // Starts at -1 so that a 0 afterwards proves the call wrote it.
        double rate = -1;
        g->getRate(0, {3, 0, 0}, rate);
        EXPECT_EQ(rate, 0);
        delete g;
    }
}

TEST_F(GridTest, SetReplacesAnEqualPoint) {
    OstrelGrid* g = grid("nearestNeighbourInterpolation");
    // The estimate flag differs from the stored point's, yet the positions count as equal, so the
    // value is replaced and the size stays 2.
    g->set({0, 0, 0, true}, 7);
    EXPECT_EQ(g->getTable().size(), 2u);
    EXPECT_EQ(at(g, {0, 0, 0}), 7);
}

TEST_F(GridTest, MethodsThatAreNotProvidedRefuse) {
    OstrelGrid* unset = grid(nullptr);
    EXPECT_ERROR(at(unset, {}),
                 "OstrelGrid: interpolationMethod triLinearInterpolation not implemented");
    // A known method that is not implemented gets another message than an unknown name, which
    // lists the usable ones.
    EXPECT_ERROR(unset->setInterpolationMethod("Kriging3D"),
                 "OstrelGrid: interpolationMethod=Kriging3D not implemented");
    EXPECT_ERROR(unset->setInterpolationMethod("spline"),
                 "OstrelGrid: unknown interpolation method 'spline' for 'g'. Use "
                 "nearestNeighbourInterpolation, inverseDistanceWeightedAverage, or diffuseSpots.");
    auto* empty = new OstrelGrid("empty", origin(), "na", 0, 0);
    empty->setInterpolationMethod("diffuseSpots");
    EXPECT_ERROR(at(empty, {}), "OstrelGrid: table is empty: there is not data in grid empty");
    // Without a position a grid has no single value to give, so a plain number is refused.
    EXPECT_ERROR(empty->valueAt(1), "double requested");
}

TEST_F(GridTest, CopyReadsItsParametersFromItsOwnChildren) {
    OstrelGrid* g = grid("inverseDistanceWeightedAverage");
    auto* power = number(g, "power", 2);
    const double squared = at(g, {2, 0, 0});
    // The distances are 2 and 8, which gives 19 / 17, about 1.118.
    EXPECT_DOUBLE_EQ(squared, (1 / 4.0 + 3 / 64.0) / (1 / 4.0 + 1 / 64.0));
    // The grid has already read its power, so this change reaches just the copy made afterwards.
    // With power 1 the copy gives 7 / 5 = 1.4, while the original keeps its value.
    power->value() = 1;
    auto* copy = static_cast<OstrelGrid*>(g->createAcopy(plain(origin(), "elsewhere"), 0));
    EXPECT_DOUBLE_EQ(at(copy, {2, 0, 0}), (1 / 2.0 + 3 / 8.0) / (1 / 2.0 + 1 / 8.0));
    EXPECT_DOUBLE_EQ(at(g, {2, 0, 0}), squared);
}

}  // namespace
}  // namespace ostrel
