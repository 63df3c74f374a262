/*
 * Tests the derivatives that add up or average a shoot quantity over the plants of a field, and
 * the one that counts tillers. The plants are siblings of the derivative below field_, and their
 * values lie at plantPosition/shoot, so an evaluation has to go through the field's children and
 * down each plant. Results are checked just before and exactly at the times when plants or tillers
 * begin.
 */
#include <cmath>

#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

class PlantSums : public TreeTest {
protected:
    void addPlant(const char* name, Time planted, double leafArea) {
        OstrelBase* p = plain(field_, name);
        // The plant object is not given this time as its start, so the sums depend on the
        // plantingTime child.
        number(p, "plantingTime", planted, "day");
        auto* seed = new OstrelConstant<Coordinate>(Name("plantPosition"), p, 0, 0);
        number(plain(seed, "shoot"), "leafArea", leafArea, "cm2");
    }
    OstrelDerivative<double>* sum(const char* name, const char* function) {
        return new OstrelDerivative<double>(Name(name), field_, function, Unit("cm2"), 0);
    }

    // The base class is constructed before this initialiser runs, so origin() is ready to take the
    // field.
    OstrelBase* field_ = plain(origin(), "field");
};

TEST_F(PlantSums, SumAndMeanCountPlantsFromTheirPlantingTime) {
    addPlant("maize_1_1", 1, 2);
    addPlant("maize_1_2", 5, 4);
    plain(field_, "environment");                             // no planting time: not a plant
    auto* total = sum("leafArea", "meanOverAllPlantShoots");  // the name decides: a sum
    auto* mean = sum("meanLeafArea", "sumOverAllPlantShoots");
    auto* named = sum("average", "sumOverAllPlantShoots");
    // The text child "name" takes precedence over the object's own name: "average" alone would not
    // ask for a mean of leafArea.
    text(named, "name", "meanLeafArea");
    const struct {
        Time t;
        // The planting day itself counts: at 4.9 only the first plant adds its 2, at 5 the sum is
        // 2 + 4 = 6 and the mean 3.
        double sum, mean;
    } cases[] = {{0.5, 0, 0}, {1, 2, 2}, {4.9, 2, 2}, {5, 6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_DOUBLE_EQ(total->valueAt(c.t), c.sum);
        // Before any plant is planted the mean is 0, not 0/0.
        EXPECT_DOUBLE_EQ(mean->valueAt(c.t), c.mean);
        EXPECT_DOUBLE_EQ(named->valueAt(c.t), c.mean);
    }
}

TEST_F(PlantSums, AShootQuantityInAnotherUnitIsRefused) {
    addPlant("maize_1_1", 0, 2);
    auto* wrong = new OstrelDerivative<double>(Name("leafArea"), field_, "sumOverAllPlantShoots",
                                               Unit("m2"), 0);
    // Areas in cm2 are not converted to m2; the mismatch is reported at evaluation and names the
    // plant.
    EXPECT_ERROR(wrong->valueAt(1),
                 "SumOverPlantShoot: Unit checking failed for 'leafArea' "
                 "with unit m2 while plant 'maize_1_1' has unit cm2");
}

TEST_F(PlantSums, TillersAreCountedFromTheirStart) {
    OstrelBase* p = plain(origin(), "plant");
    OstrelBase* tillers = plain(p, "tillers");
    for (const Time start : {13.0, 16.0, 19.0}) {
        plain(tillers, ("tiller" + std::to_string(int(start))).c_str(), start);
    }
    auto* count = new OstrelDerivative<double>(Name("count"), p, "numberOfTillers", Unit("na"), 0);
    // The first entry fixes the pair type for the others. A tiller counts from its very start: 13
    // gives 1, and 18 gives 2 because the third starts at 19.
    for (const auto& [t, n] : {std::pair{12.0, 0}, {13.0, 1}, {18.0, 2}, {19.0, 3}}) {
        EXPECT_EQ(count->valueAt(t), n) << t;
    }
}

}  // namespace
}  // namespace ostrel
