/*
 * Stands in for another object and forwards requests to it. The target is searched on first use,
 * by a path from the root or by rules that read the names of the link's ancestors, and is then
 * kept. Timed requests are shifted by timeOffset_, so that a parameter found by the rules is asked
 * by age since the link began. Numbers and positions are scaled on the way back by the link's own
 * child "multiplier".
 */
#include "engine/OstrelLink.h"

#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

const Name noLinkName("");

}  // namespace

// The offset starts as the link's start time: a link begun at day 12 and asked at day 15 asks its
// target at 3. An absolute path resets it later.
OstrelLink::OstrelLink(Name name, OstrelBase* parent, Time startTime)
    : OstrelBase(name, parent, UnitRegistry::noUnit(), startTime),
      linkName_(noLinkName),
      timeOffset_(startTime) {}

// The copy takes over the name to look for, but not the target found by the source. It searches
// again from its own place in the tree, where the ancestors may lead to other parameters, and
// counts time from t.
OstrelLink::OstrelLink(OstrelBase* parent, Time t, const OstrelLink& source)
    : OstrelBase(parent, t, source), linkName_(source.linkName_), timeOffset_(t) {}

OstrelBase* OstrelLink::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelLink(parent, t, *this);
}

// Does not resolve the link, so the answer changes once the target has been found.
std::string OstrelLink::getType() const {
    return target_ ? "OstrelLink->" + target_->getType() : "OstrelLink<notset>";
}

// The name has an effect only until the target is found, hence the error afterwards.
void OstrelLink::setLinkName(std::string_view name) {
    if (target_) {
        msg::error("OstrelLink::setLinkName: programming error: name given, but link already set");
    }
    linkName_ = Name(name);
}

// Sets the target directly, without a search. The pointer is dereferenced at once and must not be
// null; timeOffset_ keeps its value, so timed requests are still shifted.
void OstrelLink::createLink(OstrelBase* target) {
    target_ = target;
    setUnit(target->getUnit());
}

OstrelBase& OstrelLink::getLink() {
    if (target_) return *target_;
    // A chain of links that comes back to itself would recurse here without end.
    guardStack();
    // A link without a name of its own to look for searches for an object called like itself.
    const std::string name = linkName_.text().empty() ? getName() : linkName_.text();
    OstrelBase& target = findTarget(name);
    // If the target is itself a link, asking for its unit resolves that one too, and so on down
    // the chain. target_ is stored only after this, so a failure on the way leaves the link
    // unresolved.
    const Unit unit = target.getUnit();
    setUnit(unit);
    target_ = &target;
    return target;
}

OstrelBase& OstrelLink::findTarget(const std::string& name) {
    const std::string type = plantType();
    if (!name.empty() && name.front() == '/') {
        OstrelBase* const found = getChildren().getPath(name, anyTime);
        if (!found) {
            msg::error("OstrelLink::getLink: the path '" + name + "' of " + getPath() +
                       " climbs above the root");
        }
        // An object reached by path is asked in the time of the simulation, not by the link's age:
        // a request at day 15 reaches it as 15. The rules below leave the offset alone.
        timeOffset_ = 0;
        return *found;
    }
    return parameter(type, name);
}

// Climbs from the link itself to the nearest object named "plantPosition" and reads "plantType"
// from that object's parent. Reaching "origin" or the top first gives an empty type, which is no
// error here, since links by path do not use it.
std::string OstrelLink::plantType() const {
    for (const OstrelBase* object = this; object; object = object->getParent()) {
        if (object->getName() == "origin") return {};
        if (object->getName() == "plantPosition") {
            OstrelBase* const plant = object->getParent();
            std::string type;
            plant->getChildren().get(Name("plantType"), anyTime).get(type);
            return type;
        }
    }
    return {};
}

bool OstrelLink::ancestorIsNamed(unsigned level, std::string_view name) const {
    const OstrelBase* const ancestor = getParent(level);
    return ancestor && ancestor->getName() == name;
}

// Unlike ancestorIsNamed, which answers false when the tree is not that deep, this treats a
// missing ancestor as an error, because the search cannot go on without the type.
std::string OstrelLink::rootType(unsigned level) const {
    OstrelBase* const ancestor = getParent(level);
    if (!ancestor) {
        msg::error("OstrelLink::getLink: " + getPath() +
                   " lies too near the root to find its root type " + convertToString(level) +
                   " levels up");
    }
    std::string type;
    ancestor->getChildren().get(Name("rootType"), anyTime).get(type);
    return type;
}

