/*
 * Checks when export modules run: where their start, end and interval come from, which settings
 * are refused, and how runOutputClock takes several modules to their end. A module reads its
 * parameter block in its constructor, so a test calls block() before it makes a Clocked. The clock
 * then calls run() whenever a module is due, and the recorded times are compared with the expected
 * ones. Standard output is captured around the clock because it prints progress.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "export/ExportFixture.h"
#include "export/ExportLibrary.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

/// Notes the times at which it runs.
class Clocked final : public ExportBase {
public:
    // The base constructor looks up the block of this name and raises the errors, so constructing
    // a Clocked is enough to test a refusal.
    explicit Clocked(std::string name) : ExportBase(std::move(name)) {}
    void initialize() override {}
    void run(Time t) override { times.push_back(t); }
    void finalize() override {}
    std::vector<Time> times;
};

using ExportBaseTest = ExportFixture;

TEST_F(ExportBaseTest, TakesTimesFromItsBlockOverDefaultsAndIsOnUnlessRunIsFalse) {
    block("defaults", 1, 8, 2);
    // A negative argument leaves its key out: "table" has only an end of its own and takes start 1
    // and interval 2 from "defaults".
    block("table", -1, 5, -1);
    flag(&block("vtp", 3, 4, -1), "run", false);
    flag(&block("VTU", -1, -1, 0.5), "run", true);

    const Clocked table("table");
    EXPECT_EQ(table.getStartTime(), 1);
    EXPECT_EQ(table.getEndTime(), 5);
    EXPECT_EQ(table.getIntervalTime(), 2);
    EXPECT_TRUE(Clocked("table").enabled());
    Clocked vtp("vtp");
    EXPECT_FALSE(vtp.enabled());
    // Before the first run the current time is the start time, even for a module that is off.
    EXPECT_EQ(vtp.getCurrentTime(), 3);
    EXPECT_TRUE(Clocked("VTU").enabled());
    // "defaults" alone switches nothing on, but still gives the times.
    Clocked dump("modelDump");
    EXPECT_FALSE(dump.enabled());
    EXPECT_EQ(dump.getEndTime(), 8);
}

TEST_F(ExportBaseTest, RefusesAModuleThatIsOnButEndsAtTimeZero) {
    block("table", 2, 0, 1);
    EXPECT_ERROR(Clocked("table"),
                 "ExportBase:: Please specify a valid start and end time for table");
    // The times of a module that is switched off are not checked, so the same end of 0 passes.
    flag(&block("vtp", 0, 0, 1), "run", false);
    EXPECT_EQ(errorOf([] { Clocked("vtp"); }), "(no error)");
}

TEST_F(ExportBaseTest, RefusesOutputTimesThatDoNotAdvance) {
    // As doubles, 0 + 1e-300 still differs from 0, so a plain test for equality would let this
    // through; the smallest step accepted below is 1e-5.
    block("table", 0, 1, 1e-300);
    EXPECT_ERROR(Clocked("table"),
                 "ExportBase: the output times of table do not advance from 0 "
                 "by the interval 1e-300");
    // (A negative time would leave the key out.)
    block("VTU", 1e300, 2e300, 1);
    EXPECT_ERROR(Clocked("VTU"),
                 "ExportBase: the output times of VTU do not advance from 1e+300 "
                 "by the interval 1");
    block("vtp", 0, 1, 1e-5);
    EXPECT_EQ(errorOf([] { Clocked("vtp"); }), "(no error)");
}

TEST_F(ExportBaseTest, NeedsOutputParameters) {
    // Gone before the constructor asks for it, so the lookup by name fails there.
    delete &parameters();
    EXPECT_ERROR(Clocked("table"), "Database::get: Object 'outputParameters' requested by ???");
}

TEST_F(ExportBaseTest, RunsAtStartThenEveryIntervalAndLastAtTheEndTime) {
    block("a", 2, 4.5, 1);
    Clocked a("a");
    const std::vector<ExportBase*> kept{&a};
    testing::internal::CaptureStdout();
    // After 4 the next time would be 5, beyond the end, so the last run is moved to 4.5, which is
    // also what the clock returns.
    EXPECT_DOUBLE_EQ(runOutputClock(kept), 4.5);
    testing::internal::GetCapturedStdout();
    EXPECT_THAT(a.times, ElementsAre(2, 3, 4, 4.5));
    // A module switches itself off after its last run.
    EXPECT_FALSE(a.enabled());
}

// Fifty steps of 0.1 sum to a hair below 5: that run is the run at the end, not one before it.
TEST_F(ExportBaseTest, AnIntervalThatSumsToJustShortOfTheEndRunsAtTheEndOnce) {
    struct Case {
        const char* name;
        Time end;
        Time interval;
    };
    for (const auto& [name, end, interval] : {Case{"a", 5, 0.1}, {"b", 3, 0.03}, {"c", 10, 0.1}}) {
        block(name, 0, end, interval);
        Clocked a(name);
        const std::vector<ExportBase*> kept{&a};
        testing::internal::CaptureStdout();
        runOutputClock(kept);
        testing::internal::GetCapturedStdout();
        // One run at the start plus one for each interval: 3 / 0.03 gives 100 + 1. Rounding is
        // needed because the quotient may fall just short of a whole number, and a cast alone
        // would cut it down.
        ASSERT_EQ(a.times.size(), static_cast<std::size_t>(std::lround(end / interval)) + 1)
            << end << " by " << interval;
        // Compared exactly: the last run must get the end time itself, not the sum of the
        // intervals.
        EXPECT_EQ(a.times.back(), end);
        for (std::size_t i = 1; i < a.times.size(); ++i) {
            EXPECT_NEAR(a.times[i] - a.times[i - 1], interval, 1e-9) << end << " by " << interval;
        }
    }
}

// An interval shorter than the clock's step must not fall behind the clock.
TEST_F(ExportBaseTest, RunsEveryDueTimeOfAnIntervalShorterThanTheClockStep) {
    // The clock moves by 0.01, so several runs can fall due in one step; 0.1 / 0.004 = 25
    // intervals make 26 runs.
    block("a", 0, 0.1, 0.004);
    block("b", 0, 1, 0.25);
    Clocked a("a");
    Clocked b("b");
    const std::vector<ExportBase*> kept{&a, &b};
    testing::internal::CaptureStdout();
    runOutputClock(kept);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(a.times.size(), 26u);
    for (std::size_t i = 0; i < a.times.size(); ++i) EXPECT_NEAR(a.times[i], 0.004 * i, 1e-9);
    // Multiples of 0.25 are exact in binary and need no tolerance, unlike those of 0.004.
    EXPECT_THAT(b.times, ElementsAre(0, 0.25, 0.5, 0.75, 1));
}

TEST_F(ExportBaseTest, IntervalZeroRepeatsTheStartTimeOncePerClockStep) {
    // An interval of 0 is accepted, unlike one that is merely too short. The due time stays at 0.5
    // and never reaches the end, so it is the clock's own limit that stops the runs.
    block("a", 0.5, 1, 0);
    Clocked a("a");
    const std::vector<ExportBase*> kept{&a};
    testing::internal::CaptureStdout();
    runOutputClock(kept);
    testing::internal::GetCapturedStdout();
    // Clock steps at 0.50, 0.51, ..., 1.04: the clock stops beyond 1 + 0.05.
    EXPECT_THAT(a.times, ElementsAreArray(std::vector<Time>(55, 0.5)));
}

TEST_F(ExportBaseTest, LateStartsRunOnceWhileTheClockLastsAndNotAfter) {
    block("long", 0, 3, 3);
    block("inverted", 2, 1, 1);  // starts after its end
    block("beyond", 3.1, 1, 1);  // starts after the clock has stopped, at 3 + 0.05
    Clocked longest("long");
    Clocked inverted("inverted");
    Clocked beyond("beyond");
    const std::vector<ExportBase*> kept{&longest, &inverted, &beyond};
    testing::internal::CaptureStdout();
    // The latest end among the modules sets how long the clock lasts, so "long" keeps it going for
    // the other two.
    EXPECT_DOUBLE_EQ(runOutputClock(kept), 3);
    testing::internal::GetCapturedStdout();
    EXPECT_THAT(longest.times, ElementsAre(0, 3));
    // Day 2 is already past its end of 1, so the first run is also the last.
    EXPECT_THAT(inverted.times, ElementsAre(2));
    EXPECT_FALSE(inverted.enabled());
    EXPECT_THAT(beyond.times, ElementsAre());
}

TEST_F(ExportBaseTest, WritesAProgressLineOnlyInStepsWhereAModuleRan) {
    // Runs are due at 0 and 0.02; the clock step at 0.01 between them has none and must print
    // nothing.
    block("a", 0, 0.02, 0.02);
    Clocked a("a");
    const std::vector<ExportBase*> kept{&a};
    testing::internal::CaptureStdout();
    runOutputClock(kept);
    const std::string console = testing::internal::GetCapturedStdout();
    // The escape saves the cursor position and opens each progress line, which makes it a marker
    // to count lines by. The end of 0.02 shows as 0.0 with one decimal.
    EXPECT_THAT(console, testing::StartsWith("\x1b[s0.0/0.0 days. Mem "));
    EXPECT_THAT(console, HasSubstr(" mB. #obj.="));
    std::size_t lines = 0;
    for (std::size_t at = console.find("\x1b[s"); at != std::string::npos;
         at = console.find("\x1b[s", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
}

}  // namespace
}  // namespace ostrel
