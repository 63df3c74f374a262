#include "tools/Signals.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace ostrel {
namespace {

constexpr int maxWrongAnswers = 6;

ExitRoutines exitRoutines{[] {}, [] {}};

/// A failure to save something must not keep the process from ending, nor go unmentioned.
void runReportingErrors(void (*routine)()) {
    if (!routine) return;  // not registered yet
    try {
        routine();
    } catch (const std::exception& error) {
        std::cerr << '\n' << error.what();
    }
}

[[noreturn]] void finishAndAbort() {
    runReportingErrors(exitRoutines.exitRoutine);
    std::abort();
}

bool userWantsToStop() {
    std::cerr << "\nSigInt: Do you want to exit? Y/n:";
    for (int wrongAnswers = 0;;) {
        const int answer = std::toupper(std::cin.get());
        if (answer == 'Y' || wrongAnswers == maxWrongAnswers) return true;
        if (answer == 'N') return false;
        std::cerr << "\nWrong input, answer with Y or N (" << ++wrongAnswers << " try):";
    }
}

/// Only notes the signal: acting on it here could find the run in the middle of an allocation.
/// A second one that arrives before the first was acted on means that the run reaches no safe
/// point, and it ends the process at once, as if no handler were installed. SIGTERM replaces a
/// SIGINT that is still waiting.
void noteSignal(int signal) {
    if (pendingSignal == signal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    if (pendingSignal != SIGTERM) pendingSignal = signal;
}

void on_segfault(int) {
    std::signal(SIGSEGV, SIG_DFL);
    std::cerr << "\nSegmentationFault occurred.";
    finishAndAbort();
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

bool isIgnored(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

}  // namespace

void setExitRoutines(ExitRoutines routines) { exitRoutines = routines; }

int defineSignals(ExitRoutines routines) {
    setExitRoutines(routines);
    return defineSignals();
}

int defineSignals() {
    // SA_RESTART: a write to a full terminal or pipe that the signal interrupts goes on, rather
    // than fail and leave the stream failed for the rest of a run that the user lets go on.
    for (const int signal : {SIGINT, SIGTERM}) {
        if (!isIgnored(signal)) install(signal, noteSignal, SA_RESTART);
    }

    // The fault may be an exhausted stack, so its handler gets one of its own.
    static std::array<char, 1024 * 1024> spareStack;
    stack_t stack{};
    stack.ss_sp = spareStack.data();
    stack.ss_size = spareStack.size();
    sigaltstack(&stack, nullptr);
    install(SIGSEGV, on_segfault, SA_ONSTACK);
    return 0;
}

void signalHandler(int signal) {
    runReportingErrors(exitRoutines.writeWarnings);
    if (signal == SIGINT) {
        if (!userWantsToStop()) return;
    } else if (signal == SIGTERM) {
        std::cerr << "\nSigTerm:";
    } else {
        std::cerr << "\nSig" << signal << ':';
    }
    finishAndAbort();
}

}  // namespace ostrel
