// Hydraulic conductances of root segments (cm3/day/hPa) for the root hydraulic network, from
// specific conductivities per cm2 of root surface or per cm of root length, and the whole root
// system's conductance, a diagnostic.

#include <cctype>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/Prefetch.h"

namespace ostrel {
namespace {

/// "rootSegmentRadialHydraulicConductivity" names "radialHydraulicConductivity".
std::string specificName(const std::string& owner) {
    std::string name = owner.size() > 11 ? owner.substr(11) : std::string();
    if (!name.empty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

/// A segment's lateral (axial) conductance k / l, or its radial conductance k S, by the owner's
/// name; the specific conductivity's unit chooses the geometry. The radial one is reduced where
/// the root class has a reduction for cortical senescence.
class LateralHydraulicConductivity final : public DerivativeBase {
public:
    explicit LateralHydraulicConductivity(OstrelDynamic* owner)
        : DerivativeBase(owner),
          specific_(sibling(*owner, Name(specificName(owner->getName())))),
          lateral_(kind(specific_.getName())),
          geometry_(geometry(*owner, specific_)),
          reduction_(lateral_ ? nullptr : reductionTable(*owner)),
          stage_(reduction_ ? &sibling(*owner, "rootCorticalSenescenceStage") : nullptr) {
        if (reduction_) {
            msg::warning(
                "HydraulicConductivity: simulating effects of RCS on radial hydraulic "
                "conductivity");
        }
    }

    void calculate(Time t, double& conductance) override {
        // The specific conductivity lies elsewhere in memory: loaded while the geometry is read.
        prefetchObject(&specific_);
        const double g = geometry_.valueAt(t);
        const double k = specific_.valueAt(t);
        if (lateral_) {
            conductance = k / (g > 1e-9 ? g : 1e-9);
        } else {
            conductance = k * g;
        }
        if (reduction_) {
            const double stage = stage_->valueAt(t);
            const double r = reduction_->valueAt(stage);
            conductance *= 1 - r;
        }
    }
    std::string getName() const override { return "hydraulicConductivity"; }

private:
    static bool kind(const std::string& name) {
        if (name == "lateralHydraulicConductivity") return true;
        if (name == "radialHydraulicConductivity") return false;
        msg::error("HydraulicConductivity: unkown type " + name);
    }
    /// The root class's optional reduction; an object outside any plant is an error naming it.
    static OstrelBase* reductionTable(OstrelDynamic& owner) {
        plant(owner);
        return optionalRootParameter(
            rootOf(owner, RootPlace::nodeChild),
            "reductionInRadialHydraulicConductivityDueToCorticalSenescence");
    }
    static OstrelBase& geometry(OstrelDynamic& owner, OstrelBase& specific) {
        const std::string& unit = specific.unit().name.text();
        if (unit == "cm/day/hPa") return sibling(owner, "rootSegmentSurfaceArea");
        if (unit == "cm4/day/hPa") return sibling(owner, "rootSegmentLength");
        msg::error("LateralHydraulicConductivity: unknown unit for " + specific.getName() +
                   " use cm4/day/hpa or cm/day/hpa");
    }

    OstrelBase& specific_;  // cm/day/hPa or cm4/day/hPa
    const bool lateral_;
    OstrelBase& geometry_;   // cm2 or cm
    OstrelBase* reduction_;  // fraction over senescence stage
    OstrelBase* stage_;
};

/// The root system's conductance: uptake over the collar's suction and the root system's size.
class HydraulicConductivityRootSystem final : public DerivativeBase {
public:
    explicit HydraulicConductivityRootSystem(OstrelDynamic* owner)
        : DerivativeBase(owner),
          size_(sizeMeasure(*owner)),
          collar_(sibling(*owner, "waterPotentialAtTheCollar", Unit("hPa"))),
          uptake_(sibling(*owner, "rootWaterUptake", Unit("cm3"))) {}

    void calculate(Time t, double& conductance) override {
        const double size = size_.valueAt(t);
        if (!(size > 0)) {
            conductance = 0;
            return;
        }
        const double psi = collar_.valueAt(t);
        const double uptake = uptake_.rateAt(t);
        // Without demand the network leaves the collar at 0: no flow, no conductance to tell.
        conductance = psi == 0 ? 0 : (uptake / size) / (-psi);
    }
    std::string getName() const override { return "hydraulicConductivityRootSystem"; }

private:
    static OstrelBase& sizeMeasure(OstrelDynamic& owner) {
        const std::string& unit = owner.unit().name.text();
        if (unit == "cm3/day/g/hPa") return sibling(owner, "rootDryWeight", Unit("g"));
        if (unit == "cm3/day/cm2/hPa") return sibling(owner, "rootSurfaceArea", Unit("cm2"));
        if (unit == "cm3/day/cm3/hPa") return sibling(owner, "rootVolume", Unit("cm3"));
        msg::error("HydraulicConductivityRootSystem: unknown unit " + unit + " for " +
                   owner.getName() + " use cm3/day/g/hPa, cm3/day/cm3/hPa or cm3/day/cm2/hPa");
    }

    OstrelBase& size_;    // g, cm2 or cm3
    OstrelBase& collar_;  // hPa
    OstrelBase& uptake_;  // cm3, rate cm3/day
};

const AutoRegister registered{
    {"hydraulicConductivity", newInstantiation<LateralHydraulicConductivity>},
    {"hydraulicConductivityRootSystem", newInstantiation<HydraulicConductivityRootSystem>}};

}  // namespace
}  // namespace ostrel
