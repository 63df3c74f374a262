// Stress factors, contents, depletion zones and fixation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "NutrientFixture.h"
#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

// Works at plant level: uptake and contents are plain numbers here, so an expected factor can be
// worked out by hand without running an uptake model.
class NutrientStressTest : public NutrientTree {
protected:
    /// A value computed directly by `function` below `parent`.
    static OstrelDerivative<double>* computed(OstrelBase* parent, const char* name,
                                              const char* function, const char* unit = "na") {
        // The function is named by a string and evaluated directly, without an integration method;
        // tests that need one make an `OstrelVariable` instead.
        return new OstrelDerivative<double>(Name(name), parent, function, Unit(unit), 0);
    }
    /// The plant's container of a nutrient with its uptake, optimal and minimal contents.
    OstrelBase* plantNutrient(double uptake, double optimal, double minimal,
                              const char* nutrient = "phosphorus") {
        // Made with `plain`, not `container`, so a test gives a different nutrient name to each
        // call.
        OstrelBase* c = plain(plant_, nutrient);
        number(c, "plantNutrientUptake", uptake);
        number(c, "plantOptimalNutrientContent", optimal);
        number(c, "plantMinimalNutrientContent", minimal);
        return c;
    }
    static OstrelTable<double>* table(OstrelBase* parent, const char* name,
                                      std::initializer_list<std::pair<double, double>> rows) {
        // Both axes are unitless, so the same helper serves for impact curves over a stress factor
        // and for series over time.
        auto* t = new OstrelTable<double>(Name(name), parent, "doNothing", Unit("na"), 0, 0, "x",
                                          Unit("na"));
        for (const auto& [x, y] : rows) t->set(x, y);
        return t;
    }
};

TEST_F(NutrientStressTest, TheFactorIsTheShareOfTheUptakeBetweenMinimalAndOptimal) {
    struct Case {
        double u, o, m, expected;
    };
    // The factor is (u - m) / (o - m), held between 0.001 and 1. For 3, 4, 2 it is 1 / 2 = 0.5;
    // for 6 the ratio 2 is cut to 1; for 1 the ratio -0.5 is lifted to 0.001. Where optimal equals
    // minimal the ratio has no meaning: uptake that reaches the content gives 1, less gives 0.001.
    const Case cases[] = {{3, 4, 2, 0.5},   {6, 4, 2, 1}, {2.002, 4, 2, 0.001},
                          {1, 4, 2, 0.001}, {4, 4, 4, 1}, {3, 4, 4, 0.001}};
    int i = 0;
    for (const Case& c : cases) {
        // The names n0, n1 and so on keep the cases apart as siblings below the one plant.
        OstrelBase* n = plantNutrient(c.u, c.o, c.m, ("n" + std::to_string(i++)).c_str());
        EXPECT_NEAR(computed(n, "nutrientStressFactor", "nutrientStressFactor")->valueAt(1),
                    c.expected, 1e-12)
            << c.u << " " << c.o << " " << c.m;
    }
    // Only the presence of the warning is checked, not how often the low cases raise it.
    EXPECT_GT(warningCount("NutrientStressFactor: stress is severe"), 0);
}

TEST_F(NutrientStressTest, TheIntegratedFactorSteersToItsTarget) {
    // The target follows from the same ratio: (2.6 - 2) / (4 - 2) = 0.3.
    OstrelBase* n = plantNutrient(2.6, 4, 2);  // target 0.3 from the initial 1
    auto* v = new OstrelVariable(Name("nutrientStressFactor"), n, "nutrientStressFactor.V2",
                                 "ForwardEuler", Unit("na"), 0);
    // The uptake does not grow faster than the optimal content, so a falling factor falls 1.5
    // times as fast: 1 + 1.5 (0.3 - 1) = -0.05, which the bounds correction lifts to 0.001.
    EXPECT_NEAR(v->valueAt(0.2), 0.001, 1e-12);
    // Rising, the factor takes the whole way.
    EXPECT_NEAR(v->valueAt(0.4), 0.3, 1e-9);
}

