// Nutrient stress: factors from 0 to 1 that scale growth and cost processes.
//
// A plant keeps, per nutrient, a container named after the nutrient with its cumulative uptake
// U, its optimal and minimal contents O and M, and the stress factor (U - M) / (O - M) limited to
// 0..1. "stressFactor:impactOn:" + a process combines the nutrients' factors for that process;
// "localNutrientResponse" scales root growth by the concentration at the root tip.

#include <algorithm>
#include <string>
#include <vector>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/MathLibrary.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Below this the plant's responses are not trusted (fraction).
constexpr double severeStress = 0.001;
/// The bounds the integrated factor is steered back into.
constexpr double lowestFactor = 0.001;
constexpr double highestFactor = 0.99999;

/// A required child, looked up without a time test or unit.
OstrelBase& required(OstrelBase& parent, Name name) {
    return parent.getChildren().get(name, anyTime);
}

OstrelBase& siblingOf(OstrelDynamic& owner, const char* name) {
    return required(*owner.getParent(), Name(name));
}

/// The factor as the ratio of the uptake between the minimal and optimal contents.
class NutrientStressFactor final : public DerivativeBase {
public:
    explicit NutrientStressFactor(OstrelDynamic* owner)
        : DerivativeBase(owner),
          uptake_(siblingOf(*owner, "plantNutrientUptake")),
          optimal_(siblingOf(*owner, "plantOptimalNutrientContent")),
          minimal_(siblingOf(*owner, "plantMinimalNutrientContent")) {
        msg::warning(
            "NutrientStressFactor:: You are using the first version which is much slower. Please "
            "use .V2 which is faster and produces more or less the same results, using "
            "integration.");
    }

    void calculate(Time t, double& out) override {
        const double u = uptake_.valueAt(t);
        const double o = optimal_.valueAt(t);
        const double m = minimal_.valueAt(t);
        double s = 0;
        if (o == m) {
            s = u >= o ? 1 : 0;
        } else {
            s = (u - m) / (o - m);
        }
        if (s < severeStress) {
            msg::warning(
                "NutrientStressFactor: stress is severe, plant responses by the model may not be "
                "accurate");
            out = severeStress;
        } else if (s > 1) {
            out = 1;
        } else if (s != s) {
            msg::error("NutrientStressFactor: value is NaN");
        } else {
            out = s;
        }
    }
    std::string getName() const override { return "nutrientStressFactor"; }

private:
    OstrelBase& uptake_;
    OstrelBase& optimal_;
    OstrelBase& minimal_;
};

/// The same factor, integrated: each step carries the old value forward, and the correction
/// then sets the step's rate so that it ends on the target. When uptake outpaces the optimal
/// content's growth, only 60 % of the way is taken; a falling factor falls 1.5 times as fast. The
/// factor may overshoot its target by that 1.5, kept on purpose; the bounds correction
/// only keeps it within 0..1.
class NutrientStressFactorV2 final : public DerivativeBase {
public:
    explicit NutrientStressFactorV2(OstrelDynamic* owner)
        : DerivativeBase(owner),
          uptake_(siblingOf(*owner, "plantNutrientUptake")),
          fixation_(owner->getParent()->getChildren().existing(Name("plantNutrientFixation"))),
          optimal_(siblingOf(*owner, "plantOptimalNutrientContent")),
          minimal_(siblingOf(*owner, "plantMinimalNutrientContent")) {
        owner->setInitialValue(State(1, false));
    }

    void calculate(Time, double& rate) override {
        rate = 0;
        targetSet_ = false;
    }

    bool postIntegrationCorrection(History<StateRate>& table) override {
        const std::size_t last = table.newestIndex();
        const Time t1 = table.time(last);
        const Time t0 = table.time(last - 1);
        StateRate previous = table[last - 1];
        if (!targetSet_) {
            previous.rate.value = targetRate(t0, t1, previous.state.value);
            targetSet_ = true;
        } else {
            const double value = table[last].state.value;
            if (value < 0) {
                previous.rate.value = (lowestFactor - previous.state.value) / (t1 - t0);
            } else if (value > 1) {
                previous.rate.value = (highestFactor - previous.state.value) / (t1 - t0);
            } else {
                copyRate(table, previous);
                return false;
            }
        }
        copyRate(table, previous);
        return true;
    }

