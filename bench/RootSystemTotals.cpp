// Daily root-system totals over many straight roots: time per node and step, bytes per node, and
// how 16 plants compare with one.

#include <memory>
#include <string>

#include "Measure.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

/// Straight down at 1 cm/day.
class Down final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, Coordinate& velocity) override { velocity = Coordinate(0, -1, 0); }
};
class UnitSpeed final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override { rate = 1; }
};
const AutoRegister registered{{"bench.down", newInstantiation<Down>},
                              {"bench.unitSpeed", newInstantiation<UnitSpeed>}};

OstrelBase* plain(OstrelBase* parent, const char* name) {
    return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0);
}
void number(OstrelBase* parent, const char* name, double value, const char* unit) {
    new OstrelConstant<double>(Name(name), parent, value, Unit(unit), 0);
}

OstrelBase* root(OstrelBase* parent, const std::string& name, const char* type) {
    auto* r = new OstrelConstant<Coordinate>(Name(name), parent, 0, 0);
    new OstrelConstant<std::string>(Name("rootType"), r, std::string(type), UnitRegistry::noUnit(),
                                    0);
    auto* tip = new OstrelPoint(Name("growthpoint"), r, "bench.down", "ForwardEuler", 0);
    new OstrelVariable(Name("rootLongitudinalGrowth"), tip, "bench.unitSpeed", "ForwardEuler",
                       Unit("cm"), 0);
    number(tip, "rootSegmentLength", 0, "cm");
    plain(r, "dataPoints")->getChildren().setFunctionPointer("rootDataPoints");
    plain(r, "branches");
    new OstrelDerivative<double>(Name("rootLength"), r, "rootTotal", Unit("cm"), 0);
    new OstrelDerivative<double>(Name("rootSystemLength"), r, "rootSystemTotal", Unit("cm"), 0);
    return r;
}

/// A tree of `plants` plants, each a primary root with `laterals` branch roots.
struct Field {
    std::unique_ptr<OstrelBase> origin;
    std::vector<OstrelBase*> systems;

    Field(int plants, int laterals) {
        resetProcessState();
        origin =
            std::make_unique<OstrelConstant<Coordinate>>(Name("origin"), nullptr, Coordinate(), 0);
        originObject() = origin.get();
        plain(plain(origin.get(), "simulationControls"), "integrationParameters");
        OstrelBase* maize = plain(plain(origin.get(), "rootTypeParameters"), "maize");
        plain(maize, "primaryRoot");
        plain(maize, "lateral");
        new OstrelDerivative<double>(Name("rootSegmentLength"),
                                     plain(origin.get(), "dataPointTemplate"), "rootSegmentLength",
                                     Unit("cm"), 0);
        for (int p = 0; p < plants; ++p) {
            OstrelBase* plant = plain(origin.get(), ("maize_1_" + std::to_string(p + 1)).c_str());
            new OstrelConstant<std::string>(Name("plantType"), plant, std::string("maize"),
                                            UnitRegistry::noUnit(), 0);
            auto* seed = new OstrelConstant<Coordinate>(Name("plantPosition"), plant, 0, 0);
            OstrelBase* primary = root(seed, "primaryRoot", "primaryRoot");
            OstrelBase* group =
                plain(&primary->getChildren().get(Name("branches"), anyTime), "lateral");
            for (int l = 0; l < laterals; ++l)
                root(group, "lateral_" + std::to_string(l), "lateral");
            systems.push_back(primary->getChildren().existing(Name("rootSystemLength")));
        }
        ObjectGenerator::startUpdating();
    }
    ~Field() {
        origin.reset();
        originObject() = nullptr;
        resetProcessState();
    }
    void run(int days) {
        for (int day = 1; day <= days; ++day) {
            for (OstrelBase* system : systems) system->valueAt(day);
        }
    }
};

constexpr int days = 10;

void RootSystemTotals(benchmark::State& state) {
    constexpr int laterals = 20000;
    const std::size_t before = heapBytes();
    Field field(1, laterals);
    double secondsTaken = seconds([&] { field.run(days); });
    const double nodes = double(framework().positions.size());
    const double steps = days / 0.2;
    state.counters["us_per_node_and_step"] = secondsTaken / nodes / steps * 1e6;
    state.counters["bytes_per_node"] = double(heapBytes() - before) / nodes;
    state.counters["seconds"] = secondsTaken;
}
OSTREL_BENCHMARK(RootSystemTotals);

void SixteenPlants(benchmark::State& state) {
    constexpr int laterals = 1000;
    double one = 0, sixteen = 0;
    std::size_t oneBytes = 0, sixteenBytes = 0;
    {
        const std::size_t before = heapBytes();
        Field field(1, laterals);
        one = seconds([&] { field.run(days); });
        oneBytes = heapBytes() - before;
    }
    {
        const std::size_t before = heapBytes();
        Field field(16, laterals);
        sixteen = seconds([&] { field.run(days); });
        sixteenBytes = heapBytes() - before;
    }
    reportAtMost(state, "time of 16 plants / one", sixteen / one, 20);
    reportAtMost(state, "memory of 16 plants / one", double(sixteenBytes) / oneBytes, 17);
}
OSTREL_BENCHMARK(SixteenPlants);

}  // namespace
}  // namespace ostrel
