// Lateral roots: a branch container walks along its growing parent root, places branching points
// by spacing rules, forms them by time rules, and makes a whorl of laterals at each.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/RootSystem/NewRoot.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/IntegrationBase.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Made once: the rules are read for every branch class of every new root.
const Name maximumRootLengthForBranchingName("maximumRootLengthForBranching");
const Name maximumRootAgeForBranchingName("maximumRootAgeForBranching");
const Name numberOfBranchesPerWhorlName("numberOfBranches/whorl");
const Name branchingFrequencyName("branchingFrequency");
const Name branchingDelayName("branchingDelay");
const Name maxNumberOfBranchesName("maxNumberOfBranches");
const Name branchListName("branchList");
const Name growthpointName("growthpoint");
const Name rootLongitudinalGrowthName("rootLongitudinalGrowth");
const Name branchingFrequencyMultiplierName("branchingFrequencyMultiplier");
const Name allowAboveGroundName("allowBranchesToFormAboveGround");
const Name siblingRootTemplateName("siblingRootTemplate");
const Name branchingSpatialOffsetName("branchingSpatialOffset");
const Name lengthRootTipName("lengthRootTip");
const Name branchEmergenceDelayName("branchEmergenceDelay");
const Name branchingTimeOffsetName("branchingTimeOffset");

const Unit& days() {
    static const Unit unit("day");
    return unit;
}

const Unit& countUnit() {
    static const Unit unit("#");
    return unit;
}

/// Lengths found through a time search are exact to about this much (cm): the search stops
/// within a hundred-thousandth of a day. Positions are compared with lengths within it.
constexpr double lengthTolerance = 1e-3;
/// How closely the time at which a parent reached a length is found, day: the search's own.
constexpr double timeResolution = 1e-5;

/// Whorls closer than this share of the spatial integration length would be formed without
/// bound on any root that grows: no root branches that densely.
constexpr double minimumSpacingShare = 1e-3;

/// Forms the laterals of one branch class on one parent root: the container is named after the
/// class and sits below the parent's "branches"; the rules are the parent class's
/// "branchList" / class entry.
class RootBranches final : public ObjectGenerator {
public:
    explicit RootBranches(OstrelBase* owner)
        : ObjectGenerator(owner),
          lastBranchTime_(owner->getStartTime()),
          lastGenerateTime_(owner->getStartTime()) {}

    void initialize(Time t) override;
    void generate(Time t) override;
    Time historyNeededFrom() const override;
    ReadBack historyReadBack() const override;

private:
    OstrelBase* rule(Name name, const Unit& unit) {
        return rules_->getChildren().existing(name, unit);
    }
    double length(Time t) { return length_->valueAt(t); }
    /// The time at which the parent's length reaches `target`, searched in [lo, hi]. A target
    /// within the tolerance of the bracket's ends is taken at that end.
    Time timeAtLength(double target, Time guess, Time lo, Time hi);
    /// The earliest time in [lo, hi] at which the parent's length is at least `reached`, given
    /// that it is at hi.
    Time earliestAt(double reached, Time lo, Time hi);
    void stop() { owner_->getChildren().stopUpdatefunction(); }

    void getSpatialShift();
    bool checkSpatialRules(double s, Time t);
    void getTimeShift(Time t, double s);
    /// The time rules; false when no branching point forms now.
    bool timeRulesAllow(Time t);
    void generateWhorl(const Coordinate& p, Time time);

    OstrelPoint* growthpoint_ = nullptr;
    OstrelBase* length_ = nullptr;  // cm
    std::string parentRootType_;
    Time parentStartTime_ = -1;
    Time lastBranchTime_;
    Time timeShift_ = -1;
    double lastBranchPosition_ = 0;  // cm
    double spatialShift_ = -1;       // cm
    bool allowAboveGround_ = true;
    int maxNumberOfBranches_ = 0;
    OstrelBase* allometricFactor_ = nullptr;
    double maximumLength_ = 0;  // cm
    Time maximumBranchingTime_ = 0;
    double lengthRootTip_ = 0;  // cm
    OstrelBase* emergenceDelay_ = nullptr;
    OstrelBase* frequency_ = nullptr;
    OstrelBase* frequencyMultiplier_ = nullptr;
    OstrelBase* branchingDelay_ = nullptr;
    std::string branchRootType_ = "notSet";
    OstrelBase* perWhorl_ = nullptr;
    OstrelBase* siblingRootTemplate_ = nullptr;
    Time lastGenerateTime_;
    Time ownerStartTime_ = 0;
    int whorlCount_ = 0;
    OstrelBase* rules_ = nullptr;
    std::string plantType_;
};

