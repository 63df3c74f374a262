// The plant's inner root tension: a search that makes the segments' uptakes (H - T) Kr S add up
// to 1 to 5 % more than the plant transpires, on a plant of three segments built in code. The
// expected tensions come from the closed form U(T) = sum (H_i - T) Kr_i S_i.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelVariable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// The plant's demand, cm3/day: its parameter "demandRate", a sibling.
class ConstantDemand final : public DerivativeBase {
public:
    explicit ConstantDemand(OstrelDynamic* owner)
        : DerivativeBase(owner),
          rate_(owner->getParent()->getChildren().get(Name("demandRate"), anyTime)) {}
    void calculate(Time t, double& rate) override { rate = rate_.valueAt(t); }
    std::string getName() const override { return "test.constantDemand"; }

private:
    OstrelBase& rate_;
};

/// The plant's uptake, cm3/day: the rates of the segments' uptakes of every node.
class SumOfSegments final : public DerivativeBase {
public:
    explicit SumOfSegments(OstrelDynamic* owner) : DerivativeBase(owner) {}
    void calculate(Time t, double& total) override {
        OstrelBase& nodes = owner_->getParent()
                                ->getChildren()
                                .get(Name("plantPosition"), anyTime)
                                .getChildren()
                                .get(Name("primaryRoot"), anyTime)
                                .getChildren()
                                .get(Name("dataPoints"), anyTime);
        std::vector<OstrelBase*> all;
        nodes.getChildren().getAll(all);
        total = 0;
        for (OstrelBase* node : all) {
            total +=
                node->getChildren().get(Name("rootSegmentPotentialWaterUptake"), anyTime).rateAt(t);
        }
    }
    std::string getName() const override { return "test.sumOfSegments"; }
};

const AutoRegister registered{{"test.constantDemand", newInstantiation<ConstantDemand>},
                              {"test.sumOfSegments", newInstantiation<SumOfSegments>}};

struct Segment {
    double head;     // cm
    double radial;   // cm/day/hPa
    double surface;  // cm2
};
const std::vector<Segment> threeSegments{{-300, 1e-4, 2}, {-500, 2e-4, 3}, {-1000, 1e-4, 1}};

/// A segment's uptake at tension T, cm3/day; nothing outside the soil (head -1e8 cm).
double uptakeAt(const Segment& s, double tension) {
    return s.head < -1e7 ? 0 : (s.head - tension) * s.radial * s.surface;
}

/// The plant's uptake at tension T, cm3/day.
double uptakeAt(double tension, const std::vector<Segment>& segments = threeSegments) {
    double u = 0;
    for (const Segment& s : segments) u += uptakeAt(s, tension);
    return u;
}

class InnerRootTensionTest : public TreeTest {
protected:
    /// A plant whose three segments have xylem from day 0.2 on (L0 = 0.1 cm, 1 cm/day), a
    /// demand of `demand` cm3/day, and a tension that starts from `start` cm.
    void build(double demand, double start, const std::vector<Segment>& segments = threeSegments) {
        const std::string name = "maize_" + std::to_string(++plants_);
        OstrelBase* plant = plain(origin(), name.c_str());
        text(plant, "plantType", "maize");

        auto* position = new OstrelConstant<Coordinate>("plantPosition", plant, 0, 0);
        OstrelBase* shoot = plain(position, "shoot");
        number(shoot, "demandRate", demand);
        step(*new OstrelVariable(Name("potentialTranspiration"), shoot, "test.constantDemand",
                                 "default", Unit("cm3"), 0));
        uptake_ = new OstrelVariable(Name("rootPotentialWaterUptake"), plant, "test.sumOfSegments",
                                     "default", Unit("cm3"), 0);
        step(*uptake_);
        tension_ = new OstrelVariable(Name("innerRootTensionBase"), plant, "innerRootTensionBase",
                                      "iterativeSolver", Unit("cm"), 0);
        step(*tension_, start);
        OstrelBase* root = new OstrelConstant<Coordinate>("primaryRoot", position, 0, 0);
        OstrelBase* tip = plain(root, "growthpoint");
        auto* length = new OstrelTable<double>("rootLongitudinalGrowth", tip, "doNothing", "cm", 0,
                                               0, "time", "day");
        length->set(0, 0);
        length->set(100, 100);  // 1 cm/day
        OstrelBase* nodes = plain(root, "dataPoints");
        segments_.clear();
        int i = 0;
        for (const Segment& s : segments) {
            OstrelBase* node = plain(nodes, ("dataPoint0000" + std::to_string(i++)).c_str());
            number(node, "hydraulicHeadAtRootSurface", s.head, "cm");
            number(node, "radialHydraulicConductivity", s.radial, "cm/day/hPa");
            number(node, "rootSegmentSurfaceArea", s.surface, "cm2");
            number(node, "lengthRootTipWithoutXylemVessels", 0.1, "cm");
            new OstrelDerivative<double>("innerRootTension", node, "innerRootTension", "cm", 0);
            segments_.push_back(new OstrelVariable(Name("rootSegmentPotentialWaterUptake"), node,
                                                   "waterUptakeInnerRootTension", "default",
                                                   Unit("cm3"), 0));
            step(*segments_.back());
        }
    }
    static void step(OstrelVariable& v, double initial = 0) {
        v.minTimeStep() = v.maxTimeStep() = v.preferedTimeStep() = 0.1;
        v.setInitialValue(State(initial));
    }

