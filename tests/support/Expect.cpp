/*
 * Turns raised errors, recorded warnings and positions into values that test assertions can
 * compare and print.
 */
#include "support/Expect.h"

#include "tools/Text.h"

namespace ostrel {

std::string errorOf(const std::function<void()>& action) {
    try {
        // Only a MyException becomes text; an exception of another type passes through to the
        // caller.
        action();
    } catch (const MyException& error) {
        return error.what();
    }
    return "(no error)";
}

std::int64_t warningCount(std::string_view text) {
    std::int64_t total = 0;
    for (const auto& [warning, count] : msg::getWarnings()) {
        // Counts of different matching warnings add up: two texts given 2 and 3 times yield 5.
        if (findWord(warning, text)) total += count;
    }
    return total;
}

testing::AssertionResult near(const Coordinate& actual, const Coordinate& expected,
                              double tolerance) {
    // A NaN distance makes this comparison false, so it is reported as a failure.
    if ((actual - expected).length() <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << testing::PrintToString(actual) << " is not " << testing::PrintToString(expected);
}

void PrintTo(const Coordinate& coordinate, std::ostream* out) {
    *out << '(' << coordinate.x << ", " << coordinate.y << ", " << coordinate.z << ')';
}

}  // namespace ostrel
