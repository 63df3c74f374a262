// The routine-based soil with many root nodes: each soil step walks the registered nodes three
// times (the water sink, the solute sink, the root-surface values at both ends), so the time
// that the nodes add must grow in proportion to their number. The soil is the column of
// models/zududer-column.xml, small enough that the nodes dominate.

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "Measure.h"
#include "ModelRun.h"
#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "support/Anchor.h"
#include "tools/Units.h"

namespace ostrel {
namespace {

constexpr double days = 2;

/// A cumulative uptake that grows at a fixed rate from time 0.
class SteadyUptake final : public OstrelBase {
public:
    SteadyUptake(Name name, OstrelBase* parent, double rate)
        : OstrelBase(name, parent, UnitRegistry::getUnit(Name("na")), 0), rate_(rate) {}
    using OstrelBase::get;
    void get(Time t, double& out) override { out = rate_ * t; }

private:
    double rate_;
};

std::string columnModel() {
    std::ifstream in(std::string(OSTREL_SOURCE) + "/models/zududer-column.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    const std::string include = "fileName=\"";
    for (auto at = model.find(include); at != std::string::npos; at = model.find(include, at + 1))
        model.insert(at + include.size(), "@MODELS@/");
    return model;
}

/// The processor time of the column's soil over `days` with `count` root nodes spread through
/// it (making the nodes not counted), or a negative time if the run failed.
double withRootNodes(const std::string& model, std::size_t count) {
    double soilSeconds = 0;
    const ModelRun made = runModel(model, [&](OstrelBase& origin) {
        OstrelBase* roots = new OstrelBase(Name("roots"), &origin, Unit("na"), 0);
        for (std::size_t i = 0; i < count; ++i) {
            // Plant-model positions inside the 2 x 30 x 2 cm box, not on its nodes.
            const double x = -0.9 + 1.8 * double(i % 7) / 7;
            const double depth = -0.5 - 29.0 * double(i % 101) / 101;
            const double z = -0.9 + 1.8 * double(i % 11) / 11;
            std::string name = std::to_string(i);
            name.insert(0, 6 - name.size(), '0');  // in order, so that adding is cheap
            auto* node =
                new Anchor(Name("dataPoint" + name), roots, Coordinate(x, depth, z, false));
            new SteadyUptake(Name("rootSegmentWaterUptake"), node, 1e-6);
            auto* label = new OstrelBase(Name("nitrate"), node, Unit("na"), 0);
            new SteadyUptake(Name("rootSegmentNutrientUptake"), label, 1e-7);
            Database::broadcast(node);
        }
        OstrelBase* soil = origin.getChildren().getPath("soil/Zududer", 0);
        double value = 0;
        const std::clock_t before = std::clock();
        soil->get(days, value);
        soilSeconds = double(std::clock() - before) / CLOCKS_PER_SEC;
    });
    return made.exitCode == 0 ? soilSeconds : -1;
}

void ZududerCostInRootNodes(benchmark::State& state) {
    // Enough nodes that what they add stands well clear of the soil's own time and its noise.
    // The best of five runs of each, the three sizes in turns so that they meet the same load.
    const std::string model = columnModel();
    double none = 0;
    double some = 0;
    double many = 0;
    for (int run = 0; run < 5; ++run) {
        const double a = withRootNodes(model, 0);
        const double b = withRootNodes(model, 20000);
        const double c = withRootNodes(model, 80000);
        if (a < 0 || b < 0 || c < 0) {
            state.SkipWithError("the model failed");
            return;
        }
        none = run == 0 ? a : std::min(none, a);
        some = run == 0 ? b : std::min(some, b);
        many = run == 0 ? c : std::min(many, c);
    }
    const double perNodeSome = (some - none) / 20000;
    const double perNodeMany = (many - none) / 80000;
    state.counters["seconds_0"] = none;
    state.counters["seconds_20000"] = some;
    state.counters["seconds_80000"] = many;
    state.counters["us_per_root_node"] = perNodeMany * 1e6;
    // Linear: four times the nodes add about four times the time (a per-node ratio near 1).
    reportAtMost(state, "added time per root node, 80000 / 20000 nodes", perNodeMany / perNodeSome,
                 1.5);
}
OSTREL_BENCHMARK(ZududerCostInRootNodes);

}  // namespace
}  // namespace ostrel