    int plants_ = 0;
    OstrelVariable* uptake_ = nullptr;
    OstrelVariable* tension_ = nullptr;
    std::vector<OstrelVariable*> segments_;
};

// The demand lies where the tension is well inside the searched range; the start is a
// prediction, which may lie anywhere: far above 0 or far below the driest tension. With the
// soil drier than +1 cm the uptake is too low at every tension above 0, and the lower bound,
// +1 while unknown, would draw the bisection from a start above it towards +1 for all 50
// iterations. A start of 50 cm does so at the first searched step; a start of -1e6 cm too,
// as the next steps' starts are extrapolated from it and lie far above 0.
TEST_F(InnerRootTensionTest, TheSearchMeetsTheDemandFromAnyStart) {
    const double demand = uptakeAt(-3000) * 0.97;  // the band holds T = -3000
    for (double start : {-1000.0, 50.0, -1e6}) {
        SCOPED_TRACE(start);
        build(demand, start);
        for (Time t : {0.1, 0.2, 0.3, 0.4, 0.5}) {
            SCOPED_TRACE(t);
            const double h = tension_->valueAt(t);
            EXPECT_GE(h, -20000);
            EXPECT_LE(h, 0);
            // Before day 0.2 the segments take up nothing and ignore the tension: the search
            // stops at once and keeps its start.
            if (t < 0.25) continue;
            EXPECT_LE(0.95 * uptakeAt(h), demand) << h;
            EXPECT_GE(0.99 * uptakeAt(h), demand) << h;
            // The segments, asked afterwards, take up what the found tension gives.
            EXPECT_NEAR(uptake_->rateAt(t), uptakeAt(h), 1e-9 * uptakeAt(h));
        }
        EXPECT_EQ(warningCount("Simulating drought"), 0);
        EXPECT_EQ(warningCount("could not solve"), 0);
    }
}

TEST_F(InnerRootTensionTest, NoDemandGivesTensionZeroAndTooDrySoilTheDriestTension) {
    build(0, -1000);
    EXPECT_EQ(tension_->valueAt(0.5), 0);
    // Even at -20000 cm the roots cannot take up 10 times what they would at -3000.
    build(uptakeAt(-3000) * 10, -1000);
    EXPECT_EQ(tension_->valueAt(0.5), -20000);
    EXPECT_GE(warningCount("InnerRootTensionBase: Simulating drought"), 1);
}

// Segments at different heads, saturated soil and a node outside the soil among them: each
// takes up (H - T) Kr S at the tension found, and together they take up 1 to 5 % more than the
// plant transpires, at every step.
TEST_F(InnerRootTensionTest, TheSegmentsTogetherMeetTheDemand) {
    const std::vector<Segment> segments{{-300, 1e-4, 2}, {20, 5e-5, 1},   {-2500, 3e-4, 4},
                                        {-1e8, 2e-4, 3}, {-800, 1e-4, 6}, {-60, 2e-4, 0.5}};
    const double demand = uptakeAt(-5000, segments) * 0.98;
    build(demand, -1000, segments);
    for (Time t : {0.5, 1.0}) {
        SCOPED_TRACE(t);
        const double h = tension_->valueAt(t);
        double sum = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const double expected = uptakeAt(segments[i], h);
            const double u = segments_[i]->rateAt(t);
            EXPECT_NEAR(u, expected, 1e-9 * std::abs(expected) + 1e-15) << i;
            sum += u;
        }
        EXPECT_NEAR(sum, uptakeAt(h, segments), 1e-9 * sum);
        EXPECT_LE(0.95 * sum, demand) << h;
        EXPECT_GE(0.99 * sum, demand) << h;
    }
    EXPECT_EQ(warningCount("could not solve"), 0);
    EXPECT_EQ(warningCount("Simulating drought"), 0);
}

}  // namespace
}  // namespace ostrel
