/*
 * Keeps the objects of the model tree in order and answers the requests that their own kinds leave
 * open. An object enters its parent's Database while it is constructed and leaves it first thing
 * when destroyed; renaming and moving do the same two steps around the change. End times, counts
 * and the predictor list lie in one FrameworkState, reached through framework(). End times are
 * keyed by the object's address, so an entry has to go before its object does. The base versions
 * of the value requests hand the question on, to another overload, the parent or the reference, or
 * end in msg::error, which does not return.
 */
#include "engine/OstrelBase.h"

#include <cctype>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

ProcessState<FrameworkState> state;

/// The number of a unit, as an object keeps it (in 15 bits).
std::uint16_t keptUnitNumber(Name unit) {
    // The field in the object is 15 bits wide, so 32767 is the last number that fits. Unchecked,
    // 0x8001 would be cut to 1 and the object would silently take the unit with that number.
    constexpr std::uint32_t largest = 0x7fff;
    const std::uint32_t number = UnitRegistry::numberOf(unit);
    if (number > largest) {
        msg::error("OstrelBase: more than " + std::to_string(largest) +
                   " units in one run; the unit '" + unit.text() + "' is one too many");
    }
    return static_cast<std::uint16_t>(number);
}

}  // namespace

FrameworkState& framework() { return *state; }

// Returned by reference, so that the root can be set through it as well as read.
OstrelBase*& originObject() { return framework().origin; }

OstrelBase::OstrelBase() : name_("noNameSet"), unitNumber_(UnitRegistry::noUnitNumber) {
    // This constructor is the one that fills the 15 bits without keptUnitNumber(), hence the check
    // while compiling.
    static_assert(UnitRegistry::noUnitNumber <= 0x7fff);
    ++framework().numberOfInstantiations;
}

// The name is set before the object is stored, as the children list is searched by name. While
// this runs, the derived part does not exist yet: a virtual call made on the object from the
// parent's list reaches the base version.
OstrelBase::OstrelBase(Name name, OstrelBase* parent, const Unit& unit, Time startTime,
                       Time endTime)
    : startTime_(startTime), parent_(parent), name_(name), unitNumber_(keptUnitNumber(unit.name)) {
    // Tested before anything is stored or counted, so a refused object leaves no trace in the
    // tree.
    if (!parent_ && name_.text() != "origin") {
        msg::error("OstrelBase::OstrelBase: objects must have a parent");
    }
    storeInParent();
    ++framework().numberOfInstantiations;
    setEndTime(endTime);
}

// Without a parent there is no list in which a name could be unique. The placeholder name then
// makes the main constructor stop, since it is not "origin". The delegation also means that the
// object is counted once.
OstrelBase::OstrelBase(OstrelBase* parent, const Unit& unit, Time startTime)
    : OstrelBase(parent ? Database::uniqueName(parent) : Name("noNameSet"), parent, unit,
                 startTime) {}

// The copy is stored in its parent before its descendants are made, and a derived class copies its
// own values only after all of them exist. The end time is taken over as it is, not shifted: a
// source living from 0 to 10, copied at t = 5, gives a copy living from 5 to 10.
OstrelBase::OstrelBase(OstrelBase* parent, Time t, const OstrelBase& source)
    : startTime_(t), parent_(parent), name_(source.name_), unitNumber_(source.unitNumber_) {
    if (!parent_) msg::error("OstrelBase::OstrelBase: objects must have a parent");
    parent_->getChildren().store(this);
    ++framework().numberOfInstantiations;
    setEndTime(source.getEndTime());
    try {
        copyChildren(t, source);
    } catch (...) {
        // A descendant that refuses to be copied: the half-made copy leaves the parent again,
        // since no destructor will run for it.
        parent_->children_->erase(this);
        // Drops the entry in endTimes, which would otherwise stay under an address that a later
        // object may get.
        setEndTime(0);
        --framework().numberOfInstantiations;
        throw;
    }
    setReference();
}

// The parent's list is tested because the parent may be the one that is going. Its
// children_.reset() empties the pointer before it deletes the Database, so children deleted by
// that list find null here and do not erase themselves from a list that is being taken down.
OstrelBase::~OstrelBase() {
    if (parent_ && parent_->children_) parent_->children_->erase(this);
    // Done by hand, not left to the member's own destruction, so that the children go while this
    // object is still whole and its pointer already reads null.
    children_.reset();
    if (hasEndTime_) framework().endTimes.erase(this);
    --framework().numberOfInstantiations;
    ++framework().treeChanges;
}