void RootBranches::initialize(Time t) {
    OstrelBase& parent = rootOf(*owner_, RootPlace::branch);
    parentRootType_ = rootType(parent);
    parentStartTime_ = parent.getStartTime();
    plantType_ = plantType(parent);
    OstrelBase& list = child(plantParameters(plantType_, parentRootType_), branchListName);
    rules_ = &list.getChildren().get(owner_->name(), anyTime);
    OstrelBase& tip = child(parent, growthpointName);
    growthpoint_ = dynamic_cast<OstrelPoint*>(&tip);
    if (!growthpoint_) msg::error("RootBranches: '" + tip.getPath() + "' is not a point");
    length_ = &child(*growthpoint_, rootLongitudinalGrowthName, centimetres());
    branchRootType_ = owner_->getName();
    if (OstrelBase* r = rule(maximumRootLengthForBranchingName, centimetres()))
        maximumLength_ = r->valueAt(t);
    if (OstrelBase* r = rule(maximumRootAgeForBranchingName, days())) {
        maximumBranchingTime_ = r->valueAt(t) + parentStartTime_;
    }
    perWhorl_ = rule(numberOfBranchesPerWhorlName, countUnit());
    frequency_ = rule(branchingFrequencyName, centimetres());
    ownerStartTime_ = owner_->getStartTime();
    frequencyMultiplier_ = growthpoint_->getChildren().existing(branchingFrequencyMultiplierName);
    if (frequencyMultiplier_) {
        msg::warning("RootBranches:: using branchingFrequencyModifier of the parent growth point.",
                     1);
    }
    branchingDelay_ = rule(branchingDelayName, days());
    if (OstrelBase* r = rules_->getChildren().existing(allowAboveGroundName)) {
        r->get(allowAboveGround_);
    }
    siblingRootTemplate_ = &topLevel(siblingRootTemplateName);
    child(plantParameters(plantType_, branchRootType_), branchListName);
    if (OstrelBase* r = rule(maxNumberOfBranchesName, countUnit())) {
        r->get(t, maxNumberOfBranches_);
    } else if (!frequency_ && perWhorl_) {
        perWhorl_->get(parentStartTime_, maxNumberOfBranches_);
    }
    if (OstrelBase* r = rules_->getChildren().existing(Name("allometricScaling"))) {
        bool on = false;
        r->get(on);
        if (on) {
            OstrelBase& shoot = child(child(plant(parent), "plantPosition"), "shoot");
            allometricFactor_ = shoot.getChildren().existing(Name("leafAreaReductionCoefficient"));
        }
    }
    if (OstrelBase* r = rule(branchingSpatialOffsetName, centimetres())) r->get(spatialShift_);
    if (spatialShift_ == -1 && !frequency_) {
        msg::warning("Neither a spatialShift nor a branchingFrequency have been given for " +
                     branchRootType_ + ". No roots will be formed!");
    }
    if (OstrelBase* r = rule(lengthRootTipName, centimetres()))
        lengthRootTip_ = r->valueAt(parentStartTime_);
    emergenceDelay_ = rule(branchEmergenceDelayName, days());
    if (OstrelBase* r = rule(branchingTimeOffsetName, days())) {
        if (lengthRootTip_ > 0) {
            msg::error(
                "branchingTimeOffset can not be used in combination with lengthRootTip for " +
                branchRootType_ + " branching off " + parentRootType_);
        }
        double offset = 0;
        r->get(offset);
        timeShift_ = offset + parentStartTime_;
    }
    Database& laterals = owner_->getChildren();
    if (OstrelBase* latest = laterals.getLatest()) {
        lastBranchTime_ = latest->getStartTime();
        timeShift_ = -1;
        spatialShift_ = -1;
        Coordinate base;
        latest->get(base);
        Time passed = 0;
        growthpoint_->getTime(base, passed, 0, 1e99);
        lastBranchPosition_ = length(passed);
        whorlCount_ = static_cast<int>(laterals.size());
    }
}

