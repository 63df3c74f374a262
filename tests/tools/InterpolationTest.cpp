/*
 * Checks linear interpolation for numbers, flagged states, rates and positions, and the table
 * lookup built for the same value types. The direct functions extrapolate freely and answer a zero
 * range with the mean and a warning, whereas the table lookup refuses to leave its range. Several
 * tests count those warnings, so they depend on the fixture emptying the warning table first.
 */
#include "tools/Interpolation.h"

#include <cmath>
#include <limits>
#include <map>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using Interpolation = FreshProcess;

// Must match the recorded warning exactly, trailing blank included, because it is used as a lookup
// key.
constexpr const char* noRange =
    "linearInterpolation: No range for interpolation x1==x2, returning the average of y1 and y2 ";

// A warning that was never given has no entry in the table and counts as 0.
std::int64_t noRangeWarnings() {
    const auto& table = msg::getWarnings();
    const auto entry = table.find(noRange);
    return entry == table.end() ? 0 : entry->second;
}

TEST_F(Interpolation, NumbersOnTheLineWithoutClamping) {
    // The columns are x1, x2, x, y1, y2 and the result. x may lie outside the range (3 in 0..2
    // gives 25), and x1 may exceed x2: 20 - 1.5 * 5 = 12.5.
    const std::tuple<double, double, double, double, double, double> cases[] = {
        {0, 2, 1, 10, 20, 15},     {0, 2, 3, 10, 20, 25}, {0, 2, -1, 10, 20, 5},
        {2, 0, 0.5, 20, 10, 12.5}, {1, 5, 2, 4, -4, 2},
    };
    for (const auto& [x1, x2, x, y1, y2, expected] : cases) {
        double y = 0;
        linearInterpolation(x1, x2, x, y1, y2, y);
        EXPECT_DOUBLE_EQ(y, expected) << x1 << " " << x2 << " " << x;
    }
    EXPECT_EQ(noRangeWarnings(), 0);
}

TEST_F(Interpolation, ZeroRangeGivesTheMeanAndAWarning) {
    double y = 0;
    linearInterpolation(1, 1, 5, 2, 4, y);
    // The position of x is irrelevant without a range: the mean of 2 and 4 is returned although x
    // is 5.
    EXPECT_EQ(y, 3);
    EXPECT_EQ(noRangeWarnings(), 1);

    State s;
    linearInterpolation(State(1, false), State(1, true), State(0, false), State(2, true),
                        State(4, false), s);
    EXPECT_EQ(s, State(3, true));
    EXPECT_EQ(noRangeWarnings(), 2);

    Coordinate c;
    linearInterpolation(1, 1, 1, Coordinate(0, 0, 2), Coordinate(2, 0, 0), c, false);
    EXPECT_TRUE(near(c, {1, 0, 1}));
    // Three more warnings, one for each component.
    EXPECT_EQ(noRangeWarnings(), 5);
    linearInterpolation(1, 1, 1, Coordinate(0, 0, 2), Coordinate(2, 0, 0), c, true);
    // The mean (1, 0, 1) is stretched to the mean length of the end points, 2, which gives the
    // root of 2 in x and z.
    EXPECT_TRUE(near(c, {std::sqrt(2.0), 0, std::sqrt(2.0)}));
    // Four more this time: the three components and the length.
    EXPECT_EQ(noRangeWarnings(), 9);
}

TEST_F(Interpolation, FlagsOfTheForms) {
    State s;
    linearInterpolation(0.0, 2.0, 1.0, State(0, false), State(2, true), s);
    // With plain numbers as abscissae, one flagged end value is enough to flag the result.
    EXPECT_EQ(s, State(1, true));
    linearInterpolation(0.0, 2.0, 1.0, State(0, false), State(2, false), s);
    EXPECT_EQ(s, State(1, false));

    linearInterpolation(State(0, false), State(2, false), State(1, true), State(0, false),
                        State(2, false), s);
    EXPECT_EQ(s, State(1, true)) << "with State abscissae every flag counts";

    double y = 0;
    // A plain number as result has no place for a flag, so those of the abscissae are dropped.
    linearInterpolation(State(0, true), State(2, true), State(1, true), 0.0, 2.0, y);
    EXPECT_EQ(y, 1);

    StateRate r;
    linearInterpolation(0, 4, 1, StateRate(State(0, true), State(4, false)),
                        StateRate(State(8, false), State(0, false)), r);
    // State and rate are interpolated and flagged apart: a quarter of the way, 0 to 8 gives 2 and
    // 4 to 0 gives 3.
    EXPECT_EQ(r, StateRate(State(2, true), State(3, false)));
}

