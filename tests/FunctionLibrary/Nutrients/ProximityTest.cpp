/*
 * Tests the "proximity" derivative by comparing its results with a plain loop over all 360 nodes
 * of a small random tree. While the fixture builds the tree it stores each node in the database's
 * position index and records the same position, length and owners in nodes_. The derivative
 * answers from the tree, the loop from that list, so the two must describe the same nodes. An
 * object's name selects what it measures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"
#include "tools/VectorMath.h"

namespace ostrel {
namespace {

/// Three plants of two types, each with two roots of random nodes in a 4 cm cube, entered into
/// the position index; each node holds a segment length.
class ProximityTest : public TreeTest {
protected:
    struct Node {
        OstrelBase* object;
        Coordinate position;
        std::string plant, type;
        // Own-root tests compare this pointer, because root names repeat from plant to plant.
        OstrelBase* root;
        double length;
    };

    ProximityTest() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> at(-2, 2);
        std::uniform_real_distribution<double> length(0.1, 1);
        const char* types[] = {"bean", "maize", "bean"};
        for (int p = 0; p < 3; ++p) {
            const std::string plantName = "plant" + std::to_string(p);
            OstrelBase* plantObject = plain(origin(), plantName.c_str());
            text(plantObject, "plantType", types[p]);
            OstrelBase* seed = new Anchor(Name("plantPosition"), plantObject, Coordinate());
            for (int r = 0; r < 2; ++r) {
                OstrelBase* root =
                    new Anchor(Name(r == 0 ? "primaryRoot" : "lateral"), seed, Coordinate());
                OstrelBase* points = plain(root, "dataPoints");
                for (int i = 0; i < 60; ++i) {
                    char name[20];
                    std::snprintf(name, sizeof name, "dataPoint%05d", i);
                    // Plants, seeds and roots add no offset of their own, so c can be compared
                    // between nodes of different roots.
                    const Coordinate c(at(random), at(random), at(random));
                    OstrelBase* n = new Anchor(Name(name), points, c);
                    const double l = length(random);
                    number(n, "rootSegmentLength", l, "cm");
                    Database::storePosition(n);
                    nodes_.push_back({n, c, plantName, types[p], root, l});
                }
            }
        }
    }

    /// A proximity object below node i of the list, named for its mode.
    double measure(const char* mode, std::size_t i, double radius) {
        // The object hangs below the node it measures from, and the radius is its own child, added
        // before the first evaluation.
        auto* d =
            new OstrelDerivative<double>(Name(mode), nodes_[i].object, "proximity", Unit("na"), 0);
        number(d, "searchRadius", radius);
        return d->valueAt(1);
    }

    std::vector<Node> nodes_;
};

TEST_F(ProximityTest, EveryModeAgreesWithACountOverAllNodes) {
    const double r = 1.2;
    // With 60 nodes a root and 120 a plant, node 75 is number 15 of the first plant's lateral, and
    // 359 is the very last node.
    for (std::size_t i : {0u, 75u, 200u, 359u}) {
        const Node& me = nodes_[i];
        double count = 0, length = 0;
        // The minima start at r, so a mode that finds no matching neighbour within the sphere is
        // expected to return the radius itself.
        double nearest = r, otherSpecies = r, otherPlant = r, self = r;
        for (const Node& n : nodes_) {
            const double d = vectorlength(n.position, me.position);
            // Skipping the own root also skips the node itself, at distance 0. A node at exactly r
            // is outside.
            if (n.root == me.root || !(d < r)) continue;
            ++count;
            length += n.length;  // the segment's object sits at its node, inside the sphere
            nearest = std::min(nearest, d);
            // The first and third plants are both bean, so they are other plants to one another
            // but not another species.
            if (n.type != me.type) otherSpecies = std::min(otherSpecies, d);
            if (n.plant != me.plant) otherPlant = std::min(otherPlant, d);
            if (n.plant == me.plant) self = std::min(self, d);
        }
        EXPECT_EQ(measure("neighborCount", i, r), count) << i;
        EXPECT_DOUBLE_EQ(measure("nearestNeighbor", i, r), nearest) << i;
        // A sum of lengths can differ in its last digits with the order of addition, hence a fixed
        // tolerance.
        EXPECT_NEAR(measure("spatialRootDensity", i, r), length / (std::numbers::pi * r * r * r),
                    1e-12)
            << i;
        EXPECT_DOUBLE_EQ(measure("nearestNeighborRootOfOtherSpecies", i, r), otherSpecies) << i;
        EXPECT_DOUBLE_EQ(measure("nearestNeighborRootOfOtherPlant", i, r), otherPlant) << i;
        EXPECT_DOUBLE_EQ(measure("nearestNeighborRootOfSelf", i, r), self) << i;
    }
}

TEST_F(ProximityTest, AnUnknownModeFailsAtTheFirstEvaluation) {
    auto* d =
        new OstrelDerivative<double>(Name("closest"), nodes_[0].object, "proximity", Unit("na"), 0);
    // Construction with the unknown name succeeds; the error comes from valueAt.
    EXPECT_ERROR(d->valueAt(1),
                 "' . Currently programmed modes are: \"neighborCount\", \"nearestNeighbor\", "
                 "\"spatialRootDensity\"");
}

}  // namespace
}  // namespace ostrel
