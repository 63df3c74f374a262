/*
 * Checks positions and moving positions: arithmetic, ordering, lengths, conversion to components
 * and text form. Much of it concerns the estimate flag, which travels with a value through
 * calculations but plays no part in comparing positions. Tests that care about the flag therefore
 * go through a helper that compares it separately.
 */
#include "tools/Coordinates.h"

#include <limits>
#include <map>
#include <sstream>

#include "support/Expect.h"
#include "tools/FreshProcess.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

using CoordinateTest = FreshProcess;

// Equality of coordinates ignores the estimate flag, so comparing the positions alone would let a
// wrong flag pass.
void expectSame(const Coordinate& actual, const Coordinate& expected) {
    EXPECT_EQ(actual, expected) << testing::PrintToString(actual);
    EXPECT_EQ(actual.estimate, expected.estimate) << testing::PrintToString(actual);
}

TEST_F(CoordinateTest, ArithmeticCarriesFlags) {
    // One flagged operand is enough to flag the result; it stays unflagged only when both operands
    // are.
    expectSame(Coordinate(1, 2, 3, false) + Coordinate(1, 1, 1, true), {2, 3, 4, true});
    expectSame(Coordinate(2, 4, 6, false) * State(0.5, false), {1, 2, 3, false});
    // Between two coordinates, * and / work component by component: 2*1, 4*0.5 and 6*2 give (2, 2,
    // 12).
    expectSame(Coordinate(2, 4, 6, false) * Coordinate(1, 0.5, 2, false), {2, 2, 12, false});
    expectSame(Coordinate(2, 4, 6, false) / Coordinate(2, 4, 3, true), {1, 1, 2, true});
    expectSame(Coordinate(1, 2, 3, false) + State(1, true), {2, 3, 4, true});
    expectSame(Coordinate(1, 2, 3, false) - State(1, false), {0, 1, 2, false});
    expectSame(Coordinate(2, 4, 6, false) / State(2, true), {1, 2, 3, true});

    Coordinate c(1, 1, 1, false);
    c -= Coordinate(1, 0, 0, true);
    expectSame(c, {0, 1, 1, true});
    c *= State(3, false);
    // The flag gained in the subtraction survives multiplication by an unflagged factor.
    expectSame(c, {0, 3, 3, true});

    // The ^ operator yields the squared distance between two positions: 1 + 4 + 4 = 9.
    const State squared = Coordinate(0, 0, 0, false) ^ Coordinate(1, 2, 2, true);
    EXPECT_EQ(squared, State(9, true));
}

TEST_F(CoordinateTest, OnlyDivisionByAStateOfZeroIsAnError) {
    const Coordinate c(1, 2, 3, false);
    EXPECT_ERROR(c / State(0, false), "Coordinate::operator/ : can't divide through zero");
    // Negative zero compares equal to zero and is refused as well.
    EXPECT_ERROR(c / State(-0.0, false), "can't divide through zero");
    Coordinate d = c;
    // The compound form raises no error; dividing 1, 2 and 3 by zero makes each component
    // infinite.
    d /= State(0, false);
    EXPECT_TRUE(std::isinf(d.x) && std::isinf(d.y) && std::isinf(d.z));
}

TEST_F(CoordinateTest, OrderedByYThenXThenZIgnoringFlags) {
    // y decides first, so 1 < 2 outweighs the larger x of 5; x and then z settle ties.
    EXPECT_TRUE(Coordinate(5, 1, 0) < Coordinate(0, 2, 0));
    EXPECT_TRUE(Coordinate(0, 1, 9) < Coordinate(1, 1, 0));
    EXPECT_TRUE(Coordinate(1, 1, 0) < Coordinate(1, 1, 1));
    EXPECT_TRUE(Coordinate(0, 2, 0) > Coordinate(5, 1, 0));
    const Coordinate a(1, 2, 3, false);
    const Coordinate b(1, 2, 3, true);
    EXPECT_TRUE(a == b);
    // Neither is less than the other, so ordered containers treat positions that differ only in
    // the flag as equivalent.
    EXPECT_FALSE(a < b || b < a);
    EXPECT_TRUE(a <= b && a >= b);
    EXPECT_TRUE(Coordinate(1, 2, 3) != Coordinate(1, 2, 4));

    // As a map key the flags do not matter.
    std::multimap<Coordinate, int> index{{{0, -1, 0}, 1}, {{5, -3, 0}, 2}, {{-5, -1, 0}, 3}};
    std::vector<int> order;
    for (const auto& entry : index) order.push_back(entry.second);
    // y = -3 comes first; the two entries at y = -1 are then ordered by x, -5 before 0.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
}

TEST_F(CoordinateTest, NaNIsDetected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Coordinate(1, 2, 3).hasNaN());
    EXPECT_TRUE(Coordinate(nan, 0, 0).hasNaN());
    EXPECT_TRUE(Coordinate(0, nan, 0).hasNaN());
    EXPECT_TRUE(Coordinate(0, 0, nan).hasNaN());
}