// Keeps the bit and the entry in endTimes in step: the bit is set exactly when there is an entry.
// Time 0 stands for no end, so an object cannot end at 0; setting 0 on an object that had an end
// removes its entry.
void OstrelBase::setEndTime(Time t) {
    if (t != 0) {
        framework().endTimes[this] = t;
    } else if (hasEndTime_) {
        framework().endTimes.erase(this);
    }
    hasEndTime_ = t != 0;
}

// at() throws when there is no entry, so callers test hasEndTime_ first, as getEndTime() and
// evaluateTime() do.
Time OstrelBase::keptEndTime() const { return framework().endTimes.at(this); }

void OstrelBase::storeInParent() {
    if (!parent_) return;
    parent_->getChildren().store(this);
    setReference();
}

// A source that never had a list returns early, which spares the copy an empty Database.
void OstrelBase::copyChildren(Time t, const OstrelBase& source) {
    if (!source.children_) return;
    getChildren().insertCopy(t, *source.children_);
}

// The nearest ancestor with a position of its own; it is not stored, which keeps every object
// small, and the walk is short since positions sit close above what they place.
OstrelBase* OstrelBase::getReference() {
    // The call goes up through the virtual getReference() until a kind returns itself. In
    // /origin/a/b, with a plain and "origin" a position, b asks a, a asks "origin", and both get
    // "origin".
    if (!parent_) return nullptr;
    OstrelBase* const answer = parent_->getReference();
    // Null comes only from a root without a position; its child then answers with that root, and
    // so do the objects further down.
    return answer ? answer : parent_;
}

void OstrelBase::databaseSignalingHook(OstrelBase*) {
    msg::error("OstrelBase::databaseSignalingHook called but not implemented for this object");
}

namespace {

[[noreturn]] void notSimulated(const OstrelBase& object, std::string_view kind) {
    msg::error("OstrelBase::get: " + std::string(kind) +
               " requested, but not simulated by this ostrel object: " + object.getPath() +
               " of type: " + object.getType());
}

[[noreturn]] void notAConstant(const OstrelBase& object, std::string_view kind) {
    msg::error("OstrelBase::get: Constant of type " + std::string(kind) +
               " requested. But this object with name " + object.getPath() + " and type " +
               object.getType() + " does not simulate that.");
}

}  // namespace

void OstrelBase::get(Time, int&) { notSimulated(*this, "Integer"); }
void OstrelBase::get(Time, std::string&) { notSimulated(*this, "String"); }
void OstrelBase::getRate(Time, double&) { notSimulated(*this, "double"); }

void OstrelBase::get(Time t, Coordinate& out) {
    // Goes through the virtual overload, so a kind that simulates only the moving form answers
    // this one too.
    MovingCoordinate moving;
    get(t, moving);
    out = moving.state;
}

void OstrelBase::get(Time, MovingCoordinate&) { notSimulated(*this, "(Moving)Coordinate"); }

// In the base version the reference is null only for an object without a parent.
OstrelBase& OstrelBase::referenceOrFail() {
    OstrelBase* const reference = getReference();
    if (!reference) msg::error("OstrelBase: " + getPath() + " has no position to refer to");
    return *reference;
}

// A plain object has no offset of its own, so it stands where its reference stands.
void OstrelBase::getAbsolute(Time t, Coordinate& out) { referenceOrFail().getAbsolute(t, out); }
void OstrelBase::getBase(Time t, Coordinate& out) { referenceOrFail().getAbsolute(t, out); }

// The parent's position, not a rate: a plain object has no motion of its own.
void OstrelBase::getRate(Time t, Coordinate& out) {
    if (!parent_) msg::error("OstrelBase::getRate: " + getPath() + " has no parent");
    parent_->get(t, out);
}

void OstrelBase::getAbsolute(Time t, MovingCoordinate& out) {
    referenceOrFail().getAbsolute(t, out);
}

void OstrelBase::get(int&) { notAConstant(*this, "int"); }
void OstrelBase::get(std::string&) { notAConstant(*this, "string"); }
void OstrelBase::get(bool&) { notAConstant(*this, "bool"); }
void OstrelBase::get(Time, double&) { notSimulated(*this, "double"); }
void OstrelBase::get(double&) { notAConstant(*this, "Time"); }
void OstrelBase::get(Coordinate&) { notAConstant(*this, "Coordinate"); }

