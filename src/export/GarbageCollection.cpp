#include "export/GarbageCollection.h"

#include <algorithm>
#include <vector>

#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelTimeDriven.h"
#include "export/ExportLibrary.h"
#include "tools/Messages.h"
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
    Time from = c;
    ReadBacks readBacks;
    earliestRead(object, from, readBacks);
    cut(object, from, readBacks);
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
// others from there; a generator may look back or make objects that do so.
void GarbageCollection::earliestRead(const OstrelBase& object, Time& from, ReadBacks& readBacks) {
    if (findWord(object.getName(), "Template")) return;
    if (const auto* driven = dynamic_cast<const OstrelTimeDriven*>(&object);
        driven && driven->hasRateFunction()) {
        from = std::min(from, driven->resumesFrom());
    }
    if (const Database* children = object.hasChildren()) {
        if (const ObjectGenerator* generator = children->generator()) {
            from = std::min(from, generator->historyNeededFrom());
            const ObjectGenerator::ReadBack back = generator->historyReadBack();
            if (back.object) {
                lowerTo(readBacks.subtrees, back.object, back.from);
                for (const OstrelBase* above = back.object->getParent(); above;
                     above = above->getParent()) {
                    lowerTo(readBacks.objects, above, back.from);
                }
            }
        }
        // The walk reads nothing of the model, so the list cannot change under it: no copy.
        for (std::size_t i = 0; i < children->size(); ++i) {
            earliestRead(*children->at(i), from, readBacks);
        }
    }
}

void GarbageCollection::cut(OstrelBase& object, Time c, const ReadBacks& readBacks) {
    if (findWord(object.getName(), "Template")) return;
    c = floorOf(readBacks.subtrees, object, c);
    object.collectGarbage(floorOf(readBacks.objects, object, c));
    if (Database* children = object.hasChildren()) {
        for (std::size_t i = 0; i < children->size(); ++i) cut(*children->at(i), c, readBacks);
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
