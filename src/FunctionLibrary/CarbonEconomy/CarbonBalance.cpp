// The audit of a plant's carbon budget. From the cumulative amounts since each object's start
// it checks that income = dry matter x carbon ratio + respiration + costs + storage, that the
// allocation adds up, and that roots and shoot hold the carbon they were given. Its value is
// the carbon not accounted for (g); its warnings (level -1, kept under -q) name the plant.
//
// The tolerances are fixed: 0.5 percentage points of the income for each balance term and for
// the carbon available, 0.5 (absolute, 100%) for the sum of the two relative allocations, 0.5 g
// (absolute, whatever the plant's size) for the allocated against the available carbon, and
// 10 % for root length against longitudinal growth. All tests are strict.

#include <cmath>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr double percentTolerance = 0.5;     // percentage points of the income
constexpr double fractionTolerance = 0.5;    // on fR + fS - 1
constexpr double allocationTolerance = 0.5;  // g
constexpr double explainedTolerance = 0.01;  // percentage points
constexpr double lengthTolerance = 0.1;      // relative
constexpr int balanceLevel = -1;

class PlantCarbonBalance final : public DerivativeBase {
public:
    explicit PlantCarbonBalance(OstrelDynamic* owner)
        : DerivativeBase(owner),
          respiration_(optionalSibling(*owner, "plantRespiration", "g")),
          costs_(rootCosts(*owner)),
          storage_(optionalSibling(*owner, "carbonReserves", "g")),
          income_(sibling(*owner, "plantCarbonIncome", "g")),
          available_(sibling(*owner, "carbonAvailableForGrowth", "g")),
          plantDryWeight_(sibling(*owner, "plantDryWeight", "g")),
          rootAllocation_(sibling(*owner, "carbonAllocation2Roots", "g")),
          rootDryWeight_(sibling(*owner, "rootDryWeight", "g")),
          rootLength_(sibling(*owner, "rootLength", "cm")),
          rootGrowth_(sibling(*owner, "rootLongitudinalGrowth", "cm")),
          shootAllocation_(sibling(*owner, "carbonAllocation2Shoot", "g")),
          shootDryWeight_(sibling(*owner, "shootDryWeight", "g")),
          rootShare_(sibling(*owner, "relativeCarbonAllocation2Roots", "100%")),
          shootShare_(sibling(*owner, "relativeCarbonAllocation2Shoot", "100%")),
          carbonRatio_(sibling(*owner, "carbonToDryWeightRatio", "100%")),
          plantName_(ancestor(*owner, 1).getName()) {}

    void calculate(Time t, double& missing) override {
        missing = 0;
        const double income = income_.valueAt(t);  // I
        if (income == 0) return;
        const double dryWeight = plantDryWeight_.valueAt(t);
        const double respiration = respiration_ ? respiration_->valueAt(t) : 0;
        const double costs = costs_ ? costs_->valueAt(t) : 0;
        const double storage = storage_ ? storage_->valueAt(t) : 0;
        const double ratio = carbonRatio_.valueAt(t);
        const double spent = respiration + costs + storage;
        missing = income - (dryWeight * ratio + spent);

        const double tot = 100 * missing / income;
        const double toRoots = rootAllocation_.valueAt(t);
        const double rootDryWeight = rootDryWeight_.valueAt(t);
        const double root = 100 * (toRoots - rootDryWeight * ratio) / income;
        const double toShoot = shootAllocation_.valueAt(t);
        const double shootDryWeight = shootDryWeight_.valueAt(t);
        const double shoot = 100 * (toShoot - shootDryWeight * ratio) / income;
        const double alloc = 100 * (income - (toShoot + toRoots + spent)) / income;

        const double available = available_.valueAt(t);
        if (std::abs(100 * (available + spent - income) / income) > percentTolerance) {
            warn(
                "PlantCarbonBalance: carbonAvailableForGrowth!=plantCarbonIncome-plantRepiration-"
                "exudates-storage for ");
        }
        const double rootShare = rootShare_.valueAt(t);
        const double shootShare = shootShare_.valueAt(t);
        if (std::abs(rootShare + shootShare - 1) > fractionTolerance) {
            warn(
                "PlantCarbonBalance: ignoring balance since relative carbon allocation does not "
                "add up to 1 for ");
            return;
        }
        if (std::abs(toShoot + toRoots - available) > allocationTolerance) {
            warn(
                "PlantCarbonBalance: ignoring balance since carbon allocation does not add up "
                "to 100% for ");
            return;
        }
        if (std::abs(root) > percentTolerance && std::abs(tot - root) < explainedTolerance) {
            const double length = rootLength_.valueAt(t);
            const double growth = rootGrowth_.valueAt(t);
            if (std::abs((length - growth) / growth) > lengthTolerance) {
                warn(
                    "PlantCarbonBalance: Carbon balance is off due to an inaccuracy in root "
                    "length. Compare rootLength with rootLongitudinalGrowth for ");
            }
        }
        const double sumDw = 100 * (dryWeight - (rootDryWeight + shootDryWeight)) / income;
        const bool off = std::abs(tot) > percentTolerance || std::abs(root) > percentTolerance ||
                         std::abs(shoot) > percentTolerance || std::abs(alloc) > percentTolerance ||
                         std::abs(sumDw) > percentTolerance;
        if (!off) return;
        std::string text =
            "PlantCarbonBalance: balance error at " + convertToString(t, 2) + " days: error (%)";
        text += " tot=" + convertToString(tot, 4);
        text += " root=" + convertToString(root, 4);
        text += " alloc=" + convertToString(alloc, 4);
        if (std::abs(shoot) > explainedTolerance) text += " shoot=" + convertToString(shoot, 4);
        if (std::abs(sumDw) > explainedTolerance) text += " sum dw=" + convertToString(sumDw, 4);
        warn(text + " for ");
    }
    std::string getName() const override { return "plantCarbonBalance"; }

private:
    static OstrelBase* rootCosts(OstrelBase& owner) {
        if (OstrelBase* const costs = optionalSibling(owner, "rootCarbonCosts", "g")) return costs;
        return optionalSibling(owner, "rootCarbonCostOfExudates", "g");
    }
    void warn(const std::string& text) const { msg::warning(text + plantName_, balanceLevel); }

    OstrelBase* respiration_;      // R, g C
    OstrelBase* costs_;            // K, g C
    OstrelBase* storage_;          // S, g C
    OstrelBase& income_;           // I, g C
    OstrelBase& available_;        // A, g C
    OstrelBase& plantDryWeight_;   // D, g
    OstrelBase& rootAllocation_;   // AR, g C
    OstrelBase& rootDryWeight_;    // RD, g
    OstrelBase& rootLength_;       // L, cm
    OstrelBase& rootGrowth_;       // G, cm
    OstrelBase& shootAllocation_;  // AS, g C
    OstrelBase& shootDryWeight_;   // SD, g
    OstrelBase& rootShare_;        // fR
    OstrelBase& shootShare_;       // fS
    OstrelBase& carbonRatio_;      // c, g C/g
    const std::string plantName_;
};

const AutoRegister registered{{"plantCarbonBalance", newInstantiation<PlantCarbonBalance>}};

}  // namespace
}  // namespace ostrel
