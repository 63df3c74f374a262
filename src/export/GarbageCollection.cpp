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
    visits_.clear();
    Walk walk{c, {}, visits_};
    earliestRead(object, walk);
    cut(visits_, walk.from, walk.readBacks);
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

/// The time from which the object keeps its history, if it is listed; c otherwise.
Time floorOf(const std::unordered_map<const OstrelBase*, Time>& floors, const OstrelBase& object,
             Time c) {
    if (floors.empty()) return c;
    const auto found = floors.find(&object);
    return found == floors.end() ? c : std::min(c, found->second);
}

}  // namespace

// An object that has not caught up yet integrates from its newest sure entry and reads the
// others from there; a generator may look back or make objects that do so. Templates are
// passed by, told by the names in their parents' lists.
void GarbageCollection::earliestRead(OstrelBase& object, Walk& walk) {
    const OstrelBase::HistoryUse use = object.historyUse();
    walk.from = std::min(walk.from, use.readsFrom);
    const std::size_t here = walk.visits.size();
    walk.visits.push_back({&object, 0, use.mayCollect});
    if (const Database* children = object.hasChildren()) {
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
    const std::size_t end = walk.visits.size();
    // Nothing to let go here or below: the second walk passes it by.
    if (end == here + 1 && !use.mayCollect) {
        walk.visits.pop_back();
        return;
    }
    walk.visits[here].end = static_cast<std::uint32_t>(end);
}

// The visits in the order of the tree, each object's c lowered for all below it where a
// generator reads back into it, as a walk down the tree would pass it on.
void GarbageCollection::cut(const std::vector<Visit>& visits, Time c, const ReadBacks& readBacks) {
    struct Open {
        std::uint32_t end;
        Time c;  // of the visit above
    };
    std::vector<Open> open;
    // The objects lie scattered through memory: each is loaded a few visits ahead.
    constexpr std::size_t fetchAhead = 4;
    for (std::uint32_t i = 0; i < visits.size(); ++i) {
        if (i + fetchAhead < visits.size() && visits[i + fetchAhead].mayCollect) {
            prefetchObject(visits[i + fetchAhead].object);
        }
        while (!open.empty() && open.back().end <= i) {
            c = open.back().c;
            open.pop_back();
        }
        const Visit& visit = visits[i];
        const Time own = floorOf(readBacks.subtrees, *visit.object, c);
        if (visit.mayCollect) {
            visit.object->collectGarbage(floorOf(readBacks.objects, *visit.object, own));
        }
        if (visit.end > i + 1) {
            open.push_back({visit.end, c});
            c = own;
        }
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
