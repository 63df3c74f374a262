#pragma once

#include <csignal>

namespace ostrel {

/// What a stop by signal does before the process aborts. The output modules provide both; until
/// they do, nothing is written.
struct ExitRoutines {
    void (*writeWarnings)();  // the warning summary
    void (*exitRoutine)();    // completes the output files, writes the execution time
};

/// Registers the routines that the handlers call.
void setExitRoutines(ExitRoutines routines);

/// Installs the handlers of SIGINT, SIGTERM and SIGSEGV; answers 0. A signal that the process
/// was told to ignore stays ignored. SIGINT and SIGTERM are only noted when they arrive, and acted
/// on at the next pollSignals(), where the run can safely be suspended or ended.
int defineSignals();
int defineSignals(ExitRoutines routines);

/// Acts on a SIGINT or SIGTERM: the warning summary, and for SIGINT the question whether to stop.
/// Returns only if the user chooses to go on; otherwise it completes the outputs and aborts.
void signalHandler(int signal);

/// The signal that has arrived and not been acted on yet, or 0.
inline volatile std::sig_atomic_t pendingSignal = 0;

/// A point at which the run may safely be interrupted. Call it in every loop that can take a
/// second, but not while an output file is half written.
inline void pollSignals() {
    if (pendingSignal != 0) [[unlikely]] {
        const int signal = pendingSignal;
        pendingSignal = 0;
        signalHandler(signal);
    }
}

}  // namespace ostrel