TEST_F(NutrientStressTest, AProcessTakesTheSmallestImpactOfItsNutrients) {
    // The trailing numbers are the stress factors: (3 - 2) / 2 = 0.5 and (3.6 - 2) / 2 = 0.8.
    OstrelBase* p = plantNutrient(3, 4, 2);                 // 0.5
    OstrelBase* k = plantNutrient(3.6, 4, 2, "potassium");  // 0.8
    computed(p, "nutrientStressFactor", "nutrientStressFactor");
    computed(k, "nutrientStressFactor", "nutrientStressFactor");
    OstrelBase* bean = origin()
                           ->getChildren()
                           .existing(Name("rootTypeParameters"))
                           ->getChildren()
                           .existing(Name("bean"));
    // The container's name matches the part after "stressFactor:" in the name of the object
    // evaluated below; that is how a process is paired with its impact curves.
    OstrelBase* factors = plain(plain(bean, "stressImpactFactors"), "impactOn:photosynthesis");
    table(factors, "impactBy:phosphorus", {{0, 0}, {1, 1}});
    // Potassium is the less stressed nutrient but has the stronger impact: interpolating between 0
    // and 0.5 at 0.8 gives 0.4, below phosphorus' 0.5. The smallest impact therefore differs from
    // the smallest factor.
    table(factors, "impactBy:potassium", {{0, 0}, {1, 0.5}});  // 0.8 gives 0.4
    EXPECT_NEAR(
        computed(plant_, "stressFactor:impactOn:photosynthesis", "stressFactor")->valueAt(1), 0.4,
        1e-12);
    // With no process in the name the curves play no part, and the result is the smaller raw
    // factor, min(0.5, 0.8) = 0.5.
    EXPECT_NEAR(computed(plant_, "stressFactor", "stressFactor")->valueAt(1), 0.5, 1e-12);
}

// Each nutrient's response r is weighted by a multiplier m as 1 + (r - 1) m before aggregation.
// With m = 0.4, phosphorus gives 1 - 0.5 x 0.4 = 0.8 and potassium 1 + 0.25 x 0.4 = 1.1.
class LocalResponseTest : public NutrientStressTest {
protected:
    /// A local response at the tip for phosphorus (response 0.5) and, if asked, potassium
    /// (response 1.25), each multiplied by 0.4, aggregated by `aggregation`.
    OstrelBase* response(const char* aggregation, bool two) {
        OstrelBase* bean = origin()
                               ->getChildren()
                               .existing(Name("rootTypeParameters"))
                               ->getChildren()
                               .existing(Name("bean"));
        // The responses belong to the root type, below `parameters_`, while the multipliers belong
        // to the whole plant type, below "bean". Swapping the two places would hide them from the
        // function.
        OstrelBase* responses =
            plain(plain(parameters_, "localResourceResponses"), "impactOn:longitudinalGrowthRate");
        text(responses, "aggregationFunction", aggregation);
        OstrelBase* multipliers =
            plain(plain(bean, "stressImpactFactors"), "impactOn:longitudinalGrowthRateMultiplier");
        for (const char* n : {"phosphorus", "potassium"}) {
            if (!two && std::string(n) == "potassium") continue;
            const double r = std::string(n) == "phosphorus" ? 0.5 : 1.25;
            // The plant-level factor has to exist although the flat tables make its value
            // irrelevant; without it the evaluation ends in an error.
            computed(plantNutrient(3, 4, 2, n), "nutrientStressFactor", "nutrientStressFactor");
            // Both rows hold the same y, so the response is r whatever the table is read at
            // between 0 and 1.
            table(responses, ("impactBy:" + std::string(n)).c_str(), {{0, r}, {1, r}});
            table(multipliers, ("impactBy:" + std::string(n)).c_str(), {{0, 0.4}, {1, 0.4}});
            number(container(tip_, n), "nutrientConcentrationAtTheRootSurface", 0.5);
        }
        return computed(tip_, "longitudinalGrowthRateMultiplier", "localNutrientResponse");
    }
};

