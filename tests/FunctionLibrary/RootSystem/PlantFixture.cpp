/*
 * Builds the tree that the plant tests start from and gives them helpers to extend and read it.
 * The constructor lays down the soil box, the bean parameters and the templates, and calls
 * startUpdating last, when all of these are in place. A test then adds its own parameters, plants
 * a bean and asks child lists for objects up to a time, which lets the generators set on those
 * lists fill them.
 */
#include "PlantFixture.h"

#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelVariable.h"

namespace ostrel {

namespace {

/// A root template: tip, length, node container and branch container.
void rootTemplate(OstrelBase* origin, const char* name) {
    auto* root = new OstrelBase(Name(name), origin, UnitRegistry::noUnit(), 0);
    auto* tip = new OstrelPoint(Name("growthpoint"), root, "rootGrowthDirection", "default", 0);
    // Steps may shrink to 0.05 but do not exceed 0.1, which is also the preferred step.
    tip->minTimeStep() = 0.05;
    tip->maxTimeStep() = tip->preferedTimeStep() = 0.1;
    tip->setInitialValue(MovingCoordinate(Coordinate(), Coordinate()));
    // The length hangs below the tip, not below the root, and starts from 0.
    auto* length = new OstrelVariable(Name("rootLongitudinalGrowth"), tip,
                                      "potentialRootGrowthRate", "default", Unit("cm"), 0);
    length->garbageCollectionOff();
    length->setInitialValue(State(0));
    auto* nodes = new OstrelBase(Name("dataPoints"), root, UnitRegistry::noUnit(), 0);
    // Nodes come from a generator on this list, whereas the branch container starts without one.
    nodes->getChildren().setFunctionPointer("rootDataPoints");
    new OstrelBase(Name("branches"), root, UnitRegistry::noUnit(), 0);
}

}  // namespace

PlantTest::PlantTest() {
    OstrelBase* environment = plain(origin(), "environment");
    dimensions_ = plain(environment, "dimensions");
    // Depth is negative y: the box reaches from the surface at 0 down to -100.
    position(dimensions_, "minCorner", Coordinate(-50, -100, -50));
    position(dimensions_, "maxCorner", Coordinate(50, 0, 50));
    parameters_ = plain(plain(origin(), "rootTypeParameters"), "bean");
    for (const char* cls : {"primaryRoot", "hypocotyl", "lateral"}) {
        OstrelBase* s = plain(parameters_, cls);
        const std::string c = cls;
        // A primary root grows 2 cm/day, a lateral 1, and a hypocotyl stays at length 0.
        number(s, "growthRate", c == "lateral" ? 1 : c == "hypocotyl" ? 0 : 2, "cm/day");
        position(s, "soilImpedence.v2", Coordinate());
        position(s, "gravitropism.v2", Coordinate());
        number(s, "branchingAngle", 60, "degrees");
        integer(s, "numberOfXylemPoles", 4);
        // The list starts empty but has to exist, since branchEntry looks it up and uses it
        // without a check.
        plain(s, "branchList");
    }
    plain(parameters_, "shoot");
    plain(origin(), "plantTemplate");
    plain(origin(), "shootTemplate");
    rootTemplate(origin(), "hypocotylTemplate");
    rootTemplate(origin(), "siblingRootTemplate");
    plain(origin(), "dataPointTemplate");
    ObjectGenerator::startUpdating();
}

// Returns null for a class without a section; a test that needs a further class adds it to
// parameters_ first.
OstrelBase* PlantTest::section(const char* rootClass) {
    return parameters_->getChildren().existing(Name(rootClass));
}

// Finds or creates the entry, so a second call with the same names returns the same object. The
// parent class needs a section with a branchList, which "shoot" does not have here.
OstrelBase* PlantTest::branchEntry(const char* parentClass, const char* branchClass) {
    OstrelBase* list = section(parentClass)->getChildren().existing(Name("branchList"));
    if (OstrelBase* entry = list->getChildren().existing(Name(branchClass))) return entry;
    return plain(list, branchClass);
}

OstrelConstant<int>* PlantTest::integer(OstrelBase* parent, const char* name, int value) {
    return new OstrelConstant<int>(Name(name), parent, value, Unit("#"), 0);
}

OstrelConstant<bool>* PlantTest::truth(OstrelBase* parent, const char* name, bool value) {
    return new OstrelConstant<bool>(Name(name), parent, value, UnitRegistry::noUnit(), 0);
}

OstrelConstant<Coordinate>* PlantTest::position(OstrelBase* parent, const char* name,
                                                const Coordinate& value) {
    auto* p = new OstrelConstant<Coordinate>(Name(name), parent, 0, 0);
    p->value() = value;
    return p;
}

// The one time serves as start of the plant and of its children and as the value of plantingTime.
// A test that needs these to differ has to build the plant by hand.
OstrelBase* PlantTest::plantBean(const char* name, Time time, const Coordinate& seed) {
    OstrelBase* plantObject = plain(origin(), name, time);
    plantObject->getChildren().setFunctionPointer("seedling");
    new OstrelConstant<double>(Name("plantingTime"), plantObject, time, Unit("day"), time);
    new OstrelConstant<std::string>(Name("plantType"), plantObject, std::string("bean"),
                                    UnitRegistry::noUnit(), time);
    auto* p = new OstrelConstant<Coordinate>(Name("plantPosition"), plantObject, time, 0);
    p->value() = seed;
    return plantObject;
}

std::vector<OstrelBase*> PlantTest::rootsIn(OstrelBase& container, Time t) {
    std::vector<OstrelBase*> roots;
    container.getChildren().getAll(roots, t);
    return roots;
}

std::vector<OstrelBase*> PlantTest::nodesOf(OstrelBase& root, Time t) {
    std::vector<OstrelBase*> nodes;
    root.getChildren().get(Name("dataPoints"), t).getChildren().getAll(nodes, t);
    return nodes;
}

// A growthpoint of another type makes the reference cast throw std::bad_cast.
OstrelPoint& PlantTest::tipOf(OstrelBase& root) {
    return dynamic_cast<OstrelPoint&>(root.getChildren().get(Name("growthpoint"), anyTime));
}

// The path is relative to the object, with names parted by slashes, as in
// "plantPosition/hypocotyl/branches".
OstrelBase& PlantTest::at(OstrelBase& object, const std::string& path) {
    return *object.getChildren().getPath(path, anyTime);
}

}  // namespace ostrel
