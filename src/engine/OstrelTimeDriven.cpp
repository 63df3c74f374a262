#include "engine/OstrelTimeDriven.h"

#include <algorithm>
#include <new>

#include "engine/BaseClasses.h"
#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {

CallingOrderEntry::CallingOrderEntry(OstrelTimeDriven* object)
    : previous_(object->callingPosition_) {
    auto& order = framework().callingOrder;
    // An object listed twice is found first where it stands further out.
    if (previous_ == OstrelBase::notCalling) {
        object->callingPosition_ = static_cast<std::uint32_t>(order.size());
    }
    order.push_back(object);
}

CallingOrderEntry::~CallingOrderEntry() {
    auto& order = framework().callingOrder;
    order.back()->callingPosition_ = previous_;
    order.pop_back();
}

namespace {
/// The last round number given to a list of dependents; counts up for the whole process.
std::uint64_t lastLockRound = 0;
}  // namespace

OstrelTimeDriven::OstrelTimeDriven(OstrelBase* parent, Time t, const OstrelTimeDriven& source)
    : OstrelDynamic(parent, t, source),
      minStep_(source.minStep_),
      maxStep_(source.maxStep_),
      preferedStep_(source.preferedStep_) {}

OstrelTimeDriven::~OstrelTimeDriven() = default;

Time OstrelTimeDriven::lastTimeStep() {
    msg::error("lastTimeStep: not implemented for this class of type " + getType());
}

OstrelBase* OstrelTimeDriven::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelTimeDriven(parent, t, *this);
}

void OstrelTimeDriven::setIntegrationFunction(std::string_view name) {
    integrationMethod_.reset();
    const auto& registry = BaseClassesMap::getIntegrationClasses();
    const auto found = registry.find(name);
    if (found == registry.end()) {
        msg::error("OstrelVariable::setIntegrationFunction: integrationfunction " +
                   std::string(name) + " not registered");
    }
    integrationMethod_ = found->second();
}

std::string OstrelTimeDriven::getIntegrationFunction() const {
    return integrationMethod_ ? integrationMethod_->getName() : "integration function not set";
}

void OstrelTimeDriven::getTimeStepInfo(Time& start, Time& end) const {
    if (integrationMethod_) {
        integrationMethod_->getTimeStepInfo(start, end);
    } else {
        start = -1;
        end = -1;
    }
}

Time OstrelTimeDriven::getWallTime(Time t) {
    Time w = t;
    const auto& order = framework().callingOrder;
    if (!order.empty() && order.front()) {
        Time start = -1;
        Time end = -1;
        order.front()->getTimeStepInfo(start, end);
        if (end >= 0) w = std::min(t, end);
    }
    ObjectGenerator::getWallTime(w);
    return w;
}

void OstrelTimeDriven::getGlobalTimeStepInfo(Time& start, Time& end) {
    start = -1;
    end = -1;
    for (const OstrelTimeDriven* object : framework().callingOrder) {
        if (object) {
            object->getTimeStepInfo(start, end);
            return;
        }
    }
}

void OstrelTimeDriven::ignoreLocks(bool flag) { framework().ignoreLocks = flag; }

bool OstrelTimeDriven::setDependent(OstrelBase* object) {
    addDependent(object, dynamic_cast<OstrelTimeDriven*>(object));
    return true;
}

void OstrelTimeDriven::addDependent(OstrelBase* object, OstrelTimeDriven* timeDriven) {
    if (!dependents_) {
        dependents_ = std::make_unique<Dependents>();
        dependents_->round = ++lastLockRound;
    }
    auto& list = dependents_->list;
    bool present = false;
    if (timeDriven && timeDriven->lockRound_ == dependents_->round) {
        present = true;
    } else if (!timeDriven || timeDriven->lockLists_ > 0) {
        present = std::any_of(list.begin(), list.end(),
                              [object](const Dependents::Entry& e) { return e.object == object; });
    }
    if (!present) {
        list.push_back({object, timeDriven});
        if (timeDriven) ++timeDriven->lockLists_;
    }
    if (timeDriven) timeDriven->lockRound_ = dependents_->round;
}

void OstrelTimeDriven::releaseDependents() {
    if (!dependents_ || dependents_->list.empty()) return;
    // Unlocking changes nothing in this list.
    for (const Dependents::Entry& e : dependents_->list) {
        // An object locked to another holder since it entered this list now rests on that
        // holder's prediction, and only that holder lets it go. Unlocking it here as well made
        // each evaluation of one step redo the steps of objects held for another, a cost that
        // multiplied with every loop nested in another (plants that share one canopy).
        if (!e.timeDriven || e.timeDriven->lockHolder_ == this) e.object->unLockDependency();
        if (e.timeDriven) --e.timeDriven->lockLists_;
    }
    // The list goes with its room: a holder's list is empty between its steps, and room kept
    // for the next locks lay empty wherever the run was not integrating, its peak included.
    // The next lock makes a list with a new round.
    dependents_.reset();
}

