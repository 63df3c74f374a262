/*
 * Keeps the children of one object in strictly ascending name order and answers lookups, walks and
 * paths over them. Lookups at a time first let the generator run and only then search, as new
 * children shift the places of the others. Searches by name go through find(), whose remembered
 * place makes forward walks cheap, and store() uses placeOf() to keep the order that find() needs.
 * Objects enter through store() and leave through erase(); both keep generatingBelow_ in step, and
 * a change in mayGenerate() climbs from list to list, so that updateRecursively() can pass by
 * branches without generators.
 */
#include "engine/Database.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>

#include "engine/BaseClasses.h"
#include "engine/Framework.h"
#include "engine/Indentation.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// Lists up to this long are searched by a scan (most objects have a few children).
constexpr std::size_t shortList = 16;

/// The unit that get() accepts for any unit; made once, as get() runs at every step.
const Name anyUnit("na");

}  // namespace

Database::Database(OstrelBase* owner) : owner_(owner) {}

// The children must be deleted here, as ChildList frees only its block of pointers. The generator
// goes after them, so mayGenerate() stays true while they leave a list that has one, and no news
// climbs to the list above.
Database::~Database() {
    clear();
    generator_.reset();
}

void Database::clear() {
    // Each child takes itself out of the list while it is destroyed. From the back, so that
    // this costs no shifting of the rest: a root's nodes are many.
    while (!children_.empty()) {
        OstrelBase* const last = children_.back();
        delete last;  // the list owns its children; see OstrelBase
        // Guarantees that the loop ends: a child still listed after its deletion is dropped here.
        // The old pointer is only compared, not followed.
        if (!children_.empty() && children_.back() == last) children_.pop_back();
    }
}

// Returns the place of the name, or size() when it is missing; a miss leaves the hint as it was.
// Entering and leaving children do not adjust the hint, so it may be stale or past the end: it
// counts only after its range and the name there have been checked.
std::size_t Database::find(Name name) const {
    const std::size_t count = children_.size();
    const std::size_t hint = hint_;
    if (hint < count && children_.name(hint) == name) return hint;
    if (hint + 1 < count && children_.name(hint + 1) == name) return remember(hint + 1);
    // Names are interned: a short list is cheaper to scan by number than to search by text.
    if (count <= shortList) {
        for (std::size_t i = 0; i < count; ++i) {
            if (children_.name(i) == name) return remember(i);
        }
        return count;
    }
    // placeOf() also answers for a missing name, with the place where it would go, so the name
    // found there must still be compared.
    const std::size_t i = placeOf(name);
    if (i == count || !(children_.name(i) == name)) return count;
    return remember(i);
}

