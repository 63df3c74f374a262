/*
 * Tests the generators that turn a planting scheme into a field of plants, a plant into a
 * seedling, and a shoot into tillers with nodal roots. Each test completes the tree from PlantTest
 * with its own parameters and then asks a child list for its objects, which sets the generators
 * going. Parameters therefore have to stand before the first such lookup. The checks cover names,
 * start times and positions of what was made, and what planting writes back into the soil box and
 * the parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlantFixture.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

class PlantingTest : public PlantTest {
protected:
    /// A planting scheme below "environment" and a field object that plants it.
    OstrelBase* scheme(double rowSpacing, double inRow, int rows, int perRow,
                       const char* direction) {
        OstrelBase& environment = at(*origin(), "environment");
        // Without corners the planting has to work out a default box. A test that wants a given
        // box must add its corners after this call. Deleting a corner that is not there does
        // nothing.
        delete dimensions_->getChildren().existing(Name("minCorner"));
        delete dimensions_->getChildren().existing(Name("maxCorner"));
        OstrelBase* s = plain(&environment, "plantingScheme");
        number(s, "rowSpacing", rowSpacing, "cm");
        number(s, "inTheRowSpacing", inRow, "cm");
        number(s, "plantingDepth", -3, "cm");
        number(s, "plantingTime", 0, "day");
        text(s, "plantType", "bean");
        integer(s, "numberOfRows", rows);
        integer(s, "numberOfPlantsInTheRow", perRow);
        number(s, "profileDepth", -150, "cm");
        text(s, "rowDirection", direction);
        OstrelBase* field = plain(origin(), "field");
        // Nothing is planted yet; the scheme is read when a test asks this list for plants.
        field->getChildren().setFunctionPointer("fieldPlanting");
        return field;
    }
};

TEST_F(PlantingTest, AFieldIsAGridCentredInTheBoxWithDefaultCorners) {
    struct Case {
        const char* direction;
        int rows, perRow;
        double xs[5];
        double zs[5];
        int nx, nz;
        // Three rows give (3 - 1) / 2 = 1 spacing and a half, 1.5 * 60 = 90. Two rows give 1 / 2 =
        // 0 and a half, 0.5 * 60 = 30, and a box from -30 to 30 has room for the single row at 0.
        double lowX, lowZ;  // default corner: (n - 1) / 2 spacings and a half, truncated
    };
    // 3 rows 60 cm apart of 5 plants 20 cm apart; "x" exchanges the axes; 2 rows give one.
    const Case cases[] = {{"z", 3, 5, {-60, 0, 60}, {-40, -20, 0, 20, 40}, 3, 5, -90, -50},
                          {"x", 3, 5, {-40, -20, 0, 20, 40}, {-60, 0, 60}, 5, 3, -50, -90},
                          {"y", 3, 5, {-60, 0, 60}, {-40, -20, 0, 20, 40}, 3, 5, -90, -50},
                          {"z", 2, 5, {0}, {-40, -20, 0, 20, 40}, 1, 5, -30, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.rows));
        // Both names are used again in each case, so the previous field and scheme go first. In
        // the first case there are none, and deleting null does nothing.
        delete origin()->getChildren().existing(Name("field"));
        delete at(*origin(), "environment").getChildren().existing(Name("plantingScheme"));
        OstrelBase* field = scheme(60, 20, c.rows, c.perRow, c.direction);
        std::vector<OstrelBase*> plants;
        // The scheme's planting time is 0, so asking at 0 already yields the whole grid.
        field->getChildren().getAll(plants, 0);
        ASSERT_EQ(static_cast<int>(plants.size()), c.nx * c.nz);
        for (int i = 0; i < c.nx; ++i) {
            for (int j = 0; j < c.nz; ++j) {
                // Numbers in a name start at 1 and follow the axes, x before z, whichever way the
                // rows run: the plant at x = -60, z = -20 of the first case is "bean_1_2".
                const std::string name =
                    "bean_" + std::to_string(i + 1) + "_" + std::to_string(j + 1);
                OstrelBase* p = field->getChildren().existing(Name(name));
                ASSERT_NE(p, nullptr) << name;
                const Coordinate seed = at(*p, "plantPosition").absolutePositionAt(0);
                EXPECT_EQ(seed, Coordinate(c.xs[i], -3, c.zs[j])) << name;
            }
        }
        // Each plant becomes a seedling.
        EXPECT_NE(at(*plants.front(), "plantPosition").getChildren().existing(Name("primaryRoot")),
                  nullptr);
        // Planting writes the area per plant into the shoot parameters: 60 * 20 = 1200 cm2, the
        // same for both row directions.
        const double area = at(*parameters_, "shoot/areaPerPlant").valueAt(0);
        EXPECT_EQ(area, 1200);
        // Removed so that the next case cannot pass on the value left by this one.
        delete at(*parameters_, "shoot").getChildren().existing(Name("areaPerPlant"));
        Coordinate low, high;
        at(*dimensions_, "minCorner").get(low);
        at(*dimensions_, "maxCorner").get(high);
        EXPECT_EQ(low, Coordinate(c.lowX, -150, c.lowZ));
        // The box is symmetric in x and z, while its top stays at the surface, y = 0.
        EXPECT_EQ(high, Coordinate(-c.lowX, 0, -c.lowZ));
    }
    // Of the four cases just "y" is an unknown direction; it is planted like "z" and warns once.
    EXPECT_EQ(warningCount("Assuming z"), 1);
}

TEST_F(PlantingTest, ASpacingOfZeroOrOneThatPlantsMillionsIsRefused) {
    // A row spacing of 0 is refused even for a single plant.
    OstrelBase* field = scheme(0, 20, 1, 1, "z");
    EXPECT_ERROR(field->getChildren().getFirst(0),
                 "spacings in '/origin/environment/plantingScheme'");
    // The field and the scheme are removed so that the second scheme can take the same names.
    delete field;
    delete at(*origin(), "environment").getChildren().existing(Name("plantingScheme"));
    // Within a given box, 1e-300 cm would plant for ever.
    field = scheme(20, 1e-300, 3, 5, "z");
    // Added after scheme(), which deletes the corners. The box is 60 cm wide, so a spacing of
    // 1e-300 would ask for about 6e301 plants in a row.
    new OstrelConstant<Coordinate>(Name("minCorner"), dimensions_, Coordinate(-30, -40, -30), 0);
    new OstrelConstant<Coordinate>(Name("maxCorner"), dimensions_, Coordinate(30, 0, 30), 0);
    EXPECT_ERROR(field->getChildren().getFirst(0),
                 "FieldPlanting: the spacings in '/origin/environment/plantingScheme' put more "
                 "than 1000000 plants in the soil box");
}

TEST_F(PlantingTest, ASeedlingAsksThePrimaryRootsBranchListAtItsOwnStartNotAtPlanting) {
    // Declared from day 0 but planted on day 5; the branch entries begin on day 3.
    OstrelBase* plantObject = plain(origin(), "declared", 0);
    plantObject->getChildren().setFunctionPointer("seedling");
    // plantBean would start the plant on its planting day; here the start, 0, and the planting, 5,
    // must differ.
    number(plantObject, "plantingTime", 5, "day");
    text(plantObject, "plantType", "bean");
    position(plantObject, "plantPosition", Coordinate(0, -2, 0));
    for (const char* parent : {"primaryRoot", "hypocotyl"}) {
        OstrelBase* list = section(parent)->getChildren().existing(Name("branchList"));
        // Day 3 lies between the two, so whether the entry is found tells at which time a list was
        // asked.
        plain(list, "lateral", 3);
    }
    plantObject->getChildren().getFirst(0);
    OstrelBase& primary = at(*plantObject, "plantPosition/primaryRoot");
    EXPECT_EQ(primary.getStartTime(), 5);
    // On day 0 the primary root's list has no entry yet, so no branch is made, although one exists
    // by the root's start on day 5. The hypocotyl does get its lateral.
    EXPECT_EQ(at(primary, "branches").getChildren().size(), 0u);
    EXPECT_NE(at(*plantObject, "plantPosition/hypocotyl/branches")
                  .getChildren()
                  .existing(Name("lateral")),
              nullptr);
}

// tillerFormation adds the tillers; on each, tillerDevelopment forms its nodal roots.
TEST_F(PlantingTest, TillersFormOnARingAtTheSurfaceAndEachFormsItsNodalRoots) {
    // Tillers follow the planting on day 10 at 3-day steps: 13, 16, then 19. The diameter of 2
    // puts them on a ring of radius 1.
    OstrelBase* shoot = section("shoot");
    number(shoot, "timeDelayBetweenTillers", 3, "day");
    number(shoot, "crownDiameter", 2, "cm");
    OstrelBase* entry = branchEntry("hypocotyl", "nodalrootsOfTillers");
    text(entry, "objectGeneratorClassToUse", "rootBranchesOfTillers");
    number(entry, "branchingDelay", 2, "day");
    plain(parameters_, "nodalrootsOfTillers");
    // The new class needs its section first, and then a branchList in it like the other root
    // classes.
    plain(section("nodalrootsOfTillers"), "branchList");
    // Set up in the template before the bean is planted, because the plant's own shoot is expected
    // to have these tillers.
    OstrelBase* tillersTemplate = plain(&at(*origin(), "shootTemplate"), "tillers");
    tillersTemplate->getChildren().setFunctionPointer("tillerFormation");
    OstrelBase* bean = plantBean("bean1", 10, Coordinate(0, -5, 0));
    OstrelBase& nodal = at(*bean, "plantPosition/hypocotyl/branches/nodalrootsOfTillers");
    std::vector<OstrelBase*> roots;
    // Asking the nodal roots up to 16 must also bring forth the tillers they grow on; the third,
    // due on day 19, is not among them.
    nodal.getChildren().getAll(roots, 16);
    OstrelBase& tillers = at(*bean, "plantPosition/shoot/tillers");
    ASSERT_EQ(tillers.getChildren().size(), 2u);
    EXPECT_EQ(at(tillers, "tiller1").getStartTime(), 13);
    EXPECT_EQ(at(tillers, "tiller2").getStartTime(), 16);
    const Coordinate first = at(tillers, "tiller1").absolutePositionAt(16);
    // The point is at distance sqrt(0.5 + 0.5) = 1 from the axis and at y = 0, though the seed
    // lies at -5.
    EXPECT_TRUE(near(first, Coordinate(-std::sqrt(0.5), 0, -std::sqrt(0.5))));
    // Nodal roots 2 days apart from each tiller's start, each made one delay ahead; tiller2,
    // born at 16, forms its first only when asked later.
    std::vector<OstrelBase*> all;
    nodal.getChildren().getAll(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->getName(), "tiller1.nodal1");
    EXPECT_EQ(all[0]->getStartTime(), 15);
    EXPECT_EQ(all[1]->getName(), "tiller1.nodal2");
    // 13 + 2 = 15 and 15 + 2 = 17: the second root is listed although its start lies beyond the 16
    // asked for.
    EXPECT_EQ(all[1]->getStartTime(), 17);
    nodal.getChildren().getAll(all, 16.5);
    const OstrelBase* third = nodal.getChildren().existing(Name("tiller2.nodal1"));
    ASSERT_NE(third, nullptr);
    // One delay after tiller2's start: 16 + 2 = 18.
    EXPECT_EQ(third->getStartTime(), 18);
    EXPECT_EQ(at(*all[0], "rootType").textAt(15), "nodalrootsOfTillers");
}

}  // namespace
}  // namespace ostrel
