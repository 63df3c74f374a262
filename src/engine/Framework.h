#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/PositionIndex.h"
#include "engine/PredictorList.h"
#include "tools/Coordinates.h"
#include "tools/ProcessState.h"
#include "tools/Time.h"

namespace ostrel {

class OstrelBase;
class OstrelTimeDriven;

/// What the object tree shares across the process. resetProcessState() starts it afresh; do that
/// only when no tree is left.
struct FrameworkState {
    OstrelBase* origin = nullptr;
    std::int64_t numberOfInstantiations = 0;
    /// Counts the objects that left their place: destroyed, renamed or moved.
    std::uint64_t treeChanges = 0;

    /// Objects that answered the present request with an estimate; repeats allowed.
    PredictorList predictorOrder;
    /// Time-driven objects being integrated now, outermost first.
    std::vector<OstrelTimeDriven*> callingOrder;
    /// While set, an estimate takes no dependency lock.
    bool ignoreLocks = false;

    /// -2: generation off; -1: on, no generator running; otherwise the time being generated for.
    Time generatorWallTime = -2;
    /// One spatial integration length (cm); -1 until the first integration reads it.
    double defaultSpatialIntegrationLength = -1;

    /// The time of the last walk through the whole tree, and whether one is running.
    Time updatedAll = -1;
    bool updateAllLock = false;

    /// Root nodes by their position at birth.
    PositionIndex positions;
    /// Objects that hear of every new root node and point, in the order they asked.
    std::vector<OstrelBase*> hooks;
    /// The multipliers of the few objects (model-function objects, constants) that have one.
    std::unordered_map<const OstrelBase*, OstrelBase*> multipliers;
    /// The end times of the few objects that have one (not 0).
    std::unordered_map<const OstrelBase*, Time> endTimes;
};

FrameworkState& framework();

}  // namespace ostrel
