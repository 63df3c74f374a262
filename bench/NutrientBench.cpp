// What nutrient uptake costs: the allocations of an uptake step, and how a neighbour query of
// the root-node index grows with the number of nodes at the same density.

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelVariable.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

/// A fixed place that is its own frame.
class Place final : public OstrelBase {
public:
    Place(const char* name, OstrelBase* parent, const Coordinate& at)
        : OstrelBase(Name(name), parent, Unit("cm"), 0), at_(at) {}
    OstrelBase* getReference() override { return this; }
    using OstrelBase::get;
    using OstrelBase::getAbsolute;
    void get(Time, Coordinate& out) override { out = at_; }
    void getAbsolute(Time, Coordinate& out) override { out = at_; }

private:
    Coordinate at_;
};

OstrelBase* plain(OstrelBase* parent, const char* name) {
    return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0);
}
void number(OstrelBase* parent, const char* name, double value, const char* unit = "na") {
    new OstrelConstant<double>(Name(name), parent, value, Unit(unit), 0);
}
void text(OstrelBase* parent, const char* name, const char* value) {
    new OstrelConstant<std::string>(Name(name), parent, std::string(value), UnitRegistry::noUnit(),
                                    0);
}

/// A tree of one root node with phosphorus uptake by `function` under `method`, with hairs.
class UptakeTree {
public:
    UptakeTree(const char* function, const char* method) {
        resetProcessState();
        origin_ = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
        originObject() = origin_.get();
        OstrelBase* o = origin_.get();
        plain(plain(o, "simulationControls"), "integrationParameters");
        OstrelBase* soil = plain(plain(o, "environment"), "soil");
        OstrelBase* sn = plain(soil, "phosphorus");
        number(sn, "diffusionCoefficient", 0.01, "cm2/day");
        number(sn, "bufferPower", 5);
        number(sn, "r1-r0", 0.5, "cm");
        number(sn, "concentration", 0.01, "umol/ml");
        number(sn, "increaseTimeStep", 1.05);
        OstrelBase* pn = plain(plain(plain(plain(o, "rootTypeParameters"), "bean"), "primaryRoot"),
                               "phosphorus");
        number(pn, "Imax", 0.05, "umol/cm2/day");
        number(pn, "Km", 0.005, "umol/ml");
        number(pn, "Cmin", 0.0002, "umol/ml");
        OstrelBase* plant = plain(o, "bean_1");
        text(plant, "plantType", "bean");
        OstrelBase* root = new Place("primaryRoot", new Place("plantPosition", plant, {}), {});
        text(root, "rootType", "primaryRoot");
        number(plain(plain(root, "growthpoint"), "phosphorus"), "rootSegmentNutrientUptake", 0,
               "umol/cm");
        OstrelBase* node = new Place("dataPoint00000", plain(root, "dataPoints"), {0, -1, 0});
        number(node, "rootDiameter", 0.04, "cm");
        number(node, "rootHairLength", 0.07, "cm");
        number(node, "rootHairDiameter", 0.001, "cm");
        number(node, "rootHairDensity", 300, "#/cm");
        OstrelBase* label = plain(node, "phosphorus");
        new OstrelTable<double>(Name("radiusDepletionZone"), label, "doNothing", Unit("cm"), 0, 0,
                                "time", Unit("day"));
        uptake = new OstrelVariable(Name("rootSegmentNutrientUptake"), label, function, method,
                                    Unit("umol/cm"), 0);
        uptake->minTimeStep() = 0.001;
        uptake->maxTimeStep() = 0.01;
        uptake->preferedTimeStep() = 0.01;
    }
    ~UptakeTree() {
        origin_.reset();
        resetProcessState();
    }
    OstrelVariable* uptake = nullptr;

private:
    std::unique_ptr<OstrelConstant<Coordinate>> origin_;
};

/// Allocations over many steps once the model is set up. The steps write the history (which
/// grows by half when full) and, for the implicit model, one row of the depletion-zone table,
/// a node of its ordered map.
double allocationsPerStep(const char* function, const char* method) {
    UptakeTree tree(function, method);
    tree.uptake->valueAt(1);
    const std::size_t before = allocationCount();
    const Time end = 101;
    tree.uptake->valueAt(end);
    const double steps = (end - 1) / 0.01;
    return static_cast<double>(allocationCount() - before) / steps;
}

void UptakeStep(benchmark::State& state) {
    // A growing history reallocates about log1.5(steps) times: some twenty in 10,000 steps.
    reportAtMost(
        state, "explicit model: allocations per step",
        allocationsPerStep("barber_cushman_1981_nutrient_uptake_explicit", "BarberCushmanSolver"),
        0.005);
    // The depletion-zone table gains a row each step; its rows, like a history, grow by half.
    reportAtMost(state, "implicit model: allocations per step",
                 allocationsPerStep("barber_cushman_1981_nutrient_uptake", "Heuns"), 0.005);
}
OSTREL_BENCHMARK(UptakeStep);

/// The mean time of a 1 cm neighbour query among n nodes at 10 nodes per cm3.
double querySeconds(std::size_t n) {
    resetProcessState();
    constexpr double density = 10;  // nodes per cm3
    const double side = std::cbrt(static_cast<double>(n) / density);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(0, side);
    auto origin = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
    originObject() = origin.get();
    OstrelBase node;
    for (std::size_t i = 0; i < n; ++i) {
        framework().positions.emplace(Coordinate(at(random), at(random), at(random)), &node);
    }
    Database::updateAll(0);
    std::uniform_real_distribution<double> inside(1, side - 1);
    std::vector<Coordinate> centres;
    for (int i = 0; i < 2000; ++i)
        centres.emplace_back(inside(random), inside(random), inside(random));
    std::size_t hits = 0;
    const double s = bestSeconds(3, [&] {
        for (const Coordinate& c : centres) {
            Database::Positions out;
            Database::getPositionsWithinRadius(0, c, 1, out);
            hits += out.size();
        }
    });
    benchmark::DoNotOptimize(hits);
    framework().positions.clear();
    origin.reset();
    resetProcessState();
    return s / static_cast<double>(centres.size());
}

void NeighbourQuery(benchmark::State& state) {
    const double small = querySeconds(10000);
    const double large = querySeconds(1000000);
    state.counters["query_us_10k"] = small * 1e6;
    state.counters["query_us_1M"] = large * 1e6;
    reportAtMost(state, "query among 1,000,000 nodes / among 10,000", large / small, 3);
}
OSTREL_BENCHMARK(NeighbourQuery);

}  // namespace
}  // namespace ostrel
