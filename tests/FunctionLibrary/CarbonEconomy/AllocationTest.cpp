/*
 * Checks how a plant's growth carbon is divided between roots and shoot, and the shoot's part
 * between leaves and stems. The inputs are Given objects whose rates and values a test changes
 * between calls, while the model functions under test are attached by name to derivatives and
 * variables in the plant's tree. The first tests evaluate relative shares, and the last one
 * multiplies shares by carbon flows to get rates in grams per day. Expected messages are matched
 * by text, so function and object names are part of what is checked.
 */
#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"

namespace ostrel::carbon {
namespace {

/// A plant with the sinks and the carbon available set by the test.
class Allocation : public PlantTest {
protected:
    // Starts with 1 g/day available, a root sink of 0.8 and a whole-plant sink of 2. The shoot
    // sink is left out on purpose: shootSink() adds it, so a test can also run without one.
    Allocation()
        : available_(given(plant_, "carbonAvailableForGrowth", "g", 0, 1)),
          rootSink_(given(plant_, "rootPotentialCarbonSinkForGrowth", "g", 0, 0.8)),
          plantSink_(given(plant_, "plantPotentialCarbonSinkForGrowth", "g", 0, 2)) {}

    // Evaluates a share function on a new object at each call, so that it works with the inputs as
    // they are now. The counter keeps the names unique below one parent and makes them
    // predictable: the first object of a test is share1.
    double share(const char* function, Time t = 0, OstrelBase* parent = nullptr) {
        const std::string name = std::string("share") + std::to_string(++count_);
        return derivative(parent ? parent : plant_, name, function, "100%").valueAt(t);
    }
    Given& shootSink(double rate) {
        return given(plant_, "shootPotentialCarbonSinkForGrowth", "g", 0, rate);
    }

