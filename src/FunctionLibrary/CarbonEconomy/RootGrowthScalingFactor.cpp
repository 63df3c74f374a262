// Where carbon limits root growth: the factor (100%) by which the roots' potential growth is
// scaled, the carbon allocated to the roots over the carbon that potential growth would take.
// Root growth models multiply their positive potential rates by it.
//
// One function serves three objects of a plant, by the object's name: "secondaryRootGrowth-
// ScalingFactor" for radial growth, "rootGrowthScalingFactor;majorAxis" for the major axes
// (when the plant has their sink), and any other name for the remaining root growth. The rules,
// kept as they are:
// - 1 during the first day of the object, while the seed reserve (g) exceeds the roots'
//   demand (g/day) in the first 12 days, and while allocation and demand agree within 0.5 %;
// - secondary growth takes at most "maxCarbonAllocation2SecondaryGrowth" of the roots' carbon;
// - when carbon is short, the major axes are served first from at least half of the rest;
// - the factor is not cut at 1; above 1.1 it is only warned about.
// As a variable the object holds the latest factor at the end of every step (see the
// correction below); as a derivative it is the factor.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelVariable.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

constexpr Time firstDay = 1;         // day
constexpr Time reservePeriod = 12;   // day
constexpr double agreement = 0.005;  // relative
constexpr double nothing = 1e-6;     // g C/day
constexpr double warnAbove = 1.1;
constexpr double shortOfCarbon = 0.9995;    // of the demand
constexpr double surplusOfCarbon = 1.0005;  // of the demand

enum class Mode { general, secondary, majorAxis };

class RootGrowthScalingFactor final : public DerivativeBase {
public:
    explicit RootGrowthScalingFactor(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("100%")), owner)),
          potential_(sibling(*owner, "rootPotentialCarbonSinkForGrowth", "g")),
          majorAxes_(optionalSibling(*owner, "rootPotentialCarbonSinkForGrowth;majorAxis", "g")),
          mode_(owner->getName() == "secondaryRootGrowthScalingFactor" ? Mode::secondary
                                                                       : Mode::general),
          allocation_(sibling(*owner, "carbonAllocation2Roots", "g")),
          secondary_(optionalSibling(*owner, "rootSecondaryPotentialCarbonSinkForGrowth", "g")),
          start_(owner->getStartTime()) {
        if (mode_ == Mode::secondary && !secondary_) {
            msg::error(
                "rootGrowthScalingFactor, can't calculate the scaling factor for secondary "
                "growth when the rootSecondaryPotentialCarbonSinkForGrowth is missing.");
        }
        secondaryLimit_ = resourceParameters(ancestor(*owner, 1))
                              .getChildren()
                              .existing("maxCarbonAllocation2SecondaryGrowth", "100%");
        if (majorAxes_ && owner->getName() == "rootGrowthScalingFactor;majorAxis") {
            mode_ = Mode::majorAxis;
        }
        if (auto* variable = dynamic_cast<OstrelVariable*>(owner)) {
            // Set while the variable takes its first step: its history holds only the start.
            variable->setInitialValue(State(1));
            variable->setInitialRate(State(0));
            variable_ = true;
        }
        reserves_ = &sibling(*owner, "reserves", "g");
    }

    void calculate(Time t, double& out) override {
        const std::size_t estimates = OstrelBase::getPredictorSize();
        const Time age = t - start_;
        if (age < firstDay) return answer(1, out);
        const double factor = computed(t, age, estimates);
        OstrelBase::clearPredictions(estimates);
        answer(factor, out);
    }

    /// Makes the step end on the latest factor: the step's rates become the slope to it, and the
    /// step is rebuilt from them, also when the stored rate already equals the slope, as it does
    /// when the factor changes evenly.
    bool postIntegrationCorrection(History<StateRate>& history) override {
        const std::size_t n = history.size();
        if (n < 2) return false;
        StateRate start = history[n - 2];
        StateRate end = history[n - 1];
        const double slope =
            (lastScale_ - start.state.value) / (history.time(n - 1) - history.time(n - 2));
        if (stepEndsOnSlope(history, slope)) return false;
        start.rate = State(slope);
        end.rate = State(slope);
        history.set(n - 2, start);
        history.set(n - 1, end);
        return true;
    }
    std::string getName() const override { return "rootGrowthScalingFactor"; }

