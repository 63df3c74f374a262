#include "export/GarbageCollection.h"

#include <algorithm>
#include <vector>

#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelTimeDriven.h"
#include "export/ExportLibrary.h"
#include "tools/Messages.h"
#include "tools/Prefetch.h"
#include "tools/Text.h"

namespace ostrel {

void GarbageCollection::initialize() {
    OstrelBase& block = outputParameters().getChildren().get(Name("garbageCollection"), anyTime);
    if (OstrelBase* lack = setting(block, "lackTime")) {
        lack->get(lackTime_);
    } else {
        lackTime_ = getIntervalTime();
        msg::warning(
            "GarbageCollection: no 'lackTime' given. Assuming it to be equal to interval time.");
    }
}

void GarbageCollection::run(Time t) {
    if (t > lackTime_) collectGarbage(*originObject(), t - lackTime_);
}

void GarbageCollection::collectGarbage(OstrelBase& object, Time c) {
    if (isTemplate(object.name())) return;
    // The list lives for one collection only: kept between them, its room would stay through
    // the root files and tables written meanwhile, when the run holds most. Room for a few
    // more than last time saves it growing by doubling.
    std::vector<OstrelBase*> visits;
    visits.reserve(lastVisits_ + lastVisits_ / 8);
    Walk walk{c, {}, visits};
    earliestRead(object, walk);
    lastVisits_ = visits.size();
    cut(visits, walk.from, floorsOf(walk.readBacks));
}

bool GarbageCollection::isTemplate(Name name) {
    constexpr std::uint8_t unknown = 0, no = 1, yes = 2;
    const std::uint32_t number = name.number();
    if (number >= templateNames_.size()) templateNames_.resize(number + 1, unknown);
    std::uint8_t& known = templateNames_[number];
    if (known == unknown) known = findWord(name.text(), "Template") ? yes : no;
    return known == yes;
}

namespace {

void lowerTo(std::unordered_map<const OstrelBase*, Time>& floors, const OstrelBase* object,
             Time from) {
    const auto [entry, added] = floors.try_emplace(object, from);
    if (!added) entry->second = std::min(entry->second, from);
}

}  // namespace

// An object that has not caught up yet integrates from its newest sure entry and reads the
// others from there; a generator may look back or make objects that do so. Templates are
// passed by, told by the names in their parents' lists.
void GarbageCollection::earliestRead(OstrelBase& object, Walk& walk) {
    const OstrelBase::HistoryUse use = object.historyUse();
    walk.from = std::min(walk.from, use.readsFrom);
    if (use.mayCollect) walk.visits.push_back(&object);
    const Database* children = object.hasChildren();
    if (!children) return;
    if (const ObjectGenerator* generator = children->generator()) {
        walk.from = std::min(walk.from, generator->historyNeededFrom());
        const ObjectGenerator::ReadBack back = generator->historyReadBack();
        if (back.object) {
            lowerTo(walk.readBacks.subtrees, back.object, back.from);
            for (const OstrelBase* above = back.object->getParent(); above;
                 above = above->getParent()) {
                lowerTo(walk.readBacks.objects, above, back.from);
            }
        }
    }
    // The walk reads nothing of the model, so the list cannot change under it: no copy.
    // Each child lies elsewhere in memory: the next is loaded while this one is walked.
    const std::size_t n = children->size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n) prefetchObject(children->at(i + 1));
        if (!isTemplate(children->nameAt(i))) earliestRead(*children->at(i), walk);
    }
}

// A generator reads back into few objects, the subtree of a tip and the objects above it: they
// are found from the read-backs, and the list of visits need not hold the shape of the tree.
GarbageCollection::Floors GarbageCollection::floorsOf(const ReadBacks& readBacks) {
    Floors floors = readBacks.objects;
    for (const auto& [object, from] : readBacks.subtrees) lowerBelow(*object, from, floors);
    return floors;
}

void GarbageCollection::lowerBelow(const OstrelBase& object, Time from, Floors& floors) {
    lowerTo(floors, &object, from);
    const Database* children = object.hasChildren();
    if (!children) return;
    for (std::size_t i = 0; i < children->size(); ++i) {
        if (!isTemplate(children->nameAt(i))) lowerBelow(*children->at(i), from, floors);
    }
}

// In the order of the tree, each object's c lowered where a generator reads back into it.
void GarbageCollection::cut(const std::vector<OstrelBase*>& visits, Time c, const Floors& floors) {
    // The objects lie scattered through memory: each is loaded a few visits ahead.
    constexpr std::size_t fetchAhead = 4;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        if (i + fetchAhead < visits.size()) prefetchObject(visits[i + fetchAhead]);
        OstrelBase& object = *visits[i];
        if (floors.empty()) {
            object.collectGarbage(c);
            continue;
        }
        const auto found = floors.find(&object);
        object.collectGarbage(found == floors.end() ? c : std::min(c, found->second));
    }
}

void GarbageCollection::update(OstrelBase& object, Time t) {
    if (findWord(object.getName(), "Template")) return;
    if (object.getType() == "OstrelVariable") {
        msg::warning("GrabageCollection: probing object");
        object.valueAt(t);
    }
    if (Database* children = object.hasChildren()) {
        std::vector<OstrelBase*> list;
        children->getAll(list, t);
        for (OstrelBase* child : list) update(*child, t);
    }
}

namespace {

const ExportModuleRegister registered{{"garbageCollection", newExportModule<GarbageCollection>}};

}  // namespace

}  // namespace ostrel
