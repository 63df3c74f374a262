/*
 * Checks what the plant spends: respiration of root segments, leaves and stems, and the costs of
 * exudation, nitrogen fixation and nutrient uptake, which the "sum" function can add up. The
 * fixture puts one root with known segment sizes below the plant, and each test adds parameters
 * and then attaches a model function by name. The object's own name matters too: a suffix such as
 * Steel or Cortex decides which parameter and which part of the segment are used. Parameter units
 * matter as well, since they tell whether a rate applies per gram, length or area.
 */
#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"

namespace ostrel::carbon {
namespace {

/// A taproot with one node, whose segment weighs 2 g, is 4 cm long and has a surface of 3 cm2.
class Spending : public PlantTest {
protected:
    // The root's type must match the name of the parameter section, here "taproot". Node and tip
    // get the same sizes, so the results do not depend on which of the two is read.
    Spending() {
        OstrelBase* position = plant_->getChildren().existing("plantPosition");
        auto* root = new OstrelConstant<Coordinate>(Name("primaryRoot"), position, 0, 0);
        text(root, "rootType", "taproot");
        tip_ = plain(root, "growthpoint");
        node_ = plain(plain(root, "dataPoints"), "dataPoint00000");
        section_ = plain(beanParameters_, "taproot");
        for (OstrelBase* at : {node_, tip_}) {
            given(at, "rootSegmentDryWeight", "g", 2);
            given(at, "rootSegmentLength", "cm", 4);
            given(at, "rootSegmentSurfaceArea", "cm2", 3);
        }
    }

    // Calls the model function without integrating. For an OstrelVariable the result is therefore
    // a rate per day, for an OstrelDerivative it is the value itself.
    static double valueOf(OstrelDynamic& object, Time t) {
        double value = 0;
        functionOf(object).calculate(t, value);
        return value;
    }
    // Creates the object at the tip as well as at the node, under the same name, and returns the
    // one at the node.
    OstrelDerivative<double>& segment(const std::string& name, const char* function,
                                      const char* unit = "g/day") {
        derivative(tip_, name, function, unit);
        return derivative(node_, name, function, unit);
    }

