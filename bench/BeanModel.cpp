// The shipped bean model, loaded and run in-process as `simulate` runs it: the real growth,
// branching and totals functions of a model file, with its daily table.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Measure.h"
#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "export/ExportLibrary.h"
#include "import/ReadModel.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

void BeanModel(benchmark::State& state) {
    const std::filesystem::path model =
        std::filesystem::path(OSTREL_SOURCE) / "models/bean-roots.xml";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel-bench-bean-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    resetProcessState();
    const std::size_t bytesBefore = heapBytes();
    originObject() = new OstrelConstant<Coordinate>("origin", nullptr, Coordinate(0, 0, 0), 0);
    int exitCode = 0;
    const double taken = seconds([&] {
        readFile(model.string());
        ObjectGenerator::startUpdating();
        runExportModules(exitCode);
    });
    const double nodes = double(framework().positions.size());
    const double bytes = double(heapBytes() - bytesBefore);
    delete originObject();
    originObject() = nullptr;
    resetProcessState();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    if (exitCode != 0) state.SkipWithError("the bean model failed");
    // 30 days in steps of at most 0.2 day.
    const double steps = 30 / 0.2;
    state.counters["nodes"] = nodes;
    state.counters["seconds"] = taken;
    state.counters["us_per_node_and_step"] = taken / nodes / steps * 1e6;
    state.counters["bytes_per_node"] = bytes / nodes;
}
OSTREL_BENCHMARK(BeanModel);

}  // namespace
}  // namespace ostrel
