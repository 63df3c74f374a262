#pragma once

#include <csignal>

namespace ostrel {

/// What a stop by signal does before the process aborts.
struct ExitRoutines {
    void (*writeWarnings)();
    void (*exitRoutine)();  ///< completes the output files
};

/// Installs the handlers of SIGINT, SIGTERM and SIGSEGV. A signal that the process was told to
/// ignore stays ignored.
void defineSignals(ExitRoutines routines);

/// Acts on a SIGINT or SIGTERM. Returns only if the user chooses to go on.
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
