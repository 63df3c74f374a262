#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "PlantFixture.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "tools/Signals.h"

namespace ostrel {
namespace {

using SeedlingTest = PlantTest;

double angleBetween(Coordinate a, Coordinate b) {
    a.normalize();
    b.normalize();
    const double c = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / std::numbers::pi;
}

TEST_F(SeedlingTest, APrimaryRootGrowsStraightAtItsRateAndGainsNodesAboutASpacingApart) {
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
    OstrelBase& root = at(*bean, "plantPosition/primaryRoot");
    EXPECT_EQ(at(root, "rootType").textAt(0), "primaryRoot");
    OstrelPoint& tip = tipOf(root);
    const Coordinate early = tip.positionAt(1);
    const Coordinate late = tip.positionAt(10);
    // 2 cm/day along an unchanging direction that points down, tilted by at most 0.1. The first
    // step starts from the length's stored rate of 0, so the tip lags by a fraction of a step.
    EXPECT_NEAR(at(tip, "rootLongitudinalGrowth").valueAt(10), 20, 1e-9);
    EXPECT_NEAR(late.length(), 20, 0.05);
    EXPECT_NEAR(angleBetween(early, late), 0, 1e-6);
    EXPECT_LT(late.y / late.length(), -0.99);
    const std::vector<OstrelBase*> nodes = nodesOf(root, 10);
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes.front()->getName(), "dataPoint00000");
    OstrelBase& length = at(tip, "rootLongitudinalGrowth");
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        // Nodes come once the length since the last and that of the step pass 0.9 cm.
        const double gap =
            length.valueAt(nodes[i]->getStartTime()) - length.valueAt(nodes[i - 1]->getStartTime());
        EXPECT_GT(gap, 0.45) << i;
        EXPECT_LE(gap, 1 + 1e-9) << i;
    }
    const double last = length.valueAt(nodes.back()->getStartTime());
    EXPECT_GT(last, 20 - 1.0);
    // The hypocotyl grows at 0 cm/day and stays at the seed.
    EXPECT_NEAR(tipOf(at(*bean, "plantPosition/hypocotyl")).positionAt(10).length(), 0, 1e-12);
}

// A segment's age is the time since its own object began: 2.5 days at 5.5 for one that began
// at 3, below a parent that began at 2.
// Copied from "dataPointTemplate" into each node, the object begins with its node, so the age
// counts from the node's creation, not from the planting or the template's start.
TEST_F(SeedlingTest, ASegmentsAgeCountsFromItsNodesCreation) {
    auto* lone = new OstrelDerivative<double>(Name("rootSegmentAge"), plain(origin(), "segment", 2),
                                              "rootSegmentAge", Unit("day"), 3);
    const struct { Time t, age; } ages[] = {{3, 0}, {5.5, 2.5}, {13.25, 10.25}};
    for (const auto& c : ages) EXPECT_NEAR(lone->valueAt(c.t), c.age, 1e-12) << c.t;
    new OstrelDerivative<double>(Name("rootSegmentAge"), &at(*origin(), "dataPointTemplate"),
                                 "rootSegmentAge", Unit("day"), 0);
    OstrelBase* bean = plantBean("bean1", 1.5, Coordinate(0, -2, 0));
    const std::vector<OstrelBase*> nodes = nodesOf(at(*bean, "plantPosition/primaryRoot"), 6);
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_NEAR(nodes.front()->getStartTime(), 1.5, 1e-12);
    for (OstrelBase* node : nodes) {
        OstrelBase& age = at(*node, "rootSegmentAge");
        const Time born = node->getStartTime();
        EXPECT_NEAR(age.valueAt(born), 0, 1e-12) << node->getName();
        EXPECT_NEAR(age.valueAt(6), 6 - born, 1e-12) << node->getName();
    }
    EXPECT_GT(nodes.back()->getStartTime(), nodes.front()->getStartTime() + 1);
}

