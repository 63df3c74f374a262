// Potential carbon sinks for growth: the carbon (g C/day) that an organ would take if carbon did
// not limit it. A potential growth rate becomes new dry matter through a density and carbon
// through the plant's carbon-to-dry-weight ratio. The objects are variables in g whose rates
// are the sinks.

#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The tissue density of a root's class, g/cm3.
OstrelBase& densityOf(OstrelBase& root) {
    const std::string type = plantType(root);
    const std::string cls = rootType(root);
    return child(plantParameters(type, cls), "density", "g/cm3");
}

/// Tip sink = pi (D/2)^2 x elongation x density x carbon ratio: a cylinder of the tip's
/// cross-section per day, as dry matter and then as carbon. Secondary growth is left out.
class RootPotentialCarbonSinkForGrowth final : public DerivativeBase {
public:
    explicit RootPotentialCarbonSinkForGrowth(OstrelDynamic* owner)
        : DerivativeBase((warnOnce(), owner)),
          growth_(tip(*owner).getChildren().get("rootPotentialLongitudinalGrowth", "na")),
          diameter_(tip(*owner).getChildren().get("rootDiameter", "cm")),
          density_(lookUpDensity(*owner)),
          carbonRatio_(child(plant(*owner), "carbonToDryWeightRatio", "100%")) {}

    void calculate(Time t, double& sink) override {
        const double density = density_.fixedValue();  // g/cm3
        const double growth = growth_.rateAt(t);       // cm/day
        const double diameter = diameter_.valueAt(t);  // cm
        const double ratio = carbonRatio_.valueAt(t);  // g C/g
        const double radius = diameter / 2;
        sink = std::numbers::pi * radius * radius * growth * density * ratio;
        if (sink < 0) msg::error("RootPotentialCarbonSinkForGrowth: negative growth");
    }
    std::string getName() const override { return "rootPotentialCarbonSinkForGrowth"; }

private:
    static void warnOnce() {
        msg::warning(
            "RootPotentialCarbonSinkForGrowth: Assuming no secondary growth for roots, "
            "use other module if you do want secondary growth");
    }
    static OstrelBase& tip(OstrelDynamic& owner) { return sibling(owner, "growthpoint"); }
    static OstrelBase& lookUpDensity(OstrelDynamic& owner) {
        plant(owner);  // belongs to a plant, or an error naming the object
        return densityOf(ancestor(owner, 1));
    }

    OstrelBase& growth_;       // cm
    OstrelBase& diameter_;     // cm
    OstrelBase& density_;      // g/cm3
    OstrelBase& carbonRatio_;  // g C/g
};

/// The sink of one root node. At the tip: the tip's cylinder as above. At a data point: half
/// the segment's surface times the diameter's growth, the radial growth of its surface.
class RootNodePotentialCarbonSinkForGrowth final : public DerivativeBase {
public:
    explicit RootNodePotentialCarbonSinkForGrowth(OstrelDynamic* owner) : DerivativeBase(owner) {
        OstrelBase* const elongation =
            optionalSibling(*owner, "rootPotentialLongitudinalGrowth", "cm");
        longitudinal_ = elongation != nullptr;
        if (longitudinal_) {
            growth_ = elongation;
            size_ = &sibling(*owner, "rootDiameter", "cm");
        } else {
            growth_ = &sibling(*owner, "rootPotentialSecondaryGrowth", "cm");
            size_ = &sibling(*owner, "rootSegmentSurfaceArea", "cm2");
        }
        plant(*owner);
        OstrelBase& root =
            rootOf(*owner, longitudinal_ ? RootPlace::tipChild : RootPlace::nodeChild);
        density_ = &densityOf(root);
        carbonRatio_ = &child(plant(*owner), "carbonToDryWeightRatio", "100%");
    }