// Binary search for the first place whose name is not less than the one sought. With a, c, e and
// the name d: middle 1 holds c, so low becomes 2; middle 2 holds e, so high becomes 2, and the
// answer is 2, between c and e. A name after all others gives size().
std::size_t Database::placeOf(Name name) const {
    std::size_t low = 0;
    std::size_t high = children_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (children_.name(middle) < name) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Only a step between 0 and 1 in a list without a generator changes mayGenerate(), so only that is
// passed on: going from 1 to 2 stops here. The count is unsigned, so each decrease must match an
// earlier increase.
void Database::countChild(bool generates) {
    const bool before = mayGenerate();
    if (generates) {
        ++generatingBelow_;
    } else {
        --generatingBelow_;
    }
    passOnChange(before);
}

// The caller must read `before` ahead of its change. Past the first test the answer has flipped,
// so !before is the new one. The news climbs through childChanged() and countChild() of the list
// above and stops at the first list whose own answer stays the same.
void Database::passOnChange(bool before) {
    if (mayGenerate() == before || !owner_) return;
    OstrelBase* const parent = owner_->getParent();
    Database* const above = parent ? parent->hasChildren() : nullptr;
    if (above) above->childChanged(owner_, !before);
}

void Database::childChanged(const OstrelBase* child, bool generates) {
    // Only for a child in this list: one that is leaving or has not entered counts nowhere.
    const std::size_t i = find(child->name());
    if (i < children_.size() && children_[i] == child) countChild(generates);
}

void Database::update(Time t) {
    if (generator_) generator_->generateObjects(t);
}

std::string Database::childNames() const {
    std::string names;
    for (const OstrelBase* child : children_) names += child->getName() + " ; ";
    return names;
}

void Database::failNotListed(Name name) const {
    msg::error("Database::get: Object '" + name.text() + "' requested by ???" +
               " but not listed in attribute list '" + owner_->getPath() +
               "'.\nList of available names: " + childNames());
}

// Runs before the search in the lookups without a time, as the generator may add the very child
// that is sought. Although const, it can thus change the list, so places found before the call may
// no longer hold.
void Database::completeFirst() const {
    if (generator_ && generator_->completesOwner()) {
        generator_->generateObjects(owner_->getStartTime());
    }
}

OstrelBase& Database::get(Name name, const Unit& unit) const {
    completeFirst();
    const std::size_t i = find(name);
    if (i == children_.size()) failNotListed(name);
    OstrelBase& child = *children_[i];
    // getUnit, not unit: a link takes its target's unit only when it is resolved.
    if (!(unit.name == anyUnit)) child.getUnit().check(unit, name.text(), "Database::get");
    return child;
}

// Unlike get(), this has no exception for "na": the unit goes to check() as it is.
OstrelBase* Database::existing(Name name, const Unit& unit) const {
    OstrelBase* const child = existing(name);
    if (child) child->getUnit().check(unit, name.text(), "Database::get");
    return child;
}

OstrelBase* Database::existing(Name name) const {
    completeFirst();
    const std::size_t i = find(name);
    return i == children_.size() ? nullptr : children_[i];
}

OstrelBase& Database::get(Name name, Time t) {
    update(t);
    const std::size_t i = find(name);
    if (i == children_.size()) failNotListed(name);
    OstrelBase& child = *children_[i];
    if (t >= 0 && !child.evaluateTime(t)) {
        msg::error("Database::get: Object '" + name.text() +
                   "' requested but object does not exist at time " + convertToString(t) +
                   ". startTime: " + convertToString(child.getStartTime()) +
                   " in attribute list '" + owner_->getPath() + "' with startTime " +
                   convertToString(owner_->getStartTime()) + ".");
    }
    return child;
}

// Null stands for two cases here: no child of that name, or one that is not alive at t.
OstrelBase* Database::existing(Name name, Time t) {
    update(t);
    OstrelBase* const child = existing(name);
    if (child && t >= 0 && !child->evaluateTime(t)) return nullptr;
    return child;
}

OstrelBase* Database::getFirst() const { return children_.empty() ? nullptr : children_.front(); }

OstrelBase* Database::getFirst(Time t) {
    update(t);
    for (OstrelBase* child : children_) {
        if (child->evaluateTime(t)) return child;
    }
    return nullptr;
}

OstrelBase* Database::getNext(Name name) const {
    const std::size_t i = find(name);
    if (i == children_.size()) {
        msg::error("Database::getNext: Object '" + name.text() + "' requested by ???" +
                   "  but not listed in attribute list '" + owner_->getPath() + "'.");
    }
    if (i + 1 == children_.size()) return nullptr;
    // The next step of a walk asks for the child returned here, so its place is remembered: find()
    // then succeeds at its first test.
    remember(i + 1);
    return children_[i + 1];
}

// Returns size() both for a missing name and for a child not alive at t. Only then is allAlive
// set, to choose the message: if every child is alive, the name must be missing; otherwise either
// cause is possible.
std::size_t Database::findAlive(Name name, Time t, bool& allAlive) const {
    const std::size_t i = find(name);
    if (i < children_.size() && children_[i]->evaluateTime(t)) return i;
    allAlive = std::all_of(children_.begin(), children_.end(),
                           [t](const OstrelBase* child) { return child->evaluateTime(t); });
    return children_.size();
}

OstrelBase* Database::getNext(Name name, Time t) {
    update(t);
    bool allAlive = true;
    const std::size_t i = findAlive(name, t, allAlive);
    if (i == children_.size()) {
        msg::error("Database::getNext: Object '" + name.text() + "' requested by ???" +
                   (allAlive ? " but not listed in attribute list '"
                             : " but not listed (or asked before its own start time) in "
                               "attribute list '") +
                   owner_->getPath() + "'.");
    }
    // Children not alive at t are passed over: with a, b, c and b not alive, the one after a is c.
    for (std::size_t next = i + 1; next < children_.size(); ++next) {
        if (children_[next]->evaluateTime(t)) {
            remember(next);
            // Walks go on to the child after this one: start fetching it now.
            if (next + 1 < children_.size()) __builtin_prefetch(children_[next + 1]);
            return children_[next];
        }
    }
    return nullptr;
}

OstrelBase* Database::getPrevious(Name name) const {
    const std::size_t i = find(name);
    if (i == children_.size()) {
        msg::error("Database::getPrevious: Object '" + name.text() + "' requested by ???" +
                   " but not listed in attribute list '" + owner_->getPath() + "'.");
    }
    return i == 0 ? nullptr : children_[i - 1];
}

OstrelBase* Database::getPrevious(Name name, Time t) {
    update(t);
    bool allAlive = true;
    const std::size_t i = findAlive(name, t, allAlive);
    if (i == children_.size()) {
        msg::error("Database::getPrevious: Object '" + name.text() + "' requested by ???" +
                   " but not listed in attribute list '" + owner_->getPath() + "'.");
    }
    // The test comes before the decrease takes effect in the body, so the unsigned index does not
    // wrap there: from i = 2 the loop visits 1 and 0, from i = 0 nothing.
    for (std::size_t previous = i; previous-- > 0;) {
        if (children_[previous]->evaluateTime(t)) return children_[previous];
    }
    return nullptr;
}

void Database::getAll(std::vector<OstrelBase*>& out) const {
    out.assign(children_.begin(), children_.end());
}

void Database::getAll(std::vector<OstrelBase*>& out, Time t) {
    update(t);
    out.clear();
    for (OstrelBase* child : children_) {
        if (child->evaluateTime(t)) out.push_back(child);
    }
}

// Children with a start time of -1 or less do not take part, so the result can be null for a list
// that is not empty. Start times 0, 5, 5 give the second child, as a later one must be strictly
// greater.
OstrelBase* Database::getLatest() const {
    OstrelBase* latest = nullptr;
    for (OstrelBase* child : children_) {
        if (child->getStartTime() <= -1) continue;
        if (!latest || child->getStartTime() > latest->getStartTime()) latest = child;
    }
    return latest;
}

bool Database::empty(Time t, bool update) {
    // The generator must run before the list is tested, as it may add the first child. The
    // parameter hides the method of the same name, hence this->.
    if (update) this->update(t);
    if (children_.empty()) return true;
    if (t < 0) return false;
    return std::none_of(children_.begin(), children_.end(),
                        [t](const OstrelBase* child) { return child->evaluateTime(t); });
}

// Follows a path word by word, with `step` deciding whether a missing child is an error or null; a
// null ends the walk. "/a/b" starts at the root, looks up a in its list, then b in the list of a.
// An empty path gives the owner, "/" the root.
template <class Step>
OstrelBase* Database::walk(std::string_view path, Step step) {
    OstrelBase* current = owner_;
    std::size_t position = 0;
    if (!path.empty() && path.front() == '/') {
        current = originObject();
        position = 1;
    }
    while (current && position < path.size()) {
        const std::string name = nextWord(path, position, '/');
        if (name == "..") {
            current = current->getParent();
        } else {
            current = step(current->getChildren(), Name(name));
        }
    }
    return current;
}

OstrelBase* Database::getPath(std::string_view path, Time t) {
    return walk(path, [t](Database& list, Name name) { return &list.get(name, t); });
}

// Only the unit of the last object is checked, not those passed on the way.
OstrelBase* Database::getPath(std::string_view path, const Unit& unit) {
    OstrelBase* const found =
        walk(path, [](Database& list, Name name) { return &list.get(name, anyTime); });
    if (found) found->checkUnit(unit);
    return found;
}

OstrelBase* Database::existingPath(std::string_view path, Time t) {
    return walk(path, [t](Database& list, Name name) { return list.existing(name, t); });
}

OstrelBase* Database::existingPath(std::string_view path, const Unit& unit) {
    OstrelBase* const found =
        walk(path, [](Database& list, Name name) { return list.existing(name); });
    if (found) found->checkUnit(unit);
    return found;
}

// Keeps the names sorted and unique, which the binary search relies on. The object's name and
// start time must be set before this call, as both are read here.
void Database::store(OstrelBase* object) {
    if (object->getStartTime() < owner_->getStartTime()) {
        msg::error(
            "Database::store: can't register an object with lifetime outside it's parents. Debug "
            "your code. \n Path:/" +
            owner_->getPath() + "/" + object->getName());
    }
    // Copies arrive in name order, so a new child most often goes last: that is tried first.
    const Name name = object->name();
    const std::size_t place =
        children_.empty() || children_.backName() < name ? children_.size() : placeOf(name);
    if (place != children_.size() && children_.name(place) == name) {
        msg::error("Database::store: Failed to store '" + object->getName() +
                   "'. An object is already listed as attribute of object '" + owner_->getPath() +
                   "'.");
    }
    children_.insert(place, object, name);
    // The object may arrive with a list that can already generate. News from that list was ignored
    // by childChanged() while the object was not listed, so it is counted now.
    if (const Database* list = object->hasChildren(); list && list->mayGenerate()) countChild(true);
}

void Database::erase(OstrelBase* object) {
    ++framework().treeChanges;
    // Only the object itself: a namesake that failed to enter must not take out the original.
    const std::size_t i = find(object->name());
    if (i < children_.size() && children_[i] == object) {
        children_.erase(i);
        // The counterpart of the count in store(). The object is out of the list by now, so later
        // news from its own list is ignored by childChanged() and cannot be counted a second time.
        if (const Database* list = object->hasChildren(); list && list->mayGenerate()) {
            countChild(false);
        }
    }
}

void Database::insertCopy(Time t, Database& source) {
    if (source.generator_) setFunctionPointer(source.generator_->getName());
    // The originals are copied from a list of their own, as copying reads the model. Most
    // templates have a few children: that list then lives on the stack.
    constexpr std::size_t onStack = 32;
    const std::size_t count = source.children_.size();
    std::array<OstrelBase*, onStack> few;
    std::vector<OstrelBase*> many;
    OstrelBase* const* originals = few.data();
    if (count <= onStack) {
        std::copy(source.children_.begin(), source.children_.end(), few.begin());
    } else {
        many.assign(source.children_.begin(), source.children_.end());
        originals = many.data();
    }
    // The copies come one by one: room for all of them at once, and the names shared.
    children_.reserveForCopiesOf(source.children_);
    // The originals go in name order, so store() can append each copy and ChildList::insert() can
    // stay with the shared names. An insertion elsewhere would make the list take names of its
    // own.
    for (std::size_t i = 0; i < count; ++i) originals[i]->createAcopy(owner_, t);
}

// Reads mayGenerate() before the old generator goes and reports once at the end, so replacing one
// generator by another sends no news up the tree.
void Database::setFunctionPointer(std::string_view name) {
    const bool before = mayGenerate();
    generator_.reset();
    if (name.empty()) {
        passOnChange(before);
        return;
    }
    const auto& registry = BaseClassesMap::getObjectGeneratorClasses();
    const auto found = registry.find(name);
    if (found == registry.end()) {
        msg::error("Database::setFUnctionPointer: function '" + std::string(name) +
                   "' not registered");
    }
    generator_ = found->second(owner_);
    generator_->setName(Name(name));
    passOnChange(before);
}

std::string Database::getObjectGeneratorName() const {
    return generator_ ? generator_->getName() : std::string();
}

void Database::stopUpdatefunction() {
    if (generator_) generator_->stopUpdating();
}

void Database::updateRecursively(Time t) {
    if (!owner_->evaluateTime(t)) return;
    update(t);
    if (generatingBelow_ == 0) return;  // no generator below: the walk would call nothing
    // Generators below may add children here, so the walk goes on from the last name seen.
    std::size_t i = 0;
    for (OstrelBase* child = getFirst(); child;) {
        const Name name = child->name();
        // A list without a generator here or below has nothing to update.
        if (Database* grandchildren = child->hasChildren();
            grandchildren && grandchildren->mayGenerate() && !findWord(name.text(), "Template")) {
            grandchildren->updateRecursively(t);
        }
        // Mostly the child is still where it was: the same answer as a search by its name.
        if (!(i < children_.size() && children_[i] == child && child->name() == name)) {
            i = find(name);
        }
        if (i == children_.size()) break;
        child = i + 1 < children_.size() ? children_[i + 1] : nullptr;
        ++i;
    }
}

void Database::updateAll(Time t) {
    FrameworkState& state = framework();
    // Times not later than the last one by more than the tolerance do nothing. The lock stops
    // nested calls made during the walk, as updatedAll moves on only when the walk is over.
    if (!(t > state.updatedAll + timeTolerance) || state.updateAllLock || !state.origin) return;
    state.updateAllLock = true;
    state.origin->getChildren().updateRecursively(t);
    state.updateAllLock = false;
    state.updatedAll = t;
}

// Tries "unique00000" first, then random numbers padded to five digits, such as 42 as
// "unique00042". The name is not reserved: until an object bearing it is stored, another call may
// return it again.
Name Database::uniqueName(OstrelBase* parent) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Database& siblings = parent->getChildren();
    std::string name = "unique00000";
    while (siblings.existing(Name(name))) {
        name = "unique" + padLeft(std::to_string(std::rand() % 100000), 5, '0');
    }
    return Name(name);
}

void Database::dump(TextWriter& out) const {
    // Writes from a copy of the list, so that a change to the list while a child is written does
    // not disturb the loop.
    const std::vector<OstrelBase*> children(children_.begin(), children_.end());
    indentIncrease();
    for (OstrelBase* child : children) child->dumpXML(out);
    indentDecrease();
}

}  // namespace ostrel
