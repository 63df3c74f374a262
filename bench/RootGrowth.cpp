// One root grown to many nodes by the real model functions of a model file: the cost per node
// must not grow with the number of nodes.

#include <algorithm>
#include <string>

#include "Measure.h"
#include "ModelRun.h"
#include "engine/Database.h"
#include "engine/OstrelBase.h"

namespace ostrel {
namespace {

/// Loads bench/models/long-root.xml and asks the root's nodes once a day, as an output module
/// would, until it has `nodes` of them.
ModelRun grow(std::size_t nodes) {
    return runModel(benchModel("long-root.xml", {}), [&](OstrelBase& origin) {
        OstrelBase* plantPosition = origin.getChildren().getPath("plant/plantPosition", 0);
        plantPosition->getChildren().getFirst(0);
        Database& container =
            plantPosition->getChildren().getPath("primaryRoot/dataPoints", 0)->getChildren();
        for (Time t = 1; container.size() < nodes; t += 1) container.getFirst(t);
    });
}

void RootOf50000Nodes(benchmark::State& state) {
    // The best of five runs of each size (short runs on a busy machine vary), the sizes in turns
    // so that both meet the same load: five of one size and then five of the other gave 1.59 to
    // 2.57 in runs of the benchmark alone.
    ModelRun half;
    ModelRun whole;
    for (int run = 0; run < 5; ++run) {
        const ModelRun a = grow(25000);
        const ModelRun b = grow(50000);
        if (run == 0 || a.cpuSeconds < half.cpuSeconds) half = a;
        if (run == 0 || b.cpuSeconds < whole.cpuSeconds) whole = b;
    }
    if (half.exitCode != 0 || whole.exitCode != 0) state.SkipWithError("the model failed");
    state.counters["nodes"] = double(whole.nodes);
    state.counters["seconds"] = whole.seconds;
    state.counters["bytes_per_node"] = whole.bytes / double(whole.nodes);
    // Linear time: twice the nodes take about twice as long.
    reportAtMost(state, "time(50000)/time(25000)", whole.cpuSeconds / half.cpuSeconds, 2.5);
}
OSTREL_BENCHMARK(RootOf50000Nodes);

}  // namespace
}  // namespace ostrel
