/*
 * Exercises OstrelTable<double>: lookup between and beyond rows, rates, multipliers, filling by a
 * function, unit conversion, garbage collection and key sharing. Tests build tables under origin()
 * with the fixture's helper, query them, then compare answers, row counts, warning counts and the
 * predictor list. Two small functions registered by name stand in for model functions: one writes
 * rows into its owner, the other queries its owner. Queries leave traces (new rows, warnings, a
 * settled multiplier), so the order of statements within a test matters.
 */
#include "engine/OstrelTable.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/Framework.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// Writes the row (t, 3t) into its table, as the functions of time tables do.
class Filler final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override {
        // The answer travels through the owner's table: the caller gets 3t from the new row, not
        // from `out`.
        owner_->set(t, 3 * t);
        out = -1;  // not used
    }
    std::string getName() const override { return "testFiller"; }
};

/// Asks its own table back.
class Echo final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    // Past the last row the table calls its function, which asks the table for the same time
    // again, so the recursion ends only in the nesting error.
    void calculate(Time t, double& out) override { out = owner_->valueAt(t); }
    std::string getName() const override { return "testEcho"; }
};

// The keys must match the function names passed to table(), which is how a table finds its
// function.
const AutoRegister registered{{"testFiller", newInstantiation<Filler>},
                              {"testEcho", newInstantiation<Echo>}};

class TableTest : public TreeTest {
protected:
    // Rows go in through set() after construction, so an empty list gives a table without rows. A
    // test that makes several tables under origin() passes distinct names; the name also appears
    // in the expected warnings and errors.
    OstrelTable<double>* table(std::vector<std::pair<double, double>> rows,
                               const char* column1Unit = "day", const char* function = "doNothing",
                               const char* name = "t") {
        auto* made =
            new OstrelTable<double>(name, origin(), function, "g", 0, 0, "time", column1Unit);
        for (const auto& [x, y] : rows) made->set(x, y);
        return made;
    }
    static bool isPredicted(OstrelBase* object) {
        return OstrelBase::predictorOrder().contains(object);
    }
};

TEST_F(TableTest, InterpolatesAndExtrapolatesWithinBounds) {
    struct Case {
        double x;
        double value;
        int beforeWarnings;
        int endWarnings;
    };
    auto* two = table({{0, 10}, {1, 20}});
    // The warning counts accumulate over the cases, so their order matters: the 1 for -1 is still
    // there for the two cases after it. Keys 0.000005 outside either end still get the end row's
    // value without a warning. With just two rows, 2 gets the last value 20 and not 30 from the
    // line.
    for (const Case c : {Case{0.5, 15, 0, 0}, Case{-0.000005, 10, 0, 0}, Case{-1, 10, 1, 0},
                         Case{1.000005, 20, 1, 0}, Case{2, 20, 1, 1}}) {
        EXPECT_DOUBLE_EQ(two->valueAt(c.x), c.value) << c.x;
        EXPECT_EQ(warningCount("extrapolation requested in table: t"), c.beforeWarnings) << c.x;
        EXPECT_EQ(warningCount("extrapolation at end of table t"), c.endWarnings) << c.x;
    }
    // A third row changes the answer past the end: the line through (1, 20) and (2, 30) is now
    // continued, giving 40 at 3.
    two->set(2, 30);
    EXPECT_DOUBLE_EQ(two->valueAt(3), 40);

    auto* falling = table({{0, 10}, {1, 5}, {2, 1}}, "day", "doNothing", "falling");
    // The slope from 5 to 1 would lead to -3 at 3, so the answer stops at 0.
    EXPECT_EQ(falling->valueAt(3), 0);  // the line would cross zero
}

TEST_F(TableTest, AnswersFarBeyondTheEndCountAsEstimates) {
    auto* t = table({{0, 10}, {1, 20}});
    // The distances past the last row grow from call to call because the predictor entry and the
    // warning both persist: 0.05 past is still a plain answer, 0.15 counts as an estimate, and 0.3
    // also warns.
    t->valueAt(1.05);
    EXPECT_FALSE(isPredicted(t));
    t->valueAt(1.15);
    EXPECT_TRUE(isPredicted(t));
    EXPECT_EQ(warningCount("extrapolation at end of table"), 0);
    t->valueAt(1.3);
    EXPECT_EQ(warningCount("extrapolation at end of table"), 1);
}

TEST_F(TableTest, StepMethodTakesTheRowAtOrBeforeTheKey) {
    auto* t = table({{0, 10}, {1, 20}, {2, 40}});
    t->setInterpolationMethod("step");
    EXPECT_EQ(t->valueAt(0.999), 10);
    // A key 0.000004 short of a row already counts as that row, so rounding in a time does not
    // select the step before; 0.999 is too far away and gets 10.
    EXPECT_EQ(t->valueAt(0.999996), 20);
    EXPECT_EQ(t->valueAt(3), 40);  // no line after the end
    EXPECT_ERROR(t->setInterpolationMethod("cubic"),
                 "OstrelTable: unknown interpolation method 'cubic' for '/origin/t'. Use linear "
                 "or step.");
}

