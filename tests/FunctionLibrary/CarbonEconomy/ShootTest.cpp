/*
 * Checks the functions that take a shoot from leaf area and light to photosynthesis, carbon sinks
 * and dry weight. Each test puts stub inputs, parameters and environment values into the fixture's
 * tree under the names the functions look up, adds the object under test and compares its value or
 * rate with a hand-worked number. Derivatives are asked through valueAt, while integrated
 * variables are mostly asked for their bare rate, so no time stepping blurs the comparison. The
 * tree is shared state within a test: inputs must be in place before the request that needs them,
 * and several tests replace one midway to reach another branch.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"
#include "tools/Messages.h"

namespace ostrel::carbon {
namespace {

// Adds two helpers to the plant fixture: one reads a rate without integrating, the other builds a
// minimal root for the sink tests.
class Shoot : public PlantTest {
protected:
    // Calls the function behind the object directly, so the result is the rate at t itself and not
    // a change in the integrated value.
    static double rateOf(OstrelDynamic& object, Time t) {
        double rate = 0;
        functionOf(object).calculate(t, rate);
        return rate;
    }
    /// A root of class "taproot" below the plant's position, with its tip.
    OstrelBase* root() {
        // The plant position must already be in the tree, since the new root hangs below it.
        OstrelBase* position = plant_->getChildren().existing("plantPosition");
        auto* r = new OstrelConstant<Coordinate>(Name("primaryRoot"), position, 0, 0);
        text(r, "rootType", "taproot");
        plain(r, "growthpoint");
        plain(r, "dataPoints");
        // The density lies in the parameter group whose name equals the rootType text above. The
        // two must stay the same, or the sink functions would look for the density under another
        // class.
        number(plain(beanParameters_, "taproot"), "density", 0.1, "g/cm3");
        return r;
    }
};

// Runs the whole chain: the area grows from 0 by 50 cm2 a day, the index divides it by the ground
// area, light follows from the index, and photosynthesis integrates the result.
TEST_F(Shoot, BeersLawOverLinearLeafGrowthMatchesItsIntegral) {
    constexpr double expansion = 50;  // cm2/day
    constexpr double ground = 500;    // cm2 per plant
    constexpr double k = 0.7;
    constexpr double light = 0.002;   // MJ/cm2/day
    constexpr double efficiency = 3;  // g/MJ
    number(shootParameters_, "leafAreaExpantionRate", expansion, "cm2/day");
    number(shootParameters_, "areaPerPlant", ground, "cm2");
    number(shootParameters_, "extinctionCoefficient", k);
    number(shootParameters_, "lightUseEfficiency", efficiency, "g/MJ");
    given(plant_, "carbonToDryWeightRatio", "100%", 0.42);
    number(plain(plain(origin(), "environment"), "atmosphere"), "irradiation", light, "MJ/cm2/day");
    variable(shoot_, "leafArea", "leafArea", "cm2");
    derivative(shoot_, "leafAreaIndex", "leafAreaIndex", "cm2/cm2");
    derivative(shoot_, "lightInterception", "lightInterception", "MJ/cm2/day");
    OstrelVariable& photosynthesis =
        variable(shoot_, "photosynthesis", "photosynthesisLintul", "g", "RungeKutta4");
    // P(t) = e I A (1 - exp(-k a t / A)), whose integral is e I A (t - A/(k a) (1 - exp(..))).
    for (const Time t : {1.0, 5.0, 10.0, 30.0}) {
        // At day 10 the exponent is 0.7 * 50 * 10 / 500 = 0.7, so the bracket is 10 - 14.286 *
        // 0.5034 = 2.808 days. Times 3 * 0.002 * 500 = 3 g/day this gives about 8.43 g.
        const double exact =
            efficiency * light * ground *
            (t - ground / (k * expansion) * (1 - std::exp(-k * expansion * t / ground)));
        // The tolerance is relative, because the integral grows from well below 1 g at day 1 to
        // tens of grams at day 30.
        EXPECT_NEAR(photosynthesis.valueAt(t), exact, 1e-5 * exact) << t;
    }
}

TEST_F(Shoot, LightAndPhotosynthesisScaleWithParAndStress) {
    number(shootParameters_, "extinctionCoefficient", 0.5);
    number(shootParameters_, "lightUseEfficiency", 2, "g/MJ");
    number(shootParameters_, "areaPerPlant", 100, "cm2");
    OstrelBase* atmosphere = plain(plain(origin(), "environment"), "atmosphere");
    number(atmosphere, "irradiation", 0.01, "MJ/cm2/day");
    given(shoot_, "leafAreaIndex", "cm2/cm2", 2);
    auto& light = derivative(shoot_, "lightInterception", "lightInterception", "MJ/cm2/day");
    // The exponent is the extinction coefficient times the leaf area index, 0.5 * 2 = 1, so 0.01 *
    // 0.632 = 0.00632 MJ/cm2/day is caught.
    const double full = 0.01 * (1 - std::exp(-1.0));
    EXPECT_DOUBLE_EQ(light.valueAt(1), full);
    number(atmosphere, "PAR/RDD", 0.5);
    // A second object is used for the halved light, so lightInterception, which photosynthesis
    // needs below, keeps its own name and its earlier answer for time 1.
    auto& par = derivative(shoot_, "lightInterception2", "lightInterception", "MJ/cm2/day");
    EXPECT_DOUBLE_EQ(par.valueAt(1), full / 2);

    // Stress response 0.4 mitigated by half: x 0.7.
    given(plant_, "stressFactor", "na", 0.5);
    // The table maps the stress factor to a response: 0.5 lies midway between 0 and 0.8 and gives
    // 0.4. Mitigation by 0.5 then wins back half of the loss, 0.4 + 0.5 * (1 - 0.4) = 0.7.
    auto* response = new OstrelTable<double>(Name("photosynthesisStressResponse"), shootParameters_,
                                             "doNothing", Unit("na"), 0, 0, "stress", Unit("na"));
    response->set(0, 0);
    response->set(1, 0.8);
    number(shootParameters_, "aerenchymaPhotosynthesisMitigation", 0.5);
    OstrelBase* aerenchyma =
        plain(origin()->getChildren().existing("simulationControls"), "aerenchyma");
    auto* include = flag(aerenchyma, "includePhotosynthesisEffects", true);
    auto& mitigated = variable(shoot_, "photosynthesis", "photosynthesisLintul", "g");
    // Efficiency 2 times light times 100 cm2 of ground times 0.7. The light is the full amount
    // although PAR/RDD is in the tree by now, because time 1 is the time already asked before that
    // ratio was added.
    EXPECT_DOUBLE_EQ(rateOf(mitigated, 1), 2 * full * 100 * 0.7);
    delete include;
    // With the flag false the raw response of 0.4 applies, and the mitigation warning is not
    // repeated: the count below stays at 1.
    flag(aerenchyma, "includePhotosynthesisEffects", false);
    auto& stressed = variable(shoot_, "photosynthesis2", "photosynthesisLintul", "g");
    EXPECT_DOUBLE_EQ(rateOf(stressed, 1), 2 * full * 100 * 0.4);
    EXPECT_EQ(warningCount("PhotosynthesisLintul: including RCA mitigation factor"), 1);

    // The V2 function expects no stress effect here, even though the tree holds a stress factor
    // and a response table that the other function uses.
    auto& unstressed = variable(shoot_, "photosynthesis3", "photosynthesisLintulV2", "g");
    EXPECT_DOUBLE_EQ(rateOf(unstressed, 1), 2 * full * 100);
    EXPECT_EQ(warningCount("PhotosynthesisLintulV2: no stress impact factor found"), 1);
    // The owner's unit must match the mass unit of the light use efficiency, which is g here. A
    // mismatch ends in an error instead of a conversion.
    auto& badUnit = variable(shoot_, "photosynthesis4", "photosynthesisLintulV2", "mg");
    EXPECT_ERROR(rateOf(badUnit, 1),
                 "PhotosynthesisLintulV2: CO2 units differ: photosyntesis in mg while LUE in g");
}

TEST_F(Shoot, LeafAreaFromCarbonOrAtTheExpansionRate) {
    number(shootParameters_, "specificLeafArea", 0.004, "g/cm2");
    given(plant_, "carbonToDryWeightRatio", "100%", 0.4);
    Given& carbon = given(shoot_, "carbonAllocation2Leafs", "g", 0, 0.08);
    auto& area = variable(shoot_, "leafArea", "leafArea", "cm2");
    // Carbon becomes dry weight and then area: 0.08 / 0.4 = 0.2 g, and 0.2 / 0.004 = 50 cm2 a day.
    EXPECT_DOUBLE_EQ(rateOf(area, 1), 0.08 / 0.004 / 0.4);
    // The stub is changed in place and asked at the same time again, so this relies on the rate
    // being worked out anew on each direct call.
    carbon.rate = -0.01;
    EXPECT_ERROR(rateOf(area, 1), "LeafArea:Negative leaf growth");
    auto& wrong = variable(shoot_, "leafArea2", "leafArea", "m2");
    EXPECT_ERROR(rateOf(wrong, 1), "LeafArea: Expecting unit cm2 but found m2");
    // The reference carbon dies with this delete and must not be used below. Both inputs are
    // replaced by new stubs, this time with a ratio of 0 that would otherwise be a divisor.
    delete carbon.getParent()->getChildren().existing("carbonAllocation2Leafs");
    delete plant_->getChildren().existing("carbonToDryWeightRatio");
    given(plant_, "carbonToDryWeightRatio", "100%", 0);
    given(shoot_, "carbonAllocation2Leafs", "g", 0, 0.08);
    auto& zero = variable(shoot_, "leafArea3", "leafArea", "cm2");
    EXPECT_ERROR(rateOf(zero, 1),
                 "/origin/plants/bean_1/plantPosition/shoot/leafArea3: "
                 "carbonToDryWeightRatio is 0");
}

TEST_F(Shoot, StressAdjustedPotentialGrowth) {
    number(shootParameters_, "leafAreaExpantionRate", 10, "cm2/day");
    variable(shoot_, "potentialLeafArea", "potentialLeafGrowthRate", "cm2");
    auto& same = variable(shoot_, "same", "constantLeafGrowthRate", "cm2");
    EXPECT_DOUBLE_EQ(rateOf(same, 2), 10);
    // The two names lead to one function: an object made as constantLeafGrowthRate reports
    // potentialLeafGrowthRate.
    EXPECT_EQ(functionOf(same).getName(), "potentialLeafGrowthRate");
    // The stress factor is required. Without it the lookup itself fails, so this case must come
    // before the stub is added.
    auto& noStress = variable(shoot_, "adjusted0", "stressAdjustedPotentialLeafGrowthRate", "cm2");
    EXPECT_ERROR(rateOf(noStress, 1), "Database::get: Object 'stressFactor'");
    Given& stress = given(plant_, "stressFactor", "na", 1.3);
    // Stress above 1 does not speed up growth: 1.3 is cut to 1 and leaves 10 cm2 a day, while 0.5
    // halves it and 0 stops it.
    const struct {
        double stress;
        double rate;
    } cases[] = {{1.3, 10}, {0.5, 5}, {0, 0}};
    for (const auto& c : cases) {
        stress.value = c.stress;
        // Each case gets its own variable under a name built from its stress value, which gives
        // one warning per case and so the count of 3 below.
        auto& adjusted = variable(shoot_, "adjusted" + std::to_string(c.stress),
                                  "stressAdjustedPotentialLeafGrowthRate", "cm2");
        EXPECT_DOUBLE_EQ(rateOf(adjusted, 1), c.rate) << c.stress;
    }
    EXPECT_EQ(warningCount("using raw stress factor values"), 3);
    // Unlike the stress factor, this coefficient is not cut at 1: 10 * 1 * 1.3 = 13.
    given(shoot_, "leafAreaReductionCoefficient", "cm2/cm2", 1.3);
    stress.value = 1;
    auto& reduced = variable(shoot_, "reduced", "stressAdjustedPotentialLeafGrowthRate", "cm2");
    EXPECT_DOUBLE_EQ(rateOf(reduced, 1), 13);
}

TEST_F(Shoot, LeafAreaIndexOfThePlantAndOfTheField) {
    number(shootParameters_, "areaPerPlant", 400, "cm2");
    Given& leaves = given(shoot_, "leafArea", "cm2", 200);
    auto& own = derivative(shoot_, "leafAreaIndex", "leafAreaIndex", "cm2/cm2");
    EXPECT_DOUBLE_EQ(own.valueAt(1), 0.5);

    OstrelBase* dimensions = plain(plain(origin(), "environment"), "dimensions");
    // The corners span 100 by 50 cm, so the box covers 5000 cm2, the figure the plant area is
    // compared with.
    new OstrelConstant<Coordinate>(Name("minCorner"), dimensions, Coordinate(0, -50, 0), 0);
    new OstrelConstant<Coordinate>(Name("maxCorner"), dimensions, Coordinate(100, 0, 50), 0);
    Given& fieldLeaves = given(plants_, "leafArea", "cm2", 0);
    Given& field = given(plants_, "plantArea", "cm2", 0);
    auto& mean = derivative(plants_, "meanLeafAreaIndex", "meanLeafAreaIndex", "cm2/cm2");
    // No plant on the ground yet: 0, not 0/0.
    EXPECT_DOUBLE_EQ(mean.valueAt(0), 0);
    field.value = 5000.5;
    fieldLeaves.value = 1500;
    // The divisor is the summed plant area, not the 5000 cm2 of the box. The box serves for the
    // comparison behind the warning.
    EXPECT_DOUBLE_EQ(mean.valueAt(1), 1500 / 5000.5);
    EXPECT_EQ(warningCount("MeanLeafAreaIndex: plant area and area of the box"), 1);
    field.value = 5001.5;
    EXPECT_DOUBLE_EQ(mean.valueAt(2), 1500 / 5001.5);
    EXPECT_EQ(warningCount("MeanLeafAreaIndex: plant area and area of the box"), 2);

    // With a mean index the plant takes it, also when its own ratio differs.
    leaves.value = 250;  // 0.625 on its own
    // The plant alone would have 250 / 400 = 0.625, but the mean of about 0.3 wins, and the
    // difference is reported once.
    auto& shared = derivative(shoot_, "leafAreaIndex2", "leafAreaIndex", "cm2/cm2");
    EXPECT_DOUBLE_EQ(shared.valueAt(2), 1500 / 5001.5);
    EXPECT_EQ(warningCount("LeafAreaIndex:: mean LAI and individual plant LAI"), 1);
}

TEST_F(Shoot, ATinyBoxIsRefused) {
    OstrelBase* dimensions = plain(plain(origin(), "environment"), "dimensions");
    new OstrelConstant<Coordinate>(Name("minCorner"), dimensions, Coordinate(0, 0, 0), 0);
    // The box measures 0.3 by 0.3 cm in x and z, 0.09 cm2. It is refused even though the plant
    // area is 0, a case that gives an index of 0 in a box of normal size.
    new OstrelConstant<Coordinate>(Name("maxCorner"), dimensions, Coordinate(0.3, 5, 0.3), 0);
    given(plants_, "leafArea", "cm2", 0);
    given(plants_, "plantArea", "cm2", 0);
    auto& mean = derivative(plants_, "meanLeafAreaIndex", "meanLeafAreaIndex", "cm2/cm2");
    EXPECT_ERROR(mean.valueAt(0), "MeanLeafAreaIndex: very small area calculated");
}

TEST_F(Shoot, ReductionCoefficientComparesTheAreasADayBack) {
    msg::verboseThreshHold() = 10;  // the reduction is told at level 1
    Given& actual = given(shoot_, "leafArea", "cm2", 30);
    Given& potential = given(shoot_, "potentialLeafArea", "cm2", 60);
    auto& coefficient = derivative(shoot_, "leafAreaReductionCoefficient",
                                   "leafAreaReductionCoefficient", "cm2/cm2");
    // The coefficient is actual over potential area, cut at 1. A potential area of 0 also gives 1
    // instead of a division by zero, and a tiny ratio such as 6e-6 / 60 = 1e-7 is passed on
    // without a lower bound.
    const struct {
        double actual, potential, coefficient;
    } cases[] = {{30, 60, 0.5}, {70, 60, 1}, {60, 60, 1}, {1, 0, 1}, {6e-6, 60, 1e-7}};
    Time t = 2;
    for (const auto& c : cases) {
        actual.value = c.actual;
        potential.value = c.potential;
        // Time moves on by a day per case, from 3 to 7, so no case asks for a time that was
        // already answered.
        EXPECT_DOUBLE_EQ(coefficient.valueAt(t += 1), c.coefficient) << c.actual;
    }
    // Two of the five cases, 30 of 60 and 6e-6 of 60, fall below 1 and are reported.
    EXPECT_EQ(warningCount("LeafAreaReductionCoefficient: Reducing leaf area"), 2);
}

TEST_F(Shoot, SinksTurnPotentialGrowthIntoCarbon) {
    given(plant_, "carbonToDryWeightRatio", "100%", 0.42);
    OstrelBase* r = root();
    OstrelBase* tip = r->getChildren().existing("growthpoint");
    given(tip, "rootPotentialLongitudinalGrowth", "cm", 0, 2);
    given(tip, "rootDiameter", "cm", 0.05);
    // Volume of the new cylinder, with half the diameter of 0.05 as radius and 2 cm of length,
    // times density and carbon share. The growth and diameter are stored at the tip, yet the
    // root's own sink gives the same number.
    const double expected = std::numbers::pi * 0.025 * 0.025 * 2 * 0.1 * 0.42;
    auto& rootSink =
        variable(r, "rootPotentialCarbonSinkForGrowth", "rootPotentialCarbonSinkForGrowth", "g");
    // A literal worked out separately guards against a mistake shared by the formula above and the
    // function.
    EXPECT_NEAR(rateOf(rootSink, 1), 1.649e-4, 1e-7);
    EXPECT_DOUBLE_EQ(rateOf(rootSink, 1), expected);
    auto& tipSink = variable(tip, "sink", "rootNodePotentialCarbonSinkForGrowth", "g");
    EXPECT_DOUBLE_EQ(rateOf(tipSink, 1), expected);

    OstrelBase* node = plain(r->getChildren().existing("dataPoints"), "dataPoint00000");
    given(node, "rootPotentialSecondaryGrowth", "cm", 0, 0.002);
    given(node, "rootSegmentSurfaceArea", "cm2", 1.5);
    delete plant_->getChildren().existing("carbonToDryWeightRatio");
    given(plant_, "carbonToDryWeightRatio", "100%", 0.4);
    auto& nodeSink = variable(node, "sink", "rootNodePotentialCarbonSinkForGrowth", "g");
    // On a data point the same function uses secondary growth: half of the 0.002 cm diameter
    // growth times 1.5 cm2 of surface is 0.0015 cm3, and times 0.1 and 0.4 that is 6e-5 g.
    EXPECT_NEAR(rateOf(nodeSink, 1), 6e-5, 1e-18);

    number(shootParameters_, "specificLeafArea", 0.004, "g/cm2");
    given(shoot_, "potentialLeafArea", "cm2", 0, 100);
    given(shoot_, "stressAdjustedPotentialLeafArea", "cm2", 0, 50);
    auto& leaves = variable(shoot_, "leafPotentialCarbonSinkForGrowth",
                            "leafPotentialCarbonSinkForGrowth", "g");
    // The stress-adjusted growth of 50 is used in preference to the potential growth of 100.
    EXPECT_DOUBLE_EQ(rateOf(leaves, 1), 50 * 0.004 * 0.4);
    auto& milligrams = variable(shoot_, "mg", "leafPotentialCarbonSinkForGrowth", "mg");
    EXPECT_ERROR(rateOf(milligrams, 1),
                 "LeafPotentialCarbonSinkForGrowth:  units differ: sink "
                 "in mg while density in g");

    // The stems' sink is the leaves' sink times (1 - share) / share: 0 at a share of 1, equal to
    // the leaves at 0.5, and undefined at 0, which must be an error.
    Given& share = given(resources_, "carbonAllocation2LeafsFactor", "100%", 1);
    auto& stems = variable(shoot_, "stems", "stemPotentialCarbonSinkForGrowth", "g");
    EXPECT_DOUBLE_EQ(rateOf(stems, 1), 0);
    share.value = 0.5;
    EXPECT_DOUBLE_EQ(rateOf(stems, 1), 50 * 0.004 * 0.4);
    share.value = 0;
    EXPECT_ERROR(rateOf(stems, 1),
                 "/origin/plants/bean_1/plantPosition/shoot/stems: "
                 "carbonAllocation2LeafsFactor is 0");

    // The variable sits directly below the origin, outside any plant. Its leaf area input is
    // supplied so that the missing plant is what stops it.
    auto& stray = variable(origin(), "stray", "leafPotentialCarbonSinkForGrowth", "g");
    given(origin(), "potentialLeafArea", "cm2", 0, 1);
    EXPECT_ERROR(rateOf(stray, 1), "'/origin/stray' belongs to no plant");
}

TEST_F(Shoot, DryWeightsOfLeavesStemsAndShoot) {
    number(shootParameters_, "specificLeafArea", 0.004, "g/cm2");
    given(shoot_, "leafArea", "cm2", 200, 10);
    auto& leaves = derivative(shoot_, "leafDryWeight", "leafDryWeight", "g");
    // The plain version multiplies the area itself, 200 * 0.004, while the v2 version below
    // multiplies the area's growth rate, 10 * 0.004.
    EXPECT_DOUBLE_EQ(leaves.valueAt(1), 0.8);
    auto& growing = variable(shoot_, "leafDryWeight2", "leafDryWeight.v2", "g");
    EXPECT_DOUBLE_EQ(rateOf(growing, 1), 0.04);

    Given& stemCarbon = given(shoot_, "carbonAllocation2Stems", "g", 0, 0.09);
    auto& stems = variable(shoot_, "stemDryWeight", "stemDryWeight", "g");
    // 0.09 / 0.45 = 0.2. The default applies because the plant has no carbonToDryWeightRatio yet;
    // it is added further down, after the stem checks.
    EXPECT_DOUBLE_EQ(rateOf(stems, 1), 0.2);  // the stems' own default ratio, 0.45
    // With the stems' carbon gone, their growth is derived from the leaves instead, so the leaf
    // weight is replaced by a stub with a known rate.
    delete stemCarbon.getParent()->getChildren().existing("carbonAllocation2Stems");
    Given& share = given(resources_, "carbonAllocation2LeafsFactor", "100%", 0.8);
    delete shoot_->getChildren().existing("leafDryWeight");
    given(shoot_, "leafDryWeight", "g", 0, 0.4);
    auto& fromLeaves = variable(shoot_, "stemDryWeight2", "stemDryWeight", "g");
    // 0.4 * (1 - 0.8) / 0.8 = 0.1. A small tolerance is needed since 1 - 0.8 is not exact in
    // binary.
    EXPECT_NEAR(rateOf(fromLeaves, 1), 0.1, 1e-15);
    share.value = 1;
    EXPECT_DOUBLE_EQ(rateOf(fromLeaves, 1), 0);

    // This input holds the rate as its value, in g/day, unlike the allocation stubs above that
    // give an amount and its rate. 0.42 / 0.42 makes 1 g a day.
    given(plant_, "carbonAllocation2ShootRate", "g/day", 0.42);
    given(plant_, "carbonToDryWeightRatio", "100%", 0.42);
    auto& shoot = variable(shoot_, "shootDryWeight", "shootDryWeight", "g");
    EXPECT_DOUBLE_EQ(rateOf(shoot, 1), 1);
}

TEST_F(Shoot, LeafDryWeightNeedsAConstantLeafMassUnlessIntegrated) {
    // The leaf mass per area rises from 0.004 to 0.006 over ten days. Multiplying the whole area
    // by one such value would be wrong for older leaves, so the plain version refuses it.
    auto* table = new OstrelTable<double>(Name("specificLeafArea"), shootParameters_, "doNothing",
                                          Unit("g/cm2"), 0, 0, "time", Unit("day"));
    table->set(0, 0.004);
    table->set(10, 0.006);
    given(shoot_, "leafArea", "cm2", 200, 10);
    // The fixture already supplies a planting time, so it is removed before one with the same name
    // is added.
    delete plant_->getChildren().existing("plantingTime");
    number(plant_, "plantingTime", 2, "day");
    auto& constant = derivative(shoot_, "leafDryWeight", "leafDryWeight", "g");
    EXPECT_ERROR(constant.valueAt(1), "LeafDryWeight: this assumes a constant SLA");
    auto& growing = variable(shoot_, "leafDryWeight2", "leafDryWeight.v2", "g");
    // Planted at day 2, the plant is 5 days old at day 7 and the table gives 0.005. Reading it at
    // day 7 would give 0.0054, so the check tells plant age from simulation time.
    EXPECT_DOUBLE_EQ(rateOf(growing, 7), 10 * 0.005);  // at the plant's age of 5 days
}

}  // namespace
}  // namespace ostrel::carbon
