#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/History.h"
#include "engine/IntegrationBase.h"
#include "engine/OstrelDynamic.h"

namespace ostrel {

/// An object whose value is integrated over time on demand: the base of OstrelVariable and
/// OstrelPoint.
///
/// Integration is re-entrant: a model function may ask other objects, which may ask this one
/// back while it integrates. Such an object answers with a prediction and is recorded in the
/// predictor list; whatever is computed from it stays an estimate, and an object whose newest
/// entries rest on an outer object's prediction is locked to it until that object has finished
/// its step.
class OstrelTimeDriven : public OstrelDynamic {
public:
    using OstrelDynamic::OstrelDynamic;
    OstrelTimeDriven(OstrelBase* parent, Time t, const OstrelTimeDriven& source);
    ~OstrelTimeDriven() override;

    void releaseDependents() override;
    Time& minTimeStep() override { return minStep_; }
    Time& maxTimeStep() override { return maxStep_; }
    Time& preferedTimeStep() override { return preferedStep_; }
    Time lastTimeStep() override;
    void keepEstimate(bool& flag) override;
    void unLockDependency() override { lockHolder_ = nullptr; }
    bool setDependent(OstrelBase* object) override;
    std::uint32_t callingPosition() const override { return callingPosition_; }
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;
    void avoidPredictorCorrectedLoops() override { avoidLoops_ = true; }

    virtual void getTimeStepInfo(Time& start, Time& end) const;
    /// The time from which the next integration starts: what it reads of other objects lies
    /// at or after it. The start time while nothing is stored.
    virtual Time resumesFrom() const { return getStartTime(); }
    HistoryUse historyUse() const override {
        return {true, hasRateFunction() ? resumesFrom() : std::numeric_limits<Time>::infinity()};
    }

    void setIntegrationFunction(std::string_view name);
    std::string getIntegrationFunction() const;
    IntegrationBase& integrationMethod() const { return *integrationMethod_; }
    std::size_t numberOfDependents() const { return dependents_ ? dependents_->list.size() : 0; }

    /// The latest time to which an object asked at t may integrate now.
    static Time getWallTime(Time t);
    /// The running step of the outermost object being integrated; -1 and -1 if none.
    static void getGlobalTimeStepInfo(Time& start, Time& end);
    static void ignoreLocks(bool flag);

protected:
    /// Brings the history up to the wall time for t.
    template <class Value>
    void integrate_(Time t, History<Value>& history);
    /// Lets go of the history before the newest time less five maximum steps, or before t.
    template <class Value>
    void collectGarbage_(Time t, History<Value>& history);
    template <class Value>
    Time resumesFrom_(const History<Value>& history) const {
        return history.empty() ? getStartTime() : history.time(newestSureIndex(history));
    }

    /// 0 idle, 1 integrating, -1 computing its first rate directly.
    std::int8_t evaluationState_ = 0;

private:
    /// Locks the object on this one; `timeDriven` is the same object when it is time-driven,
    /// else null.
    void addDependent(OstrelBase* object, OstrelTimeDriven* timeDriven);

    // The small fields first, where they fill the end of OstrelDynamic.
    std::uint32_t predictorMark_ = 0;  // length of the predictor list when integration began
    bool avoidLoops_ = false;
    std::uint32_t callingPosition_ = notCalling;
    /// How many lock holders' lists may hold this object: never fewer than do. A holder that
    /// goes away without releasing leaves the count high, which only costs a search.
    std::uint32_t lockLists_ = 0;
    /// The round of the holder's list that this object was last entered in, 0 for none.
    std::uint64_t lockRound_ = 0;
    Time minStep_ = defaultMinTimeStep;
    Time maxStep_ = defaultMaxTimeStep;
    Time preferedStep_ = defaultMaxTimeStep;
    std::unique_ptr<IntegrationBase> integrationMethod_;
    OstrelBase* lockHolder_ = nullptr;
    /// The objects locked on this one. Each list has a round number, never given twice in a
    /// process, so that a dependent that carries the list's round is known to be in it without
    /// a search.
    struct Dependents {
        struct Entry {
            OstrelBase* object;
            OstrelTimeDriven* timeDriven;  // the same object, or null when not time-driven
        };
        std::vector<Entry> list;
        std::uint64_t round = 0;
    };
    /// Made at a lock, gone when the holder releases its dependents.
    std::unique_ptr<Dependents> dependents_;

    friend class OstrelVariable;
    friend class OstrelPoint;
    friend struct CallingOrderEntry;
};

/// Keeps an object on the calling order while it computes.
struct CallingOrderEntry {
    explicit CallingOrderEntry(OstrelTimeDriven* object);
    ~CallingOrderEntry();
    CallingOrderEntry(const CallingOrderEntry&) = delete;
    CallingOrderEntry& operator=(const CallingOrderEntry&) = delete;

private:
    std::uint32_t previous_;  // the object's position before, kept should it be there already
};

}  // namespace ostrel
