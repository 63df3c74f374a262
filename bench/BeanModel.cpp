// The shipped bean model, loaded and run in-process as `simulate` runs it: the real growth,
// branching and totals functions of a model file, with its daily table; and the same bean with
// ten times the nodes.

#include "Measure.h"
#include "ModelRun.h"

namespace ostrel {
namespace {

void BeanModel(benchmark::State& state) {
    const ModelRun run = runModel(shippedModel("bean-roots.xml"));
    if (run.exitCode != 0) state.SkipWithError("the bean model failed");
    constexpr double days = 30;
    state.counters["roots"] = double(run.roots);
    state.counters["nodes"] = double(run.nodes);
    state.counters["seconds"] = run.seconds;
    state.counters["us_per_node_and_day"] = run.seconds / double(run.nodes) / days * 1e6;
    state.counters["bytes_per_node"] = run.bytes / double(run.nodes);
}
OSTREL_BENCHMARK(BeanModel);

/// The bean again with dense branching (bench/models/bean-roots-dense.xml, about 67,000 nodes),
/// beside the shipped one: what a root node costs in memory and time at both sizes, and whether
/// that cost stays the same as the system grows tenfold. The two take turns, the shortest of three
/// runs of each: one run of each, one after the other, met different loads of the machine, and
/// the time ratio went from 1.02 to 1.55 in three full runs.
void RootNodeCost(benchmark::State& state) {
    const auto [small, dense] =
        shortestInTurns(shippedModel("bean-roots.xml"), benchModel("bean-roots-dense.xml", {}), 3,
                        &ModelRun::cpuSeconds);
    if (small.exitCode != 0 || dense.exitCode != 0) {
        state.SkipWithError("a bean model failed");
        return;
    }
    constexpr double days = 30;
    const auto perNodeDay = [](const ModelRun& run) {
        return run.cpuSeconds / double(run.nodes) / days * 1e6;
    };
    state.counters["roots"] = double(small.roots);
    state.counters["roots_dense"] = double(dense.roots);
    state.counters["nodes"] = double(small.nodes);
    state.counters["nodes_dense"] = double(dense.nodes);
    state.counters["seconds"] = small.seconds;
    state.counters["seconds_dense"] = dense.seconds;
    state.counters["us_per_node_and_day"] = perNodeDay(small);
    state.counters["us_per_node_and_day_dense"] = perNodeDay(dense);
    reportAtMost(state, "heap bytes a node, shipped", small.bytes / double(small.nodes), 1200);
    reportAtMost(state, "heap bytes a node, dense", dense.bytes / double(dense.nodes), 1200);
    reportAtMost(state, "processor time per node and day, dense / shipped",
                 perNodeDay(dense) / perNodeDay(small), 1.25);
}
OSTREL_BENCHMARK(RootNodeCost);

}  // namespace
}  // namespace ostrel
