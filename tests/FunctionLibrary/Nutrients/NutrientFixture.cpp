/*
 * Builds a small object tree around one bean plant and fills it with the soil, root and uptake
 * inputs that the nutrient tests read. The constructor lays down the fixed skeleton and keeps
 * pointers into it; the other methods hang further objects below those pointers, so later calls
 * depend on what earlier ones made. Two rate functions are registered by name, so that a variable
 * in a test can integrate a known rate. Containers shared between calls go through one
 * find-or-create helper, which lets the methods be combined on the same node.
 */
#include "NutrientFixture.h"

#include "engine/BaseClasses.h"
#include "engine/Database.h"

namespace ostrel {
namespace {

/// A rate read from the owner's child "rate".
class TestConstantRate final : public DerivativeBase {
public:
    // The child is looked up once and kept as a reference. `waterUptake` adds "rate" only after
    // making the variable, so it relies on this object being built later than the variable itself.
    explicit TestConstantRate(OstrelDynamic* owner)
        : DerivativeBase(owner), rate_(owner->getChildren().get(Name("rate"), Unit("na"))) {}
    void calculate(Time t, double& out) override { out = rate_.valueAt(t); }
    std::string getName() const override { return "testConstantRate"; }

private:
    OstrelBase& rate_;
};

/// The child "rate" plus 0 times the value of the object at the path in the child "reads": a
/// rate that rests on that object, as its estimates do.
class TestReadsAnother final : public DerivativeBase {
public:
    explicit TestReadsAnother(OstrelDynamic* owner)
        : DerivativeBase(owner),
          rate_(owner->getChildren().get(Name("rate"), Unit("na"))),
          path_(owner->getChildren().get(Name("reads"), Unit("na")).textAt(0)) {}
    void calculate(Time t, double& out) override {
        // The path is resolved at each call, starting from the root of the tree. The source is
        // evaluated before the rate, and a finite value then drops out of the sum; an infinite or
        // NaN one would turn the result into NaN.
        OstrelBase* const source = originObject()->getChildren().getPath(path_, -1);
        const double value = source->valueAt(t);
        const double rate = rate_.valueAt(t);
        out = rate + 0 * value;
    }
    std::string getName() const override { return "testReadsAnother"; }

private:
    OstrelBase& rate_;
    std::string path_;
};

// Registration happens during static initialisation, before a test body runs. The strings are the
// function names that variables are created with.
const AutoRegister registered{{"testConstantRate", newInstantiation<TestConstantRate>},
                              {"testReadsAnother", newInstantiation<TestReadsAnother>}};

OstrelBase* childOrNew(OstrelBase* parent, const char* name) {
    if (OstrelBase* found = parent->getChildren().existing(Name(name))) return found;
    // A new container takes its parent's start time: below a node born at day 3 it starts at day 3
    // too.
    return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), parent->getStartTime());
}

}  // namespace

// The two text values repeat the container names below `rootTypeParameters`, "bean" and
// "primaryRoot", so plant and root point at `parameters_`. Rename them together.
NutrientTree::NutrientTree() {
    plain(origin(), "environment");
    OstrelBase* types = plain(origin(), "rootTypeParameters");
    parameters_ = plain(plain(types, "bean"), "primaryRoot");
    plant_ = plain(origin(), "bean_1");
    text(plant_, "plantType", "bean");
    OstrelBase* seed = new Anchor(Name("plantPosition"), plant_, Coordinate(0, 0, 0));
    root_ = new Anchor(Name("primaryRoot"), seed, Coordinate(0, 0, 0));
    text(root_, "rootType", "primaryRoot");
    dataPoints_ = plain(root_, "dataPoints");
    tip_ = plain(root_, "growthpoint");
    plain(root_, "branches");
}

void NutrientTree::soil(const Soil& s, const Root& r, const char* nutrient) {
    OstrelBase* soilObject =
        childOrNew(origin()->getChildren().existing(Name("environment")), "soil");
    // The "soil" container is reused when present, so a second nutrient gets its section beside
    // the first; `soilSection_` then points to the latest one.
    soilSection_ = plain(soilObject, nutrient);
    number(soilSection_, "diffusionCoefficient", s.diffusion, "cm2/day");
    number(soilSection_, "bufferPower", s.buffer);
    number(soilSection_, "r1-r0", s.gap, "cm");
    number(soilSection_, "concentration", s.concentration, "umol/ml");
    number(soilSection_, "increaseTimeStep", 1.05);
    OstrelBase* p = plain(parameters_, nutrient);
    number(p, "Imax", r.imax, "umol/cm2/day");
    number(p, "Km", r.km, "umol/ml");
    number(p, "Cmin", r.cmin, "umol/ml");
}

OstrelBase* NutrientTree::container(OstrelBase* parent, const char* name) {
    return childOrNew(parent, name);
}

OstrelBase* NutrientTree::node(const char* name, const Coordinate& position, Time start,
                               double diameter, double segmentLength) {
    OstrelBase* n = new Anchor(Name(name), dataPoints_, position);
    // Set before anything else is attached, as the containers, tables and variables made for this
    // node later copy its start time.
    n->setStartTime(start);
    number(n, "rootDiameter", diameter, "cm");
    number(n, "rootSegmentLength", segmentLength, "cm");
    return n;
}

OstrelVariable* NutrientTree::uptake(OstrelBase* n, const char* function, const char* method,
                                     const char* unit, const char* nutrient) {
    // The tip is shared by the nodes, so its counterpart is made by the first call for a nutrient
    // and keeps that call's unit.
    OstrelBase* tipLabel = childOrNew(tip_, nutrient);
    if (!tipLabel->getChildren().existing(Name("rootSegmentNutrientUptake"))) {
        number(tipLabel, "rootSegmentNutrientUptake", 0, unit);
    }
    OstrelBase* label = childOrNew(n, nutrient);
    new OstrelTable<double>(Name("radiusDepletionZone"), label, "doNothing", Unit("cm"),
                            n->getStartTime(), 0, "time", Unit("day"));
    return new OstrelVariable(Name("rootSegmentNutrientUptake"), label, function, method,
                              Unit(unit), n->getStartTime());
}

void NutrientTree::waterUptake(OstrelBase* n, double rate, const char* nutrient) {
    OstrelBase* label = childOrNew(n, nutrient);
    auto* water = new OstrelVariable(Name("rootWaterUptake"), label, "testConstantRate", "Heuns",
                                     Unit("cm3/cm"), n->getStartTime());
    number(water, "rate", rate);
}

void NutrientTree::hairs(OstrelBase* n, double length, double diameter, double perCm) {
    number(n, "rootHairLength", length, "cm");
    number(n, "rootHairDiameter", diameter, "cm");
    number(n, "rootHairDensity", perCm, "#/cm");
}

}  // namespace ostrel
