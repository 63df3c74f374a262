// simulate: loads a model file into the tree below "origin" and hands it to the output modules,
// whose clock drives the whole run.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <string>

#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "export/ExitRoutines.h"
#include "export/ExportLibrary.h"
#include "import/ReadModel.h"
#include "tools/CallStack.h"
#include "tools/Messages.h"
#include "tools/Signals.h"

namespace ostrel {
namespace {

constexpr const char* black = "\033[30;47m";
constexpr const char* green = "\033[32;47m";
constexpr const char* red = "\033[31;47m";
constexpr const char* toRightEdge = "\033[800C";

void printUsage() {
    std::cout << "Usage: Simulate [OPTIONS] [FILE]\n"
                 "Simulate simulates a model defined in FILE\n"
                 "\n"
                 "  -f, --file               specify simulation file, default last argument\n"
                 "  -h, --help or /? or ?    print this help message\n"
                 "  -v                       be verbose with warnings\n"
                 "  -q                       be quite with warnings\n"
                 "\n"
                 "Examples:\n"
                 "  simulate -h    Prints this message\n"
                 "  simulate Quorvel.xml   Runs the Quorvel model \n"
                 "\n"
                 "Report bugs to <the issue tracker of the Ostrel project>.\n";
}

/// Each argument, the program name included, maps to the one after it ("" for the last); a
/// repeated argument keeps its later value.
std::map<std::string, std::string> argumentMap(int argc, char** argv) {
    std::map<std::string, std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments[argv[i]] = i + 1 < argc ? argv[i + 1] : "";
    return arguments;
}

/// With one argument, that is the file whatever it says; else -f, then --file, else the last
/// argument that is not -v or -q.
std::string modelFileName(int argc, char** argv,
                          const std::map<std::string, std::string>& arguments) {
    if (argc == 2) return argv[1];
    if (const auto f = arguments.find("-f"); f != arguments.end()) return f->second;
    if (const auto file = arguments.find("--file"); file != arguments.end()) return file->second;
    for (int i = argc - 1; i > 0; --i) {
        const std::string argument = argv[i];
        if (argument != "-v" && argument != "-q") return argument;
    }
    return argv[argc - 1];
}

/// Loads the model; answers the exit code so far.
int load(const std::string& fileName) {
    std::cout << black << "\nTrying to load model from file: " << fileName << ": " << std::flush;
    try {
        try {
            readFile(fileName);
        } catch (const std::bad_alloc&) {
            msg::error("readModelFile: ran out of memory while loading " + fileName);
        }
        std::cout << green << toRightEdge << "\033[1D"
                  << "OK" << black;
        return 0;
    } catch (const std::exception& failure) {
        std::cout << red << toRightEdge << "\033[3D"
                  << "FAIL" << black << red << failure.what() << black;
        return 1;
    }
}

int simulate(int argc, char** argv) {
    std::atexit(terminate);
    defineSignals({writeWarnings, exitRoutine});
    const auto arguments = argumentMap(argc, argv);
    const bool help = arguments.count("-h") || arguments.count("--help") || arguments.count("/?") ||
                      arguments.count("?");
    if (help || argc < 2) {
        printUsage();
        return 0;
    }
    if (arguments.count("-v")) msg::verboseThreshHold() += 10;
    if (arguments.count("-q")) msg::verboseThreshHold() -= 1;
    const std::string fileName = modelFileName(argc, argv, arguments);

    // The root lives as long as the process: exit routines still read the tree.
    originObject() = new OstrelConstant<Coordinate>("origin", nullptr, Coordinate(0, 0, 0), 0);
    int exitCode = load(fileName);
    // A stop asked for while the model loaded is acted on here, whether the load succeeded or
    // not, and before any output module replaces the files of an earlier run.
    pollSignals();
    ObjectGenerator::startUpdating();
    if (exitCode == 0) runExportModules(exitCode);
    // A stop that came during the last outputs is acted on before the process reports success.
    pollSignals();
    return exitCode;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    int exitCode = 0;
    // Requests recurse through the model as deep as a root is long.
    ostrel::runOnLargeStack([&] { exitCode = ostrel::simulate(argc, argv); });
    return exitCode;
}