// The place is dropped here: a kind whose value does not vary in space needs only the request at a
// time. The rate at a place has no such fallback and ends the run.
void OstrelBase::get(Time t, const Coordinate&, double& out) { get(t, out); }
void OstrelBase::get(Time t, const Coordinate&, Coordinate& out) { get(t, out); }

void OstrelBase::getRate(Time, const Coordinate&, double&) {
    msg::error(
        "OstrelBase::getRate: missing implementation of get(Time,Coordinate,double) objects of "
        "type " +
        getType() + ". But it is requested for object with name " + getPath());
}

// The slope between two values: 2 at t1 = 1 and 8 at t2 = 4 give 6 / 3 = 2. The times must differ,
// since their difference is the divisor.
void OstrelBase::getAverageRate(Time t1, Time t2, double& out) {
    const double first = valueAt(t1);
    const double second = valueAt(t2);
    out = (second - first) / (t2 - t1);
}

void OstrelBase::getAverageRate(Time t1, Time t2, Coordinate& out) {
    const Coordinate first = positionAt(t1);
    const Coordinate second = positionAt(t2);
    out = (second - first) / State(t2 - t1);
}

void OstrelBase::set(double, double) {
    msg::error("OstrelBase::set: can not insert values in non-OstrelTable object: " + getPath() +
               " of type: " + getType());
}

OstrelBase* OstrelBase::followChain(Time) {
    msg::error("OstrelBase::followChain: this object with name " + getPath() +
               " is not part of a chain");
}

void OstrelBase::getTime(const Coordinate&, Time&, Time, Time) {
    msg::error("OstrelBase::getTime: method not implemented for " + getPath());
}
void OstrelBase::getTime(double, Time&, Time, Time) {
    msg::error("OstrelBase::getTime: method not implemented for " + getPath());
}

// The step requests return references to a stored step. A plain object stores none, so it can only
// end the run.
Time& OstrelBase::minTimeStep() { msg::error("OstrelBase::minTimeStep: this is a static object"); }
Time& OstrelBase::maxTimeStep() { msg::error("OstrelBase::maxTimeStep: this is a static object"); }
Time& OstrelBase::preferedTimeStep() {
    msg::error("OstrelBase::preferedTimeStep: this is a static object of type" + getType());
}
Time OstrelBase::lastTimeStep() { msg::error("OstrelBase::lastTimeStep: this is a static object"); }

void OstrelBase::keepEstimate(bool&) { msg::error("OstrelBase::keepEstimate: programming error"); }
void OstrelBase::unLockDependency() {
    msg::error("OstrelBase::unLockDependency: no virtual function implemented for this");
}

// Makes a plain OstrelBase whatever the source is, so each kind with data of its own has to
// override this. The pointer returned is not the caller's to delete.
OstrelBase* OstrelBase::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelBase(parent, t, *this);
}

// The object is taken out while it still has its old name and stored again under the new one, so
// its name never changes while the list holds it.
void OstrelBase::setName(Name name) {
    if (parent_ && parent_->children_) parent_->children_->erase(this);
    name_ = name;
    if (parent_) parent_->getChildren().store(this);
}

// Puts a space before a capital that follows an ordinary character, and makes that capital small
// unless another capital comes next. Runs of capitals thus stay together: "soilNO3" gives "soil
// NO3".
std::string OstrelBase::getPrettyName() const {
    const std::string& text = name_.text();
    std::string pretty;
    bool afterOrdinary = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::size_t rest = text.size() - i - 1;
        // The cast is needed because the character tests are undefined for negative values, which
        // a plain char may have.
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (afterOrdinary) pretty += ' ';
            const bool nextIsCapital =
                rest > 0 && std::isupper(static_cast<unsigned char>(text[i + 1]));
            if (nextIsCapital) {
                pretty += c;
                afterOrdinary = false;
            } else if (afterOrdinary) {
                pretty += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else {
                pretty += c;
            }
        } else if (c == '2' && rest >= 2) {
            // A 2 is read as a word only with at least two characters after it: "leaf2root" gives
            // "leaf to root", while "CO2" and "x2y" keep the digit. The 4 below follows the same
            // rule.
            pretty += " to ";
            afterOrdinary = true;
        } else if (c == '4' && rest >= 2) {
            pretty += " for ";
            afterOrdinary = true;
        } else {
            pretty += c;
            afterOrdinary = true;
        }
    }
    return pretty;
}

