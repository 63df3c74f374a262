// One root grown to many nodes: the cost per node must not grow with the number of nodes.

#include <memory>
#include <string>

#include "Measure.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

OstrelBase* plain(OstrelBase* parent, const char* name) {
    return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0);
}

/// A seedling whose primary root grows 10 cm/day straight on: about one node per 1 cm step.
std::unique_ptr<OstrelBase> seedlingTree() {
    resetProcessState();
    auto origin =
        std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(0, 0, 0), 0);
    originObject() = origin.get();
    plain(plain(origin.get(), "simulationControls"), "integrationParameters");
    OstrelBase* dimensions = plain(plain(origin.get(), "environment"), "dimensions");
    (new OstrelConstant<Coordinate>(Name("minCorner"), dimensions, 0, 0))->value() =
        Coordinate(-1e9, -1e9, -1e9);
    (new OstrelConstant<Coordinate>(Name("maxCorner"), dimensions, 0, 0))->value() =
        Coordinate(1e9, 0, 1e9);
    OstrelBase* section =
        plain(plain(plain(origin.get(), "rootTypeParameters"), "bean"), "primaryRoot");
    new OstrelConstant<double>(Name("growthRate"), section, 10.0, Unit("cm/day"), 0);
    new OstrelConstant<Coordinate>(Name("soilImpedence.v2"), section, 0, 0);
    new OstrelConstant<Coordinate>(Name("gravitropism.v2"), section, 0, 0);
    plain(section, "branchList");
    plain(origin.get(), "plantTemplate");
    plain(origin.get(), "dataPointTemplate");
    OstrelBase* root = plain(origin.get(), "siblingRootTemplate");
    auto* tip = new OstrelPoint(Name("growthpoint"), root, "rootGrowthDirection", "default", 0);
    tip->setInitialValue(MovingCoordinate(Coordinate(), Coordinate()));
    auto* length = new OstrelVariable(Name("rootLongitudinalGrowth"), tip,
                                      "potentialRootGrowthRate", "default", Unit("cm"), 0);
    length->garbageCollectionOff();
    length->setInitialValue(State(0));
    plain(root, "dataPoints")->getChildren().setFunctionPointer("rootDataPoints");
    plain(root, "branches");
    OstrelBase* bean = plain(origin.get(), "bean1");
    bean->getChildren().setFunctionPointer("seedling");
    new OstrelConstant<std::string>(Name("plantType"), bean, std::string("bean"),
                                    UnitRegistry::noUnit(), 0);
    new OstrelConstant<Coordinate>(Name("plantPosition"), bean, 0, 0);
    ObjectGenerator::startUpdating();
    return origin;
}

/// Asks the root's nodes once a day, as an output module would, until it has `nodes` of them.
std::size_t grow(OstrelBase& origin, std::size_t nodes) {
    OstrelBase* plantPosition = origin.getChildren().getPath("bean1/plantPosition", anyTime);
    plantPosition->getChildren().getFirst(0);
    OstrelBase* container =
        origin.getChildren().getPath("bean1/plantPosition/primaryRoot/dataPoints", anyTime);
    Time t = 0;
    while (container->getChildren().size() < nodes) {
        t += 1;
        container->getChildren().getFirst(t);
    }
    return container->getChildren().size();
}

void RootOf50000Nodes(benchmark::State& state) {
    std::unique_ptr<OstrelBase> tree;
    std::size_t made = 0;
    const double half = bestSeconds(
        3, [&] { made = grow(*tree, 25000); },
        [&] {
            tree.reset();
            tree = seedlingTree();
        });
    const double whole = bestSeconds(
        3, [&] { made = grow(*tree, 50000); },
        [&] {
            tree.reset();
            tree = seedlingTree();
        });
    tree.reset();
    resetProcessState();
    state.counters["nodes"] = static_cast<double>(made);
    state.counters["seconds"] = whole;
    // Linear time: twice the nodes take about twice as long.
    reportAtMost(state, "time(50000)/time(25000)", whole / half, 2.5);
}

OSTREL_BENCHMARK(RootOf50000Nodes);

}  // namespace
}  // namespace ostrel
