#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

/// The warning summary: the first 50 distinct warnings with their counts on the console, all of
/// them in "warnings.txt". With no warnings only a line says so, and no file is written.
/// Returns false when "warnings.txt" could not be written; the console part is complete anyway.
bool writeWarningSummary();
void writeWarnings();

/// "Simulation took (hours:minutes:seconds): " and the processor time used.
void writeExecutionTime();
/// The text of writeExecutionTime() for that many whole seconds.
std::string executionTimeText(std::int64_t seconds);

/// Back to the terminal's own colours.
void resetTerminal();

/// Registered with atexit() by main: runs at every normal end of the process. Ends the process
/// with code 1 when the warning list could not be written.
void terminate();

/// The end of a run stopped by a signal, before the process aborts: completes the output of the
/// kept modules. Writes no warning summary.
void exitRoutine();

}  // namespace ostrel