TEST_F(CoordinateTest, LengthOperations) {
    Coordinate zero;
    // Normalising a zero vector leaves it at zero instead of dividing by its length.
    zero.normalize();
    expectSame(zero, {0, 0, 0, false});
    Coordinate c(3, 0, 4, true);
    c.normalize();
    EXPECT_TRUE(near(c, {0.6, 0, 0.8}));
    EXPECT_TRUE(c.estimate);

    Coordinate z(0, 0, 0, false);
    z.setLength(State(10, true));
    // A zero vector has no direction to stretch and stays zero, yet it takes over the flag of the
    // requested length.
    expectSame(z, {0, 0, 0, true});
    Coordinate d(0, 3, 4, false);
    d.setLength(State(10, false));
    // The length goes from 5 to 10, so each component doubles.
    EXPECT_TRUE(near(d, {0, 6, 8}));

    EXPECT_EQ(Coordinate(1, 2, 2).length(), 3);
    EXPECT_EQ(Coordinate(1, 2, 2).sum(), 5);
    EXPECT_EQ(Coordinate(1, 2, 2).squareSum(), 9);
}

TEST_F(CoordinateTest, SplitAndJoin) {
    State x;
    State y;
    State z;
    // The single flag of the coordinate is copied to each component.
    Coordinate(1, 2, 3, true).split(x, y, z);
    EXPECT_EQ(x, State(1, true));
    EXPECT_EQ(y, State(2, true));
    EXPECT_EQ(z, State(3, true));
    Coordinate c;
    c.join(State(4, false), State(5, true), State(6, false));
    // Joining merges the flags: the flagged y makes the whole coordinate an estimate.
    expectSame(c, {4, 5, 6, true});
}

TEST_F(CoordinateTest, MovingCoordinate) {
    const MovingCoordinate fresh(1, 2, 3);
    expectSame(fresh.state, {1, 2, 3, false});
    // A rate that was not given is zero and marked as an estimate, whatever the flag of the state.
    expectSame(fresh.rate, {0, 0, 0, true});
    expectSame(MovingCoordinate(Coordinate(1, 1, 1, true)).rate, {0, 0, 0, true});
    // Conversion to a plain coordinate keeps the state and drops the rate.
    expectSame(Coordinate(MovingCoordinate(Coordinate(1, 1, 1, true))), {1, 1, 1, true});

    const MovingCoordinate a(Coordinate(1, 1, 1), Coordinate(1, 0, 0));
    const MovingCoordinate b(Coordinate(1, 1, 1), Coordinate(0, 0, 0, true));
    // The states are equal here, so it is the rate that makes the two differ; flags are ignored as
    // for plain positions.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b == MovingCoordinate(Coordinate(1, 1, 1, true), Coordinate(0, 0, 0, false)));

    const MovingCoordinate scaled = a * State(2, true);
    expectSame(scaled.state, {2, 2, 2, true});
    expectSame(scaled.rate, {2, 0, 0, true});
    expectSame(a / State(2, false), {0.5, 0.5, 0.5, false});
    const MovingCoordinate sum = a + b;
    expectSame(sum.state, {2, 2, 2, false});
    // State and rate carry separate flags: only b's rate is an estimate, so the sum's state stays
    // unflagged.
    expectSame(sum.rate, {1, 0, 0, true});
    // Length is that of the state, with its flag: the root of 9 + 16 is 5.
    EXPECT_EQ(MovingCoordinate(Coordinate(0, 3, 4, true)).length(), State(5, true));

    StateRate sx;
    StateRate sy;
    StateRate sz;
    b.split(sx, sy, sz);  // the position is no estimate, the rate is
    EXPECT_EQ(sx, StateRate(State(1, false), State(0, false)));
    EXPECT_FALSE(sy.rate.estimate || sz.rate.estimate);

    MovingCoordinate joined;
    // Each argument is one axis as a pair of state and rate. The flagged y state marks the joined
    // state only, not the rate.
    joined.join({State(1, false), State(4, false)}, {State(2, true), State(5, false)},
                {State(3, false), State(6, false)});
    expectSame(joined.state, {1, 2, 3, true});
    expectSame(joined.rate, {4, 5, 6, false});
}

TEST_F(CoordinateTest, ReadsAndWritesText) {
    Coordinate c(0, 0, 0, true);
    std::istringstream in("1 2\n 3 </c>");
    in >> c;
    // Text carries no flags, so the target keeps the one it had. Reading stops at the closing tag.
    expectSame(c, {1, 2, 3, true});
    // Exactly three numbers are required: too few, too many and none give the same error.
    for (const char* body : {"1 2", "1 2 3 4", ""}) {
        std::istringstream bad(body);
        EXPECT_ERROR(bad >> c, ">>Coordinate: Expected 3 values.");
    }
    expectSame(c, {1, 2, 3, true});

    MovingCoordinate m;
    std::istringstream six("1 2 3 0.1 0.2 0.3");
    six >> m;
    expectSame(m.state, {1, 2, 3, false});
    expectSame(m.rate, {0.1, 0.2, 0.3, true});
    std::istringstream three("4 5 6");
    three >> m;
    expectSame(m.state, {4, 5, 6, false});
    // Three numbers replace only the state, so the rate from the previous read remains.
    expectSame(m.rate, {0.1, 0.2, 0.3, true});
    std::istringstream four("1 2 3 4");
    EXPECT_ERROR(four >> m, ">>MovingCoordinate: Expected 3 or 6 values.");

    std::ostringstream out;
    out << MovingCoordinate(1, 2, 3) << '|' << Coordinate(1.5, -2, 1e6);
    // A moving coordinate ends with a tab after its sixth number, while a plain coordinate has
    // tabs only between its numbers.
    EXPECT_EQ(out.str(), "1\t2\t3\t0\t0\t0\t|1.5\t-2\t1e+06");
    TextWriter writer;
    writer << MovingCoordinate(1, 2, 3);
    EXPECT_EQ(writer.text(), "1\t2\t3\t0\t0\t0\t");
}

}  // namespace
}  // namespace ostrel