    std::string getName() const override { return "nutrientStressFactor.V2"; }

private:
    double targetRate(Time t0, Time t1, double from) {
        double u = uptake_.valueAt(t1);
        if (fixation_) {
            const double fixed = fixation_->valueAt(t1);
            u += fixed;
        }
        const double o = optimal_.valueAt(t1);
        const double m = minimal_.valueAt(t1);
        double target = 1;
        if (o - m != 0) target = std::clamp((u - m) / (o - m), 0.0, 1.0);
        double rate = (target - from) / (t1 - t0);
        if (u > 0) {
            double ur = uptake_.rateAt(t1);
            if (fixation_) {
                const double fixedRate = fixation_->rateAt(t1);
                ur += fixedRate;
            }
            const double orate = optimal_.rateAt(t1);
            if (ur > orate) {
                rate *= 0.6;
            } else if (rate < 0) {
                rate *= 1.5;
            }
        }
        return rate;
    }

    /// The previous entry's rate, also as the newest entry's.
    static void copyRate(History<StateRate>& table, const StateRate& previous) {
        const std::size_t last = table.newestIndex();
        table.set(last - 1, previous);
        StateRate newest = table[last];
        newest.rate = previous.rate;
        table.set(last, newest);
    }

    OstrelBase& uptake_;
    OstrelBase* fixation_;
    OstrelBase& optimal_;
    OstrelBase& minimal_;
    bool targetSet_ = true;
};

/// The factor of one process: the smallest of the nutrients' factors, each through its impact
/// table.
class StressFactor final : public DerivativeBase {
public:
    explicit StressFactor(OstrelDynamic* owner) : DerivativeBase(owner) {
        const std::string& name = owner->getName();
        const std::string key = name.size() > 13 ? name.substr(13) : "";
        OstrelBase& plant = *owner->getParent();
        OstrelBase* impacts = nullptr;
        if (!key.empty()) {
            const std::string type = required(plant, Name("plantType")).textAt(0);
            OstrelBase& factors = plantParameters(type, "stressImpactFactors");
            impacts = factors.getChildren().existing(Name(key));
            if (!impacts) {
                msg::warning("StressFactor: " + key +
                             " not found in stressImpactFactors for plant type " + type);
            }
        }
        std::vector<OstrelBase*> children;
        plant.getChildren().getAll(children);
        for (OstrelBase* c : children) {
            OstrelBase* const factor = c->getChildren().existing(Name("nutrientStressFactor"));
            if (!factor) continue;
            factors_.push_back(factor);
            if (impacts) {
                impacts_.push_back(&required(*impacts, Name("impactBy:" + c->getName())));
            } else {
                impacts_.push_back(nullptr);
                if (name != "stressFactor") {
                    msg::warning(
                        "StressFactor: no impact found for " + c->getName() + " and " + name, 1);
                }
            }
        }
        if (factors_.empty()) msg::warning("StressFactor: No nutrient stresses found");
    }

    void calculate(Time t, double& out) override {
        double result = 1 + 1e10 * static_cast<double>(factors_.size());
        for (std::size_t i = 0; i < factors_.size(); ++i) {
            double v = factors_[i]->valueAt(t);
            if (impacts_[i]) v = impacts_[i]->valueAt(v);
            result = std::min(result, v);
        }
        out = factors_.empty() ? 1 : result;
    }
    std::string getName() const override { return "stressFactor"; }

private:
    std::vector<OstrelBase*> factors_;
    std::vector<OstrelBase*> impacts_;  // null entries: no impact table
};

using Aggregation = double (*)(const std::vector<double>&);

Aggregation aggregationNamed(const std::string& name, const OstrelBase& owner) {
    if (name == "minimum") return vectorsMinimum;
    if (name == "average") return vectorsAverage;
    if (name == "multiplicative") return elementMultiplication;
    if (name == "maximum") return vectorsMaximum;
    if (name == "maxRelativeDeviationFromOne") return vectorsMaxRelativeDeviationFromOne;
    msg::error("LocalNutrientResponse: unknown aggregationFunction '" + name + "' for " +
               owner.getPath() +
               ". Use minimum, average, multiplicative, maximum or maxRelativeDeviationFromOne");
}

