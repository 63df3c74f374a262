// Loading a model file: the time grows in proportion to the file's size, and a 50 MB model loads
// within twice the time that xmllint takes only to parse it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Measure.h"
#include "engine/OstrelConstant.h"
#include "import/ReadModel.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

constexpr double megabyte = 1 << 20;  // bytes
constexpr int runs = 3;

/// Groups of a hundred parameters of the common kinds, as plant parameter files hold them.
void writeModel(const std::filesystem::path& path, double megabytes) {
    std::ofstream file(path);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimulationModel>\n";
    const auto target = static_cast<std::streamoff>(megabytes * megabyte);
    for (int group = 0; file.tellp() < target; ++group) {
        file << "\t<OstrelBase name=\"group" << 1000000 + group << "\">\n";
        for (int i = 10; i < 110; i += 4) {
            file << "\t\t<OstrelConstant name=\"length" << i << "\" unit=\"cm\">" << i * 0.25
                 << "</OstrelConstant>\n"
                 << "\t\t<OstrelConstant name=\"number" << i + 1 << "\" type=\"integer\">" << i
                 << "</OstrelConstant>\n"
                 << "\t\t<OstrelTable name_colum1=\"depth\" unit_column1=\"cm\" "
                    "name_colum2=\"density"
                 << i + 2 << "\" unit=\"g/cm3\">\n\t\t\t0 1.2\n\t\t\t50 1.4\n\t\t\t100 1.5\n"
                 << "\t\t</OstrelTable>\n"
                 << "\t\t<!-- a comment -->\n"
                 << "\t\t<OstrelVariable name=\"store" << i + 3
                 << "\" unit=\"g\" function=\"doNothing\">0.5</OstrelVariable>\n";
        }
        file << "\t</OstrelBase>\n";
    }
    file << "</SimulationModel>\n";
}

void prepareLoad() {
    delete originObject();
    resetProcessState();
    originObject() = new OstrelConstant<Coordinate>(Name("origin"), nullptr, Coordinate(), 0);
}

void dropLoadedTree() {
    delete originObject();
    originObject() = nullptr;
    resetProcessState();
}

double loadSeconds(const std::filesystem::path& path) {
    const double best = bestSeconds(
        runs, [&] { readFile(path); }, prepareLoad);
    dropLoadedTree();
    return best;
}

void ModelLoading(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto small = folder / "small.xml";
    const auto large = folder / "large.xml";
    writeModel(small, 12.5);
    writeModel(large, 50);
    const double smallSize = double(std::filesystem::file_size(small)) / megabyte;
    const double largeSize = double(std::filesystem::file_size(large)) / megabyte;

    const double smallTime = loadSeconds(small);
    // The large load and xmllint in turns: timed one after the other, each side would see the
    // load that the machine's other work happened to put on it at that moment.
    const std::string command = "xmllint --noout " + large.string();
    int status = 0;
    const PairOfTimes largeAndXmllint = bestSecondsInTurns(
        runs, [&] { readFile(large); }, [&] { status = std::system(command.c_str()); },
        prepareLoad);
    dropLoadedTree();
    const double largeTime = largeAndXmllint.a;
    const double xmllint = largeAndXmllint.b;
    std::filesystem::remove_all(folder);
    if (status != 0) state.SkipWithError("xmllint failed or is missing (libxml2-utils)");

    state.counters["small_MB"] = smallSize;
    state.counters["large_MB"] = largeSize;
    state.counters["small_load_s"] = smallTime;
    state.counters["large_load_s"] = largeTime;
    state.counters["xmllint_s"] = xmllint;
    reportAtMost(state, "time per MB, 50 MB / 12.5 MB",
                 (largeTime / largeSize) / (smallTime / smallSize), 1.25);
    reportAtMost(state, "50 MB load / xmllint --noout", largeTime / xmllint, 2);
}

OSTREL_BENCHMARK(ModelLoading);

}  // namespace
}  // namespace ostrel