// Climbs in a loop, not by recursion, which matters because failOnDeepRecursion() asks for the
// path when the stack is nearly used up.
std::string OstrelBase::getPath() const {
    std::vector<const OstrelBase*> line;
    for (const OstrelBase* o = this; o; o = o->parent_) line.push_back(o);
    std::string path;
    for (auto o = line.rbegin(); o != line.rend(); ++o) {
        path += '/';
        path += (*o)->getName();
    }
    return path;
}

// For c in /origin/a/b/c, n = 2 takes one step beyond b and gives a, n = 3 gives "origin", and n =
// 4 or more gives null.
OstrelBase* OstrelBase::getParent(unsigned n) const {
    OstrelBase* ancestor = parent_;
    for (unsigned level = 1; level < n && ancestor; ++level) ancestor = ancestor->parent_;
    return ancestor;
}

// Does not take the object out of a former parent's list. Use changeParent() for an object that is
// already stored, or two lists would hold it and both would delete it.
void OstrelBase::setParent(OstrelBase* parent) {
    parent_ = parent;
    if (parent_) parent_->getChildren().store(this);
    setReference();
}

void OstrelBase::changeParent(OstrelBase* parent) {
    if (!parent_) msg::error("OstrelBase::changeParent: " + getPath() + " has no parent");
    // Has to come before setParent(), which overwrites the only pointer to the old parent.
    if (parent_->children_) parent_->children_->erase(this);
    setParent(parent);
}

Database& OstrelBase::getChildren() {
    if (!children_) {
        children_ = std::make_unique<Database>(this);  // no generator yet: nothing to tell
    }
    return *children_;
}

// Changes the label only; no value is converted.
void OstrelBase::setUnit(const Unit& unit) { unitNumber_ = keptUnitNumber(unit.name); }

void OstrelBase::checkUnit(const Unit& unit) {
    // Asks the virtual getUnit(), not the stored number, so a kind that works out its unit is
    // checked by what it reports.
    if (getUnit() == unit) return;
    msg::error("OstrelBase::checkUnit: '" + getPath() + "' should be in " + unit.name.text() +
               " but is in " + getUnit().name.text());
}

void OstrelBase::copyAttributes(Time t, OstrelBase& source) {
    // Returns before getChildren(), which would give this object a list just to hold nothing.
    if (!source.children_ || source.children_->empty(anyTime, true)) return;
    getChildren().insertCopy(t, *source.children_);
}

void OstrelBase::copy(OstrelBase* parent, Time t, const OstrelBase& source) {
    // Must happen while parent_ and name_ still hold the old values, since both are overwritten
    // below.
    if (parent_ && parent_->children_) parent_->children_->erase(this);
    name_ = source.name_;
    unitNumber_ = source.unitNumber_;
    // A source without an end gives 0 here, which also removes an end that this object had before.
    setEndTime(source.getEndTime());
    startTime_ = t;
    parent_ = parent;
    if (parent_) parent_->getChildren().store(this);
    copyChildren(t, source);
    setReference();
}

void OstrelBase::addToPredictorList(OstrelBase* object) {
    framework().predictorOrder.push_back(object);
}

std::size_t OstrelBase::getPredictorSize() { return framework().predictorOrder.size(); }

// With five entries and n = 2 the first three stay; with three or fewer nothing changes. It never
// lengthens the list.
void OstrelBase::clearPredictions(std::size_t n) {
    auto& list = framework().predictorOrder;
    if (list.size() > n + 1) list.resize(n + 1);
}

PredictorList& OstrelBase::predictorOrder() { return framework().predictorOrder; }

// The number of objects alive now, not of all ever made: constructors add one and the destructor
// takes it off.
std::int64_t OstrelBase::numberOfInstantiations() { return framework().numberOfInstantiations; }

std::uint64_t OstrelBase::treeChanges() { return framework().treeChanges; }

void OstrelBase::failOnDeepRecursion() const {
    msg::error("OstrelBase: requests nest too deeply at " + getPath() +
               ": does it depend on itself?");
}

}  // namespace ostrel