TEST_F(SeedlingTest, LateralsFormEverySpacingAlongTheParentForASweepOfSpacings) {
    // With "branchingFrequency" alone a point at s forms when the parent is s long: at s / r.
    const double rate = 2;  // cm/day, the primary root's
    const double spacings[] = {0.3, 0.45, 0.7, 1, 1.3, 2.9};
    int plantNumber = 0;
    for (const double f : spacings) {
        OstrelBase* entry = branchEntry("primaryRoot", "lateral");
        if (OstrelBase* old = entry->getChildren().existing(Name("branchingFrequency"))) delete old;
        number(entry, "branchingFrequency", f, "cm");
        const std::string name = "bean" + std::to_string(++plantNumber);
        OstrelBase* bean = plantBean(name.c_str(), 0, Coordinate(0, -2, 0));
        const Time end = 10.3;
        OstrelBase& container = at(*bean, "plantPosition/primaryRoot/branches/lateral");
        std::vector<OstrelBase*> laterals;
        EXPECT_EQ(errorOf([&] { laterals = rootsIn(container, end); }), "(no error)") << f;
        const int expected = static_cast<int>(std::floor(rate * end / f));
        OstrelPoint& parentTip = tipOf(at(*bean, "plantPosition/primaryRoot"));
        ASSERT_EQ(static_cast<int>(laterals.size()), expected) << "spacing " << f;
        for (int k = 0; k < expected; ++k) {
            OstrelBase* lateral =
                container.getChildren().existing(Name("lateral-" + std::to_string(k) + "-1"));
            ASSERT_NE(lateral, nullptr) << k;
            EXPECT_NEAR(lateral->getStartTime(), (k + 1) * f / rate, 1e-3) << "spacing " << f;
            // The lateral sits on its parent's path where the tip was when it passed s.
            Coordinate base;
            lateral->get(base);
            const Coordinate passed = parentTip.positionAt(lateral->getStartTime());
            EXPECT_LT((base - passed).length(), 1e-3) << "spacing " << f;
        }
    }
}

TEST_F(SeedlingTest, LateralsLeaveAtTheBranchingAngleAndWholeDegreeRadialAngles) {
    number(branchEntry("primaryRoot", "lateral"), "branchingFrequency", 1.5, "cm");
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
    OstrelBase& parent = at(*bean, "plantPosition/primaryRoot");
    const Coordinate parentDirection = tipOf(parent).positionAt(8);
    OstrelBase& container = at(parent, "branches/lateral");
    const std::vector<OstrelBase*> laterals = rootsIn(container, 8);
    ASSERT_EQ(laterals.size(), 10u);
    for (OstrelBase* lateral : laterals) {
        OstrelPoint& tip = tipOf(*lateral);
        const Coordinate direction = tip.positionAt(8);
        EXPECT_NEAR(angleBetween(direction, parentDirection), 60, 1e-6) << lateral->getName();
        const double radial = at(tip, "radialBranchingAngle").valueAt(8);
        EXPECT_TRUE(radial == 90 || radial == 180 || radial == 270 || radial == 360) << radial;
    }
}

TEST_F(SeedlingTest, RegularTopologyContinuesFromTheSiblingBeforeInNameOrderThatStartedEarlier) {
    number(branchEntry("primaryRoot", "lateral"), "branchingFrequency", 1, "cm");
    delete section("primaryRoot")->getChildren().existing(Name("numberOfXylemPoles"));
    integer(section("primaryRoot"), "numberOfXylemPoles", 6);
    integer(section("lateral"), "regularTopology", 1);
    integer(section("lateral"), "topologyOffset", 1);
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
    OstrelBase& container = at(*bean, "plantPosition/primaryRoot/branches/lateral");
    // Asked in name order, lateral-2-1 comes after lateral-10-1 and lateral-11-1, born later.
    const std::vector<OstrelBase*> laterals = rootsIn(container, 6.2);
    ASSERT_EQ(laterals.size(), 12u);
    std::vector<double> angles;
    for (OstrelBase* lateral : laterals) {
        OstrelPoint& tip = tipOf(*lateral);
        tip.positionAt(6.2);
        angles.push_back(at(tip, "radialBranchingAngle").valueAt(6.2));
    }
    // Name order: 0, 1, 10, 11, 2, ..., 9. Each adds 60 to the nearest earlier name that is not
    // younger: 10 and 11 continue from 1, and 2 from 1 as well.
    const double expected[] = {60, 120, 180, 240, 180, 240, 300, 360, 60, 120, 180, 240};
    for (std::size_t i = 0; i < laterals.size(); ++i) {
        EXPECT_EQ(angles[i], expected[i]) << laterals[i]->getName();
    }
}

