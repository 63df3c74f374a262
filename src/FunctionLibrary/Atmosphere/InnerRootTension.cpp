// Root water uptake driven by an inner root tension: each segment takes up
// (H - T) Kr S, the difference between the soil's head at its surface and the plant's tension,
// times its radial conductivity and surface; the plant searches the tension at which its roots
// together take up 1 to 5 % more than it transpires. Heads in cm count as hPa (1 cm of water is
// 0.98 hPa), as the conductivities were calibrated that way.

#include <cmath>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Heads below this mark a node outside the soil (the soil model writes -1e8 cm).
constexpr double outsideSoil = -1e7;
/// The driest tension searched, cm.
constexpr double driestTension = -20000;

/// One segment's uptake at the plant's tension; nothing until the segment has xylem, L0 / v
/// days after its node appeared.
class WaterUptakeInnerRootTension final : public DerivativeBase {
public:
    explicit WaterUptakeInnerRootTension(OstrelDynamic* owner)
        : DerivativeBase(owner),
          segmentLength_(lengthIfPerCm(*owner)),
          surface_(sibling(*owner, "rootSegmentSurfaceArea")),
          radial_(sibling(*owner, "radialHydraulicConductivity", Unit("cm/day/hPa"))),
          head_(sibling(*owner, "hydraulicHeadAtRootSurface", Unit("cm"))),
          tension_(sibling(*owner, "innerRootTension", Unit("cm"))) {}

    void calculate(Time t, double& uptake) override {
        uptake = 0;
        const Time start = owner_->getStartTime();
        if (!(t > start + owner_->preferedTimeStep())) return;
        if (delay_ < 0) {
            const double tipZone = sibling(*owner_, "lengthRootTipWithoutXylemVessels").valueAt(t);
            OstrelBase& tip = child(rootOf(*owner_, RootPlace::nodeChild), "growthpoint");
            const double elongation = child(tip, "rootLongitudinalGrowth").rateAt(start);
            delay_ = tipZone / elongation;
        }
        if (!(t > start + delay_)) return;
        const double head = head_.valueAt(t);
        if (head < outsideSoil) return;
        const double tension = tension_.valueAt(t);
        const double kr = radial_.valueAt(t - delay_);
        const double surface = surface_.valueAt(t);
        uptake = (head - tension) * kr * surface;
        if (segmentLength_) {
            const double length = segmentLength_->valueAt(t);
            uptake = length > 0 ? uptake / length : 0;
        }
        if (std::isnan(uptake)) msg::error("WaterUptakeInnerRootTension: value is nan");
    }
    std::string getName() const override { return "waterUptakeInnerRootTension"; }

private:
    static OstrelBase* lengthIfPerCm(OstrelDynamic& owner) {
        const std::string& unit = owner.unit().name.text();
        if (unit == "cm3") return nullptr;
        if (unit == "cm3/cm") return &sibling(owner, "rootSegmentLength", Unit("cm"));
        msg::error("WaterUptakeInnerRootTension: expected unit cm3");
    }

    OstrelBase* segmentLength_;  // cm, per-cm form only
    OstrelBase& surface_;        // cm2
    OstrelBase& radial_;         // cm/day/hPa
    OstrelBase& head_;           // cm
    OstrelBase& tension_;        // cm
    double delay_ = -1;          // days from the node's start to functional xylem
};

/// The plant's inner root tension (cm), found by a bracketing search. Runs under
/// "iterativeSolver": `h` arrives holding the prediction that the segments read while the
/// search runs, so every change to `h` is seen by the next request for the plant's uptake.
class InnerRootTensionBase final : public DerivativeBase {
public:
    explicit InnerRootTensionBase(OstrelDynamic* owner)
        : DerivativeBase(avoidingLoops(owner)),
          transpiration_(child(child(child(*owner->getParent(), "plantPosition"), "shoot"),
                               "potentialTranspiration", Unit("cm3"))),
          uptake_(child(*owner->getParent(), "rootPotentialWaterUptake", Unit("cm3"))) {}