TEST_F(LocalResponseTest, OneNutrientScalesByItsWeightedResponse) {
    EXPECT_NEAR(response("minimum", false)->valueAt(1), 1 + (0.5 - 1) * 0.4, 1e-12);
}

TEST_F(LocalResponseTest, TwoNutrientsAreAggregated) {
    // Responses 0.8 and 1.1: the deviation from 1 of 0.8 is the larger.
    EXPECT_NEAR(response("maxRelativeDeviationFromOne", true)->valueAt(1), 0.8, 1e-12);
}

TEST_F(LocalResponseTest, AnUnknownAggregationIsAnError) {
    EXPECT_ERROR(response("median", true)->valueAt(1), "unknown aggregationFunction 'median'");
}

// The tip stands for the far end of each segment, so a content uses the mean of node and tip
// concentrations, (2 + 4) / 2 = 3, times the dry weight.
class ContentTest : public NutrientStressTest {
protected:
    /// A segment content at a node and the tip, concentrations 2 and 4, dry weight 0.5 g.
    OstrelBase* content(OstrelBase* n, bool integrated) {
        number(n, "rootSegmentDryWeight", 0.5, "g");
        OstrelBase* tipLabel = container(tip_, "phosphorus");
        // One test calls this for two nodes. The tip is common to both, so its objects are added
        // only the first time.
        if (!tipLabel->getChildren().existing(Name("optimalNutrientConcentration"))) {
            number(tipLabel, "optimalNutrientConcentration", 4);
            // The tip needs an object with the content's own name; its value of 0 does not enter
            // the expected results.
            number(tipLabel, "rootSegmentOptimalNutrientContent", 0);
        }
        OstrelBase* label = container(n, "phosphorus");
        number(label, "optimalNutrientConcentration", 2);
        if (integrated) {
            return new OstrelVariable(Name("rootSegmentOptimalNutrientContent"), label,
                                      "rootSegmentOptimalNutrientContent", "ForwardEuler",
                                      Unit("na"), 0);
        }
        return computed(label, "rootSegmentOptimalNutrientContent",
                        "rootSegmentOptimalNutrientContent");
    }
};

TEST_F(ContentTest, TheMeanConcentrationTimesTheDryWeightLessTheAerenchyma) {
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0));
    EXPECT_DOUBLE_EQ(content(n, false)->valueAt(1), 0.5 * 3);
    OstrelBase* m = node("dataPoint00001", Coordinate(0, -2, 0));
    number(m, "aerenchymaFormation", 0.4);
    // A formation of 0.4 takes off half of itself: the factor is 1 - 0.4 / 2 = 0.8, so the content
    // drops from 1.5 to 1.2.
    EXPECT_DOUBLE_EQ(content(m, false)->valueAt(1), 0.8 * 0.5 * 3);
    // The first node has no `aerenchymaFormation`, so the single warning comes from the second.
    EXPECT_EQ(warningCount("Optimal/Minimal NutrientContent: Reduction due to RCA simulated."), 1);
}

TEST_F(ContentTest, AnIntegratedContentEndsEachStepOnTheContent) {
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0));
    // The inputs are constant, so the integrated form must reach the directly computed 0.5 x 3 =
    // 1.5 rather than keep adding to it.
    EXPECT_NEAR(content(n, true)->valueAt(1), 1.5, 1e-12);
}