Time RootBranches::timeAtLength(double target, Time guess, Time lo, Time hi) {
    if (!length_->evaluateTime(lo)) lo = length_->getStartTime();
    const double low = length(lo);
    const double high = length(hi);
    // At an end the search itself may step a rounding error past it and fail: take the end.
    if (target <= low && target > low - lengthTolerance) return lo;
    const double rounding = 1e-12 * std::max(1.0, std::fabs(high));
    if ((target >= high && target < high + lengthTolerance) ||
        std::fabs(target - high) <= rounding) {
        return earliestAt(high - rounding, lo, hi);
    }
    if (std::fabs(target - low) <= rounding) return lo;
    Time found = std::clamp(guess, lo, hi);
    length_->getTime(target, found, lo, hi);
    return found;
}

Time RootBranches::earliestAt(double reached, Time lo, Time hi) {
    // A parent that stopped growing holds its last length over the rest of the window, and
    // the search would answer the window's end, a time set by when the branches were asked.
    // The length never falls, so bisection finds when it first got there.
    if (length(lo) >= reached) return lo;
    Time first = hi;
    while (first - lo > timeResolution) {
        const Time middle = (lo + first) / 2;
        if (length(middle) >= reached) {
            first = middle;
        } else {
            lo = middle;
        }
    }
    // Within the search's resolution of the end the end stands, as the search gives it.
    return hi - first > timeResolution ? first : hi;
}

void RootBranches::getSpatialShift() {
    if (!frequency_) {
        spatialShift_ = lastBranchPosition_ + 1e8;
        stop();
        return;
    }
    const Time tb =
        timeAtLength(lastBranchPosition_, lastBranchTime_, lastBranchTime_ - 4, lastBranchTime_);
    double spacing = frequency_->valueAt(tb - ownerStartTime_);
    if (frequencyMultiplier_) {
        const double m = frequencyMultiplier_->valueAt(tb);
        spacing *= m;
        if (m < 0.01) {
            msg::error(
                "RootBranches: branchingFrequencyMultiplier is causing a very high branching "
                "frequency.");
        }
    }
    if (spacing < 0) {
        msg::warning(
            "Root branches: Negative branching frequency or negative spatial shift, "
            "multiplying with -1, but check the limits on your branching frequency");
        spacing = -spacing;
    }
    // A zero spacing would form whorls at one point without end.
    if (!(spacing > 0) && maxNumberOfBranches_ <= 0) {
        msg::error("RootBranches: a branchingFrequency of 0 for " + branchRootType_ +
                   " branching off " + parentRootType_ +
                   " places every whorl at one point; give a spacing above 0 or "
                   "maxNumberOfBranches");
    }
    const double smallest =
        minimumSpacingShare * IntegrationBase::defaultSpatialIntegrationLength();
    if (spacing < smallest && maxNumberOfBranches_ <= 0) {
        msg::error("RootBranches: the branchingFrequency " + frequency_->getPath() + " of " +
                   convertToString(spacing) + " cm for " + branchRootType_ + " branching off " +
                   parentRootType_ +
                   " is far below the spatial integration length and would form branches "
                   "without bound; give a spacing of at least " +
                   convertToString(smallest) + " cm or maxNumberOfBranches");
    }
    spatialShift_ = lastBranchPosition_ + spacing;
}