    void calculate(Time t, double& h) override {
        const std::size_t p0 = OstrelBase::getPredictorSize();
        const double tp = transpiration_.rateAt(t);
        if (!(tp > 0)) {
            h = 0;
        } else {
            // A prediction may lie outside the searched range; from a positive start the
            // bounds, which are positive while unknown, would never be found.
            if (!(h >= driestTension)) h = driestTension;
            if (h > 0) h = 0;
            search(t, tp, h);
        }
        OstrelBase::clearPredictions(p0);
        keep();
        msg::warning(
            "Innerroot tension base: check this code and see if it still works as expected");
        if (std::isnan(h)) msg::error("InnerRootTensionBase: value is nan");
    }
    std::string getName() const override { return "innerRootTensionBase"; }

private:
    static OstrelDynamic* avoidingLoops(OstrelDynamic* owner) {
        owner->avoidPredictorCorrectedLoops();
        msg::warning("Avoid loops does not work on things not being integrated. Study this..");
        owner->checkUnit(Unit("cm"));
        return owner;
    }
    void keep() {
        bool flag = false;
        owner_->keepEstimate(flag);
    }

    void search(Time t, double tp, double& h) {
        double lo = 1;  // positive: not found yet
        double hi = 1;
        for (int k = 1; k <= 50; ++k) {
            const std::size_t before = OstrelBase::getPredictorSize();
            const double u = uptake_.rateAt(t);
            if (OstrelBase::getPredictorSize() == before) {
                msg::warning(
                    "InnerRootTensionBase: not getting an estimate for uptake, while predictor is "
                    "set");
                return;
            }
            const bool tooHigh = 0.95 * u > tp;
            const bool tooLow = tp > 0.99 * u;
            if (!tooHigh && !tooLow) return;
            if (lo <= 0 && hi <= 0) {
                if (tooHigh) {
                    lo = h;
                    h = (h + hi) / 2;
                } else {
                    hi = h;
                    h = (lo + h) / 2;
                }
                if (lo >= hi) {
                    msg::warning("InnerRootTensionBase: minh>=maxh, no consistent results?");
                    return;
                }
            } else if (tooHigh) {
                lo = h;
                if (hi <= 0 && hi > h) {
                    h = (h + hi) / 2;
                } else if (k > 3 || h >= -200) {
                    h = 0;
                } else if (tp > 0.8 * u) {
                    h = 0.8 * h;
                } else {
                    h = 0.5 * h;
                }
            } else {
                const double old = h;
                hi = h;
                // An unknown lower bound is +1, so this also bisects towards +1 from a
                // positive start; the clamp on entry keeps h out of there.
                if (h >= lo) {
                    h = (lo + h) / 2;
                } else if (k > 3) {
                    h = driestTension;
                } else if (h > -15000 && tp < 1.2 * u) {
                    h = 1.2 * h;
                } else if (h > -10000) {
                    h = (h + driestTension) / 2;
                } else {
                    h = driestTension;
                }
                if (old == driestTension) {
                    msg::warning("InnerRootTensionBase: Simulating drought");
                    return;
                }
            }
            keep();
        }
        msg::warning(
            "InnerRootTensionBase:: could not solve within 50 iteration, continuing with imprecise "
            "results");
    }

    OstrelBase& transpiration_;  // cm3, rate cm3/day
    OstrelBase& uptake_;         // cm3, rate cm3/day: the sum of the segments' uptakes
};

/// Hands the plant's tension to a node.
class InnerRootTension final : public DerivativeBase {
public:
    explicit InnerRootTension(OstrelDynamic* owner)
        : DerivativeBase(owner),
          base_((owner->checkUnit(Unit("cm")),
                 child(plant(*owner), "innerRootTensionBase", Unit("cm")))) {}

    void calculate(Time t, double& tension) override { tension = base_.valueAt(t); }
    std::string getName() const override { return "innerRootTension"; }

private:
    OstrelBase& base_;  // cm
};

const AutoRegister registered{
    {"waterUptakeInnerRootTension", newInstantiation<WaterUptakeInnerRootTension>},
    {"innerRootTensionBase", newInstantiation<InnerRootTensionBase>},
    {"innerRootTension", newInstantiation<InnerRootTension>}};

}  // namespace
}  // namespace ostrel
