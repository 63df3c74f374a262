/*
 * Checks what the position database finds, in which order, and what it refuses or warns of when an
 * object registers. Nodes hang below the fixture's origin, and node() stores a position as soon as
 * the object exists, so a query can follow at once. Containers are reused from query to query and
 * still give exact counts, so a query replaces what its container held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// A root node stand-in at a fixed absolute position.
class Node final : public OstrelBase {
public:
    Node(OstrelBase* parent, const char* name, const Coordinate& position, Time start = 0)
        : OstrelBase(Name(name), parent, Unit("cm"), start), position_(position) {}
    using OstrelBase::getAbsolute;
    // The time is ignored, as a node does not move. The using-declaration above keeps the base's
    // other getAbsolute overloads visible, which this override would otherwise hide.
    void getAbsolute(Time, Coordinate& out) override { out = position_; }

private:
    Coordinate position_;
};

/// Counts the news it hears.
class Listener final : public OstrelBase {
public:
    using OstrelBase::OstrelBase;
    void databaseSignalingHook(OstrelBase*) override { ++heard; }
    int heard = 0;
};

class SpatialIndexTest : public TreeTest {
protected:
    Node* node(const char* name, const Coordinate& position, Time start = 0) {
        Node* made = new Node(origin(), name, position, start);
        Database::storePosition(made);
        return made;
    }
    static std::size_t count(const Database::Positions& found) { return found.size(); }
};

TEST_F(SpatialIndexTest, QueriesFindWhatLiesInsideAndIsAlive) {
    node("a", {0, -10, 0});
    node("b", {0, -5, 0});
    node("c", {0, -5, 0});
    node("d", {3, -7, 1});
    node("late", {0, -6, 0}, 2);
    Database::Positions found;
    Database::getPositions(1, {0, -5, 0}, found);
    EXPECT_EQ(count(found), 2u);
    // Both bounds count: a at y = -10 and b and c at -5 are found, with d between them; "late"
    // starts at day 2 and is left out at day 1.
    Database::getYSlice(1, -10, -5, found);
    EXPECT_EQ(count(found), 4u);
    // The bounds may come in either order.
    Database::getYSlice(1, -5, -10, found);
    EXPECT_EQ(count(found), 4u);
    Database::getPositionsInsideBox(1, {-1, -8, -1}, {1, -4, 1}, found);
    EXPECT_EQ(count(found), 2u) << "d lies outside in x";
    // Without a time, "late" counts too.
    Database::getAllPositions(found);
    EXPECT_EQ(count(found), 5u);
    Database::getAllPositions(3, found);
    EXPECT_EQ(count(found), 5u);
}

TEST_F(SpatialIndexTest, ListsHoldTheHitsInPositionOrderWithTiesInRegistrationOrder) {
    // Registered out of order; q and r share a position; late is not alive at day 1.
    node("p", {1, -5, 0});
    node("q", {0, -5, 0});
    node("r", {0, -5, 0});
    node("s", {0, -9, 2});
    node("t", {-1, -5, 0});
    node("late", {0, -6, 0}, 2);
    node("deep", {0, -20, 0});
    auto names = [](const auto& found) {
        std::vector<std::string> out;
        for (const auto& entry : found) out.push_back(entry.second->getName());
        return out;
    };
    // Lowest y first, then lowest x: t, q, r and p all lie at y = -5 with x = -1, 0, 0 and 1. A
    // change of sort key or an unstable order shows here.
    const std::vector<std::string> all{"deep", "s", "t", "q", "r", "p"};
    const std::vector<std::string> slice{"s", "t", "q", "r", "p"};
    Database::PositionList list;
    Database::Positions map;
    Database::getAllPositions(1, list);
    Database::getAllPositions(1, map);
    EXPECT_EQ(names(list), all);
    EXPECT_EQ(names(map), all);
    Database::getYSlice(1, -5, -10, list);
    Database::getYSlice(1, -5, -10, map);
    EXPECT_EQ(names(list), slice);
    EXPECT_EQ(names(map), slice);
}

TEST_F(SpatialIndexTest, TheRadiusIsExclusive) {
    node("on", {2, 0, 0});
    node("inside", {0, 1.998, 0});
    Database::Positions found;
    Database::getPositionsWithinRadius(0, {0, 0, 0}, 2, found);
    // An ASSERT, because begin() below must not be dereferenced on an empty result.
    ASSERT_EQ(count(found), 1u);
    EXPECT_EQ(found.begin()->second->getName(), "inside");
}

TEST_F(SpatialIndexTest, EstimatesAndNaNsAreRefused) {
    // The fourth coordinate argument marks the position as an estimate.
    EXPECT_ERROR(node("guess", {0, 0, 0, true}),
                 "Database::storePosition: Storing estimated position");
    // A NaN compares false with any number, so it would have no place in an order by position.
    EXPECT_ERROR(node("nan", {0, std::nan(""), 0}), "is not a number");
}

TEST_F(SpatialIndexTest, LateRegistrationIsWarnedOf) {
    // A node that starts at day 1 is 0.2 day late here, which passes; at 1.3 it is 0.3 day late
    // and draws the warning.
    framework().updatedAll = 1.2;
    node("inTime", {0, 0, 0}, 1);
    EXPECT_EQ(warningCount("MAXTIMESTEP"), 0);
    framework().updatedAll = 1.3;
    node("late", {0, 0, 0}, 1);
    EXPECT_EQ(warningCount("MAXTIMESTEP"), 1);
}

TEST_F(SpatialIndexTest, EveryRegistrationHearsTheNews) {
    auto* listener = new Listener(Name("listener"), origin(), Unit("na"), 0);
    Database::signalMeAboutNewObjects(listener);
    // A second registration is not merged with the first, so one new node is heard twice.
    Database::signalMeAboutNewObjects(listener);
    node("a", {0, 0, 0});
    EXPECT_EQ(listener->heard, 2);
    // The origin does not override the hook, so the next stored node ends in the base's error.
    Database::signalMeAboutNewObjects(origin());
    EXPECT_ERROR(node("b", {0, 1, 0}), "databaseSignalingHook called but not implemented");
}

}  // namespace
}  // namespace ostrel