bool RootBranches::checkSpatialRules(double s, Time t) {
    if (maxNumberOfBranches_ > 0 &&
        owner_->getChildren().size() >= static_cast<std::size_t>(maxNumberOfBranches_)) {
        stop();
        return true;
    }
    if (maximumLength_ != 0 && s > maximumLength_) {
        stop();
        return true;
    }
    const double l = length(t);
    // A parent longer than this many nodes or whorls, each one spatial integration length or one
    // spacing of this class apart, comes from a growth rate out of all bounds, and its branches
    // would be formed without end. Nodes fall on the tip's steps, so a fine spatial integration
    // length alone does not make a root hold more of them: the spacing of the whorls counts too.
    const double apart =
        std::max(IntegrationBase::defaultSpatialIntegrationLength(), s - lastBranchPosition_);
    const double longest = maximumRootNodes * apart;
    if (l > longest) {
        msg::error("RootBranches: the parent root of " + owner_->getPath() + " is " +
                   convertToString(l) + " cm long at time " + convertToString(t) +
                   ", more than any root can hold (" + convertToString(maximumRootNodes) +
                   " nodes or whorls " + convertToString(apart) + " cm apart): its growth " +
                   length_->getPath() + " is out of bounds");
    }
    if (s + lengthRootTip_ > l) return true;
    if (lengthRootTip_ > 0 || branchingDelay_ || emergenceDelay_) return false;
    const double lb = length(lastBranchTime_);
    if (lastBranchPosition_ > lb + lengthTolerance) {
        msg::error(
            "RootBranches: no space on the root for the branches. Is branchingTimeOffset "
            "too short to allow for branchingSpatialOffset for " +
            branchRootType_ + " branching off " + parentRootType_ + "?");
    }
    if (s - lastBranchPosition_ > l - lb + lengthTolerance) {
        OstrelBase& parent = rootOf(*owner_, RootPlace::branch);
        msg::warning(
            "RootBranches::checkSpatialRules: Branches are too close to the root tip. "
            "Please specify a length of the root tip or a branching emergence delay for " +
            branchRootType_ + " branching of " + parent.getName());
        return true;
    }
    return false;
}

void RootBranches::getTimeShift(Time t, double s) {
    if (branchingDelay_) {
        timeShift_ = lastBranchTime_ +
                     std::fabs(branchingDelay_->valueAt(lastBranchTime_ - parentStartTime_));
        return;
    }
    if (emergenceDelay_) {
        const double d = emergenceDelay_->valueAt(t - parentStartTime_);
        if (parentStartTime_ + d > t) {
            timeShift_ = -1;
            return;
        }
        if (lastBranchTime_ - d < parentStartTime_) lastBranchTime_ = parentStartTime_ + d;
        if (!(length(t - d) > s)) {
            timeShift_ = -1;
            return;
        }
        if (s > length(lastBranchTime_ - d)) {
            timeShift_ = timeAtLength(s, lastBranchTime_ + 0.2, lastBranchTime_ - d, t - d) + d;
        } else {
            timeShift_ = lastBranchTime_;
        }
        if (lengthRootTip_ > 0 && timeShift_ < t && length(timeShift_) < s + lengthRootTip_) {
            timeShift_ = timeAtLength(s + lengthRootTip_, timeShift_, lastBranchTime_, t);
        }
        return;
    }
    if (lengthRootTip_ > 0) {
        timeShift_ =
            timeAtLength(s + lengthRootTip_, (t + lastBranchTime_) / 2, lastBranchTime_, t);
        return;
    }
    const double target = s + length(lastBranchTime_) - lastBranchPosition_;
    timeShift_ = timeAtLength(target, t, lastBranchTime_, t);
}

bool RootBranches::timeRulesAllow(Time t) {
    if (timeShift_ < 0) return false;
    if (lastGenerateTime_ - timeShift_ > 0) {
        if (lastGenerateTime_ - timeShift_ > 0.04) {
            msg::warning("RootBrances: fixing TimeShift error for " + branchRootType_ +
                         " - check your branching rules. This may also happen if the growth rate "
                         "of the parent root is increasing over time.");
        }
        timeShift_ = lastGenerateTime_;
    }
    if (timeShift_ > t) return false;
    if (timeShift_ > maximumBranchingTime_ && maximumBranchingTime_ > parentStartTime_) {
        stop();
        return false;
    }
    if (lastBranchTime_ > timeShift_) {
        msg::error("RootBranching: branches are not formed in order, there is a bug in the code");
    }
    return true;
}

