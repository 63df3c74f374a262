// Dry weights of the shoot's organs, in g below the shoot: the leaves from their area and the
// leaf mass per area, the stems from their carbon or from the leaves, the shoot from its carbon.
// The parameter "specificLeafArea" holds leaf mass per area (g/cm2), despite its name.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The stems' carbon ratio when the plant has none. It differs from the 0.42 of the carbon
/// ratio object; kept so on purpose.
constexpr double defaultStemCarbonRatio = 0.45;

double plantingTimeOf(OstrelDynamic& owner) {
    owner.checkUnit(Unit("g"));
    return child(ancestor(owner, 3), "plantingTime").fixedValue();
}

/// Stops the run instead of dividing by a carbon ratio of 0.
double nonZeroRatio(OstrelBase& owner, double ratio) {
    if (ratio == 0) {
        msg::error(owner.getPath() +
                   ": carbonToDryWeightRatio is 0, carbon cannot be turned into dry weight");
    }
    return ratio;
}

/// Leaf dry weight = leaf area x leaf mass per area (read at the plant's age), for a constant
/// leaf mass per area; with `integrated`, the rate of the dry weight from the area's growth.
template <bool integrated>
class LeafDryWeightOf final : public DerivativeBase {
public:
    explicit LeafDryWeightOf(OstrelDynamic* owner)
        : DerivativeBase(owner),
          plantingTime_(plantingTimeOf(*owner)),
          massPerArea_(shootParameter(*owner, "specificLeafArea", "g/cm2")),
          area_((requireConstant(), sibling(*owner, "leafArea", "cm2"))) {}

    void calculate(Time t, double& out) override {
        const double massPerArea = massPerArea_.valueAt(t - plantingTime_);  // g/cm2
        if constexpr (integrated) {
            const double growth = area_.rateAt(t);  // cm2/day
            out = growth * massPerArea;
        } else {
            const double area = area_.valueAt(t);  // cm2
            out = area * massPerArea;
        }
    }
    std::string getName() const override {
        return integrated ? "leafDryWeight.v2" : "leafDryWeight";
    }

private:
    void requireConstant() {
        if (!integrated && massPerArea_.getType() != "OstrelConstant<double>") {
            msg::error(
                "LeafDryWeight: this assumes a constant SLA use leafDryWeight.v2 with "
                "OstrelVariable when sla is not constant.");
        }
    }

    const double plantingTime_;  // day
    OstrelBase& massPerArea_;    // g/cm2
    OstrelBase& area_;           // cm2
};

/// Stem growth = carbon allocated to the stems / carbon ratio; without that allocation, the
/// leaves' growth x (1 - f) / f, f being the leaves' share of leaf and stem growth.
class StemDryWeight final : public DerivativeBase {
public:
    explicit StemDryWeight(OstrelDynamic* owner) : DerivativeBase(owner) {
        owner->checkUnit(Unit("g"));
        allocation_ = optionalSibling(*owner, "carbonAllocation2Stems", "g");
        OstrelBase& plantObject = ancestor(*owner, 3);
        carbonRatio_ = plantObject.getChildren().existing("carbonToDryWeightRatio", "100%");
        if (allocation_) return;
        const std::string type = typeOfPlant(plantObject);
        OstrelBase& section = topLevel("rootTypeParameters").getChildren().get(Name(type), anyTime);
        OstrelBase* const resources = section.getChildren().existing("resources");
        if (resources) {
            leafShare_ = resources->getChildren().existing("carbonAllocation2LeafsFactor", "100%");
        }
        if (leafShare_) {
            leaves_ = &sibling(*owner, "leafDryWeight", "g");
        } else {
            msg::warning(
                "StemDryWeight: have no basis to simulate the stem dryweight, setting "
                "this to 0.");
        }
    }

    void calculate(Time t, double& rate) override {
        if (allocation_) {
            const double carbon = allocation_->rateAt(t);  // g C/day
            const double ratio = carbonRatio_ ? carbonRatio_->valueAt(t) : defaultStemCarbonRatio;
            rate = carbon / nonZeroRatio(*owner_, ratio);
            return;
        }
        if (!leafShare_) {
            rate = 0;
            return;
        }
        const double leaves = leaves_->rateAt(t);  // g/day
        const double share = leafShare_->valueAt(t - owner_->getStartTime());
        if (share == 0) {
            msg::error("StemDryWeight: " + owner_->getPath() +
                       ": carbonAllocation2LeafsFactor is 0, so the stems' growth has no bound");
        }
        rate = (1 - share) * leaves / share;
    }
    std::string getName() const override { return "stemDryWeight"; }

private:
    OstrelBase* allocation_ = nullptr;   // g C
    OstrelBase* carbonRatio_ = nullptr;  // g C/g
    OstrelBase* leafShare_ = nullptr;    // 100%
    OstrelBase* leaves_ = nullptr;       // g
};

/// Shoot growth = carbon allocated to the shoot (a rate, g C/day) / carbon ratio.
class ShootDryWeight final : public DerivativeBase {
public:
    explicit ShootDryWeight(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("g")), owner)),
          allocation_(child(ancestor(*owner, 3), "carbonAllocation2ShootRate", "g/day")),
          carbonRatio_(child(ancestor(*owner, 3), "carbonToDryWeightRatio", "100%")) {}

    void calculate(Time t, double& rate) override {
        const double carbon = allocation_.valueAt(t);  // g C/day
        const double ratio = carbonRatio_.valueAt(t);  // g C/g
        rate = carbon / nonZeroRatio(*owner_, ratio);
    }
    std::string getName() const override { return "shootDryWeight"; }

private:
    OstrelBase& allocation_;   // g C/day
    OstrelBase& carbonRatio_;  // g C/g
};

const AutoRegister registered{{"leafDryWeight", newInstantiation<LeafDryWeightOf<false>>},
                              {"leafDryWeight.v2", newInstantiation<LeafDryWeightOf<true>>},
                              {"shootDryWeight", newInstantiation<ShootDryWeight>},
                              {"stemDryWeight", newInstantiation<StemDryWeight>}};

}  // namespace
}  // namespace ostrel
