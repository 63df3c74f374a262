// Small model functions that wire objects of the model together without a model of their own.

#include <algorithm>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/Database.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name shoot("shoot");
const Name growthpoint("growthpoint");
const Name rootTypeName("rootType");

/// The rate of an object X is the value of its sibling "XRate".
class UseDerivative final : public DerivativeBase {
public:
    // The sibling is looked up once, here, so an object named "length" stays bound to "lengthRate"
    // and calculate() merely reads it.
    explicit UseDerivative(OstrelDynamic* owner)
        : DerivativeBase(owner), source_(sibling(*owner, owner->getName() + "Rate")) {}

    void calculate(Time t, double& out) override { out = source_.valueAt(t); }
    std::string getName() const override { return "useDerivative"; }

private:
    OstrelBase& source_;
};

/// The parameter of the object's plant type and root class (or shoot) that bears the object's
/// name, read at the object's age. Which class applies follows from where the object sits.
class UseParameterFromParameterSection final : public DerivativeBase {
public:
    explicit UseParameterFromParameterSection(OstrelDynamic* owner)
        : DerivativeBase(owner), parameter_(find(*owner)) {}

    void calculate(Time t, double& out) override {
        // Parameters are read by age, not by model time: an object that started at day 5 and is
        // asked for day 12 reads its parameter at 7.
        out = parameter_.valueAt(t - owner_->getStartTime());
    }
    std::string getName() const override { return "useParameterFromParameterSection"; }

private:
    // Walks outwards from the nearest ancestor, and the first match wins, so the order of the
    // tests matters. It runs once, at construction; the binding does not follow later changes in
    // the tree.
    static OstrelBase& find(OstrelDynamic& owner) {
        OstrelBase* const parent = owner.getParent();
        OstrelBase* const grandparent = owner.getParent(2);
        const std::string type = plantType(owner);
        const Name name = owner.name();
        if (parent && parent->name() == shoot) {
            return child(plantParameters(type, "shoot"), name);
        }
        // With one level between object and shoot, the parent's name selects the subsection before
        // the object's own name is looked up.
        if (grandparent && grandparent->name() == shoot) {
            return child(child(plantParameters(type, "shoot"), parent->name()), name);
        }
        // The object that holds the growthpoint is taken as the root, hence the grandparent here
        // and getParent(3) when a further level lies between.
        if (parent && parent->name() == growthpoint) {
            return child(rootParameters(*grandparent), name);
        }
        if (grandparent && grandparent->name() == growthpoint) {
            return child(child(rootParameters(*owner.getParent(3)), parent->name()), name);
        }
        // Away from the growthpoint no name marks the root, so the third ancestor counts as one
        // when it has a child "rootType".
        OstrelBase* const third = owner.getParent(3);
        if (third && third->getChildren().existing(rootTypeName)) {
            return child(rootParameters(*third), name);
        }
        // The remaining case takes the fourth ancestor as the root. Its presence implies a parent,
        // whose name selects the subsection.
        OstrelBase* const fourth = owner.getParent(4);
        if (!fourth) {
            msg::error("UseParameterFromParameterSection: " + owner.getPath() +
                       " sits neither in a shoot nor on a root");
        }
        return child(child(rootParameters(*fourth), parent->name()), name);
    }

    OstrelBase& parameter_;
};

/// The value of an object (given by its path) at a fixed place.
class PointSensor final : public DerivativeBase {
public:
    explicit PointSensor(OstrelDynamic* owner)
        : DerivativeBase(owner), location_(locationOf(*owner)), sensed_(find(*owner)) {}

    void calculate(Time t, double& out) override { sensed_.get(t, location_, out); }
    std::string getName() const override { return "pointSensor"; }

private:
    static Coordinate locationOf(OstrelDynamic& owner) {
        Coordinate location;
        child(owner, "location").get(location);
        return location;
    }
    static OstrelBase& find(OstrelDynamic& owner) {
        std::string path;
        child(owner, "path").get(path);
        // The path starts at the children of the model's origin, not at the owner.
        OstrelBase* const sensed = originObject()->getChildren().getPath(path, owner.unit());
        if (!sensed) {
            msg::error("pointSensor: the path '" + path + "' of " + owner.getPath() +
                       " climbs above the root");
        }
        return *sensed;
    }

    const Coordinate location_;  // cm
    OstrelBase& sensed_;
};

/// The integral of a per-length quantity over the segment, by the trapezoidal rule: an object
/// rootSegmentX integrates rootX (in units per cm) between this node and the far end.
class IntegrateOverSegment final : public TotalBase {
public:
    explicit IntegrateOverSegment(OstrelDynamic* owner)
        : TotalBase(owner), integrand_(integrandName(*owner)) {
        msg::warning("IntegrateOverSegment:: this is old, not maintained code used for " +
                     integrand_.text());
        // The last four characters of the unit are taken as its time part, and "/cm" goes in front
        // of them: "umol/day" becomes "umol" + "/cm" + "/day", so the integrand must be in
        // "umol/cm/day". A shorter name would make size() - 4 wrap around, hence the check.
        const std::string& unit = owner->unit().name.text();
        if (unit.size() < 4) {
            msg::error("IntegrateOverSegment: unit name of " + owner->getPath() +
                       " is too short to tell a per-length unit from it");
        }
        const Unit expected(unit.substr(0, unit.size() - 4) + "/cm" + unit.substr(unit.size() - 4));
        const OstrelBase& integrand = node().getChildren().get(integrand_, anyTime);
        if (!(integrand.unit().name == expected.name)) {
            msg::error("IntegrateOverSegment: Expecting unit " + expected.name.text() + " for " +
                       integrand_.text() + " in DataPoints.");
        }
    }

    void calculate(Time t, double& out) override {
        OstrelBase& farEnd = *getNext(t)->getParent();
        const Coordinate here = node().positionAt(t);
        const Coordinate there = farEnd.positionAt(t);
        const double atNode = node().getChildren().get(integrand_, t).valueAt(t);
        const double atFarEnd = farEnd.getChildren().get(integrand_, t).valueAt(t);
        // With ends 2 cm apart and values of 3 and 5 per cm this gives 2 * 8 * 0.5 = 8.
        out = (there - here).length() * (atNode + atFarEnd) * 0.5;
    }
    std::string getName() const override { return "IntegrateOverSegment"; }

private:
    static Name integrandName(const OstrelDynamic& owner) {
        const std::string& name = owner.getName();
        if (name.size() < 4) {
            msg::error("IntegrateOverSegment: name of " + owner.getPath() +
                       " is too short to tell the integrand from it");
        }
        // Drops characters 4 to 10, the "Segment" of "rootSegmentLength", which leaves
        // "rootLength". The min() keeps substr() from throwing on names shorter than 11
        // characters: a name of six keeps just its first four.
        return Name(name.substr(0, 4) + name.substr(std::min<std::size_t>(name.size(), 11)));
    }

    const Name integrand_;
};

// Two of the classes are registered under two names each; getName() reports the same name
// whichever of them created the object.
const AutoRegister registered{
    {"integrateOverSegment", newInstantiation<IntegrateOverSegment>},
    {"useDerivative", newInstantiation<UseDerivative>},
    {"useName+Rate", newInstantiation<UseDerivative>},
    {"useParameterFromParameterSection", newInstantiation<UseParameterFromParameterSection>},
    {"useRootClassSpecificTable", newInstantiation<UseParameterFromParameterSection>},
    {"pointSensor", newInstantiation<PointSensor>}};

}  // namespace
}  // namespace ostrel
