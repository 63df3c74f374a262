// The first entries of the root-surface tables along a long root: each node starts from what its
// predecessor holds at the node's start time, the root's first node from the defaults. The
// first request of the last node's tables walks back along the whole root.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelTable.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

constexpr int nodeCount = 20000;
constexpr double spacing = 0.01;  // days between two nodes' start times
constexpr int marked = 12345;     // a node whose head table already holds a later entry

class RootSurfaceTablesTest : public TreeTest {
protected:
    RootSurfaceTablesTest() {
        // The class-based soil model writes nothing: the tables keep their first entries.
        number(plain(origin(), "soil"), "Vuzi3z", 0);
        OstrelBase* nodes = plain(plain(origin(), "primaryRoot"), "dataPoints");
        for (int i = 0; i < nodeCount; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "dataPoint%05d", i);
            const Time start = i * spacing;
            OstrelBase* node = plain(nodes, name, start);
            heads_.push_back(table(node, "hydraulicHeadAtRootSurface", "cm", start));
            concentrations_.push_back(table(plain(node, "nitrate", start),
                                            "nutrientConcentrationAtTheRootSurface", "umol/cm3",
                                            start));
        }
        // Rows from the model file that lie after their table's start: the tables still get
        // their first entry, and the rows stay.
        heads_[0]->set(5, -300);
        heads_[marked]->set(marked * spacing + 1, -500);
        concentrations_[0]->set(0.5, 3);
    }

    static OstrelTable<double>* table(OstrelBase* node, const char* name, const char* unit,
                                      Time start) {
        return new OstrelTable<double>(Name(name), node, "getValuesFromSoilModel", Unit(unit),
                                       start, 0, "time", "day");
    }

    std::vector<OstrelTable<double>*> heads_;
    std::vector<OstrelTable<double>*> concentrations_;
};

TEST_F(RootSurfaceTablesTest, ALongRootStartsEachNodeFromItsPredecessor) {
    const Time last = (nodeCount - 1) * spacing;
    // Head: the first node starts at -10000 cm and has -300 cm at day 5, so the second node,
    // at day 0.01, starts from the line between them; every later node starts from its
    // predecessor's single entry, up to the marked node, whose own row at one day after its
    // start bends the line again for its successor.
    const double early = -10000 + (-300 + 10000) * spacing / 5;
    const double late = early + (-500 - early) * spacing / 1;
    EXPECT_NEAR(heads_.back()->valueAt(last), late, 1e-9);
    // Concentration: the first node, "dataPoint00000", starts at 0 and holds it for a day; its
    // row of 3 umol/cm3 at half a day gives its successor 0.06.
    const double concentration = 3 * spacing / 0.5;
    EXPECT_DOUBLE_EQ(concentrations_.back()->valueAt(last), concentration);

    for (int i = 0; i < nodeCount; ++i) {
        const Time start = i * spacing;
        const auto& head = heads_[i]->getTable();
        const auto& solute = concentrations_[i]->getTable();
        ASSERT_FALSE(head.empty()) << i;
        ASSERT_FALSE(solute.empty()) << i;
        EXPECT_NEAR(head.begin()->first, start, 1e-12) << i;
        EXPECT_NEAR(solute.begin()->first, start, 1e-12) << i;
        const double expectedHead = i == 0 ? -10000 : i <= marked ? early : late;
        EXPECT_NEAR(head.begin()->second, expectedHead, 1e-9) << i;
        EXPECT_DOUBLE_EQ(solute.begin()->second, i == 0 ? 0 : concentration) << i;
        const std::size_t headRows = i == 0 || i == marked ? 2 : 1;
        const std::size_t soluteRows = i == 0 ? 3 : 1;
        ASSERT_EQ(head.size(), headRows) << i;
        ASSERT_EQ(solute.size(), soluteRows) << i;
    }
    // The rows from the model file are kept, and the first node's concentration holds its
    // start value for a day.
    EXPECT_EQ(heads_[0]->getTable().rbegin()->second, -300);
    EXPECT_EQ(heads_[marked]->getTable().rbegin()->second, -500);
    const auto& first = concentrations_[0]->getTable();
    EXPECT_EQ(first.rbegin()->first, 1);
    EXPECT_EQ(first.rbegin()->second, 0);
}

}  // namespace
}  // namespace ostrel
