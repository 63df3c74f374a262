#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "NutrientFixture.h"
#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

class MichaelisMentenTest : public NutrientTree {
protected:
    /// A node whose root surface holds `surface` (umol/cm3) falling by `fall` per day, with
    /// Imax 2, Km 1, Cmin 0 and a diameter of 1/pi cm, so that the surface per cm is 1 cm2.
    OstrelVariable* uptakeAt(const char* nodeName, double surface, double fall,
                             const char* unit = "umol/cm", double segment = 1) {
        OstrelBase* n = node(nodeName, Coordinate(0, -1, 0), 0, 1 / std::numbers::pi, segment);
        OstrelBase* label = plain(n, "phosphorus");
        number(label, "Imax", 2, "umol/cm2/day");
        number(label, "Km", 1, "umol/ml");
        number(label, "Cmin", 0, "umol/ml");
        auto* cs =
            new OstrelTable<double>(Name("nutrientConcentrationAtTheRootSurface"), label,
                                    "doNothing", Unit("umol/cm3"), 0, 0, "time", Unit("day"));
        cs->set(0, surface);
        cs->set(100, surface - 100 * fall);
        OstrelBase* tipLabel = container(tip_, "phosphorus");
        if (!tipLabel->getChildren().existing(Name("rootSegmentNutrientUptake"))) {
            number(tipLabel, "rootSegmentNutrientUptake", 0, unit);
        }
        return new OstrelVariable(Name("rootSegmentNutrientUptake"), label,
                                  "michaelis_menten_nutrient_uptake", "RungeKutta4", Unit(unit), 0);
    }
};

// F = S Imax d / (d + Km) with S = 1 and d = 1 - 0.1 t integrates to
// 2 (t + 10 ln(1 - 0.05 t)).
TEST_F(MichaelisMentenTest, CumulativeUptakeIsTheIntegralOfTheKinetics) {
    OstrelVariable* u = uptakeAt("dataPoint00001", 1, 0.1);
    for (double t : {1.0, 3.0, 5.0}) {
        EXPECT_NEAR(u->valueAt(t), 2 * (t + 10 * std::log(1 - 0.05 * t)), 1e-6) << t;
    }
}

TEST_F(MichaelisMentenTest, RatesPerCmAndPerSegment) {
    OstrelVariable* perCm = uptakeAt("dataPoint00001", 1, 0);
    EXPECT_DOUBLE_EQ(perCm->rateAt(1), 1);
    OstrelVariable* first = uptakeAt("dataPoint00000", 1, 0);
    EXPECT_DOUBLE_EQ(first->rateAt(1), 0);  // the first node takes nothing up
}

TEST_F(MichaelisMentenTest, ASegmentOfTwoCmTakesUpTwice) {
    OstrelVariable* u = uptakeAt("dataPoint00001", 1, 0, "umol", 2);
    EXPECT_DOUBLE_EQ(u->rateAt(1), 2);
}

TEST_F(MichaelisMentenTest, TheSoilWaterCapsTheFlux) {
    OstrelVariable* u = uptakeAt("dataPoint00001", 1, 0);
    number(u->getParent(2), "volumetricWaterContentAtTheRootSurface", 0.25, "cm3/cm3");
    EXPECT_DOUBLE_EQ(u->rateAt(1), 0.5);
}

TEST_F(MichaelisMentenTest, NothingBelowCminAndNoOtherUnits) {
    OstrelVariable* u = uptakeAt("dataPoint00001", -0.5, 0);
    EXPECT_DOUBLE_EQ(u->rateAt(1), 0);
    OstrelVariable* grams = uptakeAt("dataPoint00002", 1, 0, "g");
    EXPECT_ERROR(grams->rateAt(1), "MichaelisMenten: unknown unit g. Expected umol or umol/cm");
}

}  // namespace
}  // namespace ostrel
