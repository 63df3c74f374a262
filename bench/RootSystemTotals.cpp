// The bean's root system grown by the real model functions from a model file, with a daily
// table of the plant totals: time per node and day, bytes per node, and how 16 plants planted by
// "fieldPlanting" compare with one.

#include <string>

#include "Measure.h"
#include "ModelRun.h"

namespace ostrel {
namespace {

constexpr int days = 30;

/// The bean of bench/models/bean-dense.xml, laterals `branching` times the shipped spacing
/// apart: `rows` x `perRow` plants by "fieldPlanting", and one more sown directly if `extra`.
std::string beans(int rows, int perRow, bool extra, double branching) {
    const std::string sown =
        "<OstrelBase name='bean' objectGenerator='seedling'>"
        "<OstrelConstant name='plantType' type='string'>bean</OstrelConstant>"
        "<OstrelConstant name='plantingTime' unit='day'>0</OstrelConstant>"
        "<OstrelConstant name='plantPosition' type='Coordinate'>30 -3 30</OstrelConstant>"
        "</OstrelBase>";
    return benchModel("bean-dense.xml", {{"ROWS", std::to_string(rows)},
                                         {"PERROW", std::to_string(perRow)},
                                         {"XHALF", std::to_string(30 * rows)},
                                         {"ZHALF", std::to_string(30 * perRow)},
                                         {"EXTRA", extra ? sown : ""},
                                         {"BRANCHING", std::to_string(branching)},
                                         {"DAYS", std::to_string(days)}});
}

void report(benchmark::State& state, const ModelRun& run) {
    if (run.exitCode != 0) state.SkipWithError("the model failed");
    state.counters["roots"] = double(run.roots);
    state.counters["nodes"] = double(run.nodes);
    state.counters["seconds"] = run.seconds;
    state.counters["us_per_node_and_day"] = run.seconds / double(run.nodes) / days * 1e6;
    state.counters["bytes_per_node"] = run.bytes / double(run.nodes);
}

/// About 20,000 roots: laterals at a fifth of the shipped spacing.
void RootSystemTotals(benchmark::State& state) { report(state, runModel(beans(1, 1, false, 0.2))); }
OSTREL_BENCHMARK(RootSystemTotals);

void SixteenPlants(benchmark::State& state) {
    // A grid of plants is odd on both axes: 3 x 5 of them and one more sown between them. The
    // two take turns, the shortest of three runs of each: the one plant runs for a fraction of a
    // second, and timed once its share of the machine's load moved the ratio from 14 to 20.
    const auto [one, sixteen] =
        shortestInTurns(beans(1, 1, false, 1), beans(3, 5, true, 1), 3, &ModelRun::seconds);
    if (one.exitCode != 0 || sixteen.exitCode != 0) {
        state.SkipWithError("the model failed");
        return;
    }
    state.counters["roots_of_one"] = double(one.roots);
    state.counters["roots_of_16"] = double(sixteen.roots);
    reportAtMost(state, "time of 16 plants / one", sixteen.seconds / one.seconds, 20);
    reportAtMost(state, "memory of 16 plants / one", sixteen.bytes / one.bytes, 17);
}
OSTREL_BENCHMARK(SixteenPlants);

}  // namespace
}  // namespace ostrel
