/*
 * Builds roots that grow straight at a known speed and compares what the root, segment and plant
 * functions return with lengths, areas, volumes and weights worked out by hand. A test first sets
 * up the tree (roots, laterals, extra template objects, constants on the tip) and then asks an
 * object for its value at a time. That order matters, since nodes take their objects from the
 * template and a tip constant must be in place before a segment is evaluated against it. The plant
 * totals are tried both on a growing root and on trees made only of constants, so the expected
 * sums can be read from the setup.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "StraightRoots.h"
#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

constexpr double pi = std::numbers::pi;
// A relative bound: most tests multiply it by the expected size, and where it stands alone the
// values compared are well below 1.
constexpr double tolerance = 1e-12;

class Totals : public StraightRoots {};

TEST_F(Totals, StraightRootsGiveTheCylinderFormulas) {
    OstrelBase* primary = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    OstrelBase* group = plain(&primary->getChildren().get(Name("branches"), anyTime), "lateral");
    OstrelBase* lateral = straightRoot(group, "lateral_1", "lateral", 1, {2, 0, 0}, true);
    for (const Time t : {3.0, 4.25}) {
        SCOPED_TRACE(t);
        // At day 3 the primary has 3 cm and the lateral, started at day 1, has 4 cm. Day 4.25
        // gives 4.25 and 6.5 cm and falls between two half-day steps, so the newest piece of each
        // root is partly grown.
        const double main = t, side = 2 * (t - 1);  // cm grown
        const struct {
            const char* total;
            double primary, lateral;
        } cases[] = {
            {"Length", main, side},
            {"SurfaceArea", pi * diameter * main, pi * lateralDiameter * side},
            {"Volume", pi * diameter * diameter / 4 * main,
             pi * lateralDiameter * lateralDiameter / 4 * side},
            {"DryWeight", density * pi * diameter * diameter / 4 * main,
             density * pi * lateralDiameter * lateralDiameter / 4 * side},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.total);
            const std::string root = std::string("root") + c.total;
            const std::string system = std::string("rootSystem") + c.total;
            // Both roots share one bound, set by the larger value. At day 3 that is the lateral
            // for length (4 against 3 cm) but the primary for surface, 0.05 x 3 against 0.02 x 4
            // times pi.
            const double scale = std::max(c.primary, c.lateral);
            EXPECT_NEAR(value(primary, root.c_str(), t), c.primary, tolerance * scale);
            EXPECT_NEAR(value(lateral, root.c_str(), t), c.lateral, tolerance * scale);
            // The system total of the primary takes in its branch: 3 + 4 = 7 cm of length at day
            // 3, while its own total above stays at 3.
            EXPECT_NEAR(value(primary, system.c_str(), t), c.primary + c.lateral,
                        tolerance * scale);
        }
    }
}

TEST_F(Totals, EveryNameOfARootAndARootSystemTotalAddsAlike) {
    const Time t = 3;
    const double main = t, side = 2 * (t - 1);  // cm grown
    struct Case {
        const char* root;
        const char* rootTotal;
        const char* systemTotal;
    };
    // Although some of these names speak of rates or nutrients, each is put on plain lengths here
    // and must return the same 3 and 7 cm as the ordinary totals.
    for (const Case c : {Case{"first", "rootTotalRates", "rootSystemTotalRates"},
                         Case{"second", "rootNutrientTotal", "rootSystemNutrientTotal"}}) {
        // Each pass hangs a root of its own name below the same seed, so the system total of the
        // second must not pick up the first.
        OstrelBase* parent =
            straightRoot(seed_, c.root, "primaryRoot", 0, {0, -1, 0}, c.rootTotal, c.systemTotal);
        OstrelBase* group = plain(&parent->getChildren().get(Name("branches"), anyTime), "lateral");
        // The lateral keeps the fixture's ordinary totals; only the parent's run under the names
        // being tried.
        straightRoot(group, "lateral_1", "lateral", 1, {2, 0, 0});
        EXPECT_NEAR(value(parent, "rootLength", t), main, tolerance * main) << c.rootTotal;
        EXPECT_NEAR(value(parent, "rootSystemLength", t), main + side, tolerance * (main + side))
            << c.systemTotal;
    }
}

TEST_F(Totals, ASegmentGrowsUntilTheNextNodeAndKeepsItsLengthAfter) {
    OstrelBase* root = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    // The root is evaluated at day 3 first, and the seven nodes counted below are those of a root
    // grown that far.
    EXPECT_DOUBLE_EQ(value(root, "rootLength", 3), 3);
    Database& nodes = root->getChildren().get(Name("dataPoints"), anyTime).getChildren();
    ASSERT_EQ(nodes.size(), 7u);  // one at every half day, 0 to 3
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // Node names carry five digits, so the four fixed zeros are right only while k has a
        // single digit.
        OstrelBase* node = &nodes.get(Name("dataPoint0000" + std::to_string(k)), anyTime);
        EXPECT_DOUBLE_EQ(value(node, "rootLength2Base", 3), 0.5 * k);
        // Node 6 was set at day 3, on the tip itself, so nothing has grown beyond it yet. The six
        // before it hold 0.5 cm each, which makes up the 3 cm of the root.
        EXPECT_DOUBLE_EQ(value(node, "rootSegmentLength", 3), k < 6 ? 0.5 : 0);
    }
    // Asked later for a time before the next node, the first segment still grows with the tip.
    OstrelBase* first = nodes.getFirst();
    EXPECT_DOUBLE_EQ(value(first, "rootSegmentLength", 0.25), 0.25);
    // At exactly half a day the tip stands on the second node and the segment has its final
    // length.
    EXPECT_DOUBLE_EQ(value(first, "rootSegmentLength", 0.5), 0.5);

    // A segment's object leads on to the one that ends it: the tip's object until the next node
    // exists, and that node's object from day 0.5 on, the moment itself included.
    OstrelBase& segment = first->getChildren().get(Name("rootSegmentLength"), anyTime);
    OstrelBase* tipObject = root->getChildren().getPath("growthpoint/rootSegmentLength", anyTime);
    OstrelBase* secondObject = nodes.get(Name("dataPoint00001"), anyTime)
                                   .getChildren()
                                   .existing(Name("rootSegmentLength"));
    // The times run out of order on purpose of the check: the answer must follow from the time
    // asked for, not from the question before.
    for (const Time t : {3.0, 0.4, 0.5, 0.0}) {
        EXPECT_EQ(segment.followChain(t), t >= 0.5 ? secondObject : tipObject) << t;
    }
}

TEST_F(Totals, SteleAndCortexVolumesAndTheTissueDensityOfASegment) {
    // A cortex of 0.4 of the diameter leaves a stele 0.6 x 0.05 cm thick.
    number(origin()->getChildren().getPath("rootTypeParameters/maize/primaryRoot", anyTime),
           "initialCorticalDiameter", 0.4);
    const struct {
        const char* name;
        const char* function;
        const char* unit;
    } objects[] = {{"rootDiameterSteel", "steelDiameter", "cm"},
                   {"rootSegmentVolumeSteel", "rootSegmentVolumeSteel", "cm3"},
                   {"rootSegmentVolumeCortex", "rootSegmentVolumeCortex", "cm3"},
                   {"rootSegmentSpecificWeight", "rootSegmentSpecificWeight", "g/cm3"}};
    // These go into the template before the root is built, because the nodes get their objects
    // from it.
    for (const auto& o : objects) {
        new OstrelDerivative<double>(Name(o.name), nodeTemplate(), o.function, Unit(o.unit), 0);
    }
    OstrelBase* root = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    OstrelBase& tip = root->getChildren().get(Name("growthpoint"), anyTime);
    const double stele = 0.6 * diameter;  // cm
    // The tip gets objects of the same names as the nodes' for these three. Its stele of 0.03 cm
    // equals that of the nodes, so the stele is a cylinder, and its volumes are zero because no
    // segment lies beyond the tip.
    number(&tip, "rootDiameterSteel", stele, "cm");
    number(&tip, "rootSegmentVolumeSteel", 0, "cm3");
    number(&tip, "rootSegmentVolumeCortex", 0, "cm3");
    OstrelBase* node = root->getChildren().getPath("dataPoints/dataPoint00000", 3);
    const double length = 0.5;  // cm, the first segment at day 3
    EXPECT_NEAR(value(node, "rootDiameterSteel", 3), stele, tolerance);
    EXPECT_NEAR(value(node, "rootSegmentVolumeSteel", 3), pi * stele * stele / 4 * length,
                tolerance);
    // The cortex is the ring around the stele: 0.05² - 0.03² = 0.0016 cm² times pi / 4, over 0.5
    // cm of length.
    EXPECT_NEAR(value(node, "rootSegmentVolumeCortex", 3),
                pi * (diameter * diameter - stele * stele) / 4 * length, tolerance);
    EXPECT_DOUBLE_EQ(value(node, "rootSegmentSpecificWeight", 3), density);
    // The dry weight counts the full cross-section, stele and cortex together, at the one tissue
    // density.
    EXPECT_NEAR(value(node, "rootSegmentDryWeight", 3),
                density * pi * diameter * diameter / 4 * length, tolerance);
}

// The radius at the node is 0.025 cm. Tips that differ from it by 0.0005 or 0.0009 cm still give a
// cylinder of the node's own radius; a difference of 0.001 cm already gives a cone, whether the
// root narrows or widens.
TEST_F(Totals, ATruncatedConeBetweenTheNodeAndTheTipDiameters) {
    const double r1 = diameter / 2, length = 0.25;
    const struct {
        double r2;
        bool cylinder;
    } cases[] = {{r1 + 0.0005, true},
                 {r1 - 0.0009, true},
                 {0.015, false},
                 {0.035, false},
                 {r1 + 0.001, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r2);
        // All five roots hang below the same seed, so each needs its own name.
        const std::string name = "root" + std::to_string(n++);
        OstrelBase* root = straightRoot(seed_, name.c_str(), "primaryRoot", 0, {0, -1, 0});
        auto* tipDiameter = dynamic_cast<OstrelConstant<double>*>(
            root->getChildren().getPath("growthpoint/rootDiameter", anyTime));
        // The tip's diameter is a constant and is changed before anything is evaluated, so the
        // first segment runs from 0.05 cm at the node to this value at the tip.
        tipDiameter->value() = 2 * c.r2;
        // At day 0.25 the second node does not exist yet, so the segment ends at the tip and is
        // 0.25 cm long.
        OstrelBase* node = root->getChildren().getPath("dataPoints/dataPoint00000", 0.25);
        // Ordering the radii lets one formula serve narrowing and widening. For a tip radius of
        // 0.015, R = 0.025 and r = 0.015, so the slant height is hypot(0.25, 0.01).
        const double R = std::max(r1, c.r2), r = std::min(r1, c.r2);
        // Only the mantle counts as surface; the end faces, which lie inside the root, are left
        // out.
        const double surface =
            c.cylinder ? 2 * pi * r1 * length : pi * (R + r) * std::hypot(length, R - r);
        const double volume =
            c.cylinder ? pi * r1 * r1 * length : pi * length * (R * R + R * r + r * r) / 3;
        EXPECT_NEAR(value(node, "rootSegmentSurfaceArea", 0.25), surface, 1e-13);
        EXPECT_NEAR(value(node, "rootSegmentVolume", 0.25), volume, 1e-15);
    }
}

TEST_F(Totals, ProfilesDensityAndRootingDepthOfAStraightRoot) {
    OstrelBase* root = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    // Nodes at y = 0, -0.5, ..., -5 at t = 5, each with 0.5 cm of segment but the newest.
    auto* layer =
        new OstrelDerivative<double>(Name("layer"), origin(), "rootLengthProfile", Unit("cm"), 0);
    // The nodes at -1, -1.5 and -2 each add their whole 0.5 cm. A segment belongs to the depth of
    // its upper node, so the one from -2 counts in full though it runs on to -2.5, below the
    // layer.
    number(layer, "y1", -2);
    number(layer, "y2", -1);
    EXPECT_DOUBLE_EQ(layer->valueAt(5), 1.5);  // nodes on both bounds count

    auto* lengthDensity = new OstrelDerivative<double>(Name("density"), origin(),
                                                       "rootLengthDensity", Unit("cm/cm3"), 0);
    auto* centre = new OstrelConstant<Coordinate>(Name("location"), lengthDensity, 0, 0);
    centre->value() = Coordinate(0, -2.2, 0);
    // The nodes at -2 and -2.5 are 0.2 and 0.3 cm from the centre; those at -1.5 and -3 are 0.7
    // and 0.8 cm away and drop out. Two segments of 0.5 cm give the 1 cm that is divided by the
    // sphere's volume.
    number(lengthDensity, "radius", 0.6);
    // Within 0.6 cm of y = -2.2: the nodes at -2 and -2.5.
    EXPECT_NEAR(lengthDensity->valueAt(5), 1.0 / (4.0 / 3 * pi * 0.6 * 0.6 * 0.6), 1e-12);

    auto* depth = new OstrelDerivative<double>(Name("D95"), root, "D95", Unit("cm"), 0);
    // 5 % of 5 cm is 0.25 cm: the deepest full segment (from y = -4.5) holds it, so 95 % lies
    // above the node at -4.
    EXPECT_DOUBLE_EQ(depth->valueAt(5), -4);
    number(depth, "threshold", 1);
    // The parent here has no nodes of its own, only a root length of 5 cm to measure the threshold
    // against. With a threshold of 1 the whole length must lie above the result, which is then the
    // newest node at -5.
    auto* deepest =
        new OstrelDerivative<double>(Name("D95"), plain(origin(), "other"), "D95", Unit("cm"), 0);
    number(deepest, "threshold", 1);
    number(deepest->getParent(), "rootLength", 5, "cm");
    EXPECT_DOUBLE_EQ(deepest->valueAt(5), -5);

    // Root length at and below a solute's depth, "soil/<parent's name>/D90", bound included:
    // the nodes at -3.5, -4 and -4.5 hold 0.5 cm each, the newest at -5 none.
    struct Case {
        const char* solute;
        double front;     // cm
        double expected;  // cm
    };
    OstrelBase* soil = plain(origin(), "soil");
    // The front at -3 falls exactly on a node, which counts, so four segments give 2 cm. The front
    // at -6 lies below the whole root and gives 0 rather than an error.
    for (const Case c : {Case{"nitrate", -3.2, 1.5}, Case{"phosphate", -3, 2}, Case{"k", -6, 0}}) {
        number(plain(soil, c.solute), "D90", c.front, "cm");
        auto* below = new OstrelDerivative<double>(Name("rootsBelow"), plain(origin(), c.solute),
                                                   "rootsBelowD95Solute", Unit("cm"), 0);
        EXPECT_DOUBLE_EQ(below->valueAt(5), c.expected) << c.solute;
    }
}

TEST_F(Totals, PlantTotalAddsRootSystemsLeavesAndStems) {
    OstrelBase* primary = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    OstrelBase* hypocotyl = plain(seed_, "hypocotyl");
    number(hypocotyl, "rootSystemLength", 1.5, "cm");
    OstrelBase* shoot = plain(seed_, "shoot");
    number(shoot, "leafLength", 10, "cm");
    number(shoot, "stemLength", 20, "cm");
    plain(origin()->getChildren().getPath("rootTypeParameters/maize", anyTime), "resources");
    (void)primary;
    // At day 2 the primary has grown 2 cm. With the hypocotyl's 1.5 cm the roots have 3.5 cm, the
    // shoot has 10 + 20 = 30 cm, and the plant has 33.5 cm.
    const struct {
        const char* name;
        double expected;
    } cases[] = {{"plantLength", 2 + 1.5 + 30}, {"rootLength", 3.5}, {"shootLength", 30}};
    // The other names of the function are the same total: the owner's name decides.
    const char* functions[] = {"plantTotal",
                               "plantTotalRates",
                               "plantTotalRootFraction",
                               "plantTotalShootFraction",
                               "plantTotalRatesRootFraction",
                               "plantTotalRatesShootFraction",
                               "plantTotalForNutrients"};
    for (const char* function : functions) {
        for (const auto& c : cases) {
            auto* total =
                new OstrelDerivative<double>(Name(c.name), plant_, function, Unit("cm"), 0);
            // The start of the object's own name picks the organs: "rootLength" on the plant means
            // all its root systems, not one root.
            EXPECT_DOUBLE_EQ(total->valueAt(2), c.expected) << function << " " << c.name;
            // Removed at once, so that the next function can take the same name below the plant.
            delete total;
        }
    }
    // Every name of the plant total makes the same total; none computes a fraction. Each
    // sums a plant of constants: root systems of 2 and 1.5 cm, leaves of 10 and stems of 20.
    for (const char* function :
         {"plantTotalForNutrients", "plantTotalRootFraction", "plantTotalShootFraction",
          "plantTotalRates", "plantTotalRatesRootFraction", "plantTotalRatesShootFraction"}) {
        // Each function gets a separate plant, named after it, so no total sees the organs of
        // another.
        OstrelBase* other = plain(origin(), function);
        text(other, "plantType", "maize");
        // The organs hang below the plant's position, not directly below the plant.
        auto* organs = new OstrelConstant<Coordinate>(Name("plantPosition"), other, 0, 0);
        number(plain(organs, "primaryRoot"), "rootSystemLength", 2, "cm");
        number(plain(organs, "hypocotyl"), "rootSystemLength", 1.5, "cm");
        OstrelBase* otherShoot = plain(organs, "shoot");
        number(otherShoot, "leafLength", 10, "cm");
        number(otherShoot, "stemLength", 20, "cm");
        auto* total =
            new OstrelDerivative<double>(Name("plantLength"), other, function, Unit("cm"), 0);
        EXPECT_DOUBLE_EQ(total->valueAt(2), 2 + 1.5 + 30) << function;
    }
    // "leafLength" starts with none of plant, shoot and root. The object can still be made; the
    // error comes when its value is asked for.
    auto* wrong =
        new OstrelDerivative<double>(Name("leafLength"), plant_, "plantTotal", Unit("cm"), 0);
    EXPECT_ERROR(wrong->valueAt(2), "PlantTotal: name should start with plant/shoot/root for");
}

TEST_F(Totals, TheCircumferenceIsPiTimesTheDiameter) {
    OstrelBase* segment = plain(origin(), "segment");
    number(segment, "rootDiameter", 0.25, "cm");
    // The circumference reads the diameter that stands beside it in the same segment, so no root
    // or node is needed: pi x 0.25 is about 0.785 cm.
    auto* circumference = new OstrelDerivative<double>(Name("rootCircumference"), segment,
                                                       "rootCircumference", Unit("cm"), 0);
    EXPECT_NEAR(circumference->valueAt(1), pi * 0.25, tolerance);
}

TEST_F(Totals, TheOtherNamesOfTheRootTotalsAreTheSameTotals) {
    OstrelBase* primary = straightRoot(seed_, "primaryRoot", "primaryRoot", 0, {0, -1, 0});
    // The fixture has already made totals under these names, so they are removed before the
    // replacements are created.
    delete primary->getChildren().existing(Name("rootLength"));
    delete primary->getChildren().existing(Name("rootSystemLength"));
    new OstrelDerivative<double>(Name("rootLength"), primary, "rootTotalRates", Unit("cm"), 0);
    new OstrelDerivative<double>(Name("rootSystemLength"), primary, "rootSystemTotalRates",
                                 Unit("cm"), 0);
    // The root grows 1 cm a day.
    EXPECT_NEAR(value(primary, "rootLength", 3), 3, tolerance * 3);
    // Without a lateral the root system is the root alone, so both totals are 3 cm.
    EXPECT_NEAR(value(primary, "rootSystemLength", 3), 3, tolerance * 3);
}

}  // namespace
}  // namespace ostrel
