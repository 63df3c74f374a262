// The root hydraulic network: one evaluation (assembly, the collar search, the tables) should
// cost time linear in the nodes.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Measure.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelTable.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

/// A plant whose primary root carries laterals of 100 nodes each, `nodes` nodes in all.
class NetworkPlant {
public:
    explicit NetworkPlant(int nodes) {
        resetProcessState();
        origin_ = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
        originObject() = origin_.get();
        OstrelBase* controls = plain(origin_.get(), "simulationControls");
        plain(controls, "integrationParameters");
        OstrelBase* plant = plain(origin_.get(), "maize_1");
        new OstrelConstant<std::string>("plantType", plant, "maize", UnitRegistry::noUnit(), 0);
        auto* position = new OstrelConstant<Coordinate>("plantPosition", plant, 0, 0);
        auto* demand = table(plain(position, "shoot"), "potentialTranspiration", "cm3");
        demand->set(0, 0);
        demand->set(1e4, 1e4 * 0.001 * nodes);
        plain(plain(position, "hypocotyl"), "dataPoints");
        const int perRoot = 100;
        OstrelBase* primary = root(position, "primaryRoot");
        const int primaryNodes = nodes / perRoot;
        addNodes(primary, primaryNodes, Coordinate(0, -1, 0));
        OstrelBase* branches = plain(plain(primary, "branches"), "lateral");
        for (int r = 1; r < nodes / perRoot; ++r) {
            char name[32];
            std::snprintf(name, sizeof name, "lateral_%d", r);
            auto* lateral = static_cast<OstrelConstant<Coordinate>*>(root(branches, name));
            lateral->value() = Coordinate(0, -r, 0);
            addNodes(lateral, perRoot, Coordinate(0.2, 0, 0));
        }
        network_ = new OstrelDerivative<double>("rootWaterUptakeCheck", plant,
                                                "waterUptakeDoussanModel", "cm3/day", 0);
    }
    ~NetworkPlant() {
        origin_.reset();
        resetProcessState();
    }
    double evaluate(Time t) { return network_->valueAt(t); }

private:
    static OstrelBase* plain(OstrelBase* parent, const char* name) {
        return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0);
    }
    static OstrelTable<double>* table(OstrelBase* parent, const char* name, const char* unit) {
        return new OstrelTable<double>(name, parent, "doNothing", unit, 0, 0, "time", "day");
    }
    static OstrelBase* root(OstrelBase* parent, const char* name) {
        auto* r = new OstrelConstant<Coordinate>(name, parent, 0, 0);
        plain(r, "dataPoints");
        return r;
    }
    static void addNodes(OstrelBase* root, int count, const Coordinate& step) {
        OstrelBase* points = root->getChildren().existing(Name("dataPoints"));
        for (int i = 0; i < count; ++i) {
            char serial[32];
            std::snprintf(serial, sizeof serial, "dataPoint%05d", i);
            auto* node = new OstrelConstant<Coordinate>(serial, points, 0, 0);
            node->value() = Coordinate(step.x * i, step.y * i, 0);
            new OstrelConstant<double>("rootSegmentLateralHydraulicConductivity", node, 0.5,
                                       "cm3/day/hPa", 0);
            new OstrelConstant<double>("rootSegmentRadialHydraulicConductivity", node, 1e-5,
                                       "cm3/day/hPa", 0);
            new OstrelConstant<double>("hydraulicHeadAtRootSurface", node, -300, "cm", 0);
            table(node, "rootSegmentWaterUptakeRate", "cm3/day");
            table(node, "xylemWaterPotential", "hPa");
            Database::storePosition(node);
        }
    }

    std::unique_ptr<OstrelConstant<Coordinate>> origin_;
    OstrelDerivative<double>* network_ = nullptr;
};

/// Writes through `buffer`, twice the size of the processor's last cache (32 MiB on the machine of
/// docs/performance.md), which leaves nothing of the network in the caches.
void evictCaches(std::vector<unsigned char>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<unsigned char>(i);
    benchmark::DoNotOptimize(buffer.data());
}

/// The time of one evaluation at a new time, the best of several, each begun with cold caches.
/// In a run the soil's step and the other plants come between two evaluations and leave the
/// network out of the caches; warm, the small network fitted in the last cache but for what
/// other processes held there, and that decided the ratio (13 to 31 in full runs).
double evaluationSeconds(int nodes) {
    NetworkPlant plant(nodes);
    plant.evaluate(1);  // connects the nodes and fills the tables once
    Time t = 1;
    std::vector<unsigned char> buffer(std::size_t{64} << 20);
    return bestSeconds(
        15,
        [&] {
            t += 1;
            benchmark::DoNotOptimize(plant.evaluate(t));
        },
        [&] { evictCaches(buffer); });
}

void NetworkEvaluation(benchmark::State& state) {
    const double small = evaluationSeconds(10000);
    const double large = evaluationSeconds(100000);
    state.counters["10000 nodes ms"] = 1e3 * small;
    state.counters["100000 nodes ms"] = 1e3 * large;
    reportAtMost(state, "100000 against 10000 nodes", large / small, 15);
}

}  // namespace

OSTREL_BENCHMARK(NetworkEvaluation);

}  // namespace ostrel
