// Segment conductances, the root system's conductance and the plant's transpiration, on a
// small plant built in code.

#include <gtest/gtest.h>

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

// A plant with a shoot and a primary root of one node. The parameter branches are named after the
// plantType and rootType texts, "maize" and "primaryRoot", so a change to one name has to be made
// in both places.
class PlantWaterTest : public TreeTest {
protected:
    PlantWaterTest() {
        plant_ = plain(origin(), "maize_1");
        text(plant_, "plantType", "maize");
        auto* position = new OstrelConstant<Coordinate>("plantPosition", plant_, 0, 0);
        shoot_ = plain(position, "shoot");
        OstrelBase* root = new OstrelConstant<Coordinate>("primaryRoot", position, 0, 0);
        text(root, "rootType", "primaryRoot");
        node_ = plain(plain(root, "dataPoints"), "dataPoint00000");
        OstrelBase* type = plain(plain(origin(), "rootTypeParameters"), "maize");
        parameters_ = plain(type, "primaryRoot");
        shootParameters_ = plain(type, "shoot");
    }
    // A straight line from 0 at time 0 to 100 * slope at time 100: the value at t is slope * t,
    // and the rate of change is slope at any time between. Tests that need a steady rate per day
    // pass it as the slope.
    static OstrelTable<double>* table(OstrelBase* parent, const char* name, const char* unit,
                                      double slope, Time start = 0) {
        auto* t = new OstrelTable<double>(name, parent, "doNothing", unit, start, 0, "time", "day");
        t->set(0, 0);
        t->set(100, 100 * slope);
        return t;
    }
    static OstrelDerivative<double>* computed(OstrelBase* parent, const char* name,
                                              const char* function, const char* unit,
                                              Time start = 0) {
        return new OstrelDerivative<double>(name, parent, function, unit, start);
    }

    OstrelBase* plant_ = nullptr;
    OstrelBase* shoot_ = nullptr;
    OstrelBase* node_ = nullptr;
    OstrelBase* parameters_ = nullptr;
    OstrelBase* shootParameters_ = nullptr;
};

TEST_F(PlantWaterTest, LateralConductanceIsConductivityOverLength) {
    number(node_, "lateralHydraulicConductivity", 2, "cm4/day/hPa");
    auto* length = number(node_, "rootSegmentLength", 0.5, "cm");
    OstrelBase* k = computed(node_, "rootSegmentLateralHydraulicConductivity",
                             "hydraulicConductivity", "cm3/day/hPa");
    // 2 cm4/day/hPa over 0.5 cm gives 4 cm3/day/hPa.
    EXPECT_DOUBLE_EQ(k->valueAt(1), 4);
    length->value() = 0;  // a new node: the length is floored at 1e-9 cm
    // 2 / 1e-9 instead of a division by zero. The reading is taken at another day than the first,
    // so the test does not rely on a value being worked out twice for one time.
    EXPECT_DOUBLE_EQ(k->valueAt(2), 2e9);
}

TEST_F(PlantWaterTest, RadialConductanceIsConductivityTimesSurfaceLessSenescence) {
    number(node_, "radialHydraulicConductivity", 1e-4, "cm/day/hPa");
    number(node_, "rootSegmentSurfaceArea", 3, "cm2");
    OstrelBase* plainRoot = computed(node_, "rootSegmentRadialHydraulicConductivity",
                                     "hydraulicConductivity", "cm3/day/hPa");
    // 1e-4 cm/day/hPa times 3 cm2. The tolerance of 1e-18 leaves room for rounding only. No
    // reduction table exists yet, hence no warning about senescence.
    EXPECT_NEAR(plainRoot->valueAt(1), 3e-4, 1e-18);
    EXPECT_EQ(warningCount("RCS"), 0);

    // With a reduction of 0.25 at stage 2 (a table from 0 at stage 0 to 0.5 at stage 4).
    auto* reduction = new OstrelTable<double>(
        "reductionInRadialHydraulicConductivityDueToCorticalSenescence", parameters_, "doNothing",
        "100%", 0, 0, "rootCorticalSenescenceStage", "noUnit");
    reduction->set(0, 0);
    reduction->set(4, 0.5);
    // A second node of the same root, so it shares the root type's parameters, but it alone has a
    // senescence stage.
    OstrelBase* other = plain(node_->getParent(), "dataPoint00001");
    number(other, "radialHydraulicConductivity", 1e-4, "cm/day/hPa");
    number(other, "rootSegmentSurfaceArea", 3, "cm2");
    number(other, "rootCorticalSenescenceStage", 2);
    OstrelBase* senescent = computed(other, "rootSegmentRadialHydraulicConductivity",
                                     "hydraulicConductivity", "cm3/day/hPa");
    // The table gives 0.5 * 2 / 4 = 0.25 at stage 2, which leaves 3e-4 * (1 - 0.25) = 2.25e-4.
    EXPECT_NEAR(senescent->valueAt(1), 2.25e-4, 1e-18);
    EXPECT_EQ(warningCount("simulating effects of RCS"), 1);
}

TEST_F(PlantWaterTest, ConductanceNamesAndUnitsAreChecked) {
    // The unit is wrong on purpose: the function takes this conductivity in cm4/day/hPa, as in the
    // first test.
    number(node_, "lateralHydraulicConductivity", 2, "cm/day");
    number(node_, "rootSegmentLength", 1, "cm");
    EXPECT_ERROR(computed(node_, "rootSegmentLateralHydraulicConductivity", "hydraulicConductivity",
                          "cm3/day/hPa")
                     ->valueAt(1),
                 "unknown unit for lateralHydraulicConductivity");
    // Eleven characters off the owner's name, lower-cased, name the specific conductivity.
    number(node_, "axialConductivity", 1, "cm4/day/hPa");
    // Without "rootSegment" the owner's name gives "axialConductivity". That child exists, so the
    // error is about the name and not about a missing object.
    EXPECT_ERROR(
        computed(node_, "rootSegmentAxialConductivity", "hydraulicConductivity", "cm3/day/hPa")
            ->valueAt(1),
        "HydraulicConductivity: unkown type axialConductivity");
}

