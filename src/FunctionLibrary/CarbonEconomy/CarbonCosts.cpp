// Carbon that a plant spends besides respiration (g C/day): root exudation per segment,
// fixing nitrogen, taking up nitrate, and a sum of any such objects for the plant's total.

#include <algorithm>
#include <string>
#include <vector>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// Exudation of one segment = size x relative cost (read at the segment's age), the size being
/// dry weight, length or surface by the parameter's unit. Chained along the root for totals.
class CarbonCostOfExudates final : public TotalBase {
public:
    // The unit of the cost parameter decides which size of the segment is read, so the parameter
    // is looked up before the size. Without the parameter both pointers stay null and the object
    // yields 0.
    explicit CarbonCostOfExudates(OstrelDynamic* owner) : TotalBase(owner) {
        const Unit& unit = owner->unit();
        if (!(unit == Unit("g")) && !(unit == Unit("g/day"))) {
            msg::error("CarbonCostOfExudates: unit should be in g or g/day");
        }
        OstrelBase& section = rootParameters(rootOf(*owner, RootPlace::nodeChild));
        relative_ = section.getChildren().existing("relativeCarbonCostOfExudation");
        if (!relative_) {
            msg::warning(
                "CarbonCostOfExudates: parameter relativeCarbonCostOfExudation missing "
                "in root parameter section. No exudates simulated.");
        } else {
            // The size must cancel the parameter's denominator so that the product comes out in
            // g/day: 0.5 cm2 at 0.02 g/cm2/day costs 0.01 g/day. Since any other unit is an error,
            // size_ is set whenever relative_ is.
            const Unit& rate = relative_->unit();
            if (rate == Unit("g/g/day")) {
                size_ = &sibling(*owner, "rootSegmentDryWeight", "g");
            } else if (rate == Unit("g/cm/day")) {
                size_ = &sibling(*owner, "rootSegmentLength", "cm");
            } else if (rate == Unit("g/cm2/day")) {
                size_ = &sibling(*owner, "rootSegmentSurfaceArea", "cm2");
            } else {
                msg::error(
                    "CarbonCostOfExudates: unsupported unit for parameter "
                    "relativeCarbonCostOfExudation. Use: g/g/day or g/cm/day or "
                    "g/cm2/day");
            }
        }
        // The stress factor is optional; null leaves the cost unscaled.
        stress_ =
            optionalPlantChild(*owner, "stressFactor:impactOn:rootSegmentCarbonCostOfExudates");
    }

    void calculate(Time t, double& cost) override {
        cost = 0;
        // This return also guards size_, which is null when the parameter is missing.
        if (!relative_) return;
        const double size = size_->valueAt(t);
        // The parameter is a function of age, not of simulation time: for an owner that starts at
        // day 12, a call at t = 15 reads it at 3. The size above and the stress below are read at
        // t itself.
        const double relative = relative_->valueAt(t - owner_->getStartTime());
        cost = size * relative;
        if (stress_) {
            const double stress = stress_->valueAt(t);
            cost *= stress;
        }
    }
    std::string getName() const override { return "carbonCostOfExudates"; }

private:
    OstrelBase* relative_ = nullptr;  // g/g/day, g/cm/day or g/cm2/day
    OstrelBase* size_ = nullptr;      // g, cm or cm2
    OstrelBase* stress_ = nullptr;
};

/// Fixation cost = the plant's nitrogen fixation rate x the cost per unit fixed.
class CarbonCostOfBiologicalNitrogenFixation final : public DerivativeBase {
public:
    explicit CarbonCostOfBiologicalNitrogenFixation(OstrelDynamic* owner) : DerivativeBase(owner) {
        // Fixation hangs below the optional nitrate object, so fixation_ stays null when either of
        // the two is absent.
        if (OstrelBase* const nitrate = optionalSibling(*owner, "nitrate")) {
            fixation_ = nitrate->getChildren().existing("plantNutrientFixation");
        }
        Database& resources = resourceParameters(ancestor(*owner, 1)).getChildren();
        cost_ = resources.existing("carbonCostOfBiologicalNitrogenFixation");
        // A second spelling of the parameter is accepted; the first wins if both are present.
        if (!cost_) cost_ = resources.existing("carbonCostOfBiologcialNitrogenFixation");
        // Only a cost without a fixation to apply it to is worth a warning. With no cost parameter
        // the object silently yields 0.
        if (cost_ && !fixation_) {
            msg::warning(
                "CarbonCostOfBiologicalNitrogenFixation: cost not simulated for "
                "nitrogen fixation is not simulated");
        }
        active_ = cost_ && fixation_;
    }