private:
    void answer(double factor, double& out) {
        if (variable_) {
            lastScale_ = factor;
            out = 0;
        } else {
            out = factor;
        }
    }

    double computed(Time t, Time age, std::size_t estimates) {
        const double potential = potential_.rateAt(t);  // P, g C/day
        const double reserves = reserves_->valueAt(t);  // R, g: a mass set against a rate
        if (reserves > potential && age < reservePeriod) return 1;
        const double allocated = allocation_.rateAt(t);  // A, g C/day
        if (agreement * potential > std::abs(allocated - potential)) return 1;

        double secondaryCarbon = 0;  // D
        double secondaryDemand = 0;  // S
        if (secondary_ && allocated > 0) {
            secondaryDemand = secondary_->rateAt(t);
            const double limit = secondaryLimit_ ? secondaryLimit_->valueAt(age) : 1;
            double share = secondaryDemand / allocated;
            if (share > limit) {
                msg::warning(
                    "RootGrowthScaling Factor: Not enough carbon for secondary growth. "
                    "Using threshold from input files to limit secondary growth");
                share = limit;
            }
            secondaryCarbon = share * allocated;
        }
        double numerator = secondaryCarbon;
        double denominator = secondaryDemand;
        if (mode_ != Mode::secondary) {
            const double demand = potential - secondaryCarbon;  // P'
            const double carbon = allocated - secondaryCarbon;  // A'
            double majorDemand = 0;                             // M
            double majorCarbon = 0;                             // F
            if (demand > 0 && majorAxes_) {
                majorDemand = std::min(majorAxes_->rateAt(t), demand);
                if (carbon < shortOfCarbon * demand) {
                    const double k = 1 - 0.5 * (demand - majorDemand) / demand;
                    majorCarbon = std::min(majorDemand, k * carbon);
                } else if (carbon > surplusOfCarbon * demand) {
                    majorCarbon = carbon * majorDemand / demand;
                } else {
                    majorCarbon = majorDemand;
                }
            }
            if (mode_ == Mode::majorAxis) {
                numerator = majorCarbon;
                denominator = majorDemand;
            } else {
                numerator = carbon - majorCarbon;
                denominator = demand - majorDemand;
            }
        }
        if (denominator >= -nothing && denominator <= nothing) {
            if (numerator < -nothing || numerator > nothing) {
                msg::error("RootGrowthScalingFactor: carbon allocated but no potential growth");
            }
            return 1;
        }
        const double factor = numerator / denominator;
        if (std::isnan(factor)) msg::error("RootGrowthScalingFactor: scale is NaN");
        if (factor < 0) msg::error("RootGrowthScalingFactor: scale<0, negative growth");
        if (factor > warnAbove && OstrelBase::getPredictorSize() == estimates) {
            msg::warning("RootGrowthScalingFactor: result is greater than 1");
        }
        return factor;
    }

    OstrelBase& potential_;  // g C
    OstrelBase* majorAxes_;  // g C
    Mode mode_;
    OstrelBase& allocation_;                // g C
    OstrelBase* secondary_;                 // g C
    OstrelBase* secondaryLimit_ = nullptr;  // 100%
    OstrelBase* reserves_ = nullptr;        // g dry weight
    bool variable_ = false;
    const Time start_;
    double lastScale_ = 1;
};

const AutoRegister registered{
    {"rootGrowthScalingFactor", newInstantiation<RootGrowthScalingFactor>}};

}  // namespace
}  // namespace ostrel