    OstrelBase* tip_ = nullptr;
    OstrelBase* node_ = nullptr;
    OstrelBase* section_ = nullptr;
};

TEST_F(Spending, RootRespirationAtTheSegmentsAgeWithAerenchyma) {
    auto* rate = new OstrelTable<double>(Name("relativeRespiration"), section_, "doNothing",
                                         Unit("g/g/day"), 0, 0, "age", Unit("day"));
    rate->set(0, 0.002);
    rate->set(10, 0.001);
    auto& plain = segment("rootSegmentRespiration", "rootSegmentRespirationRate");
    // At age 5 the table gives 0.0015 g/g/day, halfway between 0.002 and 0.001, times 2 g of
    // segment.
    EXPECT_DOUBLE_EQ(valueOf(plain, 5), 0.003);

    Given& rca = given(node_, "aerenchymaFormation", "100%", 0.3);
    auto& reduced = segment("respirationRca", "rootSegmentRespirationRate");
    EXPECT_DOUBLE_EQ(valueOf(reduced, 5), 0.003 * 0.7);
    // With no table that relates aerenchyma to respiration, 30 % aerenchyma is taken as 30 % less
    // respiration: 0.003 * 0.7 = 0.0021.
    EXPECT_EQ(warningCount("assuming it 1:1"), 1);
    EXPECT_EQ(warningCount("RootSegmentRespirationRate: Reduction due to RCA simulated."), 1);
    rca.value = 1.2;
    EXPECT_ERROR(valueOf(reduced, 5),
                 "RootSegmentRespirationRate: aerenchymaFormation not "
                 "between 1-0.");

    // The unit per cm makes the function multiply by length: 0.001 * 4 cm = 0.004. The aerenchyma
    // value is still the 1.2 that was just refused, so an error here would mean that the stele
    // reads it.
    number(section_, "relativeRespirationSteel", 0.001, "g/cm/day");
    given(node_, "rootSegmentLengthSteel", "cm", 4);
    auto& steel = segment("rootSegmentRespirationSteel", "rootSegmentRespirationRate");
    EXPECT_DOUBLE_EQ(valueOf(steel, 5), 0.004);  // the stele has no aerenchyma factor
    // The sum of the parts; a missing cortex part counts 0.
    delete node_->getChildren().existing("rootSegmentRespiration");
    auto& sum = derivative(node_, "rootSegmentRespiration", "rootSegmentRespirationRate", "g/day");
    EXPECT_DOUBLE_EQ(valueOf(sum, 5), 0.004);

    OstrelBase* controls = origin()->getChildren().existing("simulationControls");
    // Qualified because the local variable "plain" hides the fixture's function of that name.
    flag(PlantTest::plain(controls, "aerenchyma"), "reduceRespiration", false);
    // Back to a valid value that would reduce respiration to 0.0021; the full 0.003 below shows
    // that the switch is obeyed.
    rca.value = 0.3;
    auto& switchedOff = segment("respirationOff", "rootSegmentRespirationRate");
    EXPECT_DOUBLE_EQ(valueOf(switchedOff, 5), 0.003);
}

TEST_F(Spending, RootRespirationWithoutARateOrInAnUnknownUnit) {
    auto& none = segment("respiration", "rootSegmentRespirationRate");
    // A missing rate is tolerated and gives 0 with a warning, while a wrong unit of the parameter
    // or of the object itself is an error.
    EXPECT_DOUBLE_EQ(valueOf(none, 1), 0);
    EXPECT_EQ(warningCount("RootSegmentRespirationRate: relativeRespiration parameter missing "
                           "for taproot, setting respiration to 0 for respiration"),
              1);
    number(section_, "relativeRespiration", 0.1, "g/cm2/day");
    auto& wrong = segment("respiration2", "rootSegmentRespirationRate");
    EXPECT_ERROR(valueOf(wrong, 1), "RootRespirationRate: relativeRespiration should be in");
    auto& grams = derivative(node_, "respiration3", "rootSegmentRespirationRate", "cm");
    EXPECT_ERROR(valueOf(grams, 1), "RootSegmentRespirationRate: unit should be in g or g/day");
}

TEST_F(Spending, CortexRespirationReducedBySenescence) {
    number(section_, "relativeRespirationCortex", 0.01, "g/g/day");
    given(node_, "rootSegmentDryWeightCortex", "g", 1);
    given(node_, "rootCorticalSenescenceStage", "na", 0.4);
    auto* table =
        new OstrelTable<double>(Name("reductionInRespirationDueToCorticalSenesence"), section_,
                                "doNothing", Unit("100%"), 0, 0, "stage", Unit("na"));
    table->set(0, 0);
    table->set(0.8, 0.4);
    auto& cortex =
        derivative(node_, "rootSegmentRespirationCortex", "rootSegmentRespirationRate", "g/day");
    // Stage 0.4 lies halfway in the table, so the reduction is 0.2 and 0.8 remains. The mass is
    // the cortex's 1 g; the whole segment's 2 g would give 0.016.
    EXPECT_DOUBLE_EQ(valueOf(cortex, 1), 0.01 * 0.8);
}

TEST_F(Spending, LeafRespirationByAreaTriesLeafAreaUnderBothSpellings) {
    number(shootParameters_, "relativeRespirationRateLeafs", 0.001, "g/cm2/day");
    given(shoot_, "leafArea", "cm2", 200);
    auto& leaves = variable(shoot_, "leafRespiration", "leafRespirationRate", "g");
    EXPECT_DOUBLE_EQ(valueOf(leaves, 1), 0.2);
    // When both spellings exist, the capital one wins: 0.001 * 100 = 0.1 instead of 0.2.
    given(shoot_, "LeafArea", "cm2", 100);
    auto& capital = variable(shoot_, "leafRespiration2", "leafRespirationRate", "g");
    EXPECT_DOUBLE_EQ(valueOf(capital, 1), 0.1);

    // The stems' rate multiplies the leaves' dry weight.
    number(shootParameters_, "relativeRespirationRateStems", 0.01, "g/g/day");
    given(shoot_, "leafDryWeight", "g", 3);
    given(shoot_, "stemDryWeight", "g", 50);
    given(plant_, "stressFactor:impactOn:stemRespiration", "na", 0.5);
    auto& stems = variable(shoot_, "stemRespiration", "stemRespirationRate", "g");
    // 0.01 * 3 g * 0.5 from the stress factor; the stems' own 50 g would give 0.25.
    EXPECT_DOUBLE_EQ(valueOf(stems, 1), 0.015);
}

TEST_F(Spending, ExudationFixationAndUptakeCosts) {
    number(section_, "relativeCarbonCostOfExudation", 0.01, "g/cm2/day");
    auto& exudates = segment("rootSegmentCarbonCostOfExudates", "carbonCostOfExudates", "g");
    // Per area: 0.01 * 3 cm2.
    EXPECT_DOUBLE_EQ(valueOf(exudates, 1), 0.03);

    OstrelBase* nitrate = plain(plant_, "nitrate");
    given(nitrate, "plantNutrientFixation", "umol", 0, 4);
    number(resources_, "carbonCostOfBiologcialNitrogenFixation", 0.5);
    auto& fixation =
        variable(plant_, "fixationCost", "carbonCostOfBiologicalNitrogenFixation", "g");
    // Uses the rate of fixation, 4 umol/day * 0.5, as the cumulative amount is 0.
    EXPECT_DOUBLE_EQ(valueOf(fixation, 1), 2);

    Given& uptake = given(nitrate, "plantNutrientUptake", "umol", 0, 3);
    given(nitrate, "plantOptimalNutrientContent", "umol", 0, 2);
    number(resources_, "carbonCostOfNitrateUptake", 0.5, "g/umol");
    auto& cost = variable(plant_, "uptakeCost", "carbonCostOfNutrientUptake", "g");
    // Only the smaller of uptake and optimal increase is charged: min(3, 2) * 0.5 = 1. With an
    // uptake of 1 it is min(1, 2) * 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(valueOf(cost, 1), 1);
    uptake.rate = 1;
    EXPECT_DOUBLE_EQ(valueOf(cost, 1), 0.5);
}

TEST_F(Spending, SumAddsRatesForAVariableAndValuesOtherwise) {
    given(plant_, "a", "g", 1, 0.1);
    given(plant_, "b", "g", 2, 0.2);
    auto& rates = variable(plant_, "rootCarbonCosts", "sum", "g");
    // The blank after the semicolon is ignored, and a path that leads nowhere is skipped with a
    // warning, leaving 0.1 + 0.2.
    text(&rates, "paths", "a; b;missing");
    EXPECT_DOUBLE_EQ(valueOf(rates, 1), 0.3);
    EXPECT_EQ(warningCount("SumCarbonCosts: Did not find missing. And thus not including it in "
                           "the costs."),
              1);
    auto& values = derivative(plant_, "total", "sum", "g");
    text(&values, "paths", "a;b");
    EXPECT_DOUBLE_EQ(values.valueAt(1), 3);
    auto& self = derivative(plant_, "self", "sum", "g");
    // An object that sums itself would need its own result first, so the function refuses the
    // list.
    text(&self, "paths", "a;self");
    EXPECT_ERROR(self.valueAt(1), "/origin/plants/bean_1/self lists itself");
}

}  // namespace
}  // namespace ostrel::carbon
