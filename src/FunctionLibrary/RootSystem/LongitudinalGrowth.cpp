// The elongation rate of a root (cm/day), the rate of its length below the tip.

#include <set>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Made once: these functions are made for every new root.
const Name longitudinalGrowthRateMultiplier("longitudinalGrowthRateMultiplier");
const Name growthRateName("growthRate");
const Name growthStressFactor("stressFactor:impactOn:rootPotentialLongitudinalGrowth");
const Name majorAxisCarbonSink("rootSystemPotentialCarbonSinkForGrowth;majorAxis");
const Name includedRootClasses("includedRootClasses");
const Name majorAxisScalingFactor("rootGrowthScalingFactor;majorAxis");
const Name scalingFactor("rootGrowthScalingFactor");
const Name potentialGrowth("rootPotentialLongitudinalGrowth");

/// Whether a "growthRate" parameter is a table over root length (cm) rather than over age.
bool tabledOverLength(OstrelBase& growthRate) {
    auto* table = dynamic_cast<OstrelTable<double>*>(&growthRate);
    return table && table->column1UnitName() == centimetres().name;
}

/// "longitudinalGrowthRateMultiplier", read once at the owner's start less the start of the
/// root's parent; 1 without it.
double growthRateMultiplier(OstrelBase& owner, OstrelBase& root) {
    OstrelBase* multiplier = optionalRootParameter(root, longitudinalGrowthRateMultiplier);
    if (!multiplier) return 1;
    const Time parentStart = root.getParent() ? root.getParent()->getStartTime() : 0;
    return multiplier->valueAt(owner.getStartTime() - parentStart);
}

/// The potential elongation rate: the root class's "growthRate" at the root's age (or, for a
/// table over length, at its length) times "longitudinalGrowthRateMultiplier" and the plant's
/// optional "stressFactor:impactOn:rootPotentialLongitudinalGrowth".
class ConstantRootGrowthRate final : public DerivativeBase {
public:
    explicit ConstantRootGrowthRate(OstrelDynamic* owner)
        : DerivativeBase(owner),
          root_(checkedRoot(*owner)),
          lookupOffset_(root_.getStartTime()),
          growthRate_(rootParameter(root_, growthRateName, centimetresPerDay())),
          multiplier_(growthRateMultiplier(*owner, root_)),
          stressFactor_(optionalPlantChild(*owner, growthStressFactor)) {
        if (tabledOverLength(growthRate_)) lookupOffset_ = -1;
    }

    void calculate(Time t, double& rate) override {
        const double x = lookupOffset_ < 0 ? owner_->valueAt(t) : t - lookupOffset_;
        rate = growthRate_.valueAt(x);
        rate *= multiplier_;
        if (stressFactor_) {
            const double stress = stressFactor_->valueAt(t);
            rate *= stress;
        }
        if (rate < 0) {
            msg::error(
                "ConstantRootGrowthRate: negative growth rates detected. Check your growth rate "
                "parameters for " +
                root_.getPath());
        }
    }
    std::string getName() const override { return "potentialRootGrowthRate"; }

private:
    static OstrelBase& checkedRoot(OstrelDynamic& owner) {
        owner.checkUnit(centimetres());
        return rootOf(owner, RootPlace::tipChild);
    }

    OstrelBase& root_;
    Time lookupOffset_;        // the root's start (day), or -1: look up by length
    OstrelBase& growthRate_;   // cm/day
    const double multiplier_;  // 1
    OstrelBase* stressFactor_;
};

/// The potential elongation rate of the sibling "rootPotentialLongitudinalGrowth" times the
/// plant's growth scaling factor (such as a carbon limitation); without a factor the potential
/// rate itself, or the class's "growthRate" as above but without a stress factor.
class ScaledRootGrowthRate final : public DerivativeBase {
public:
    explicit ScaledRootGrowthRate(OstrelDynamic* owner) : DerivativeBase(owner) {
        owner->checkUnit(centimetres());
        OstrelBase& root = rootOf(*owner, RootPlace::tipChild);
        root_ = &root;
        OstrelBase& plantObject = plant(*owner);
        Database& plantChildren = plantObject.getChildren();
        if (OstrelBase* sink = root.getChildren().existing(majorAxisCarbonSink)) {
            const std::string list = child(*sink, includedRootClasses).textAt(anyTime);
            std::set<std::string> classes;
            for (std::size_t at = 0; at < list.size();) classes.insert(nextWord(list, at, ','));
            if (classes.count(rootType(root))) {
                scalingFactor_ = plantChildren.existing(majorAxisScalingFactor);
            }
        }
        if (!scalingFactor_) scalingFactor_ = plantChildren.existing(scalingFactor);
        OstrelBase* potential = optionalSibling(*owner, potentialGrowth);
        if (scalingFactor_) {
            source_ = &sibling(*owner, potentialGrowth);
            return;
        }
        if (potential) {
            source_ = potential;
            lookupMode_ = bySiblingRate;
            return;
        }
        lookupMode_ = root.getStartTime();
        source_ = &rootParameter(root, growthRateName, centimetresPerDay());
        if (tabledOverLength(*source_)) lookupMode_ = byLength;
        multiplier_ = growthRateMultiplier(*owner, root);
    }

    void calculate(Time t, double& rate) override {
        if (scalingFactor_) {
            rate = source_->rateAt(t);
            if (rate > 0) {
                double f = scalingFactor_->valueAt(t);
                if (f < 0) {
                    msg::warning(
                        "ScaledRootGrowthRate: getting negative scaling factor. Setting growth to "
                        "0. This could cause balance errors.");
                    f = 0;
                }
                rate *= f;
            }
        } else if (lookupMode_ < -1.5) {
            rate = source_->rateAt(t);
        } else if (lookupMode_ < -0.5) {
            const double length = owner_->valueAt(t);
            rate = source_->valueAt(length) * multiplier_;
        } else {
            rate = source_->valueAt(t - lookupMode_) * multiplier_;
        }
        if (rate < 0) {
            msg::error(
                "ScaledRootGrowthRate: negative growth rates detected. Check your growth rate "
                "parameters for " +
                root_->getPath());
        }
    }
    std::string getName() const override { return "scaledRootGrowthRate"; }

private:
    static constexpr double bySiblingRate = -2;
    static constexpr double byLength = -1;

    OstrelBase* scalingFactor_ = nullptr;
    OstrelBase* source_ = nullptr;  // cm/day
    double lookupMode_ = bySiblingRate;
    double multiplier_ = 1;
    OstrelBase* root_ = nullptr;  // its path only for the error; a path costs a string
};

const AutoRegister registered{{"potentialRootGrowthRate", newInstantiation<ConstantRootGrowthRate>},
                              {"scaledRootGrowthRate", newInstantiation<ScaledRootGrowthRate>}};

}  // namespace
}  // namespace ostrel
