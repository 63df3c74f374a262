// A plant's stores, variables in g directly below the plant. The seed reserve (g dry weight)
// starts at "seedSize" and is spent either by first-order decay or as fast as the plant's
// demand exceeds its photosynthesis; the carbon store (g C) takes up the surplus of income over
// growth and costs and gives back at most half its content per day.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

OstrelBase* rootCosts(OstrelBase& owner) {
    if (OstrelBase* const costs = optionalSibling(owner, "rootCarbonCosts", "g")) return costs;
    return optionalSibling(owner, "rootCarbonCostOfExudates", "g");
}

State seedSize(OstrelBase& resources) {
    double size = 0;
    child(resources, "seedSize", "g").get(size);
    return State(size);
}

/// Seed reserve rate = -r(age) x v. A remainder below 1e-5 g goes within one longest step; an
/// empty store is integrated in the longest steps.
class Reserves final : public DerivativeBase {
public:
    explicit Reserves(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("g")), owner)),
          start_(owner->getStartTime()),
          resources_(resourceParameters(ancestor(*owner, 1))),
          allocationRate_(child(resources_, "reserveAllocationRate")) {
        // The owner is in its first integration: its history holds only the start entry.
        owner->setInitialValue(seedSize(resources_));
    }

    void calculate(Time t, double& rate) override {
        constexpr double remainder = 1e-5;  // g
        const double v = owner_->valueAt(t);
        if (v == 0) {
            rate = 0;
            owner_->minTimeStep() = owner_->maxTimeStep();
            return;
        }
        if (v < remainder) {
            owner_->preferedTimeStep() = owner_->maxTimeStep();
            rate = -v / owner_->maxTimeStep();
            return;
        }
        const double relative = allocationRate_.valueAt(t - start_);  // per day
        rate = -relative * v;
    }
    std::string getName() const override { return "reserves"; }

private:
    const Time start_;
    OstrelBase& resources_;
    OstrelBase& allocationRate_;
};

/// Seed reserve rate = -(demand not met by photosynthesis) / carbon ratio, at most what is left;
/// the reserve expires after "seedReserveDuration" days (12 by default) or when used up.
class ReservesSinkBased final : public DerivativeBase {
public:
    explicit ReservesSinkBased(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("g")), owner)),
          resources_(resourceParameters(ancestor(*owner, 1))),
          potentialSink_(sibling(*owner, "plantPotentialCarbonSinkForGrowth", "g")),
          respiration_(optionalSibling(*owner, "plantRespiration", "g")),
          photosynthesis_(child(shootOf(ancestor(*owner, 1)), "photosynthesis", "g")),
          costs_(rootCosts(*owner)) {
        owner->maxTimeStep() = 1.0;
        owner->setInitialValue(seedSize(resources_));
        if (OstrelBase* const duration =
                resources_.getChildren().existing("seedReserveDuration", "day")) {
            duration->get(duration_);
        }
        carbonRatio_ = &sibling(*owner, "carbonToDryWeightRatio", "100%");
    }

    void calculate(Time t, double& rate) override {
        rate = 0;
        if (expired_) return;
        const Time age = t - owner_->getStartTime();
        const double v = owner_->valueAt(t);
        if (age > duration_) {
            if (v > 0.05 * largest_) {
                msg::warning("ReservesSinkBased: Expiring seed reserves at " +
                             convertToString(duration_) + " d.a.g. with " +
                             convertToString(100 * v / largest_) + "% of the initial " +
                             convertToString(largest_) + "g left.");
            }
            expired_ = true;
            return;
        }
        if (v > largest_) largest_ = v;
        if (v <= 1e-6) {
            if (v < -0.001) msg::error("ReservesSinkBased: Seed reserves got smaller than zero");
            expired_ = true;
            return;
        }
        if (v < 1e-4) {
            rate = -v;
            return;
        }
        const double potential = potentialSink_.rateAt(t);
        const double photosynthesis = photosynthesis_.rateAt(t);
        double demand = potential - photosynthesis;
        if (respiration_) demand += respiration_->rateAt(t);
        if (costs_) demand += costs_->rateAt(t);
        const double ratio = carbonRatio_->valueAt(t);
        if (ratio == 0) {
            msg::error("ReservesSinkBased: " + owner_->getPath() +
                       ": carbonToDryWeightRatio is 0, carbon demand cannot be met from dry "
                       "weight");
        }
        const double dryWeight = demand / ratio;  // g/day
        if (dryWeight < 0) {
            rate = 0;
        } else if (dryWeight > v) {
            rate = -v;
        } else {
            rate = -dryWeight;
        }
    }
    std::string getName() const override { return "reservesSinkBased"; }

private:
    OstrelBase& resources_;
    OstrelBase& potentialSink_;   // g C
    OstrelBase* respiration_;     // g C
    OstrelBase& photosynthesis_;  // g C
    OstrelBase* costs_;           // g C
    OstrelBase* carbonRatio_ = nullptr;
    double duration_ = 12;  // day
    double largest_ = -1;   // g
    bool expired_ = false;
};

/// Carbon store rate = income - potential growth - respiration - root costs; a deficit is drawn
/// at most at half the content per day. The store must be a variable: its own value is read.
class CarbonReserves final : public DerivativeBase {
public:
    explicit CarbonReserves(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("g")), owner)),
          potentialSink_(sibling(*owner, "plantPotentialCarbonSinkForGrowth", "g")),
          income_(sibling(*owner, "plantCarbonIncome", "g")),
          respiration_(optionalSibling(*owner, "plantRespiration", "g")),
          costs_(rootCosts(*owner)) {
        if (owner->getType() != "OstrelVariable") {
            msg::error("CarbonReserves: " + owner->getPath() + " is a " + owner->getType() +
                       ", but the carbon store must be an OstrelVariable: it reads its own "
                       "content");
        }
    }

    void calculate(Time t, double& rate) override {
        const double income = income_.rateAt(t);
        const double potential = potentialSink_.rateAt(t);
        rate = income - potential;
        if (respiration_) rate -= respiration_->rateAt(t);
        if (costs_) rate -= costs_->rateAt(t);
        if (rate < 0) {
            const double content = owner_->valueAt(t);
            if (-0.5 * content > rate) rate = -0.5 * content;
        }
    }
    std::string getName() const override { return "carbonReserves"; }

private:
    OstrelBase& potentialSink_;  // g C
    OstrelBase& income_;         // g C
    OstrelBase* respiration_;    // g C
    OstrelBase* costs_;          // g C
};

const AutoRegister registered{{"reserves", newInstantiation<Reserves>},
                              {"reservesSinkBased", newInstantiation<ReservesSinkBased>},
                              {"carbonReserves", newInstantiation<CarbonReserves>}};

}  // namespace
}  // namespace ostrel
