// The shipped bean model, loaded and run in-process as `simulate` runs it: the real growth,
// branching and totals functions of a model file, with its daily table.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Measure.h"
#include "ModelRun.h"

namespace ostrel {
namespace {

void BeanModel(benchmark::State& state) {
    const std::filesystem::path models = std::filesystem::path(OSTREL_SOURCE) / "models";
    std::ifstream in(models / "bean-roots.xml");
    std::stringstream text;
    text << in.rdbuf();
    // Its includes are relative to its own folder; the run's file lies elsewhere.
    std::string model = text.str();
    const std::string include = "fileName=\"";
    for (std::size_t at = model.find(include); at != std::string::npos;
         at = model.find(include, at + 1))
        model.insert(at + include.size(), "@MODELS@/");
    const ModelRun run = runModel(model);
    if (run.exitCode != 0) state.SkipWithError("the bean model failed");
    constexpr double days = 30;
    state.counters["roots"] = double(run.roots);
    state.counters["nodes"] = double(run.nodes);
    state.counters["seconds"] = run.seconds;
    state.counters["us_per_node_and_day"] = run.seconds / double(run.nodes) / days * 1e6;
    state.counters["bytes_per_node"] = run.bytes / double(run.nodes);
}
OSTREL_BENCHMARK(BeanModel);

}  // namespace
}  // namespace ostrel
