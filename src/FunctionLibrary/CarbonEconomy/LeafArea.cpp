// Leaf area of a plant's shoot (cm2). The potential area grows at the plant type's expansion
// rate over the plant's age; the stress-adjusted potential area at that rate reduced by stress
// and by how far the actual area lags; the actual area either at the expansion rate or, with a
// carbon economy, from the carbon given to the leaves: area = carbon / ratio / (mass per area).
// Parameters are read at the plant's age (t minus the planting time), also before planting.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

double plantingTimeOf(OstrelBase& owner) {
    return child(ancestor(owner, 3), "plantingTime").fixedValue();
}

/// Potential leaf growth = "leafAreaExpantionRate" at the plant's age.
class PotentialLeafArea final : public DerivativeBase {
public:
    explicit PotentialLeafArea(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("cm2")), owner)),
          plantingTime_(plantingTimeOf(*owner)),
          expansion_(shootParameter(*owner, "leafAreaExpantionRate", "cm2/day")) {}

    void calculate(Time t, double& rate) override { rate = expansion_.valueAt(t - plantingTime_); }
    std::string getName() const override { return "potentialLeafGrowthRate"; }

private:
    const double plantingTime_;  // day
    OstrelBase& expansion_;      // cm2/day
};

/// The potential growth times the lag coefficient (when there is one) and times the stress,
/// when that is below 1; negative growth becomes 0.
class StressAdjustedPotentialLeafArea final : public DerivativeBase {
public:
    explicit StressAdjustedPotentialLeafArea(OstrelDynamic* owner)
        : DerivativeBase(owner),
          reduction_(optionalSibling(*owner, "leafAreaReductionCoefficient", "cm2/cm2")),
          potential_(sibling(*owner, "potentialLeafArea", owner->unit())),
          stress_(stressOf(*owner)) {}

    void calculate(Time t, double& rate) override {
        rate = potential_.rateAt(t);
        if (reduction_) {
            const double reduction = reduction_->valueAt(t);
            rate *= reduction;
        }
        const double stress = stress_.valueAt(t);
        if (stress < 1) rate *= stress;
        if (rate < 0) {
            msg::warning("StressAdjustedPotentialLeafArea: fixing negative growth");
            rate = 0;
        }
    }
    std::string getName() const override { return "stressAdjustedPotentialLeafGrowthRate"; }

private:
    static OstrelBase& stressOf(OstrelDynamic& owner) {
        OstrelBase& plantObject = ancestor(owner, 3);
        if (OstrelBase* const impact =
                plantObject.getChildren().existing("stressFactor:impactOn:leafAreaExpantionRate")) {
            return *impact;
        }
        OstrelBase& raw = child(plantObject, "stressFactor");
        msg::warning(
            "StressAdjustedPotentialLeafArea:: \"stressFactor:impactOn:"
            "leafAreaExpantionRate\" not found, using raw stress factor values");
        return raw;
    }

    OstrelBase* reduction_;  // cm2/cm2
    OstrelBase& potential_;  // cm2
    OstrelBase& stress_;     // 0..1
};

/// Leaf growth from the leaves' carbon: (g C/day) / (g/cm2) / (g C/g) = cm2/day; without a
/// carbon allocation, the expansion rate at the plant's age.
class LeafArea final : public DerivativeBase {
public:
    explicit LeafArea(OstrelDynamic* owner) : DerivativeBase(owner) {
        if (!(owner->unit() == Unit("cm2"))) {
            msg::error("LeafArea: Expecting unit cm2 but found " + owner->unit().name.text());
        }
        const std::string type = plantType(*owner);
        allocation_ = optionalSibling(*owner, "carbonAllocation2Leafs", "g");
        plantingTime_ = plantingTimeOf(*owner);
        OstrelBase& section = plantParameters(type, "shoot");
        parameter_ = allocation_ ? &child(section, "specificLeafArea", "g/cm2")
                                 : &child(section, "leafAreaExpantionRate");
        carbonRatio_ = &child(ancestor(*owner, 3), "carbonToDryWeightRatio", "100%");
    }

    void calculate(Time t, double& rate) override {
        const Time age = t - plantingTime_;
        if (!allocation_) {
            rate = parameter_->valueAt(age);
            return;
        }
        const double carbon = allocation_->rateAt(t);         // g C/day
        const double massPerArea = parameter_->valueAt(age);  // g/cm2
        const double ratio = carbonRatio_->valueAt(t);        // g C/g
        if (massPerArea == 0 || ratio == 0) {
            msg::error("LeafArea: " + owner_->getPath() + ": " +
                       (massPerArea == 0 ? "specificLeafArea" : "carbonToDryWeightRatio") +
                       " is 0, so carbon cannot be turned into leaf area");
        }
        rate = carbon / massPerArea / ratio;
        if (rate < 0) msg::error("LeafArea:Negative leaf growth");
    }
    std::string getName() const override { return "leafArea"; }

private:
    OstrelBase* allocation_ = nullptr;   // g C
    OstrelBase* parameter_ = nullptr;    // g/cm2, or cm2/day without allocation
    OstrelBase* carbonRatio_ = nullptr;  // g C/g
    double plantingTime_ = 0;            // day
};

const AutoRegister registered{
    {"leafArea", newInstantiation<LeafArea>},
    {"constantLeafGrowthRate", newInstantiation<PotentialLeafArea>},
    {"potentialLeafGrowthRate", newInstantiation<PotentialLeafArea>},
    {"stressAdjustedPotentialLeafGrowthRate", newInstantiation<StressAdjustedPotentialLeafArea>}};

}  // namespace
}  // namespace ostrel