TEST_F(Interpolation, PointsKeepToTheArc) {
    const MovingCoordinate a(Coordinate(10, 0, 0), Coordinate(0, 2, 0, false));
    const MovingCoordinate b(Coordinate(0, 10, 0), Coordinate(2, 0, 0, false));
    MovingCoordinate m;
    // Moving coordinates get the length correction without asking: the straight midpoint (5, 5, 0)
    // has length 7.07 and is stretched to 10.
    linearInterpolation(0, 1, 0.5, a, b, m);
    EXPECT_NEAR(m.state.length(), 10, 1e-12);
    EXPECT_TRUE(near(m.state, {10 / std::sqrt(2.0), 10 / std::sqrt(2.0), 0}));
    EXPECT_TRUE(near(m.rate, {1, 1, 0})) << "the rate is not corrected";

    Coordinate c;
    linearInterpolation(0, 1, 0.5, a.state, b.state, c, false);
    // With the last argument false the point stays on the chord between the two ends.
    EXPECT_TRUE(near(c, {5, 5, 0}));
    linearInterpolation(0, 1, 0.5, Coordinate(0, 0, 0), Coordinate(0, 0, 0, true), c, true);
    // Both ends have length zero, so the correction has nothing to stretch and must not produce
    // NaN.
    EXPECT_TRUE(near(c, {0, 0, 0}));
    EXPECT_TRUE(c.estimate);
}

TEST_F(Interpolation, ByDistance) {
    double y = 0;
    linearInterpolation(Coordinate(0, 0, 0), Coordinate(4, 0, 0), Coordinate(1, 0, 0), 0, 8, y);
    // The weight comes from distances: 1 from the first point and 3 from the second give 1/4 of 8.
    EXPECT_DOUBLE_EQ(y, 2);
    // Off the segment: a = 5 and b = 5 + 5.
    linearInterpolation(Coordinate(0, 0, 0), Coordinate(6, 0, 0), Coordinate(3, 4, 0), 0, 8, y);
    EXPECT_DOUBLE_EQ(y, 4);
    linearInterpolation(Coordinate(1, 1, 1), Coordinate(1, 1, 1), Coordinate(1, 1, 1), 2, 6, y);
    // With the three points equal the distances are zero, so the mean of 2 and 6 is used, with one
    // warning.
    EXPECT_EQ(y, 4);
    EXPECT_EQ(noRangeWarnings(), 1);
}

TEST_F(Interpolation, TablesNeverExtrapolate) {
    const std::map<double, double> table{{0, 10}, {1, 20}, {3, 40}};
    // Just below a key the value snaps to that key's entry; plain interpolation would give
    // 19.99995.
    EXPECT_EQ(interpolate(0.999995, table), 20);
    EXPECT_EQ(interpolate(3.000005, table), 40);
    EXPECT_EQ(interpolate(-0.000005, table), 10);
    EXPECT_DOUBLE_EQ(interpolate(0.5, table), 15);
    EXPECT_DOUBLE_EQ(interpolate(2, table), 30);
    // Just above an inner key there is no snapping: 20 + 0.000005 * 10 = 20.00005.
    EXPECT_DOUBLE_EQ(interpolate(1.000005, table), 20.00005) << "not snapped to the key below";
    EXPECT_ERROR(interpolate(3.0001, table), "interpolate: extrapolation requested beyond table");
    EXPECT_ERROR(interpolate(-0.0001, table), "interpolate: extrapolation requested before table ");
    // NaN has no place in the table; only the common start of the two messages is checked, so
    // either one will do.
    EXPECT_ERROR(interpolate(std::numeric_limits<double>::quiet_NaN(), table),
                 "interpolate: extrapolation requested");
    EXPECT_ERROR(interpolate(0, std::map<double, double>{}),
                 "interpolate: there is no data in the table.");

    const std::map<double, double> one{{2, 7}};
    // A single entry serves only x values close to its key: 0.000009 away is accepted, 0.00002
    // away is an error on either side.
    EXPECT_EQ(interpolate(2.000009, one), 7);
    EXPECT_EQ(interpolate(1.999991, one), 7);
    EXPECT_ERROR(interpolate(2.00002, one), "beyond table");
    EXPECT_ERROR(interpolate(1.99998, one), "before table");

    const std::map<double, StateRate> history{{0, {State(0, false), State(1, false)}},
                                              {2, {State(4, true), State(3, false)}}};
    // Tables of state and rate keep separate flags too: the flagged entry at 2 marks the state
    // only.
    EXPECT_EQ(interpolate(1, history), StateRate(State(2, true), State(2, false)));
    const std::map<double, MovingCoordinate> path{{0, MovingCoordinate(0, -2, 0)},
                                                  {1, MovingCoordinate(0, -4, 0)}};
    EXPECT_TRUE(near(interpolate(0.5, path).state, {0, -3, 0}));
}

}  // namespace
}  // namespace ostrel