    Given& available_;
    Given& rootSink_;
    Given& plantSink_;
    int count_ = 0;
};

TEST_F(Allocation, FixedSharesComeFromTheResourcesAtTheObjectsAge) {
    auto* factor = new OstrelTable<double>(Name("carbonAllocation2RootsFactor"), resources_,
                                           "doNothing", Unit("100%"), 0, 0, "time", Unit("day"));
    factor->set(0, 0.3);
    factor->set(10, 0.5);
    number(resources_, "carbonAllocation2LeafsFactor", 0.6, "100%");
    // Objects that start at day 4 read the table at their age: 0.3 at t = 4, 0.4 at t = 9.
    auto* roots = new OstrelDerivative<double>(
        Name("roots"), plant_, "relativeCarbonAllocation2RootsFromInputFile", Unit("100%"), 4);
    auto* shoot = new OstrelDerivative<double>(
        Name("shoot"), plant_, "relativeCarbonAllocation2ShootFromInputFile", Unit("100%"), 4);
    EXPECT_DOUBLE_EQ(roots->valueAt(4), 0.3);
    EXPECT_DOUBLE_EQ(shoot->valueAt(4), 0.7);
    EXPECT_DOUBLE_EQ(roots->valueAt(9), 0.4);
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2LeafsFromInputFile", 0, shoot_), 0.6);
    // At t = 24 the objects are 20 days old, so the roots' share is 1.2 and the shoot would be
    // left with 1 - 1.2 = -0.2, which is refused.
    factor->set(20, 1.2);
    EXPECT_ERROR(shoot->valueAt(24), "RelativeCarbonAllocation2ShootFromInputFile: allocation < 0");
}

TEST_F(Allocation, DemandDrivenSharesAndTheirCaps) {
    // Roots: min(1, Pr / A).
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2RootsPotentialGrowth"), 0.8);
    // 3 / 2 = 1.5 is cut to 1.
    rootSink_.rate = 3;
    available_.rate = 2;
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2RootsPotentialGrowth"), 1);
    available_.rate = 0;
    EXPECT_ERROR(share("relativeCarbonAllocation2RootsPotentialGrowth"),
                 "There is no carbon available for growth");

    // Shoot: Ps / A, capped only when roots and shoot together need more than there is.
    available_.rate = 1;
    Given& shoot = shootSink(0.5);
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootPotentialGrowth"), 0.5);  // no cap
    // The maximum is no hard limit. With a root sink of 0.8 the total need is 1.3 of 1, the roots
    // would leave 0.2 and the shoot gets the maximum of 0.3. With 0.6 the roots leave 0.4, which
    // is above the maximum, and the shoot gets that. Only these two calls warn, not the one made
    // before a maximum was set.
    number(resources_, "maxCarbonAllocation2Shoot", 0.3, "100%");
    rootSink_.rate = 0.8;
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootPotentialGrowth"), 0.3);
    rootSink_.rate = 0.6;
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootPotentialGrowth"), 0.4);
    EXPECT_EQ(warningCount("RelativeCarbonAllocation2ShootPotentialGrowth: Not enough carbon"), 2);
    shoot.rate = -1;
    EXPECT_ERROR(share("relativeCarbonAllocation2ShootPotentialGrowth"),
                 "Potential growth is negative");
}

TEST_F(Allocation, UncappedShootShareMayExceedOne) {
    // 1.5 / 1 stays 1.5 because no maximum is set, whereas the roots' potential growth share stops
    // at 1.
    shootSink(1.5);
    rootSink_.rate = 0;
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootPotentialGrowth"), 1.5);
}

TEST_F(Allocation, AMissingShootSinkIsNamedWhenItIsNeeded) {
    // This has to be the first share() call of the test, since the message contains the name
    // share1.
    EXPECT_ERROR(share("relativeCarbonAllocation2ShootPotentialGrowth"),
                 "/origin/plants/bean_1/share1: needs shootPotentialCarbonSinkForGrowth");
    number(resources_, "carbonAllocation2RootsFactor", 0.5, "100%");
    // From day 20 the switch needs no demand.
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootSwitch", 25), 0.5);
    EXPECT_ERROR(share("relativeCarbonAllocation2ShootSwitch", 5), "needs shootPotentialCarbon");
}

TEST_F(Allocation, SwitchBlendsDemandIntoTheFixedShareBetweenDays10And20) {
    number(resources_, "carbonAllocation2RootsFactor", 0.5, "100%");
    // Demand asks for 0.6 / 1 and the fixed share is 1 - 0.5 = 0.5. Halfway through the blend, at
    // day 15, the two weigh the same: (0.6 + 0.5) / 2 = 0.55. Both ends of the interval are tested
    // to pin down where the blend starts and stops.
    shootSink(0.6);
    const struct {
        Time age;
        double share;
    } cases[] = {{5, 0.6}, {10, 0.6}, {15, 0.55}, {20, 0.5}, {30, 0.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(share("relativeCarbonAllocation2ShootSwitch", c.age), c.share, 1e-12) << c.age;
    }
    // More demand than carbon: all of it, or the maximum when that is smaller.
    available_.rate = 0.2;
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootSwitch", 5), 1);
    number(resources_, "maxCarbonAllocation2Shoot", 0.7, "100%");
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootSwitch", 5), 0.7);
    EXPECT_EQ(warningCount("RelativeCarbonAllocation2ShootSwitch: Not enough carbon"), 2);
}

TEST_F(Allocation, ScaledSharesAndComplements) {
    shootSink(1.5);
    // The divisor here is the plant's whole sink of 2, not the available carbon: 0.8 / 2 and 1.5 /
    // 2.
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2RootsScaledGrowth"), 0.4);
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2ShootScaledGrowth"), 0.75);
    rootSink_.rate = 3;  // more than the plant's whole sink: not cut
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2RootsScaledGrowth"), 1.5);
    plantSink_.rate = 0;
    EXPECT_ERROR(share("relativeCarbonAllocation2RootsScaledGrowth"),
                 "RelativeCarbonAllocation2RootsScaledGrowth: Potential growth of plant <= 0");

    given(plant_, "relativeCarbonAllocation2Shoot", "100%", 0.7);
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2RootsOneMinusShoot"), 0.3);
    // 1 - 1.2 is passed on as a negative share with a warning; it is neither cut to 0 nor refused.
    given(shoot_, "relativeCarbonAllocation2Leafs", "100%", 1.2);
    EXPECT_DOUBLE_EQ(share("relativeCarbonAllocation2StemsOneMinusLeafs", 0, shoot_), -0.2);
    EXPECT_EQ(warningCount("Leafs use more than available carbon"), 1);
}

TEST_F(Allocation, RemainingProportionIsOneMinusTheLinkedValue) {
    given(plant_, "fraction", "100%", 0.25);
    Given& big = given(plant_, "big", "100%", 1.5);
    auto& rest = derivative(plant_, "rest", "remainingProportion", "100%");
    // A link is resolved from the object itself, so a sibling needs the leading "../"; the link of
    // "negative" starts at the root of the tree instead.
    text(&rest, "link", "../fraction");
    EXPECT_DOUBLE_EQ(rest.valueAt(1), 0.75);
    auto& negative = derivative(plant_, "negative", "remainingProportion", "100%");
    text(&negative, "link", "/plants/bean_1/big");
    EXPECT_DOUBLE_EQ(negative.valueAt(1), -0.5);
    // Changed only after "negative" has been evaluated, because the linked value must be a
    // fraction for the subtraction to make sense.
    big.setUnit(Unit("g"));
    auto& wrong = derivative(plant_, "wrong", "remainingProportion", "100%");
    text(&wrong, "link", "../big");
    EXPECT_ERROR(wrong.valueAt(1), "OstrelBase::checkUnit");
    auto& self = derivative(plant_, "self", "remainingProportion", "100%");
    text(&self, "link", "../self");
    EXPECT_ERROR(self.valueAt(1), "/origin/plants/bean_1/self links to itself");
}

TEST_F(Allocation, RatesShareTheFlowsAndRefuseNegativeAllocations) {
    available_.rate = 2;
    given(plant_, "relativeCarbonAllocation2Roots", "100%", 0.3);
    Given& toShoot = given(plant_, "relativeCarbonAllocation2Shoot", "100%", 0.7);
    given(shoot_, "relativeCarbonAllocation2Leafs", "100%", 0.6);
    Given& toStems = given(shoot_, "relativeCarbonAllocation2Stems", "100%", 0.4);
    OstrelVariable& roots =
        variable(plant_, "carbonAllocation2Roots", "carbonAllocation2Roots", "g");
    OstrelVariable& shoot =
        variable(plant_, "carbonAllocation2Shoot", "carbonAllocation2Shoot", "g");
    OstrelVariable& leaves =
        variable(shoot_, "carbonAllocation2Leafs", "carbonAllocation2Leafs", "g");
    OstrelVariable& stems =
        variable(shoot_, "carbonAllocation2Stems", "carbonAllocation2Stems", "g");
    // Leaves and stems take their part of the shoot's rate, not of the plant's: 2 * 0.7 = 1.4,
    // then 1.4 * 0.6 = 0.84 and 1.4 * 0.4 = 0.56.
    EXPECT_NEAR(roots.rateAt(1), 0.6, 1e-12);
    EXPECT_NEAR(shoot.rateAt(1), 1.4, 1e-12);
    EXPECT_NEAR(leaves.rateAt(1), 0.84, 1e-12);
    EXPECT_NEAR(stems.rateAt(1), 0.56, 1e-12);
    // A constant 0.6 g/day integrated over one day from an empty start.
    EXPECT_NEAR(roots.valueAt(1), 0.6, 1e-12);

    // Negative allocations, computed afresh by the model functions themselves.
    auto rateOf = [](OstrelVariable& object) {
        double rate = 0;
        functionOf(object).calculate(2, rate);
        return rate;
    };
    // Dividing by the shoot's rate of 1.4 makes the product the wanted flow. The stems are tested
    // before toShoot changes, since their flow depends on it.
    toStems.value = -5e-5 / 1.4;  // -5e-5 g/day
    EXPECT_DOUBLE_EQ(rateOf(stems), 0);
    toStems.value = -1e-4 / 1.4;
    EXPECT_ERROR(rateOf(stems), "CarbonAllocation2Stems: allocation < 0");
    // The shoot has no tolerance: even -2e-9 g/day is an error, while the stems round -5e-5 to 0.
    toShoot.value = -1e-9;
    EXPECT_ERROR(rateOf(shoot), "CarbonAllocation2Shoot: allocation < 0, carbon production");
    available_.rate = 1;
    // The cast holds because given() created this child above. With 1 g/day available, the share
    // equals the flow.
    Given& toRoots =
        *static_cast<Given*>(plant_->getChildren().existing("relativeCarbonAllocation2Roots"));
    toRoots.value = -5e-5;
    EXPECT_DOUBLE_EQ(rateOf(roots), 0);
    // The roots never fail on a negative flow here: both calls give 0, and together they leave a
    // single warning.
    toRoots.value = -1e-3;
    EXPECT_DOUBLE_EQ(rateOf(roots), 0);
    EXPECT_EQ(warningCount("CarbonAllocation2Roots: allocation < 0"), 1);
}

}  // namespace
}  // namespace ostrel::carbon
