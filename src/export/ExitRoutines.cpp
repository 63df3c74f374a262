/*
 * Ends a run along one of two paths. The normal one, terminate(), writes the warning summary, then
 * the processor time and the terminal reset, and last turns a lost report into exit code 1. The
 * other, exitRoutine(), lets each kept module finish its output and then writes the same time and
 * reset, without a summary. Both print to std::cout, whose error state carries over from one step
 * to the next.
 */
#include "export/ExitRoutines.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>

#include "export/ExportBaseClass.h"
#include "tools/Messages.h"
#include "tools/OutputFile.h"

namespace ostrel {
namespace {

constexpr const char* esc = "\x1b";
constexpr std::size_t warningsOnConsole = 50;
constexpr std::int64_t ticksPerSecond = 1000000;  // std::clock() on POSIX

/// Opens the file, or reports on the error stream why it cannot be.
std::unique_ptr<OutputFile> openWarningList() {
    try {
        return std::make_unique<OutputFile>("warnings.txt");
    } catch (const std::exception& error) {
        std::cerr << '\n' << error.what() << '\n';
        return nullptr;
    }
}

}  // namespace

bool writeWarningSummary() {
    const msg::WarningCounts& warnings = msg::getWarnings();
    if (warnings.empty()) {
        std::cout << esc << "[34;47m"
                  << "\nThere are no warnings.\n"
                  << esc << "[30;47m" << std::flush;
        return true;
    }
    std::unique_ptr<OutputFile> file = openWarningList();
    // A list that cannot be opened only makes the result false: each later use of `file` is
    // guarded, so the console part still runs.
    bool saved = file != nullptr;
    const char* const title = "\nTHE MODEL PUT OUT WARNINGS:\n";
    std::cout << esc << "[34;47m" << title << std::flush;
    try {
        if (file) *file << title;
        std::size_t entry = 0;
        for (const auto& [text, count] : warnings) {
            if (entry < warningsOnConsole) {
                // The cursor goes 800 columns right, where the terminal stops it at its edge, and
                // then 7 back, so the counts line up in one column whatever the length of the
                // text.
                std::cout << text << esc << "[800C" << esc << "[7D" << count << "x\n";
            } else if (entry == warningsOnConsole) {
                // Reached once, at the 51st warning (entry 50); exactly 50 warnings give no
                // notice.
                std::cout << "More than 50 warnings, only showed first 50, see warnings.txt for "
                             "complete list"
                          << "\n";
            }
            if (file) *file << text << '\t' << count << "x\n";
            ++entry;
        }
        // Closed inside the try block, so that an exception from the close also makes the result
        // false.
        if (file) file->close();
    } catch (const std::exception& error) {
        std::cerr << '\n' << error.what() << '\n';
        saved = false;
    }
    std::cout << "\nEND OF WARNINGS\n" << esc << "[30;47m" << std::flush;
    return saved;
}

void writeWarnings() { writeWarningSummary(); }

std::string executionTimeText(std::int64_t seconds) {
    // The parts are not padded with zeros: 3725 seconds give "1:2:5". Hours are not wrapped at 24.
    return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" +
           std::to_string(seconds % 60);
}

void writeExecutionTime() {
    const std::int64_t seconds = static_cast<std::int64_t>(std::clock()) / ticksPerSecond;
    std::cout << '\n' << std::flush;
    std::cout << "Simulation took (hours:minutes:seconds): " << executionTimeText(seconds);
}

void resetTerminal() { std::cout << esc << "[0m" << '\n' << std::flush; }

void terminate() {
    const bool saved = writeWarningSummary();
    writeExecutionTime();
    // A stream keeps its error state, so this one test after the flush in resetTerminal() covers
    // all the console output before it.
    resetTerminal();
    // The console is output too: a run whose report was lost (a full device) is no success.
    const bool shown = static_cast<bool>(std::cout);
    if (!shown)
        std::cerr << "\nExitRoutines: failed to write the console output to the standard output\n";
    // The process is ending already, so exit() may not be called again.
    if (!saved || !shown) std::_Exit(1);
}

void exitRoutine() {
    for (ExportBase* module : modules()) {
        // One module's failure must not cost the others their output.
        try {
            module->finalize();
        } catch (const std::exception& error) {
            std::cerr << '\n' << error.what();
        }
    }
    writeExecutionTime();
    resetTerminal();
}

}  // namespace ostrel
