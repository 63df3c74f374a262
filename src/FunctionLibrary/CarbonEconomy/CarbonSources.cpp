// The head of a plant's carbon budget: what the plant earns (photosynthesis plus the carbon in
// the seed reserves it releases) and what of that is left for growth once respiration, the
// roots' other costs and the flow into the carbon store are paid. Both objects are variables in
// g below the plant; their rates are g C per day.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The plant's root costs: "rootCarbonCosts", else "rootCarbonCostOfExudates", else none.
OstrelBase* rootCosts(OstrelBase& owner) {
    if (OstrelBase* const costs = optionalSibling(owner, "rootCarbonCosts", "g")) return costs;
    return optionalSibling(owner, "rootCarbonCostOfExudates", "g");
}

/// Income = photosynthesis - (seed reserve rate) x (carbon per dry weight). The seed reserve
/// falls while it is spent, so its negative rate adds the released carbon; nothing is earned
/// before planting.
class PlantCarbonIncomeRate final : public DerivativeBase {
public:
    explicit PlantCarbonIncomeRate(OstrelDynamic* owner)
        : DerivativeBase(owner),
          plantingTime_(readPlantingTime(*owner)),
          photosynthesis_(checkedShoot(*owner).getChildren().get("photosynthesis", "g")),
          reserves_(sibling(*owner, "reserves", "g")),
          carbonRatio_(sibling(*owner, "carbonToDryWeightRatio", "100%")) {}

    void calculate(Time t, double& rate) override {
        if (plantingTime_ > t) {
            rate = 0;
            return;
        }
        const double photosynthesis = photosynthesis_.rateAt(t);  // g C/day
        const double reserves = reserves_.rateAt(t);              // g dry weight/day
        const double ratio = carbonRatio_.valueAt(t);             // g C/g
        rate = photosynthesis - reserves * ratio;
        if (rate < 0) msg::error("PlantCarbonIncomeRate: rate<0");
    }
    std::string getName() const override { return "plantCarbonIncomeRate"; }

private:
    static double readPlantingTime(OstrelDynamic& owner) {
        return sibling(owner, "plantingTime").fixedValue();
    }
    /// The unit test comes between the planting time and the shoot, as the lookups are ordered.
    static OstrelBase& checkedShoot(OstrelDynamic& owner) {
        owner.checkUnit(Unit("g"));
        return shootOf(ancestor(owner, 1));
    }

    const double plantingTime_;   // day
    OstrelBase& photosynthesis_;  // g C
    OstrelBase& reserves_;        // g dry weight
    OstrelBase& carbonRatio_;     // g C/g
};

/// Available = income - (respiration + root costs + flow into the carbon store), never below 0.
/// A store that is being drawn has a negative flow and so adds to what is available.
class CarbonAvailableForGrowth final : public DerivativeBase {
public:
    explicit CarbonAvailableForGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner),
          income_((owner->checkUnit(Unit("g")), sibling(*owner, "plantCarbonIncome", "g"))),
          respiration_(optionalSibling(*owner, "plantRespiration", "g")),
          costs_(rootCosts(*owner)),
          storage_(optionalSibling(*owner, "carbonReserves", "g")) {
        if (!respiration_) {
            msg::warning(
                "CarbonAvailableForGrowth: Respiration is not simulated - assuming it is 0");
        }
        if (!costs_) {
            msg::warning(
                "CarbonAvailableForGrowth: plantCarbonCost(OfExudates) not found. Not "
                "including the costs. ");
        }
    }

    void calculate(Time t, double& rate) override {
        const double income = income_.rateAt(t);
        const double respiration = respiration_ ? respiration_->rateAt(t) : 0;
        const double costs = costs_ ? costs_->rateAt(t) : 0;
        const double storage = storage_ ? storage_->rateAt(t) : 0;
        rate = income - (respiration + costs + storage);
        if (rate >= 0) return;
        rate = 0;
        if (t > owner_->getStartTime() + 1) {
            msg::warning(
                "CarbonAvailableForGrowth:  negative values: carbon production lower "
                "than compulsory cost of respiration/exudates? Setting growth to 0, this "
                "will cause balance errors");
        }
    }
    std::string getName() const override { return "carbonAvailableForGrowth"; }

private:
    OstrelBase& income_;       // g C
    OstrelBase* respiration_;  // g C
    OstrelBase* costs_;        // g C
    OstrelBase* storage_;      // g C
};

const AutoRegister registered{
    {"carbonAvailableForGrowth", newInstantiation<CarbonAvailableForGrowth>},
    {"plantCarbonIncomeRate", newInstantiation<PlantCarbonIncomeRate>}};

}  // namespace
}  // namespace ostrel
