/*
 * Checks a value that carries an estimate flag, and the pair of such values made of a state and
 * its rate. Arithmetic has to carry the flags along, comparison treats them differently for
 * equality and for order, and reading and writing handle them unequally: they can be read but are
 * not written. The two read helpers take a start value, so that a test can see what a short input
 * leaves in place.
 */
#include "tools/StateRate.h"

#include <limits>
#include <sstream>

#include "support/Expect.h"
#include "tools/FreshProcess.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

using StateTest = FreshProcess;

// A result is an estimate as soon as one operand is, and a plain number adds no flag.
TEST_F(StateTest, FlagsSpreadThroughArithmetic) {
    EXPECT_EQ(State(2, false) + State(3, true), State(5, true));
    EXPECT_EQ(State(2, true) * 3.0, State(6, true));
    EXPECT_EQ(State(6, false) / State(3, false), State(2, false));
    EXPECT_EQ(State(6, true) - 1.0, State(5, true));

    State s(1, true);
    s += State(1, false);
    EXPECT_EQ(s, State(2, true));
    s *= 2.0;
    EXPECT_EQ(s, State(4, true));
    s = 4.0;  // a plain number is no estimate
    EXPECT_FALSE(s.estimate);
    s -= State(1, true);
    EXPECT_EQ(s, State(3, true));

    // Division by zero is no error here; it gives infinity, as floating point does.
    const State byZero = State(1, false) / 0.0;
    EXPECT_TRUE(std::isinf(byZero.value));
}

// Two values that differ only in their flag are unequal, yet both <= and >= hold between them. So
// a <= b together with a >= b does not imply a == b.
TEST_F(StateTest, EqualityComparesFlagsButOrderingDoesNot) {
    const State a(1, false);
    const State b(1, true);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    // Against a plain number only the value counts, so the flag of b does not matter.
    EXPECT_TRUE(b == 1.0);
    EXPECT_TRUE(b < 2.0);

    const State nan(std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == 1.0);
    // Each ordering has to be false for NaN; one defined as the negation of another, such as <= as
    // "not >", would fail here.
    EXPECT_FALSE(nan < a || nan <= a || nan > a || nan >= a);
    EXPECT_FALSE(nan < 1.0 || nan > 1.0);
}

TEST_F(StateTest, StateRateArithmeticIsPartByPart) {
    const StateRate fresh;
    EXPECT_EQ(fresh.state, State(0, false));
    // A new rate is marked as an estimate although the new state is not.
    EXPECT_EQ(fresh.rate, State(0, true));

    // Adding or subtracting a plain number uses the state alone: 1 + 5 gives 6 and the rate of 2
    // plays no part. Multiplication below scales both parts.
    EXPECT_EQ(StateRate(State(1, false), State(2, true)) + 5.0, 6.0);
    EXPECT_EQ(StateRate(State(1, false), State(2, true)) - 5.0, -4.0);
    const StateRate scaled = StateRate(State(1, true), State(2, false)) * 3.0;
    EXPECT_EQ(scaled.state, State(3, true));
    EXPECT_EQ(scaled.rate, State(6, false));

    StateRate sum =
        StateRate(State(1, true), State(2, false)) + StateRate(State(3, false), State(4, false));
    // Flags stay within their part: the estimated state 1 marks the sum 4, while the rates 2 + 4
    // give an unmarked 6.
    EXPECT_EQ(sum, StateRate(State(4, true), State(6, false)));
    sum -= StateRate(State(1, false), State(1, true));
    EXPECT_EQ(sum, StateRate(State(3, true), State(5, true)));
    EXPECT_NE(sum, StateRate(State(3, true), State(5, false)));
    sum /= 2.0;
    EXPECT_EQ(sum, StateRate(State(1.5, true), State(2.5, true)));

    EXPECT_EQ(State(StateRate(State(7, true), State(1, false))), State(7, true));
}

State readState(const std::string& text, State start = {}) {
    std::istringstream in(text);
    in >> start;
    return start;
}

StateRate readStateRate(const std::string& text, StateRate start = {}) {
    std::istringstream in(text);
    in >> start;
    return start;
}

TEST_F(StateTest, ReadsOneOrTwoNumbers) {
    EXPECT_EQ(readState("5"), State(5, false));
    // The second number is the flag, and reading ends at the tag.
    EXPECT_EQ(readState(" 5 1 </x>"), State(5, true));
    EXPECT_EQ(readState("5 0", State(1, true)), State(5, false));
    EXPECT_ERROR(readState("5 nan"), "readTag: failed to read data.");  // no NaN gets in
    for (const char* body : {"", "  </x>", "1 2 3"}) {
        EXPECT_ERROR(readState(body), ">>State: Expected 1 or 2 values.\nLine ");
    }
    EXPECT_ERROR(readState("1, 2"), "readTag: failed to read data.\nLine 1 in '' reads:");
}

TEST_F(StateTest, StateRateReadsOneToThreeNumbers) {
    const StateRate estimated(State(9, true), State(9, true));
    // A single number replaces the state's value but keeps its flag, and sets the rate to an
    // unmarked 0 instead of keeping the 9.
    EXPECT_EQ(readStateRate("5", estimated), StateRate(State(5, true), State(0, false)));
    EXPECT_EQ(readStateRate("5 0.1", estimated), StateRate(State(5, true), State(0.1, false)));
    EXPECT_EQ(readStateRate("5 0.1 1"), StateRate(State(5, true), State(0.1, false)));
    // The third number is the flag of the state, not of the rate: 0 clears the one that was set
    // before.
    EXPECT_EQ(readStateRate("5 0.1 0", estimated), StateRate(State(5, false), State(0.1, false)));
    EXPECT_ERROR(readStateRate("1 2 3 4"), ">>StateRate: Expected 1,2 or 3 values.");
    EXPECT_ERROR(readStateRate(""), ">>StateRate: Expected 1,2 or 3 values.");
}

TEST_F(StateTest, WritesValuesWithoutFlags) {
    std::ostringstream out;
    out << StateRate(State(1.5, true), State(0.25, true)) << '|' << State(2, true);
    // State and rate are parted by a tab. Both flags are lost, so reading this text back cannot
    // restore them.
    EXPECT_EQ(out.str(), "1.5\t0.25|2");
    TextWriter writer;
    writer << StateRate(State(1.5, true), State(0.25, true));
    EXPECT_EQ(writer.text(), "1.5\t0.25");
}

}  // namespace
}  // namespace ostrel