// The rules by which links in the templates of plants, roots and root nodes find their
// parameters; the first that applies wins.
OstrelBase& OstrelLink::parameter(const std::string& type, const std::string& name) {
    const std::string parentName = getParent()->getName();
    OstrelBase* section = &originObject()->getChildren().get(Name("rootTypeParameters"), anyTime);
    // Captures section by reference, so each call moves one level further down and the calls below
    // spell out a path.
    const auto step = [&section](const std::string& child) {
        section = &section->getChildren().get(Name(child), anyTime);
    };
    step(type);
    // The order matters, as a link may satisfy several tests. For type T, parent p and name x, the
    // path is T/shoot/x when level 1 is "shoot", but T/shoot/p/x when level 2 is.
    if (ancestorIsNamed(2, "branches")) {
        step(rootType(3));
        step("branchList");
        step(parentName);
    } else if (ancestorIsNamed(1, "shoot")) {
        step("shoot");
    } else if (ancestorIsNamed(2, "shoot")) {
        step("shoot");
        step(parentName);
    } else if (ancestorIsNamed(1, "growthpoint")) {
        step(rootType(2));
    } else if (ancestorIsNamed(2, "growthpoint")) {
        step(rootType(3));
        step(parentName);
    } else if (OstrelBase* third = getParent(3);
               third && third->getChildren().existing(Name("rootType"))) {
        step(rootType(3));
    } else {
        // The remaining links are taken to sit one level deeper than those above, so the type is
        // read four levels up and the parent's name becomes part of the path.
        step(rootType(4));
        step(parentName);
    }
    step(name);
    return *section;
}

// Resolving comes first because it is getLink() that copies the target's unit into this object.
Unit OstrelLink::getUnit() {
    getLink();
    return unit();
}

// Remembers both outcomes: a found child is kept as a pointer, and a missing one switches the
// search off for good, so the multiplier must exist before the first scaled request.
OstrelBase* OstrelLink::findMultiplier() {
    if (!checkMultiplier_) return nullptr;
    if (!multiplier_) {
        multiplier_ = getChildren().existing(Name("multiplier"));
        if (!multiplier_) checkMultiplier_ = false;
    }
    return multiplier_;
}

// A missing multiplier counts as 1, so callers can multiply without a test of their own.
double OstrelLink::factorAt(Time t) {
    OstrelBase* const factor = findMultiplier();
    return factor ? factor->valueAt(t) : 1;
}

double OstrelLink::factor() {
    OstrelBase* const factor = findMultiplier();
    if (!factor) return 1;
    double scale = 0;
    factor->get(scale);
    return scale;
}

void OstrelLink::get(Time t, int& out) {
    OstrelBase& target = getLink();
    guardStack();
    // Whole numbers are passed on as they are; the multiplier does not apply to them.
    target.get(t - timeOffset_, out);
}

void OstrelLink::get(Time t, const Coordinate& position, double& out) {
    OstrelBase& target = getLink();
    guardStack();
    target.get(t - timeOffset_, position, out);
    if (OstrelBase* factor = findMultiplier()) {
        double scale = 0;
        // The multiplier is a child of the link, not of the target, so it is asked at the
        // unshifted time t and at the same position.
        factor->get(t, position, scale);
        out *= scale;
    }
}

void OstrelLink::get(Time t, double& out) {
    OstrelBase& target = getLink();
    guardStack();
    // The target also receives the link's own position at t, so a target whose value varies in
    // space answers for the place where the link is.
    const Coordinate position = absolutePositionAt(t);
    target.get(t - timeOffset_, position, out);
    out *= factorAt(t);
}

void OstrelLink::get(Time t, Coordinate& out) {
    OstrelBase& target = getLink();
    guardStack();
    target.get(t - timeOffset_, out);
    if (findMultiplier()) out *= State(factorAt(t));
}

// Requests without a time are forwarded without one, so timeOffset_ plays no part in this and the
// next two methods.
void OstrelLink::get(int& out) {
    OstrelBase& target = getLink();
    guardStack();
    target.get(out);
}

void OstrelLink::get(double& out) {
    OstrelBase& target = getLink();
    guardStack();
    target.get(out);
    out *= factor();
}

void OstrelLink::get(Coordinate& out) {
    OstrelBase& target = getLink();
    guardStack();
    target.get(out);
    // Tested first, so that a position without a multiplier is returned untouched.
    if (findMultiplier()) out *= State(factor());
}

}  // namespace ostrel