// A whorl forms at the last generate time or later (the time rules move an earlier one up to
// it), and its laterals integrate from then: the rest of the model is read no further back.
Time RootBranches::historyNeededFrom() const {
    const Time last = ObjectGenerator::historyNeededFrom();
    if (!(last < std::numeric_limits<Time>::infinity())) return last;
    return std::min(last, lastGenerateTime_);
}

// The next whorl takes the tip's position (and the multiplier) where the tip passed the next
// branching point: the one placed already, or one beyond the last less the unbranched tip zone
// that the next run measures back. That may be days before the last run, and for a parent that
// stopped short of its next whorl, as long as the run lasts; only the tip's path (and the
// multiplier below it) is read that far back. (The length itself is searched back further:
// its history is kept whole.)
ObjectGenerator::ReadBack RootBranches::historyReadBack() const {
    const Time last = ObjectGenerator::historyNeededFrom();
    if (!growthpoint_ || !(last < std::numeric_limits<Time>::infinity())) return {};
    const double lowest =
        (spatialShift_ >= 0 ? spatialShift_ : lastBranchPosition_ - lengthRootTip_) -
        lengthTolerance;
    Time from = parentStartTime_;
    if (const auto* length = dynamic_cast<const OstrelVariable*>(length_)) {
        const History<StateRate>& values = length->getTable();
        for (std::size_t i = values.size(); i-- > 0;) {
            if (values[i].state.value <= lowest) {
                from = std::max(from, values.time(i));
                break;
            }
        }
    }
    return {growthpoint_, std::min(last, from)};
}

void RootBranches::generate(Time t) {
    if (t <= parentStartTime_ || t <= lastBranchTime_ || t <= lastGenerateTime_) return;
    if (frequency_ && lengthRootTip_ > 0 && lastBranchPosition_ > 0) {
        lastBranchPosition_ = length(lastBranchTime_) - lengthRootTip_;
    }
    for (;;) {
        if (spatialShift_ == -1) getSpatialShift();
        if (checkSpatialRules(spatialShift_, t)) break;
        if (timeShift_ == -1) getTimeShift(t, spatialShift_);
        if (!timeRulesAllow(t)) break;
        const Time tb = timeAtLength(spatialShift_, timeShift_, parentStartTime_, t);
        const Coordinate p = growthpoint_->positionAt(tb);
        // The tip has not yet integrated its way past tb (a step still rests on an estimate):
        // like a root's nodes, a whorl waits for the integrated position, and the next request
        // forms it from the same point.
        if (p.estimate) return;
        const Coordinate a = growthpoint_->absolutePositionAt(tb);
        if (a.y < -0.5 || allowAboveGround_) generateWhorl(p, timeShift_);
        lastBranchTime_ = timeShift_;
        lastBranchPosition_ = spatialShift_;
        timeShift_ = -1;
        spatialShift_ = -1;
        pollSignals();  // catching up a long root makes many branches
    }
    lastGenerateTime_ = t;
}

void RootBranches::generateWhorl(const Coordinate& p, Time time) {
    int n = 1;
    if (perWhorl_) perWhorl_->get(lastBranchTime_ - parentStartTime_, n);
    if (maxNumberOfBranches_ > 0) {
        n = std::min(n, maxNumberOfBranches_ - static_cast<int>(owner_->getChildren().size()));
    }
    if (allometricFactor_) {
        const double factor = allometricFactor_->valueAt(time);
        n = static_cast<int>(std::ceil(n * factor));
    }
    for (int i = 1; i <= n; ++i) {
        const std::string name =
            branchRootType_ + "-" + convertToString(whorlCount_) + "-" + convertToString(i);
        createRoot(Name(name), *owner_, p, time, plantType_, branchRootType_, *siblingRootTemplate_,
                   BranchContainers::whenAnyEntryAlive);
        pollSignals();  // a whorl can hold as many laterals as an int counts
    }
    ++whorlCount_;
}

const AutoRegister registered{{"rootBranches", newInstantiation<RootBranches>}};

}  // namespace
}  // namespace ostrel
