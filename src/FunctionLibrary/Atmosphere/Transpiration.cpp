// A plant's transpiration (cm3/day), the demand that root water uptake must meet. The objects
// sit below the plant's shoot (plant / "plantPosition" / "shoot") as variables in cm3.

#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Potential transpiration from the plant's own leaf area (cm2) or photosynthesis (g/day) times
/// the plant type's "relativePotentialTranspiration" at the owner's age, whose unit chooses.
class SimplePotentialTranspiration final : public DerivativeBase {
public:
    explicit SimplePotentialTranspiration(OstrelDynamic* owner)
        : DerivativeBase(owner),
          relative_(shootParameter(*owner, "relativePotentialTranspiration")),
          perLeafArea_(mode(relative_)),
          source_(perLeafArea_ ? sibling(*owner, "leafArea", Unit("cm2"))
                               : sibling(*owner, "photosynthesis", Unit("g"))) {}

    void calculate(Time t, double& transpiration) override {
        const double amount = perLeafArea_ ? source_.valueAt(t) : source_.rateAt(t);
        const double relative = relative_.valueAt(t - owner_->getStartTime());
        transpiration = amount * relative;
        if (!(transpiration > 0) && amount > 0) {
            msg::warning("WaterUptakeFromHopmans: Transpiration<=0 but there is some leafArea.");
        }
    }
    std::string getName() const override { return "simplePotentialTranspiration"; }

private:
    static bool mode(OstrelBase& relative) {
        const std::string& unit = relative.unit().name.text();
        if (unit == "cm3/cm2/day") return true;
        if (unit == "cm3/g") return false;
        msg::error("SimplePotentialATranspiration: unsupported unit '" + unit +
                   "' for relativePotentialTranspiration. Use cm3/cm2/day or cm3/g");
    }

    OstrelBase& relative_;  // cm3/cm2/day or cm3/g
    const bool perLeafArea_;
    OstrelBase& source_;  // cm2, or g whose rate is g/day
};

/// The plant's share of the stand's potential transpiration: the stand's cm/day over the ground
/// that the plant's leaf area stands for.
class PotentialTranspirationCrop final : public DerivativeBase {
public:
    explicit PotentialTranspirationCrop(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("cm3"))),
          leafArea_(sibling(*owner, "leafArea")),
          leafAreaIndex_(atPath("/plants/meanLeafAreaIndex", Unit("cm2/cm2"))),
          stand_(atPath("/atmosphere/potentialTranspiration", Unit("cm"))) {}

    void calculate(Time t, double& transpiration) override {
        const double lai = leafAreaIndex_.valueAt(t);
        if (!(lai > 1e-6)) {
            transpiration = 0;
            return;
        }
        const double stand = stand_.rateAt(t);
        const double leafArea = leafArea_.valueAt(t);
        transpiration = stand / lai * leafArea;
    }
    std::string getName() const override { return "potentialTranspirationCrop"; }

private:
    OstrelBase& leafArea_;       // cm2
    OstrelBase& leafAreaIndex_;  // cm2/cm2
    OstrelBase& stand_;          // cm, its rate cm/day
};

/// The potential transpiration, capped by what the roots can potentially take up; 1.01 leaves
/// room for the uptake models, which aim a little above the demand.
class ActualTranspiration final : public DerivativeBase {
public:
    explicit ActualTranspiration(OstrelDynamic* owner)
        : DerivativeBase(owner),
          potential_(sibling(*owner, "potentialTranspiration", owner->unit())),
          rootUptake_(
              child(plantOfShootObject(*owner), "rootPotentialWaterUptake", owner->unit())) {}

    void calculate(Time t, double& transpiration) override {
        const std::size_t estimates = OstrelBase::getPredictorSize();
        transpiration = potential_.rateAt(t);
        if (!(transpiration > 0)) return;
        const double uptake = rootUptake_.rateAt(t);
        if (transpiration > 1.01 * uptake && uptake > 0) {
            transpiration = uptake;
            if (OstrelBase::getPredictorSize() == estimates) {
                msg::warning("ActualTranspiration: simulating drought");
            }
        }
    }
    std::string getName() const override { return "actualTranspiration"; }

private:
    /// owner / shoot / "plantPosition" / plant
    static OstrelBase& plantOfShootObject(OstrelBase& owner) {
        OstrelBase* const p = owner.getParent(3);
        if (!p) msg::error("ActualTranspiration: " + owner.getPath() + " does not sit in a shoot");
        return *p;
    }

    OstrelBase& potential_;   // cm3, rate cm3/day
    OstrelBase& rootUptake_;  // cm3, rate cm3/day
};

const AutoRegister registered{
    {"simplePotentialTranspiration", newInstantiation<SimplePotentialTranspiration>},
    {"actualTranspiration", newInstantiation<ActualTranspiration>},
    {"potentialTranspirationCrop", newInstantiation<PotentialTranspirationCrop>}};

}  // namespace
}  // namespace ostrel
