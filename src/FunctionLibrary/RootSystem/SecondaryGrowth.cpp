// Root diameters and radial thickening of a root segment, from the root class's parameters
// ("rootTypeParameters" / plant type / root type). The objects sit below a root node; the
// diameters may also sit below the tip ("growthpoint").

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name growthpoint("growthpoint");
const Name secondaryGrowthRate("secondaryGrowthRate");
// Made once: every new node makes these functions.
const Name diameterName("diameter");
const Name initialCorticalDiameter("initialCorticalDiameter");

/// The owner's root: below the tip two levels up, below a node three.
OstrelBase& rootOfOwner(OstrelDynamic& owner) {
    const bool onTip = owner.getParent() && owner.getParent()->name() == growthpoint;
    return rootOf(owner, onTip ? RootPlace::tipChild : RootPlace::nodeChild);
}

/// The parameter section of the owner's root class.
OstrelBase& sectionOf(OstrelDynamic& owner) { return rootParameters(rootOfOwner(owner)); }

/// The tip's object `name` (cm) at the node's birth: where a node's thickness starts.
void startAtTipValue(OstrelDynamic& owner, Name name) {
    OstrelBase& tip = rootOf(owner, RootPlace::nodeChild).getChildren().get(growthpoint, anyTime);
    const double value = tip.getChildren().get(name, centimetres()).valueAt(owner.getStartTime());
    owner.setInitialValue(State(value, false));
}

/// The class's "diameter" (cm), read at the node's age.
class RootDiameter final : public TotalBase {
public:
    explicit RootDiameter(OstrelDynamic* owner)
        : TotalBase(owner), diameter_(child(sectionOf(*owner), diameterName)) {}

    void calculate(Time t, double& out) override {
        out = diameter_.valueAt(t - owner_->getStartTime());
    }
    std::string getName() const override { return "rootDiameter"; }

private:
    OstrelBase& diameter_;  // cm
};

/// The stele's diameter: (1 - initialCorticalDiameter) * diameter, both read at the simulation
/// time (not the age). Thickening roots have no stele model.
class SteelDiameter final : public TotalBase {
public:
    explicit SteelDiameter(OstrelDynamic* owner)
        : TotalBase(owner),
          diameter_(find(*owner, diameterName)),
          cortical_(find(*owner, initialCorticalDiameter)) {}

    void calculate(Time t, double& out) override {
        const double diameter = diameter_.valueAt(t);
        const double cortical = cortical_.valueAt(t);
        out = (1 - cortical) * diameter;
    }
    std::string getName() const override { return "steelDiameter"; }

private:
    static OstrelBase& find(OstrelDynamic& owner, Name name) {
        OstrelBase& section = sectionOf(owner);
        if (section.getChildren().existing(secondaryGrowthRate)) {
            msg::error("SteelDiameter: secondary growth not implemented");
        }
        return child(section, name);
    }

    OstrelBase& diameter_;  // cm
    OstrelBase& cortical_;  // fraction of the diameter
};

/// The rate of potential thickening (cm/day): "secondaryGrowthRate" at the node's age, scaled by
/// "secondaryGrowthScalingFactor" of the distance from the base, by the shoot's leaf-area
/// reduction and, under etiolation, by the plant's stress factor. The thickness starts at the
/// tip's diameter when the node is made.
class PotentialSecondaryGrowth final : public DerivativeBase {
public:
    explicit PotentialSecondaryGrowth(OstrelDynamic* owner) : DerivativeBase(owner) {
        OstrelBase& section = sectionOf(*owner);
        startAtTipValue(*owner, Name("rootDiameter"));
        rate_ = section.getChildren().existing(secondaryGrowthRate);
        if (!rate_) return;
        OstrelBase* const toBase = optionalSibling(*owner, "rootLength2Base", centimetres());
        OstrelBase* const scaling =
            section.getChildren().existing(Name("secondaryGrowthScalingFactor"));
        if (scaling && toBase) {
            const double distance = toBase->valueAt(owner->getStartTime());
            scale_ = scaling->valueAt(distance);
        } else if (scaling) {
            msg::warning("SecondaryGrowth: scaling factor not used as rootLength2Base is missing");
        }
        OstrelBase& organs = child(plant(*owner), "plantPosition");
        OstrelBase& shoot = child(organs, "shoot");
        leafAreaReduction_ =
            shoot.getChildren().existing(Name("leafAreaReductionCoefficient"), Unit("cm2/cm2"));
        OstrelBase* const etiolation =
            topLevel("simulationControls").getChildren().existing(Name("etiolation"));
        if (etiolation) {
            bool reduce = false;
            child(*etiolation, "reduceSecondaryGrowth").get(reduce);
            if (reduce) {
                stress_ =
                    optionalPlantChild(*owner, "stressFactor:impactOn:rootSegmentSecondaryGrowth");
            }
        }
    }

    void calculate(Time t, double& out) override {
        out = 0;
        if (!rate_) return;
        out = rate_->valueAt(t - owner_->getStartTime());
        out *= scale_;
        if (leafAreaReduction_) {
            const double reduction = leafAreaReduction_->valueAt(t);
            out *= reduction;
        }
        if (stress_) {
            const double factor = stress_->valueAt(t);
            out *= factor;
        }
    }
    std::string getName() const override { return "potentialSecondaryGrowth"; }

private:
    OstrelBase* rate_ = nullptr;               // cm/day
    OstrelBase* leafAreaReduction_ = nullptr;  // cm2/cm2
    OstrelBase* stress_ = nullptr;
    double scale_ = 1;
};

/// The rate of actual thickening: the potential rate, scaled by the plant's
/// "secondaryRootGrowthScalingFactor" when it is positive.
class SecondaryGrowth final : public TotalBase {
public:
    explicit SecondaryGrowth(OstrelDynamic* owner) : TotalBase(owner) {
        if (owner->name() == Name("rootPotentialSecondaryGrowth")) {
            msg::error(
                "SecondaryGrowth: This module does not support potential growth anymore, "
                "use function=\"potentialSecondaryGrowth\" instead of "
                "function=\"secondaryGrowth\" ");
        }
        OstrelBase& section = sectionOf(*owner);
        startAtTipValue(*owner, owner->name());
        if (!section.getChildren().existing(secondaryGrowthRate)) return;
        potential_ = optionalSibling(*owner, "rootPotentialSecondaryGrowth");
        if (!potential_) {
            msg::warning(
                "SecondaryGrowth: parameters found for secondary growth, but secondary "
                "growth is not simulated since rootPtentailSecondaryGrowth is not "
                "included in the datapoint template");
            return;
        }
        scaling_ = plant(*owner).getChildren().existing(Name("secondaryRootGrowthScalingFactor"));
    }

    void calculate(Time t, double& out) override {
        out = 0;
        if (!potential_) return;
        out = potential_->rateAt(t);
        if (out > 0 && scaling_) {
            const double scale = scaling_->valueAt(t);
            out *= scale;
        }
    }
    std::string getName() const override { return "secondaryGrowth"; }

private:
    OstrelBase* potential_ = nullptr;  // the node's potential thickness
    OstrelBase* scaling_ = nullptr;
};

const AutoRegister registered{
    {"rootDiameter", newInstantiation<RootDiameter>},
    {"steelDiameter", newInstantiation<SteelDiameter>},
    {"secondaryGrowth", newInstantiation<SecondaryGrowth>},
    {"potentialSecondaryGrowth", newInstantiation<PotentialSecondaryGrowth>}};

}  // namespace
}  // namespace ostrel
