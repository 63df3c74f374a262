// Carbon allocated to each organ (g C/day): a source flow times a share. The carbon available
// for growth is divided between roots and shoot, the shoot's carbon between leaves and stems.
// The objects are variables in g whose rates are the allocations.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Below this the small negative allocations of leaves and stems are rounding, set to 0.
constexpr double negligibleAllocation = -1e-4;  // g C/day

enum class Organ { roots, shoot, leaves, stems };

constexpr bool inShoot(Organ organ) { return organ == Organ::leaves || organ == Organ::stems; }

const char* shareName(Organ organ) {
    switch (organ) {
        case Organ::roots:
            return "relativeCarbonAllocation2Roots";
        case Organ::shoot:
            return "relativeCarbonAllocation2Shoot";
        case Organ::leaves:
            return "relativeCarbonAllocation2Leafs";
        case Organ::stems:
            return "relativeCarbonAllocation2Stems";
    }
    return "";
}

/// Allocation = source flow x share. A negative allocation is an error for the shoot; the roots
/// take 0 (with a warning below -1e-4); leaves and stems take 0 above -1e-4 and stop the run at
/// or below it.
template <Organ organ>
class CarbonAllocation final : public DerivativeBase {
public:
    explicit CarbonAllocation(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("g")), owner)),
          source_(inShoot(organ) ? child(ancestor(*owner, 3), "carbonAllocation2Shoot", "g")
                                 : sibling(*owner, "carbonAvailableForGrowth", "g")),
          share_(sibling(*owner, shareName(organ), "100%")) {}

    void calculate(Time t, double& rate) override {
        const double source = source_.rateAt(t);  // g C/day
        const double share = share_.valueAt(t);
        rate = source * share;
        if (rate >= 0) return;
        if constexpr (organ == Organ::roots) {
            if (rate < negligibleAllocation) msg::warning("CarbonAllocation2Roots: allocation < 0");
            rate = 0;
        } else if constexpr (organ == Organ::shoot) {
            msg::error(
                "CarbonAllocation2Shoot: allocation < 0, carbon production lower than "
                "respiration?");
        } else {
            if (rate <= negligibleAllocation) {
                msg::error(organ == Organ::leaves ? "CarbonAllocation2Leafs: allocation < 0"
                                                  : "CarbonAllocation2Stems: allocation < 0");
            }
            rate = 0;
        }
    }
    std::string getName() const override {
        switch (organ) {
            case Organ::roots:
                return "carbonAllocation2Roots";
            case Organ::shoot:
                return "carbonAllocation2Shoot";
            case Organ::leaves:
                return "carbonAllocation2Leafs";
            case Organ::stems:
                return "carbonAllocation2Stems";
        }
        return "";
    }

private:
    OstrelBase& source_;  // g C
    OstrelBase& share_;   // 100%
};

/// 1 - the value of the object named by the child "link" (a path from the own object).
class RemainingProportion final : public DerivativeBase {
public:
    explicit RemainingProportion(OstrelDynamic* owner)
        : DerivativeBase(owner), linked_(resolveLink(*owner)) {
        owner->checkUnit(linked_.unit());
    }

    void calculate(Time t, double& rest) override {
        const double value = linked_.valueAt(t);
        rest = 1 - value;
    }
    std::string getName() const override { return "remainingProportion"; }

private:
    static OstrelBase& resolveLink(OstrelDynamic& owner) {
        std::string path;
        child(owner, "link").get(path);
        OstrelBase* const linked = owner.getChildren().getPath(path, anyTime);
        if (!linked) {
            msg::error("RemainingProportion: the link '" + path + "' of " + owner.getPath() +
                       " climbs above the root");
        }
        if (linked == &owner) {
            msg::error("RemainingProportion: " + owner.getPath() +
                       " links to itself and would ask itself for its value without end");
        }
        return *linked;
    }

    OstrelBase& linked_;
};

const AutoRegister registered{
    {"carbonAllocation2Roots", newInstantiation<CarbonAllocation<Organ::roots>>},
    {"carbonAllocation2Shoot", newInstantiation<CarbonAllocation<Organ::shoot>>},
    {"carbonAllocation2Leafs", newInstantiation<CarbonAllocation<Organ::leaves>>},
    {"carbonAllocation2Stems", newInstantiation<CarbonAllocation<Organ::stems>>},
    {"remainingProportion", newInstantiation<RemainingProportion>}};

}  // namespace
}  // namespace ostrel
