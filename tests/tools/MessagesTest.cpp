/*
 * Checks the two ways a message leaves the program: warnings, which are filtered by level and
 * counted, and errors, which are thrown. The calls that take a pointer and a length end in the
 * same warning table and the same last error as msg::warning and msg::error. Threshold, table and
 * last error belong to the process and outlive a call, so a test that needs an empty table has to
 * reset them.
 */
#include "tools/Messages.h"

#include <string>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using Messages = FreshProcess;

TEST_F(Messages, ThresholdDecidesWhichLevelsAreCounted) {
    struct Case {
        int threshold;
        int level;
        bool counted;
    };
    // A warning counts when its level is not above the threshold: level 2 passes at 9 and 10 but
    // not at 0, and level -1 passes even at -1.
    const Case cases[] = {{0, 0, true},  {0, 1, false},  {0, 2, false},  {0, -1, true},
                          {10, 2, true}, {-1, 0, false}, {-1, -1, true}, {9, 2, true}};
    for (const auto& [threshold, level, counted] : cases) {
        // Without the reset, the "w" counted in the first case would still be in the table when
        // the second expects it empty.
        resetProcessState();
        msg::verboseThreshHold() = threshold;
        msg::warning("w", level);
        EXPECT_EQ(msg::getWarnings().size(), counted ? 1u : 0u)
            << "threshold " << threshold << ", level " << level;
    }
}

TEST_F(Messages, WarningsAreCountedByExactTextInTextOrder) {
    for (int i = 0; i < 3; ++i) msg::warning("b");
    msg::warning("b ");
    msg::warning("a\nwith a line end");
    msg::warning("");
    const auto& table = msg::getWarnings();
    ASSERT_EQ(table.size(), 4u);
    // The order is that of the bytes, and a text sorts before a longer one that begins with it: ""
    // comes first and "b" before "b ".
    auto entry = table.begin();
    EXPECT_EQ(entry->first, "");
    EXPECT_EQ((++entry)->first, "a\nwith a line end");
    EXPECT_EQ((++entry)->first, "b");
    EXPECT_EQ(entry->second, 3);
    EXPECT_EQ((++entry)->first, "b ");
    EXPECT_EQ(entry->second, 1);
}

TEST_F(Messages, ErrorThrowsAndKeepsTheLastText) {
    EXPECT_STREQ(msg::globalerror().what(), "none");
    EXPECT_EQ(errorOf([] { msg::error("Database::get: first"); }), "Database::get: first");
    EXPECT_EQ(errorOf([] { msg::error(""); }), "");
    EXPECT_STREQ(msg::globalerror().what(), "");
    try {
        msg::error("caught as a standard exception");
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "caught as a standard exception");
    }
}

TEST_F(Messages, ExceptionTextCanBeReplaced) {
    MyException exception("old");
    exception.set("new");
    EXPECT_STREQ(exception.what(), "new");
}

TEST_F(Messages, SoilRoutineEntryPointsStopAtLengthOrZero) {
    const std::string long88(88, 'x');
    EXPECT_EQ(errorOf([&] { errormessage(long88.c_str(), 88); }), long88);
    EXPECT_STREQ(msg::globalerror().what(), long88.c_str());

    std::string withZero(80, 'y');
    withZero[56] = '\0';
    // Of the 57 characters offered, the last is the zero at index 56, so 56 remain.
    EXPECT_EQ(errorOf([&] { errormessage(withZero.data(), 57); }), std::string(56, 'y'));
    // Only the length counts where no zero comes first: the rest of a longer buffer is not read.
    EXPECT_EQ(errorOf([&] { errormessage("abcdef", 3); }), "abc");

    warningmessage(withZero.data(), 57);
    warningmessage(long88.c_str(), 88);
    EXPECT_EQ(msg::getWarnings().count(std::string(56, 'y')), 1u);
    EXPECT_EQ(msg::getWarnings().count(long88), 1u);

    // At the starting threshold the two calls above were counted; -1 holds back the same kind of
    // call.
    msg::verboseThreshHold() = -1;
    warningmessage("quiet", 5);
    EXPECT_EQ(msg::getWarnings().count("quiet"), 0u);
}

}  // namespace
}  // namespace ostrel