// -200 hPa at the collar, 50 cm3/day through 2 g of roots: 0.125 cm3/day/g/hPa.
TEST_F(PlantWaterTest, RootSystemConductanceIsUptakeOverSuctionAndSize) {
    auto* size = number(plant_, "rootDryWeight", 2, "g");
    number(plant_, "waterPotentialAtTheCollar", -200, "hPa");
    table(plant_, "rootWaterUptake", "cm3", 50);
    OstrelBase* k =
        computed(plant_, "conductance", "hydraulicConductivityRootSystem", "cm3/day/g/hPa");
    EXPECT_DOUBLE_EQ(k->valueAt(1), 0.125);
    // Roots without weight give a conductance of 0, not a division by zero.
    size->value() = 0;
    EXPECT_EQ(k->valueAt(2), 0);
    // The owner's unit lacks the "/g", and the conductance is not given in it.
    EXPECT_ERROR(
        computed(plant_, "bad", "hydraulicConductivityRootSystem", "cm3/day/hPa")->valueAt(1),
        "unknown unit cm3/day/hPa for bad");
}

// The relative transpiration is a table over the owner's age: at day 15 an owner started at
// day 10 reads it at 5.
TEST_F(PlantWaterTest, SimpleTranspirationReadsItsParameterAtTheOwnersAge) {
    // Filled over ages 0 to 10, while the owner starts at day 10. Read at the day itself instead
    // of the age, day 15 would lie beyond the last entry.
    auto* relative = new OstrelTable<double>("relativePotentialTranspiration", shootParameters_,
                                             "doNothing", "cm3/cm2/day", 0, 0, "time", "day");
    relative->set(0, 0);
    relative->set(10, 0.02);  // 0.01 at age 5
    number(shoot_, "leafArea", 50, "cm2");
    OstrelBase* tp =
        computed(shoot_, "potentialTranspiration", "simplePotentialTranspiration", "cm3", 10);
    // 0.02 * 5 / 10 = 0.01 cm3/cm2/day, times 50 cm2 of leaves, is 0.5.
    EXPECT_NEAR(tp->valueAt(15), 50 * 0.01, 1e-12);
    // At age 0 the parameter is 0: no transpiration from 50 cm2 of leaves, and a warning.
    EXPECT_EQ(tp->valueAt(10), 0);
    // One warning for both readings: the one at day 15 must not give any.
    EXPECT_EQ(warningCount("Transpiration<=0 but there is some leafArea"), 1);
}

TEST_F(PlantWaterTest, CropTranspirationIsTheStandsShareOfTheLeafArea) {
    OstrelBase* lai = number(plain(origin(), "plants"), "meanLeafAreaIndex", 2, "cm2/cm2");
    // A slope of 0.4 makes the stand's cumulative transpiration grow by 0.4 cm a day, and this
    // rate is what gets shared out.
    table(plain(origin(), "atmosphere"), "potentialTranspiration", "cm", 0.4);
    number(shoot_, "leafArea", 300, "cm2");
    OstrelBase* tp = computed(shoot_, "tp", "potentialTranspirationCrop", "cm3");
    // 0.4 cm/day over 300 / 2 cm2 of ground.
    EXPECT_NEAR(tp->valueAt(1), 0.4 / 2 * 300, 1e-9);
    // With next to no leaves in the stand the share is 0; the plain formula would give 0.4 / 1e-6
    // * 300 = 1.2e8 cm3. The cast holds because number() makes an OstrelConstant<double>.
    static_cast<OstrelConstant<double>*>(lai)->value() = 1e-6;
    EXPECT_EQ(tp->valueAt(2), 0);
}

TEST_F(PlantWaterTest, ActualTranspirationIsCappedByThePotentialUptake) {
    table(shoot_, "potentialTranspiration", "cm3", 10);
    // Against a demand of 10, an uptake of 9.95 is 0.5 % short and still counts as enough, while 9
    // is 10 % short, so it caps the result and warns. An uptake of 0 does not cap the demand, and
    // 20 leaves it at 10.
    const struct {
        double uptake, expected;
        int warnings;
    } cases[] = {{9.95, 10, 0}, {9, 9, 1}, {0, 10, 0}, {20, 10, 0}};
    // Each case has a day of its own. The expected 10 also holds on day 3, when the demand table
    // stands at 30, so it is the slopes that are compared and not the totals.
    int day = 1;
    for (const auto& c : cases) {
        OstrelBase* uptake = table(plant_, "rootPotentialWaterUptake", "cm3", c.uptake);
        OstrelBase* ta = computed(shoot_, "actualTranspiration", "actualTranspiration", "cm3");
        // The count runs on through the cases, so only its increase belongs to this one.
        const auto before = warningCount("ActualTranspiration: simulating drought");
        EXPECT_NEAR(ta->valueAt(day), c.expected, 1e-9) << c.uptake;
        EXPECT_EQ(warningCount("ActualTranspiration: simulating drought") - before, c.warnings)
            << c.uptake;
        // The next pass creates objects of the same names under the same parents, so this pair has
        // to go first.
        delete ta;
        delete uptake;
        ++day;
    }
}

}  // namespace
}  // namespace ostrel