    void calculate(Time t, double& cost) override {
        cost = 0;
        if (!active_) return;
        // The fixation object is asked for its rate, the cost for its value: amount fixed per day
        // times carbon per amount.
        const double fixation = fixation_->rateAt(t);
        const double perUnit = cost_->valueAt(t);
        cost = fixation * perUnit;
    }
    std::string getName() const override { return "carbonCostOfBiologicalNitrogenFixation"; }

private:
    OstrelBase* fixation_ = nullptr;
    OstrelBase* cost_ = nullptr;
    bool active_ = false;
};

/// Uptake cost = min(uptake rate, growth of the optimal content) x cost per unit: uptake beyond
/// what the plant needs costs nothing.
class CarbonCostOfNutrientUptake final : public DerivativeBase {
public:
    explicit CarbonCostOfNutrientUptake(OstrelDynamic* owner) : DerivativeBase(owner) {
        OstrelBase* const nitrate = optionalSibling(*owner, "nitrate");
        if (nitrate) optimal_ = nitrate->getChildren().existing("plantOptimalNutrientContent");
        if (!optimal_) {
            msg::warning(
                "CarbonCostOfNutrientUptake: cost not simulated for nitrate uptake is "
                "not simulated");
            // Leaving here keeps cost_ null, which is harmless because calculate tests optimal_
            // first. Past this point nitrate is known to be non-null, as optimal_ was found
            // through it.
            return;
        }
        uptake_ = nitrate->getChildren().existing("plantNutrientUptake");
        OstrelBase& plantObject = ancestor(*owner, 1);
        // The cost's unit follows from the other two, so that amount times cost lands in the
        // owner's unit: an owner in g and a content in umol ask for g/umol.
        const Unit costUnit = owner->unit() / optimal_->unit();
        cost_ = &child(resourceParameters(plantObject), "carbonCostOfNitrateUptake", costUnit);
    }

    void calculate(Time t, double& cost) override {
        cost = 0;
        if (!optimal_) return;
        const double need = optimal_->rateAt(t);
        // Without an uptake object the plant is charged as if it took up exactly its need. With
        // one, the smaller rate counts: for a need of 3, an uptake of 5 is charged as 3 and an
        // uptake of 2 as 2.
        double taken = need;
        if (uptake_) {
            const double uptake = uptake_->rateAt(t);
            taken = std::min(uptake, need);
        }
        const double perUnit = cost_->valueAt(t);
        cost = taken * perUnit;
    }
    std::string getName() const override { return "carbonCostOfNutrientUptake"; }

private:
    OstrelBase* optimal_ = nullptr;
    OstrelBase* uptake_ = nullptr;
    OstrelBase* cost_ = nullptr;
};

/// The sum of the objects listed in the child "paths" (";" between entries, paths from the
/// owner's parent): of their rates for a variable owner, of their values otherwise.
class SumCarbonCosts final : public DerivativeBase {
public:
    explicit SumCarbonCosts(OstrelDynamic* owner) : DerivativeBase(owner) {
        std::string paths;
        child(*owner, "paths").get(paths);
        Database& siblings = ancestor(*owner, 1).getChildren();
        // The loop has no step of its own; nextWord moves position past each entry.
        for (std::size_t position = 0; position < paths.size();) {
            const std::string entry = nextWord(paths, position, ';');
            OstrelBase* const found = siblings.existingPath(entry, anyTime);
            if (!found) {
                msg::warning("SumCarbonCosts: Did not find " + entry +
                             ". And thus not including it in the costs.");
                // An entry that is not found is dropped with a warning, so the sum runs over the
                // rest.
                continue;
            }
            // The owner's value comes from calculate, which asks every term, so the owner must not
            // become one of them.
            if (found == owner) {
                msg::error("SumCarbonCosts: " + owner->getPath() +
                           " lists itself and would ask itself for its value without end");
            }
            // Repeated entries are not merged: a path listed twice counts twice.
            terms_.push_back(found);
        }
        // Fixed once here, the choice applies to all terms, so rates and values are never mixed in
        // one sum.
        variable_ = owner->getType() == "OstrelVariable";
    }

    void calculate(Time t, double& sum) override {
        // With an empty list the result stays 0.
        sum = 0;
        for (OstrelBase* term : terms_) {
            const double part = variable_ ? term->rateAt(t) : term->valueAt(t);
            sum += part;
        }
    }
    std::string getName() const override { return "sum"; }

private:
    // Pointers to objects found in the tree, in the order of the list; none is null.
    std::vector<OstrelBase*> terms_;
    bool variable_ = false;
};

// Each key repeats what the class returns from getName, so the two have to be changed together.
const AutoRegister registered{
    {"carbonCostOfExudates", newInstantiation<CarbonCostOfExudates>},
    {"carbonCostOfBiologicalNitrogenFixation",
     newInstantiation<CarbonCostOfBiologicalNitrogenFixation>},
    {"carbonCostOfNutrientUptake", newInstantiation<CarbonCostOfNutrientUptake>},
    {"sum", newInstantiation<SumCarbonCosts>}};

}  // namespace
}  // namespace ostrel