/// A multiplier at the root tip: for each nutrient, the response to the local concentration,
/// weighted by the plant's stress factor of that nutrient, (r - 1) m + 1, aggregated over the
/// nutrients.
class LocalNutrientResponse final : public DerivativeBase {
public:
    explicit LocalNutrientResponse(OstrelDynamic* owner) : DerivativeBase(owner) {
        const std::string& name = owner->getName();
        std::string key = "impactOn:";
        if (name == "multiplier") {
            key += owner->getParent()->getName();
        } else {
            key += name.size() >= 10 ? name.substr(0, name.size() - 10) : "";
        }
        OstrelBase& plantObject = plant(*owner);
        const std::string type = required(plantObject, Name("plantType")).textAt(0);
        OstrelBase* root = owner->getParent(2);
        if (root->name() == Name("growthpoint")) root = root->getParent();
        const std::string rootClass = required(*root, Name("rootType")).textAt(0);
        OstrelBase& responses = required(
            required(plantParameters(type, rootClass), Name("localResourceResponses")), Name(key));
        aggregation_ =
            aggregationNamed(required(responses, Name("aggregationFunction")).textAt(0), *owner);
        OstrelBase& multipliers =
            required(plantParameters(type, "stressImpactFactors"), Name(key + "Multiplier"));
        OstrelBase* tip = owner->getParent();
        if (tip->name() != Name("growthpoint")) tip = tip->getParent();
        if (!tip || tip->name() != Name("growthpoint")) {
            msg::error("LocalNutrientResponse: did not find the growthpoint");
        }
        std::string factorName = "nutrientConcentrationAtTheRootSurface";
        if (OstrelBase* given = owner->getChildren().existing(Name("nameFactor"))) {
            factorName = given->textAt(0);
        }
        std::vector<OstrelBase*> children;
        tip->getChildren().getAll(children);
        for (OstrelBase* c : children) {
            OstrelBase* const local = c->getChildren().existing(Name(factorName));
            if (!local) continue;
            msg::warning("LocalNutrientResponse:'" + factorName + "' found for '" + c->getName() +
                         "'.");
            const std::string n = c->getName();
            // Looked up in this order, so that the first missing one is the one reported.
            OstrelBase& stress =
                required(required(plantObject, Name(n)), Name("nutrientStressFactor"));
            OstrelBase& response = required(responses, Name("impactBy:" + n));
            OstrelBase& multiplier = required(multipliers, Name("impactBy:" + n));
            local_.push_back(local);
            response_.push_back(&response);
            stress_.push_back(&stress);
            multiplier_.push_back(&multiplier);
        }
        if (local_.empty()) {
            msg::warning("LocalNutrientResponse:'" + factorName + "' not found for any nutrient.");
        }
    }

    void calculate(Time t, double& out) override {
        if (local_.empty()) {
            out = 1;
            return;
        }
        const Coordinate position = owner_->absolutePositionAt(t);
        calculate(t, position, out);
    }

    void calculate(Time t, const Coordinate& position, double& out) override {
        if (local_.empty()) {
            out = 1;
            return;
        }
        std::vector<double>& responses = responses_;
        responses.clear();
        for (std::size_t i = 0; i < local_.size(); ++i) {
            double c = 0;
            local_[i]->get(t, position, c);
            const double r = response_[i]->valueAt(c);
            const double f = stress_[i]->valueAt(t);
            const double m = multiplier_[i]->valueAt(f);
            responses.push_back((r - 1) * m + 1);
        }
        out = responses.size() == 1 ? responses[0] : aggregation_(responses);
    }
    std::string getName() const override { return "localNutrientResponse"; }

private:
    std::vector<OstrelBase*> local_, response_, stress_, multiplier_;
    Aggregation aggregation_ = nullptr;
    std::vector<double> responses_;
};

/// The value that the same-named object below the root's tip had when the owner was made.
class BFMmemory final : public DerivativeBase {
public:
    explicit BFMmemory(OstrelDynamic* owner) : DerivativeBase(owner), value_(remembered(*owner)) {}
    void calculate(Time, double& out) override { out = value_; }
    std::string getName() const override { return "BFMmemory"; }

private:
    static double remembered(OstrelDynamic& owner) {
        OstrelBase* const root = owner.getParent(3);
        if (!root) msg::error("BFMmemory: " + owner.getPath() + " sits below no root");
        OstrelBase& tip = required(*root, Name("growthpoint"));
        return required(tip, owner.name()).valueAt(owner.getStartTime());
    }
    const double value_;
};

const AutoRegister registered{{"nutrientStressFactor", newInstantiation<NutrientStressFactor>},
                              {"nutrientStressFactor.V2", newInstantiation<NutrientStressFactorV2>},
                              {"stressFactor", newInstantiation<StressFactor>},
                              {"localNutrientResponse", newInstantiation<LocalNutrientResponse>},
                              {"BFMmemory", newInstantiation<BFMmemory>}};

}  // namespace
}  // namespace ostrel
