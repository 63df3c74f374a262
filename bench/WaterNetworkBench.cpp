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

/// Plants whose primary roots carry laterals of 100 nodes each, in one tree: each plant has a
/// network of its own, so that two sizes can be evaluated in turns.
class NetworkPlants {
public:
    NetworkPlants() {
        resetProcessState();
        origin_ = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
        originObject() = origin_.get();
        OstrelBase* controls = plain(origin_.get(), "simulationControls");
        plain(controls, "integrationParameters");
    }
    ~NetworkPlants() {
        origin_.reset();
        resetProcessState();
    }
    NetworkPlants(const NetworkPlants&) = delete;
    NetworkPlants& operator=(const NetworkPlants&) = delete;

    /// A plant of `nodes` nodes in all; returns its network's object.
    OstrelDerivative<double>* add(const char* name, int nodes) {
        OstrelBase* plant = plain(origin_.get(), name);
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
            char rootName[32];
            std::snprintf(rootName, sizeof rootName, "lateral_%d", r);
            auto* lateral = static_cast<OstrelConstant<Coordinate>*>(root(branches, rootName));
            lateral->value() = Coordinate(0, -r, 0);
            addNodes(lateral, perRoot, Coordinate(0.2, 0, 0));
        }
        return new OstrelDerivative<double>("rootWaterUptakeCheck", plant,
                                            "waterUptakeDoussanModel", "cm3/day", 0);
    }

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
};

/// Writes through `buffer`, twice the size of the processor's last cache (32 MiB on the machine of
/// docs/performance.md), which leaves nothing of the network in the caches.
void evictCaches(std::vector<unsigned char>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<unsigned char>(i);
    benchmark::DoNotOptimize(buffer.data());
}

/// One evaluation of each network at a new time, the best of several, each begun with cold
/// caches. In a run the soil's step and the other plants come between two evaluations and leave
/// the network out of the caches; warm, the small network fitted in the last cache but for what
/// other processes held there, and that decided the ratio (13 to 31 in full runs). The two sizes
/// take turns at the same times: timed one after the other, each met another load of the machine
/// (in three runs in a row the small one's best was 1.52, 1.26 and 1.89 ms, the large one's 17.8,
/// 18.9 and 20.9 ms), and the ratio went from 11 to 15.
void NetworkEvaluation(benchmark::State& state) {
    NetworkPlants plants;
    OstrelDerivative<double>* small = plants.add("maize_1", 10000);
    OstrelDerivative<double>* large = plants.add("maize_2", 100000);
    // Connects the nodes and fills the tables once.
    benchmark::DoNotOptimize(small->valueAt(1));
    benchmark::DoNotOptimize(large->valueAt(1));
    Time t = 1;
    std::vector<unsigned char> buffer(std::size_t{64} << 20);
    const PairOfTimes best = bestSecondsInTurns(
        15,
        [&] {
            t += 1;
            benchmark::DoNotOptimize(small->valueAt(t));
        },
        [&] { benchmark::DoNotOptimize(large->valueAt(t)); }, [&] { evictCaches(buffer); },
        [&] { evictCaches(buffer); });
    state.counters["10000 nodes ms"] = 1e3 * best.a;
    state.counters["100000 nodes ms"] = 1e3 * best.b;
    reportAtMost(state, "100000 against 10000 nodes", best.b / best.a, 15);
}

}  // namespace

OSTREL_BENCHMARK(NetworkEvaluation);

}  // namespace ostrel
