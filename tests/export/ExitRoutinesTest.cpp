/*
 * Checks what a run leaves behind when it ends: the warning list on the console and in
 * warnings.txt, the execution time, the terminal reset and the exit code. Tests raise warnings
 * through msg::warning, which gathers them by text, and then call the exit routines that read
 * them. Console text carries terminal escapes, while the file holds plain text with tabs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "export/ExitRoutines.h"
#include "export/ExportFixture.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

using testing::HasSubstr;
using testing::Not;

using ExitRoutinesTest = ExportFixture;

// Returns the console text; the file is written as a side effect. The warnings are not used up, so
// a test may call this again after adding more.
std::string summary() {
    testing::internal::CaptureStdout();
    writeWarnings();
    return testing::internal::GetCapturedStdout();
}

TEST_F(ExitRoutinesTest, WithoutWarningsSaysSoAndLeavesAnOldListAlone) {
    writeTextFile("warnings.txt", "from before");
    // The escapes switch to blue on white for the message and back to black on white.
    EXPECT_EQ(summary(), "\x1b[34;47m\nThere are no warnings.\n\x1b[30;47m");
    EXPECT_EQ(fileText("warnings.txt"), "from before");
}

TEST_F(ExitRoutinesTest, ListsWarningsInByteOrderWithTheirCounts) {
    for (int i = 0; i < 1000; ++i) msg::warning("a warning");
    msg::warning("Z comes first");
    // Upper case sorts before lower case in byte order. The escapes move the cursor 800 columns
    // right, which stops at the screen edge, then 7 back, so the counts line up at any width.
    EXPECT_EQ(summary(),
              "\x1b[34;47m\nTHE MODEL PUT OUT WARNINGS:\nZ comes first\x1b[800C\x1b[7D1x\n"
              "a warning\x1b[800C\x1b[7D1000x\n\nEND OF WARNINGS\n\x1b[30;47m");
    EXPECT_EQ(fileText("warnings.txt"),
              "\nTHE MODEL PUT OUT WARNINGS:\nZ comes first\t1x\na warning\t1000x\n");
}

TEST_F(ExitRoutinesTest, ShowsFiftyWarningsOnTheConsoleAndAllInTheFile) {
    // Two-digit numbers keep byte order and numeric order the same, so w59 is the fiftieth and w60
    // the first one cut.
    for (int i = 10; i < 60; ++i) msg::warning("w" + std::to_string(i));
    const std::string more = "More than 50 warnings, only showed first 50, see warnings.txt";
    EXPECT_THAT(summary(), AllOf(HasSubstr("w59\x1b"), Not(HasSubstr(more))));
    msg::warning("w60");
    const std::string console = summary();
    EXPECT_THAT(console, AllOf(HasSubstr("w59\x1b"), Not(HasSubstr("w60")),
                               HasSubstr(more + " for complete list\n\nEND OF WARNINGS")));
    const std::string file = fileText("warnings.txt");
    EXPECT_THAT(file, AllOf(HasSubstr("\nw10\t1x\n"), testing::EndsWith("\nw60\t1x\n")));
}

TEST_F(ExitRoutinesTest, ReportsAWarningListThatCannotBeWritten) {
    msg::warning("something");
    // On Linux /dev/full can be opened but fails when written to, so the error appears only once
    // data is flushed.
    std::filesystem::create_symlink("/dev/full", "warnings.txt");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeWarningSummary());
    // The console list is still printed when the file fails.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("something\x1b[800C"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("'warnings.txt'"));
}

// The exit routine runs after main has returned its code, so only it can turn a lost warning
// list into a failed run.
TEST_F(ExitRoutinesTest, EndsTheProcessWithCodeOneOnlyWhenTheWarningListIsLost) {
    msg::warning("something");
    // The statement runs in a child process, so this process goes on, but files the child writes
    // stay. If terminate() returns, _Exit gives 0; a code of 1 must therefore come from
    // terminate() itself.
    EXPECT_EXIT(
        {
            terminate();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(fileText("warnings.txt"), "\nTHE MODEL PUT OUT WARNINGS:\nsomething\t1x\n");
    // create_symlink fails on a path that exists.
    std::filesystem::remove("warnings.txt");
    std::filesystem::create_symlink("/dev/full", "warnings.txt");
    EXPECT_EXIT(
        {
            terminate();
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "'warnings.txt'");
}

TEST_F(ExitRoutinesTest, WritesTheExecutionTimeAsHoursMinutesSeconds) {
    EXPECT_EQ(executionTimeText(59), "0:0:59");
    // 3725 = 1 * 3600 + 2 * 60 + 5. Parts are not padded with zeros, and hours do not wrap at 24.
    EXPECT_EQ(executionTimeText(3725), "1:2:5");
    EXPECT_EQ(executionTimeText(90000), "25:0:0");
    testing::internal::CaptureStdout();
    writeExecutionTime();
    resetTerminal();
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::MatchesRegex("\nSimulation took \\(hours:minutes:seconds\\): "
                                      "0:0:[0-9]+\x1b\\[0m\n"));
}

}  // namespace
}  // namespace ostrel
