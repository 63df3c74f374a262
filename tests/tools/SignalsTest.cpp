/*
 * Drives the signal handling from prompt to process end, with std::cin and std::cerr redirected
 * into the fixture's own streams. Handler calls that return are checked in this process through
 * the journal and the collected error text. Calls that end the process run in the child of a death
 * test, where only the exit status and the real error stream can be seen. The later tests install
 * the handlers with defineSignals and raise real signals, some of which wait until pollSignals is
 * called.
 */
#include "tools/Signals.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "support/Expect.h"

namespace ostrel {
namespace {

// The exit routines are plain functions without access to the fixture, so they reach its string
// through this pointer. It is set only between SetUp and TearDown.
std::string* journal = nullptr;  // what the exit routines were asked to do, in order

void writeWarnings() { *journal += "[warnings]"; }
void exitRoutine() {
    *journal += "[finalised]";
    // A child process changes only its own copy of the journal, so the death tests recognise this
    // call by its text on the error stream.
    std::cerr << "[finalised]";
}

/// Answers the prompt from `answers` and collects the error stream.
class SignalsTest : public testing::Test {
protected:
    void SetUp() override {
        journal = &calls;
        setExitRoutines({writeWarnings, exitRoutine});
        pendingSignal = 0;
        oldInput = std::cin.rdbuf(answers.rdbuf());
        oldError = std::cerr.rdbuf(errors.rdbuf());
    }
    void TearDown() override {
        // The global streams must get their buffers back before the fixture's streams are
        // destroyed, or they would point to dead buffers.
        std::cin.rdbuf(oldInput);
        std::cerr.rdbuf(oldError);
        std::cin.clear();
        journal = nullptr;
    }
    // Both streams are cleared because reading to the end of an earlier answer leaves an end mark
    // that would block the next read.
    void answer(const std::string& text) {
        answers.str(text);
        answers.clear();
        std::cin.clear();
    }

    std::string calls;
    std::istringstream answers;
    std::ostringstream errors;
    std::streambuf* oldInput = nullptr;
    std::streambuf* oldError = nullptr;
};

TEST_F(SignalsTest, SigIntAnsweredNoGoesOn) {
    answer("n");
    signalHandler(SIGINT);
    EXPECT_EQ(calls, "[warnings]");
    EXPECT_EQ(errors.str(), "\nSigInt: Do you want to exit? Y/n:");
}

TEST_F(SignalsTest, WrongAnswersAreAskedAgain) {
    // The x uses up the first try and brings the second prompt; the N then answers it.
    answer("xN");
    signalHandler(SIGINT);
    EXPECT_EQ(calls, "[warnings]");
    EXPECT_EQ(errors.str(),
              "\nSigInt: Do you want to exit? Y/n:\nWrong input, answer with Y or N (1 try):");

    // A line end left over from the last answer counts as a wrong answer.
    answer("N\nN");
    // This call takes only the first N, which leaves the line end and the second N for the next
    // call.
    signalHandler(SIGINT);
    errors.str("");
    signalHandler(SIGINT);
    EXPECT_EQ(errors.str(),
              "\nSigInt: Do you want to exit? Y/n:\nWrong input, answer with Y or N (1 try):");
}

TEST_F(SignalsTest, ConfirmedStopFinalisesAndAborts) {
    std::cerr.rdbuf(oldError);  // the child's error stream is what the death test reads
    answer("y");
    EXPECT_EXIT(signalHandler(SIGINT), testing::KilledBySignal(SIGABRT),
                "SigInt: Do you want to exit\\? Y/n:\\[finalised\\]$");
    answer("");  // no more input: six wrong answers end it
    EXPECT_EXIT(signalHandler(SIGINT), testing::KilledBySignal(SIGABRT),
                "\\(5 try\\):\nWrong input, answer with Y or N \\(6 try\\):\\[finalised\\]$");
    answer("abcdefN");  // the character after the sixth prompt is not looked at
    EXPECT_EXIT(signalHandler(SIGINT), testing::KilledBySignal(SIGABRT), "\\(6 try\\):\\[final");
    // SIGTERM is not asked about: no prompt stands between the signal's name and the exit
    // routine's text.
    EXPECT_EXIT(signalHandler(SIGTERM), testing::KilledBySignal(SIGABRT),
                "^\nSigTerm:\\[finalised\\]$");
    // A signal without a name of its own is shown by its number, which is 1 for SIGHUP.
    EXPECT_EXIT(signalHandler(SIGHUP), testing::KilledBySignal(SIGABRT),
                "^\nSig1:\\[finalised\\]$");
}

TEST_F(SignalsTest, SignalsWaitForASafePoint) {
    std::cerr.rdbuf(oldError);
    const auto child = [] {
        defineSignals();
        std::raise(SIGTERM);
        // The handler may only note the signal here. Exit code 2 fails the test, since the parent
        // expects an abort.
        if (pendingSignal != SIGTERM) std::_Exit(2);
        // This text must come before "SigTerm:" in the output, which proves that the work is done
        // in pollSignals and not in the handler.
        std::cerr << "[safe point]";
        pollSignals();
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGABRT),
                "^\\[safe point\\]\nSigTerm:\\[finalised\\]$");
}

TEST_F(SignalsTest, ASecondSignalBeforeTheSafePointEndsAtOnce) {
    const auto child = [] {
        defineSignals();
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::_Exit(0);
    };
    // The child dies of SIGINT itself and not of the SIGABRT that ends a finalised stop.
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGINT), "");
}

TEST_F(SignalsTest, IgnoredSignalsStayIgnored) {
    const auto child = [] {
        // This must come before defineSignals, which has to find the signal already ignored, as in
        // a program started in the background.
        std::signal(SIGINT, SIG_IGN);
        if (defineSignals() != 0) std::_Exit(2);
        struct sigaction interrupt {};
        struct sigaction terminate {};
        sigaction(SIGINT, nullptr, &interrupt);
        sigaction(SIGTERM, nullptr, &terminate);
        // SIGTERM was not ignored beforehand, so it must have a real handler by now.
        const bool ok = interrupt.sa_handler == SIG_IGN && terminate.sa_handler != SIG_DFL &&
                        terminate.sa_handler != SIG_IGN;
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST_F(SignalsTest, SegmentationFaultFinalisesWithoutSummary) {
    std::cerr.rdbuf(oldError);
    const auto child = [] {
        defineSignals();
        std::raise(SIGSEGV);
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGABRT),
                "^\nSegmentationFault occurred.\\[finalised\\]$");
}

/// Recurses until the stack is exhausted; `limit` is never reached.
int deeper(int depth, int limit) {
    // Being volatile, the array has to exist in each frame, so every call uses at least 1024 bytes
    // of stack.
    volatile char room[1024];
    room[0] = static_cast<char>(depth);
    if (depth == limit) return room[0];
    // Reading room after the inner call keeps this frame in use, so the recursion cannot be turned
    // into a loop.
    return deeper(depth + 1, limit) + room[0];
}

TEST_F(SignalsTest, StackOverflowIsReportedToo) {
    std::cerr.rdbuf(oldError);
    const auto child = [] {
        defineSignals();
        // std::rand never returns a negative number, so the limit is -1, which a depth counting up
        // from 0 does not meet. Asking at run time hides the endless recursion from the compiler.
        deeper(0, std::rand() == -1 ? 0 : -1);
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGABRT), "SegmentationFault occurred.");
}

}  // namespace
}  // namespace ostrel
