// Nutrient uptake of a root segment by Michaelis-Menten kinetics on the concentration at the
// root surface, which the soil model writes:
//
//     F = S Imax (Cs - Cmin) / (Cs - Cmin + Km),  S = pi D (+ the root hairs' surface)
//
// per cm of root per day, and never more than twice the solute in the water at the surface.
// The owner is the uptake in a nutrient's container below a root node; "umol" makes the rate per
// segment, "umol/cm" per cm of root.

#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr double pi = std::numbers::pi;

OstrelBase& nodeOf(const OstrelDynamic& owner) { return *owner.getParent(2); }

OstrelBase* segmentLengthFor(OstrelDynamic& owner) {
    const Name unit = owner.unit().name;
    if (unit == Name("umol"))
        return &child(nodeOf(owner), Name("rootSegmentLength"), centimetres());
    if (unit == Name("umol/cm")) return nullptr;
    msg::error("MichaelisMenten: unknown unit " + owner.unit().name.text() +
               ". Expected umol or umol/cm");
}

OstrelBase* hairSurfaceOf(OstrelDynamic& owner) {
    OstrelBase* const found =
        nodeOf(owner).getChildren().existing(Name("rootHairSurfaceArea"), Unit("cm2/cm"));
    if (!found) {
        msg::warning(
            "MichaelisMenten: no roothairs found. Using root surface area without that of root "
            "hairs");
    }
    return found;
}

class MichaelisMenten final : public TotalBaseLabeled {
public:
    explicit MichaelisMenten(OstrelDynamic* owner)
        : TotalBaseLabeled(owner),
          diameter_(child(nodeOf(*owner), Name("rootDiameter"), centimetres())),
          segmentLength_(segmentLengthFor(*owner)),
          imax_(&sibling(*owner, Name("Imax"), Unit("umol/cm2/day"))),
          km_(sibling(*owner, Name("Km"), Unit("umol/ml"))),
          cmin_(sibling(*owner, Name("Cmin"), Unit("umol/ml"))),
          surface_(
              sibling(*owner, Name("nutrientConcentrationAtTheRootSurface"), Unit("umol/cm3"))),
          waterContent_(nodeOf(*owner).getChildren().existing(
              Name("volumetricWaterContentAtTheRootSurface"), Unit("cm3/cm3"))),
          hairSurface_(hairSurfaceOf(*owner)) {
        // The root's first node takes nothing up: kept on purpose.
        if (nodeOf(*owner).name() == Name("dataPoint00000")) imax_ = nullptr;
    }

    void calculate(Time t, double& rate) override {
        rate = 0;
        if (!imax_) return;
        const double cs = surface_.valueAt(t);
        const double cmin = cmin_.valueAt(t);
        const double d = cs - cmin;
        double flux = 0;
        if (d > 0) flux = fluxAt(t, cs, d);
        if (segmentLength_) {
            const double length = segmentLength_->valueAt(t);
            rate = flux * length;
        } else {
            rate = flux;
        }
        if (rate < 0) msg::error("MichealisMenten: negative results for nutrient uptake");
    }

    std::string getName() const override { return "michaelis_menten_nutrient_uptake"; }

private:
    /// The influx per cm of root (umol/cm/day) above Cmin by d.
    double fluxAt(Time t, double cs, double d) {
        const double diameter = diameter_.valueAt(t);
        double s = pi * diameter;
        if (hairSurface_) {
            const double hairs = hairSurface_->valueAt(t);
            s += hairs;
        }
        const double imax = imax_->valueAt(t);
        const double km = km_.valueAt(t);
        double flux = s * imax * d / (d + km);
        if (flux != flux) {
            msg::error("MichaelisMenten: Fluxdensity is not a number. Debugging info: " +
                       convertToString(s) + " " + convertToString(imax) + " " + convertToString(d) +
                       " " + convertToString(km));
        }
        if (waterContent_ && flux > 0) {
            const double theta = waterContent_->valueAt(t);
            if (theta > 0 && flux > 2 * theta * cs) flux = 2 * theta * cs;
        }
        return flux;
    }

    OstrelBase& diameter_;       // cm
    OstrelBase* segmentLength_;  // cm; null for a rate per cm
    OstrelBase* imax_;           // umol/cm2/day; null at the first node
    OstrelBase& km_;             // umol/ml
    OstrelBase& cmin_;           // umol/ml
    OstrelBase& surface_;        // umol/cm3
    OstrelBase* waterContent_;   // cm3/cm3, or null
    OstrelBase* hairSurface_;    // cm2/cm, or null
};

const AutoRegister registered{
    {"michaelis_menten_nutrient_uptake", newInstantiation<MichaelisMenten>}};

}  // namespace
}  // namespace ostrel