TEST_F(TableTest, SetReplacesOnlyAnExactKey) {
    auto* t = table({{1, 5}});
    t->set(1, 7);
    // This key is close enough for a lookup to treat it as 1, yet set() compares exactly and adds
    // a second row.
    t->set(1.0000001, 7);
    EXPECT_EQ(t->getTable().size(), 2u);
    EXPECT_EQ(t->getTable().at(1), 7);
}

TEST_F(TableTest, RateIsTheSlopeOverAnIntervalCutAtTheEnds) {
    auto* line = table({{0, 0}, {5, 10}, {10, 20}});
    // The slope is taken from 0.1 before to 0.1 after the time: (10.2 - 9.8) / 0.2 = 2.
    EXPECT_DOUBLE_EQ(line->rateAt(5), 2);
    EXPECT_DOUBLE_EQ(line->rateAt(9.95), 2);
    // Cut to [0, 0.12]; uncut the first value would stand in for -0.08 and give 6.
    auto* bent = table({{0, 0}, {1, 10}, {2, 30}}, "day", "doNothing", "bent");
    EXPECT_DOUBLE_EQ(bent->rateAt(0.02), 10);
    // Cut to [0.85, 1]; uncut the last value would stand in for 1.05 and give 7.5.
    auto* two = table({{0, 0}, {1, 10}}, "day", "doNothing", "two");
    EXPECT_DOUBLE_EQ(two->rateAt(0.95), 10);
    number(two, "multiplier", 2);  // too late: the table has settled on none
    EXPECT_DOUBLE_EQ(two->valueAt(3), 10);

    auto* doubled = table({{0, 0}, {1, 10}}, "day", "doNothing", "doubled");
    // Added before the first query, so the table picks it up and the slope 10 becomes 20.
    number(doubled, "multiplier", 2);
    EXPECT_DOUBLE_EQ(doubled->rateAt(0.95), 20);
    EXPECT_DOUBLE_EQ(doubled->valueAt(3), 20);  // extrapolated answers too
    EXPECT_DOUBLE_EQ(doubled->valueAt(-1), 0);
}

TEST_F(TableTest, EmptyTableIsAnErrorForValueAndRate) {
    // With "doNothing" nothing can supply a first row, unlike the empty table with a function in
    // the next test.
    auto* t = table({});
    EXPECT_ERROR(t->valueAt(1), "OstrelTable: Table '/origin/t' is empty.");
    EXPECT_ERROR(t->rateAt(1), "OstrelTable: Table '/origin/t' is empty.");
}

TEST_F(TableTest, FunctionWritesTheRowsThatAreAskedFor) {
    auto* t = table({}, "day", "testFiller");
    // The first row comes at the start time, the next when 0.1 is asked for: the slope of 3t.
    EXPECT_DOUBLE_EQ(t->rateAt(0), 3);
    EXPECT_EQ(t->getTable().size(), 2u);
    // 2 lies past the newest row at 0.1, so the function is called and adds (2, 6) as the third
    // row.
    EXPECT_DOUBLE_EQ(t->valueAt(2), 6);
    EXPECT_EQ(t->getTable().size(), 3u);
    EXPECT_DOUBLE_EQ(t->valueAt(1), 3);  // between rows: no new row
    EXPECT_EQ(t->getTable().size(), 3u);

    auto* echo = table({{0, 1}}, "day", "testEcho", "echo");
    EXPECT_ERROR(echo->valueAt(5), "nest too deeply at /origin/echo");
}

TEST_F(TableTest, PositionsAreReducedToTimeOrDepth) {
    auto* depth = table({{-20, 1}, {0, 3}}, "cm");
    double value = 0;
    // A column in cm is looked up by the second coordinate and the time 7 is ignored: -12 lies
    // 8/20 of the way from -20 to 0, so 1 + 0.4 * 2 = 1.8. The same call on the "day" table below
    // uses the 7 instead.
    depth->get(7, Coordinate(4, -12, 5), value);
    EXPECT_DOUBLE_EQ(value, 1.8);
    auto* timed = table({{0, 0}, {10, 10}}, "day", "doNothing", "timed");
    timed->get(7, Coordinate(4, -12, 5), value);
    EXPECT_DOUBLE_EQ(value, 7);
    auto* pressure = table({{0, 0}}, "hPa", "doNothing", "pressure");
    EXPECT_ERROR(pressure->get(1, Coordinate(), value),
                 "OstrelTable::get(time,coordinate,y) cannot reduce dimensionality for units of "
                 "column1 of table \"/origin/pressure\" are not cm or day but hPa");
    EXPECT_ERROR(pressure->getRate(1, Coordinate(), value), "OstrelTable::getRate(time,coordinate");
}