// A segment from 2.5 on whose far end is the tip; its dry weight grows by 0.01 g a day. Under the
// methods that evaluate at the step's end the integrated content ends each step on
// W (c1 + c2) / 2 = 0.01 (t - 2.5) x 3, and its rate is that content's slope, 0.03 a day.
TEST_F(ContentTest, AnIntegratedContentEndsEachStepOnItUnderHeunAndRungeKutta) {
    // Placed before the loop because both nodes share the tip.
    number(container(tip_, "phosphorus"), "optimalNutrientConcentration", 4);
    number(container(tip_, "phosphorus"), "rootSegmentOptimalNutrientContent", 0);
    int i = 0;
    for (const char* method : {"Heuns", "RungeKutta4"}) {
        const std::string name = "dataPoint0000" + std::to_string(i++);
        // `i` was already raised when the name was made, so dataPoint00000 lies at -1 and
        // dataPoint00001 at -2.
        OstrelBase* n = node(name.c_str(), Coordinate(0, -1.0 * i, 0));
        // The slope is 0.075 / 7.5 = 0.01 g a day, and the first row falls on the variable's start
        // time, where the content is zero.
        table(n, "rootSegmentDryWeight", {{2.5, 0}, {10, 0.075}});
        OstrelBase* label = container(n, "phosphorus");
        number(label, "optimalNutrientConcentration", 2);
        auto* content =
            new OstrelVariable(Name("rootSegmentOptimalNutrientContent"), label,
                               "rootSegmentOptimalNutrientContent", method, Unit("umol"), 2.5);
        // The reads are unevenly spaced, so the content is checked after intervals of different
        // length. At 4.0 it is 0.03 x 1.5 = 0.045.
        for (const double t : {2.7, 3.1, 3.5, 4.0}) {
            EXPECT_NEAR(content->valueAt(t), 0.03 * (t - 2.5), 1e-12) << method << " at " << t;
            EXPECT_NEAR(content->rateAt(t), 0.03, 1e-9) << method << " at " << t;
        }
    }
}

TEST_F(NutrientStressTest, DepletionZonesAndTheSegmentsCapacity) {
    soil(Soil{}, Root{});
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0), 0, 0.04);
    OstrelBase* label = container(n, "phosphorus");
    // Diffusion alone: r = D / 2 + 2 sqrt(k t) with k = 0.01 cm2/day.
    EXPECT_NEAR(computed(label, "radiusQuorvel", "radiusDepletionZoneQuorvel4", "cm")->valueAt(1),
                0.02 + 0.2, 1e-12);
    // The mean Imax of the two ends times the surface.
    number(n, "rootSegmentSurfaceArea", 0.5, "cm2");
    number(label, "Imax", 2);
    number(container(tip_, "phosphorus"), "Imax", 4);
    // A same-named object at the tip, needed beside the computed one. The expected 1.5 is (2 + 4)
    // / 2 x 0.5 and takes nothing from this 0.
    number(container(tip_, "phosphorus"), "segmentMaxNutrientUptakeRate", 0);
    EXPECT_DOUBLE_EQ(
        computed(label, "segmentMaxNutrientUptakeRate", "segmentMaxNutrientUptakeRate")->valueAt(1),
        1.5);
    // Zones of the root's own radius at both ends hold no soil.
    const double r = 0.02;
    // The segment is 1 cm long by default, so the root's volume equals that of a zone of radius
    // 0.02. Their difference is zero up to rounding, hence the absolute tolerance.
    number(n, "rootSegmentVolume", std::numbers::pi * r * r * 1, "cm3");
    number(label, "radiusDepletionZone", r, "cm");
    number(container(tip_, "phosphorus"), "radiusDepletionZone", r, "cm");
    number(container(tip_, "phosphorus"), "rootSegmentNutrientDepletionVolume", 0, "cm3");
    EXPECT_NEAR(computed(label, "rootSegmentNutrientDepletionVolume",
                         "rootSegmentNutrientDepletionVolume", "cm3")
                    ->valueAt(1),
                0, 1e-15);
}