TEST_F(SeedlingTest, AZeroSpacingIsRefusedInsteadOfBranchingForever) {
    number(branchEntry("primaryRoot", "lateral"), "branchingFrequency", 0, "cm");
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
    OstrelBase& container = at(*bean, "plantPosition/primaryRoot/branches/lateral");
    EXPECT_ERROR(rootsIn(container, 3), "a branchingFrequency of 0 for lateral");
}

// Organs below a seed that holds no position would stand at the nearest position above it: the
// plant would grow at the origin without a word.
TEST_F(SeedlingTest, ASeedThatHoldsNoPositionIsRefused) {
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -3, 0));
    delete bean->getChildren().existing(Name("plantPosition"));
    number(bean, "plantPosition", -3, "cm");
    EXPECT_ERROR(at(*bean, "plantPosition"),
                 "(Moving)Coordinate requested, but not simulated by this ostrel object: "
                 "/origin/bean1/plantPosition of type: OstrelConstant<double>");
}

/// A whorl of 1000 laterals, and a stop asked for as its size is read: as if SIGTERM came just
/// as the whorl began.
class WhorlWithStop final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, int& laterals) override {
        pendingSignal = SIGTERM;
        laterals = 1000;
    }
    std::string getName() const override { return "rootSystemTestWhorlWithStop"; }
};

const AutoRegister registered{{"rootSystemTestWhorlWithStop", newInstantiation<WhorlWithStop>}};

OstrelBase* stoppedContainer = nullptr;

// A whorl may be given as many laterals as an int counts: a stop must not wait for its end.
TEST_F(SeedlingTest, AStopAskedForDuringAWhorlIsActedOnAfterItsCurrentLateral) {
    OstrelBase* entry = branchEntry("primaryRoot", "lateral");
    number(entry, "branchingFrequency", 1, "cm");
    new OstrelDerivative<int>(Name("numberOfBranches/whorl"), entry, "rootSystemTestWhorlWithStop",
                              Unit("#"), 0);
    OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
    stoppedContainer = &at(*bean, "plantPosition/primaryRoot/branches/lateral");
    EXPECT_EXIT(
        {
            setExitRoutines({[] {},
                             [] {
                                 std::cerr << "[laterals " << stoppedContainer->getChildren().size()
                                           << "]";
                             }});
            rootsIn(*stoppedContainer, 3);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGABRT), "SigTerm:\\[laterals 1\\]$");
}

/// A constant sideways push drives the root into the walls and onto the floor for 30 days; the
/// box is read once per process, so each shape has its own test.
class WallTest : public PlantTest {
protected:
    void grow(bool pot) {
        OstrelBase* s = section("primaryRoot");
        delete s->getChildren().existing(Name("soilImpedence.v2"));
        position(s, "soilImpedence.v2", Coordinate(0.4, 0, 0.25));
        truth(s, "bottomBoundary", true);
        delete dimensions_->getChildren().existing(Name("minCorner"));
        delete dimensions_->getChildren().existing(Name("maxCorner"));
        position(dimensions_, "minCorner", Coordinate(-4, -10, -6));
        position(dimensions_, "maxCorner", Coordinate(4, 0, 6));
        if (pot) truth(dimensions_, "roundPot", true);
        OstrelBase* bean = plantBean("bean1", 0, Coordinate(0, -2, 0));
        OstrelBase& root = at(*bean, "plantPosition/primaryRoot");
        const std::vector<OstrelBase*> nodes = nodesOf(root, 30);
        EXPECT_GT(nodes.size(), 30u);
        for (OstrelBase* node : nodes) {
            const Coordinate p = node->absolutePositionAt(30);
            ASSERT_FALSE(p.hasNaN());
            EXPECT_GE(p.y, -10 - 1e-9) << node->getName();
            if (pot) {
                // Radius 4 about the vertical centre line; the chord may end a little outside.
                EXPECT_LE(std::hypot(p.x, p.z), 4 + 0.25) << node->getName();
            } else {
                EXPECT_LE(std::fabs(p.x), 4 + 1e-9) << node->getName();
                EXPECT_LE(std::fabs(p.z), 6 + 1e-9) << node->getName();
            }
        }
    }
};

TEST_F(WallTest, NoNodeLeavesTheBox) { grow(false); }
TEST_F(WallTest, NoNodeLeavesTheRoundPot) { grow(true); }

}  // namespace
}  // namespace ostrel