TEST_F(TableTest, DegreeDayTableConvertsTime) {
    auto* thermal = table({{0, 0}, {100, 10}}, "degreesC.day");
    // Two days at 25 degrees make 50 degree-days, halfway between the rows.
    EXPECT_DOUBLE_EQ(thermal->valueAt(2), 5);  // 25 degree-days a day without the object
    EXPECT_EQ(warningCount("assuming constant temperature of 25 degrees C"), 1);
    auto* withFunction = table({{0, 0}}, "degreesC.day", "testFiller", "withFunction");
    // The combination is accepted at construction and refused at the first query.
    EXPECT_ERROR(withFunction->valueAt(1),
                 "OstrelTable: rate calculator combined with degreesC.day table in withFunction");
}

TEST_F(TableTest, GarbageCollectionKeepsTheLastFiveRowsAndThoseFromTheTime) {
    const auto keys = [](const OstrelTable<double>* t) {
        std::vector<double> found;
        for (const auto& [x, y] : t->getTable()) found.push_back(x);
        return found;
    };
    const auto rows = [](int n) {
        std::vector<std::pair<double, double>> made;
        for (int i = 0; i < n; ++i) made.emplace_back(i, i);
        return made;
    };
    auto* read = table(rows(20));
    read->collectGarbage(3);
    EXPECT_EQ(read->getTable().size(), 20u);  // as read, collection is off

    // Copies of time tables collect.
    auto* twenty = static_cast<OstrelTable<double>*>(read->createAcopy(plain(origin(), "a"), 0));
    twenty->collectGarbage(3);
    // More than five rows remain from 3 on, so the time alone decides the cut. The earlier time 2
    // in the next call leaves the table as it is.
    EXPECT_EQ(keys(twenty).front(), 3);
    twenty->collectGarbage(2);
    EXPECT_EQ(keys(twenty).front(), 3);
    twenty->collectGarbage(17.5);
    // From 17.5 on there would be just 18 and 19; the minimum of five rows moves the cut back to
    // 15.
    EXPECT_EQ(keys(twenty), (std::vector<double>{15, 16, 17, 18, 19}));

    auto* eleven = static_cast<OstrelTable<double>*>(
        table(rows(11), "day", "doNothing", "eleven")->createAcopy(plain(origin(), "b"), 0));
    eleven->collectGarbage(8);
    EXPECT_EQ(keys(eleven), (std::vector<double>{6, 7, 8, 9, 10}));
    auto* ten = static_cast<OstrelTable<double>*>(
        table(rows(10), "day", "doNothing", "ten")->createAcopy(plain(origin(), "c"), 0));
    ten->collectGarbage(8);
    // Ten rows are left whole although eleven were cut to five: small tables are not collected.
    EXPECT_EQ(ten->getTable().size(), 10u);
}

// The soil clears each new node's tables before its first row and then writes every node at
// the same steps: a cleared copy must go on sharing those keys with the other copies instead
// of keeping every row as a pair of its own.
TEST_F(TableTest, ClearedCopiesStillShareTheirKeys) {
    auto* source = table({{0, 1}, {1, 2}});
    std::vector<OstrelTable<double>*> copies;
    for (const char* name : {"a", "b", "c"}) {
        copies.push_back(
            static_cast<OstrelTable<double>*>(source->createAcopy(plain(origin(), name), 0)));
    }
    for (OstrelTable<double>* copy : copies) {
        copy->clearRows();
        EXPECT_TRUE(copy->getTable().empty());
        copy->set(0.5, -1);  // a first row at the node's birth, a key of its own
    }
    // Steps form the outer loop so that all copies write one time before the next comes, as the
    // nodes do. The values differ by copy (copy 2 holds 24 at step 4), so sharing keys must not
    // mix up values.
    for (int step = 1; step <= 4; ++step) {
        for (std::size_t i = 0; i < copies.size(); ++i) {
            copies[i]->set(step, 10.0 * static_cast<double>(i) + step);
        }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const TableRows& rows = copies[i]->getTable();
        // One row at 0.5 and four steps; asserted because row(4) below needs the fifth row to
        // exist.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.row(0), (TableRows::Row{0.5, -1}));
        EXPECT_EQ(rows.row(4), (TableRows::Row{4, 10.0 * static_cast<double>(i) + 4}));
        EXPECT_NE(rows.newestSharedValue(), nullptr) << "copy " << i << " keeps its keys alone";
    }
}

}  // namespace
}  // namespace ostrel
