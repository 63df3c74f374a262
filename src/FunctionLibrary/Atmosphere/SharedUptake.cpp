// Root water uptake that ignores the soil: the plant's transpiration shared out over its root
// segments. The owner sits below a root node; in "cm3" it is the segment's cumulative uptake
// (the value computed is cm3/day), in "cm3/cm" the uptake per cm of segment (cm3/cm/day).

#include <cmath>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Whether the owner's unit asks for the segment's uptake ("cm3") or that per cm ("cm3/cm").
bool perSegment(OstrelDynamic& owner, const char* error) {
    const std::string& unit = owner.unit().name.text();
    if (unit == "cm3") return true;
    if (unit == "cm3/cm") return false;
    msg::error(error);
}

/// The plant's shoot object of that name, in cm3.
OstrelBase& shootObject(OstrelBase& plantObject, const char* name) {
    OstrelBase& position = child(plantObject, "plantPosition");
    return child(child(position, "shoot"), name, Unit("cm3"));
}

/// The potential transpiration shared out by root length: l / L Tp.
class WaterUptakeFromHopmans final : public DerivativeBase {
public:
    explicit WaterUptakeFromHopmans(OstrelDynamic* owner)
        : DerivativeBase(owner),
          perSegment_(perSegment(*owner, "WaterUptakeFromHopmans: expected unit cm3")),
          plant_(plant(*owner)),
          transpiration_(shootObject(plant_, "potentialTranspiration")),
          segmentLength_(sibling(*owner, "rootSegmentLength", Unit("cm"))),
          rootLength_(child(plant_, "rootLongitudinalGrowth", segmentLength_.unit())) {}

    void calculate(Time t, double& uptake) override {
        const double tp = transpiration_.rateAt(t);
        const double length = rootLength_.valueAt(t);
        if (length == 0) {
            uptake = 0;
            if (tp != 0)
                msg::warning("WaterUptakeFromHopmans: Transpiration but zero root length.");
            return;
        }
        if (perSegment_) {
            const double segment = segmentLength_.valueAt(t);
            uptake = segment / length * tp;
        } else {
            uptake = tp / length;
        }
    }
    std::string getName() const override { return "waterUptakeFromHopmans"; }

private:
    const bool perSegment_;
    OstrelBase& plant_;
    OstrelBase& transpiration_;  // cm3, rate cm3/day
    OstrelBase& segmentLength_;  // cm
    OstrelBase& rootLength_;     // cm
};

/// The actual transpiration shared out like the potential uptake: u / U Ta.
class ScaledWaterUptake final : public DerivativeBase {
public:
    explicit ScaledWaterUptake(OstrelDynamic* owner)
        : DerivativeBase(owner),
          perSegment_(perSegment(*owner, "ScaledWaterUptake: expected unit cm3")),
          segmentLength_(perSegment_ ? nullptr : &sibling(*owner, "rootSegmentLength", Unit("cm"))),
          plant_(plant(*owner)),
          transpiration_(shootObject(plant_, "actualTranspiration")),
          plantUptake_(child(plant_, "rootPotentialWaterUptake", Unit("cm3"))),
          segmentUptake_(sibling(*owner, "rootSegmentPotentialWaterUptake", Unit("cm3"))) {}

    void calculate(Time t, double& uptake) override {
        const double ta = transpiration_.rateAt(t);
        const double total = plantUptake_.rateAt(t);
        if (total == 0) {
            uptake = 0;
            return;
        }
        const double segment = segmentUptake_.rateAt(t);
        uptake = segment / total * ta;
        if (segmentLength_) {
            const double length = segmentLength_->valueAt(t);
            if (!(length > 0)) {
                uptake = 0;
                return;
            }
            uptake /= length;
        }
        if (std::isnan(uptake)) msg::error("ScaledWaterUptake: value is nan");
    }
    std::string getName() const override { return "scaledWaterUptake"; }

private:
    const bool perSegment_;
    OstrelBase* segmentLength_;  // cm, per-cm form only
    OstrelBase& plant_;
    OstrelBase& transpiration_;  // cm3, rate cm3/day
    OstrelBase& plantUptake_;    // cm3, rate cm3/day
    OstrelBase& segmentUptake_;  // cm3, rate cm3/day
};

const AutoRegister registered{{"waterUptakeFromHopmans", newInstantiation<WaterUptakeFromHopmans>},
                              {"scaledWaterUptake", newInstantiation<ScaledWaterUptake>}};

}  // namespace
}  // namespace ostrel
