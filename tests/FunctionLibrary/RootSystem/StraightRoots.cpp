/*
 * Builds a plant for tests whose roots run straight at a constant velocity, so that expected
 * lengths and totals can be worked out by hand. The constructor sets up the parameters, the node
 * template and the plant, and straightRoot() then hangs one root at a time below a given parent. A
 * root's constant "direction" drives both the position of its tip and its length, through two rate
 * calculators found by their registered names. Results are read back by path with value().
 */
#include "StraightRoots.h"

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The tip moves along the root's "direction" (cm/day).
class AlongDirection final : public DerivativeBase {
public:
    // The owner is the growth point, so its parent is the root. "direction" must already exist
    // there, which is why straightRoot() creates it before the tip.
    explicit AlongDirection(OstrelDynamic* owner)
        : DerivativeBase(owner),
          direction_(owner->getParent()->getChildren().get(Name("direction"), anyTime)) {}
    void calculate(Time, Coordinate& velocity) override { direction_.get(velocity); }

private:
    OstrelBase& direction_;
};

/// The root's length grows at the speed of its tip.
class TipSpeed final : public DerivativeBase {
public:
    // The owner is the length variable, which sits below the tip, so the root is two levels up
    // instead of one.
    explicit TipSpeed(OstrelDynamic* owner)
        : DerivativeBase(owner),
          direction_(owner->getParent(2)->getChildren().get(Name("direction"), anyTime)) {}
    void calculate(Time, double& rate) override {
        Coordinate d;
        direction_.get(d);
        // Only the magnitude counts: a direction of (3, -4, 0) gives 5 cm/day.
        rate = d.length();
    }

private:
    OstrelBase& direction_;
};

// These names must match the strings that straightRoot() passes for the tip and its length.
const AutoRegister registered{{"test.alongDirection", newInstantiation<AlongDirection>},
                              {"test.tipSpeed", newInstantiation<TipSpeed>}};

// Name endings shared by the segment, root and root system values. The order must match units[] in
// straightRoot(), as one index reads both: 1 is SurfaceArea in cm2.
const char* const quantities[] = {"Length", "SurfaceArea", "Volume", "DryWeight"};

void halfDaySteps(OstrelBase& object) {
    // With all three equal, no other step size fits between the limits.
    object.minTimeStep() = object.maxTimeStep() = object.preferedTimeStep() = 0.5;
}

}  // namespace

StraightRoots::StraightRoots() {
    OstrelBase* parameters = plain(origin(), "rootTypeParameters");
    OstrelBase* maize = plain(parameters, "maize");
    OstrelBase* primary = plain(maize, "primaryRoot");
    number(primary, "diameter", diameter, "cm");
    number(primary, "density", density, "g/cm3");
    OstrelBase* lateral = plain(maize, "lateral");
    number(lateral, "diameter", lateralDiameter, "cm");
    number(lateral, "density", density, "g/cm3");

    nodeTemplate_ = plain(origin(), "dataPointTemplate");
    new OstrelDerivative<double>(Name("rootSegmentLength"), nodeTemplate_, "rootSegmentLength",
                                 Unit("cm"), 0);
    new OstrelDerivative<double>(Name("rootLength2Base"), nodeTemplate_, "rootLength2Base",
                                 Unit("cm"), 0);
    new OstrelDerivative<double>(Name("rootDiameter"), nodeTemplate_, "rootDiameter", Unit("cm"),
                                 0);
    new OstrelDerivative<double>(Name("rootSegmentSurfaceArea"), nodeTemplate_,
                                 "rootSegmentSurfaceArea", Unit("cm2"), 0);
    new OstrelDerivative<double>(Name("rootSegmentVolume"), nodeTemplate_, "rootSegmentVolume",
                                 Unit("cm3"), 0);
    new OstrelDerivative<double>(Name("rootSegmentDryWeight"), nodeTemplate_,
                                 "rootSegmentDryWeight", Unit("g"), 0);

    plant_ = plain(origin(), "maize_1_1");
    // Matches the name of the entry under "rootTypeParameters" that holds the diameters and
    // densities.
    text(plant_, "plantType", "maize");
    number(plant_, "plantingTime", 0, "day");
    seed_ = new OstrelConstant<Coordinate>(Name("plantPosition"), plant_, 0, 0);
    // Comes last, once the template and the plant are in place.
    ObjectGenerator::startUpdating();
}

// Chooses only the calculator for the root's own totals; the one for the root system is the same
// either way.
OstrelBase* StraightRoots::straightRoot(OstrelBase* parent, const char* name, const char* type,
                                        Time start, const Coordinate& direction, bool chained) {
    return straightRoot(parent, name, type, start, direction,
                        chained ? "rootTotal.v2" : "rootTotal", "rootSystemTotal");
}

OstrelBase* StraightRoots::straightRoot(OstrelBase* parent, const char* name, const char* type,
                                        Time start, const Coordinate& direction,
                                        const char* rootTotal, const char* systemTotal) {
    auto* root = new OstrelConstant<Coordinate>(Name(name), parent, start, 0);
    new OstrelConstant<std::string>(Name("rootType"), root, std::string(type),
                                    UnitRegistry::noUnit(), start);
    auto* d = new OstrelConstant<Coordinate>(Name("direction"), root, start, 0);
    // Set before the tip and length are built, since both take their rate from it.
    d->value() = direction;
    auto* tip =
        new OstrelPoint(Name("growthpoint"), root, "test.alongDirection", "ForwardEuler", start);
    halfDaySteps(*tip);
    auto* length = new OstrelVariable(Name("rootLongitudinalGrowth"), tip, "test.tipSpeed",
                                      "ForwardEuler", Unit("cm"), start);
    halfDaySteps(*length);
    // The newest node covers the segment up to the tip, so the tip's own segment values are 0;
    // its diameter is the diameter at the far end of that segment.
    const char* units[] = {"cm", "cm2", "cm3", "g"};
    for (int i = 0; i < 4; ++i) {
        new OstrelConstant<double>(Name("rootSegment" + std::string(quantities[i])), tip, 0.0,
                                   Unit(units[i]), start);
    }
    // Only the exact type "lateral" gets the lateral diameter; any other string gets that of the
    // primary root.
    const double tipDiameter = std::string(type) == "lateral" ? lateralDiameter : diameter;
    new OstrelConstant<double>(Name("rootDiameter"), tip, tipDiameter, Unit("cm"), start);
    OstrelBase* nodes = plain(root, "dataPoints", start);
    nodes->getChildren().setFunctionPointer("rootDataPoints");
    plain(root, "branches", start);
    // Each quantity gets two totals: for i = 2, "rootVolume" uses rootTotal and "rootSystemVolume"
    // uses systemTotal, both in cm3.
    for (int i = 0; i < 4; ++i) {
        const std::string q = quantities[i];
        new OstrelDerivative<double>(Name("root" + q), root, rootTotal, Unit(units[i]), start);
        new OstrelDerivative<double>(Name("rootSystem" + q), root, systemTotal, Unit(units[i]),
                                     start);
    }
    return root;
}

// The path is looked up at the same time t as the value is read, and must lead to an object, since
// the result is used unchecked.
double StraightRoots::value(OstrelBase* holder, const char* path, Time t) {
    return holder->getChildren().getPath(path, t)->valueAt(t);
}

}  // namespace ostrel