void OstrelTimeDriven::keepEstimate(bool& flag) {
    FrameworkState& state = framework();
    auto& predictions = state.predictorOrder;
    const auto& order = state.callingOrder;
    flag = false;
    const bool outermost = !order.empty() && order.front() == this;
    if (order.empty() || predictions.empty() || outermost || predictions.size() <= predictorMark_) {
        // Nothing that this value rests on was predicted.
    } else if (avoidLoops_) {
        predictions.resize(predictorMark_);
    } else {
        // The outermost entry of the calling order, short of the innermost, that was predicted
        // since this integration began: one pass over the list, each entry knowing its place.
        const std::size_t innermost = order.size() - 1;
        std::size_t found = innermost;
        // Most entries repeat the one before (an object asked again and again beyond its wall
        // time), nine in ten in the flagship; a repeat cannot move what was found, so each run
        // of repeats is looked at once. The outermost is the least place found, whatever the
        // order of the search: the runs are searched from the newest end back to the one that
        // holds the first entry since the mark, in one pass.
        const auto& runs = predictions.runs();
        for (std::size_t r = runs.size(); r > 0 && runs[r - 1].end > predictorMark_ && found > 0;
             --r) {
            const OstrelBase* const predicted = runs[r - 1].object;
            const std::size_t position = predicted->callingPosition();
            if (position < found && order[position] == predicted) found = position;
        }
        if (found < innermost) {
            flag = true;
            OstrelTimeDriven* const outer = order[found];
            if (!state.ignoreLocks) {
                outer->addDependent(this, this);
                lockHolder_ = outer;
            }
        }
    }
    releaseDependents();
    if (!flag && predictions.size() > predictorMark_) predictions.resize(predictorMark_ + 1);
}

namespace {

/// A point at rest keeps the first of its equal entries and the two newest.
void dropRepeatedRest(History<MovingCoordinate>& history) {
    const std::size_t n = history.size();
    if (n > 3 && history[n - 2] == history[n - 3] && history[n - 3] == history[n - 4]) {
        history.erase(n - 3);
    }
}
void dropRepeatedRest(History<StateRate>&) {}

}  // namespace

template <class Value>
void OstrelTimeDriven::integrate_(Time t, History<Value>& history) {
    guardStack();
    FrameworkState& state = framework();
    evaluationState_ = 1;
    // Without a model function ("doNothing") the stored rows still answer: it is an error only
    // once a step has to be taken.
    DerivativeBase* const function = getRateCalculator();
    if (!integrationMethod_) {
        msg::error("OstrelTimeDriven: " + getPath() + " has no integration method");
    }
    if (state.callingOrder.empty()) {
        state.predictorOrder.clear();
        predictorMark_ = 0;
    } else {
        predictorMark_ = static_cast<std::uint32_t>(state.predictorOrder.size());
    }
    // Most requests find the history final up to t. The wall time is never beyond t, so no
    // step would be taken: the calling order and the wall time need not be asked.
    if (!history.empty() && !history.newest().state.estimate &&
        t <= history.newestTime() + timeTolerance) {
        // What binding the method would show: the spatial length is read at the first
        // request of the run, stepped or not (its errors and warning come then).
        if (function) IntegrationBase::defaultSpatialIntegrationLength();
        evaluationState_ = 0;
        return;
    }
    // Bound to its object only here: on the way above, the method would be one more load from
    // far away in memory.
    if (function) integrationMethod_->initiate(this, *function);
    const std::size_t sure = newestSureIndex(history);
    if (!lockHolder_) {
        history.eraseFrom(sure + 1);
    } else if (t > history.time(sure) + timeTolerance) {
        addToPredictorList(lockHolder_);
    }
    {
        const CallingOrderEntry entry(this);
        const Time wall = getWallTime(t);
        try {
            while (wall > history.newestTime() + timeTolerance) {
                // rateCalculator() raises the error of a missing model function.
                DerivativeBase& stepFunction = function ? *function : rateCalculator();
                integrationMethod_->integrate(history, stepFunction);
                dropRepeatedRest(history);
                releaseDependents();
                pollSignals();  // a long catch-up still answers an interrupt promptly
            }
        } catch (const std::bad_alloc&) {
            // The innermost object names itself; outer ones see its error, not this one.
            msg::error("OstrelTimeDriven: ran out of memory while integrating " + getPath() +
                       " from time " + convertToString(history.newestTime()) + " to " +
                       convertToString(wall));
        }
    }
    evaluationState_ = 0;
}

template void OstrelTimeDriven::integrate_(Time, History<StateRate>&);
template void OstrelTimeDriven::integrate_(Time, History<MovingCoordinate>&);

template <class Value>
void OstrelTimeDriven::collectGarbage_(Time t, History<Value>& history) {
    if (!garbageCollectionIsOn() || history.empty()) return;
    const Time newest = history.newestTime();
    const Time cut = std::min({t, newest, newest - 5 * maxTimeStep()});
    if (cut > getStartTime()) discardBefore(history, cut);
}

template void OstrelTimeDriven::collectGarbage_(Time, History<StateRate>&);
template void OstrelTimeDriven::collectGarbage_(Time, History<MovingCoordinate>&);

}  // namespace ostrel