TEST_F(LocalResponseTest, AMissingStressFactorIsReportedBeforeTheTables) {
    // Neither the plant's factor nor the response tables exist: the factor is asked for first.
    OstrelBase* bean = origin()
                           ->getChildren()
                           .existing(Name("rootTypeParameters"))
                           ->getChildren()
                           .existing(Name("bean"));
    OstrelBase* responses =
        plain(plain(parameters_, "localResourceResponses"), "impactOn:longitudinalGrowthRate");
    text(responses, "aggregationFunction", "minimum");
    plain(plain(bean, "stressImpactFactors"), "impactOn:longitudinalGrowthRateMultiplier");
    // The nutrient container is present but empty, so the lookup gets as far as the factor itself.
    // The message must name the factor, which fixes the order of the lookups.
    plain(plant_, "phosphorus");
    number(container(tip_, "phosphorus"), "nutrientConcentrationAtTheRootSurface", 0.5);
    EXPECT_ERROR(
        computed(tip_, "longitudinalGrowthRateMultiplier", "localNutrientResponse")->valueAt(1),
        "'nutrientStressFactor'");
}

TEST_F(ContentTest, TheShootsContentAndTheWithdrawnTable) {
    // The organ and the kind come from the owner's name: shootDryWeight times
    // shootMinimalNutrientConcentration, whichever of the names chose the function.
    OstrelBase* shoot = plain(plant_, "shoot");
    // The dry weight sits on the shoot, one level above the nutrient container that holds the
    // concentrations and contents. Expected are 2 g x 3 umol/g = 6 umol and 2 x 5 = 10 umol.
    number(shoot, "shootDryWeight", 2, "g");
    OstrelBase* p = plain(shoot, "phosphorus");
    number(p, "shootMinimalNutrientConcentration", 3, "umol/g");
    number(p, "shootOptimalNutrientConcentration", 5, "umol/g");
    EXPECT_DOUBLE_EQ(
        computed(p, "shootMinimalNutrientContent", "shootMinimalNutrientContent", "umol")
            ->valueAt(1),
        6);
    EXPECT_DOUBLE_EQ(
        computed(p, "shootOptimalNutrientContent", "shootOptimalNutrientContent", "umol")
            ->valueAt(1),
        10);
    // The concentration must be per g of the content's own unit.
    OstrelBase* k = plain(shoot, "potassium");
    // A content in mmol asks for a concentration in mmol/g. The umol/g given here is refused, not
    // converted.
    number(k, "shootOptimalNutrientConcentration", 5, "umol/g");
    EXPECT_ERROR(computed(k, "shootOptimalNutrientContent", "shootOptimalNutrientContent", "mmol")
                     ->valueAt(1),
                 "in mmol/g' but it has unit 'umol/g");
    EXPECT_ERROR(computed(p, "table", "useRootClassAndNutrientSpecificTable")->valueAt(1),
                 "UseRootClassAndNutrientSpecificTable: This function is deprecated: use instead "
                 "function=\"UseParameterFromParameterSection\" for /");
}

TEST_F(NutrientStressTest, TheTipsRememberedValueAndTheUptakesDepletionZone) {
    // The value the same-named object below the growth point had when the owner was made.
    auto* atTip = new OstrelTable<double>(Name("branchMemory"), tip_, "doNothing", Unit("na"), 0, 0,
                                          "x", Unit("na"));
    atTip->set(0, 1);
    // The table rises by 1 per day, so at the owner's start, day 3, it gives 4. At day 8 it would
    // give 9, yet the memory must still return 4.
    atTip->set(10, 11);
    OstrelBase* n = node("dataPoint00001", Coordinate(0, -1, 0));
    OstrelBase* memory =
        new OstrelDerivative<double>(Name("branchMemory"), n, "BFMmemory", Unit("na"), 3);
    EXPECT_DOUBLE_EQ(memory->valueAt(3), 4);
    EXPECT_DOUBLE_EQ(memory->valueAt(8), 4);
    // The zone's radius passes on the flux density where there is one, else the uptake's.
    OstrelBase* both = container(n, "phosphorus");
    // The function hands on the value it finds without deriving a radius from it, so the sources
    // carry cm like the owner. Two distinct numbers show which source was taken.
    number(both, "rootSegmentNutrientUptake", 0.3, "cm");
    number(both, "nutrientFluxDensity", 0.7, "cm");
    EXPECT_DOUBLE_EQ(
        computed(both, "radiusZone", "radiusDepletionZoneBarberCushman", "cm")->valueAt(4), 0.7);
    OstrelBase* one = container(n, "potassium");
    number(one, "rootSegmentNutrientUptake", 0.3, "cm");
    EXPECT_DOUBLE_EQ(
        computed(one, "radiusZone", "radiusDepletionZoneBarberCushman", "cm")->valueAt(4), 0.3);
    // The same container just gave a value in cm, so the unit of the owner is the one thing that
    // makes this fail.
    EXPECT_ERROR(computed(one, "radiusInMm", "radiusDepletionZoneBarberCushman", "mm")->valueAt(4),
                 "RadiusDepletionZoneQuorvel wants 'this' in cm");
}