    void calculate(Time t, double& sink) override {
        const double ratio = carbonRatio_->valueAt(t);   // g C/g
        const double density = density_->fixedValue();   // g/cm3
        const double growth = growth_->rateAt(t);        // cm/day
        const double carbonPerVolume = density * ratio;  // g C/cm3
        const double size = size_->valueAt(t);
        if (longitudinal_) {
            const double radius = size / 2;
            sink = std::numbers::pi * radius * radius * growth * carbonPerVolume;
        } else {
            sink = 0.5 * size * growth * carbonPerVolume;
        }
    }
    std::string getName() const override { return "rootNodePotentialCarbonSinkForGrowth"; }

private:
    bool longitudinal_ = false;
    OstrelBase* growth_ = nullptr;       // cm: tip length or segment diameter
    OstrelBase* size_ = nullptr;         // tip diameter (cm) or segment surface (cm2)
    OstrelBase* density_ = nullptr;      // g/cm3
    OstrelBase* carbonRatio_ = nullptr;  // g C/g
};

/// Leaf sink = leaf area growth x leaf mass per area x carbon ratio. The parameter is called
/// "specificLeafArea" but holds mass per area (g/cm2).
class LeafPotentialCarbonSinkForGrowth final : public DerivativeBase {
public:
    explicit LeafPotentialCarbonSinkForGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner), area_(leafAreaGrowth(*owner)) {
        plant(*owner);
        massPerArea_ = &shootParameter(*owner, "specificLeafArea", "g/cm2");
        const std::string own = owner->unit().element(1);
        const std::string parameter = massPerArea_->unit().element(1);
        if (own != parameter) {
            msg::error("LeafPotentialCarbonSinkForGrowth:  units differ: sink in " + own +
                       " while density in " + parameter);
        }
        carbonRatio_ = &child(plant(*owner), "carbonToDryWeightRatio", "100%");
    }

    void calculate(Time t, double& sink) override {
        const double massPerArea = massPerArea_->valueAt(t);  // g/cm2
        const double growth = area_.rateAt(t);                // cm2/day
        const double ratio = carbonRatio_->valueAt(t);        // g C/g
        sink = growth * massPerArea * ratio;
    }
    std::string getName() const override { return "leafPotentialCarbonSinkForGrowth"; }

private:
    static OstrelBase& leafAreaGrowth(OstrelDynamic& owner) {
        if (OstrelBase* const adjusted =
                optionalSibling(owner, "stressAdjustedPotentialLeafArea", "cm2")) {
            return *adjusted;
        }
        return sibling(owner, "potentialLeafArea", "cm2");
    }

    OstrelBase& area_;                   // cm2
    OstrelBase* massPerArea_ = nullptr;  // g/cm2
    OstrelBase* carbonRatio_ = nullptr;  // g C/g
};

/// Stem sink = leaf sink x (1/f - 1), f being the leaves' share of the shoot's sink.
class StemPotentialCarbonSinkForGrowth final : public DerivativeBase {
public:
    explicit StemPotentialCarbonSinkForGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner),
          leafSink_(sibling(*owner, "leafPotentialCarbonSinkForGrowth", "g")),
          leafShare_(child(resourceParameters(ancestor(*owner, 3)), "carbonAllocation2LeafsFactor",
                           "100%")) {}

    void calculate(Time t, double& sink) override {
        const double leaves = leafSink_.rateAt(t);  // g C/day
        const double share = leafShare_.valueAt(t);
        if (share == 0) {
            msg::error("StemPotentialCarbonSinkForGrowth: " + owner_->getPath() +
                       ": carbonAllocation2LeafsFactor is 0, so the stems' sink has no bound");
        }
        sink = leaves * (1 / share - 1);
    }
    std::string getName() const override { return "stemPotentialCarbonSinkForGrowth"; }

private:
    OstrelBase& leafSink_;   // g C
    OstrelBase& leafShare_;  // 100%
};

const AutoRegister registered{
    {"rootPotentialCarbonSinkForGrowth", newInstantiation<RootPotentialCarbonSinkForGrowth>},
    {"rootNodePotentialCarbonSinkForGrowth",
     newInstantiation<RootNodePotentialCarbonSinkForGrowth>},
    {"leafPotentialCarbonSinkForGrowth", newInstantiation<LeafPotentialCarbonSinkForGrowth>},
    {"stemPotentialCarbonSinkForGrowth", newInstantiation<StemPotentialCarbonSinkForGrowth>}};

}  // namespace
}  // namespace ostrel