TEST_F(NutrientStressTest, FixationStartsAfterADay) {
    OstrelBase* bean = origin()
                           ->getChildren()
                           .existing(Name("rootTypeParameters"))
                           ->getChildren()
                           .existing(Name("bean"));
    number(plain(bean, "resources"), "relativeRelianceOnBNF", 0.25);
    OstrelBase* n = plain(plant_, "nitrate");
    auto* optimal = new OstrelVariable(Name("plantOptimalNutrientContent"), n, "testConstantRate",
                                       "Heuns", Unit("umol"), 0);
    // A constant rate of 8 makes the expected fixation easy to follow: the share of 0.25 gives 2
    // umol a day.
    number(optimal, "rate", 8);
    auto* fixation = new OstrelVariable(Name("plantNutrientFixation"), n, "bnf.V1", "ForwardEuler",
                                        Unit("umol"), 0);
    EXPECT_NEAR(fixation->valueAt(1), 0, 1e-12);
    // Of the three days only the last two count, giving 2 x 2 = 4. The tolerance of 0.4 equals a
    // fifth of a day of fixation, leaving room for the step in which it starts.
    EXPECT_NEAR(fixation->valueAt(3), 0.25 * 8 * 2, 0.25 * 8 * 0.2 + 1e-9);
}

// Each organ's content is its concentration times the organ's dry weight, whichever name the
// function is given by.
TEST_F(NutrientStressTest, ShootContentsAreConcentrationTimesDryWeight) {
    // Here the shoot hangs directly below the origin, not below the plant. The three weights
    // differ, so taking the wrong organ's weight would show: stem 2 x 4 = 8, leaf 3 x 5 = 15,
    // shoot 5 x 6 = 30.
    OstrelBase* shoot = plain(origin(), "shoot");
    number(shoot, "stemDryWeight", 2, "g");
    number(shoot, "leafDryWeight", 3, "g");
    number(shoot, "shootDryWeight", 5, "g");
    OstrelBase* nitrate = plain(shoot, "nitrate");
    const struct {
        const char* name;
        double concentration, expected;  // umol/g, umol
    } cases[] = {{"stemOptimal", 4, 8}, {"leafOptimal", 5, 15},    {"shootOptimal", 6, 30},
                 {"stemMinimal", 1, 2}, {"leafMinimal", 0.5, 1.5}, {"shootMinimal", 2, 10}};
    for (const auto& c : cases) {
        // The same string serves as object name and function name. The matching concentration is
        // added before the content is evaluated, and earlier organs' entries stay beside it in the
        // same container.
        const std::string content = std::string(c.name) + "NutrientContent";
        number(nitrate, std::string(c.name) + "NutrientConcentration", c.concentration, "umol/g");
        OstrelBase* made = computed(nitrate, content.c_str(), content.c_str(), "umol");
        EXPECT_DOUBLE_EQ(made->valueAt(1), c.expected) << content;
    }
}

}  // namespace
}  // namespace ostrel
