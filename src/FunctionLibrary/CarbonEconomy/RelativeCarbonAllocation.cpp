// The shares (100%) in which a plant divides its carbon: of the carbon available for growth
// between roots and shoot, and of the shoot's carbon between leaves and stems. Four policies:
// fixed shares from the plant type's resources (FromInputFile), shares from the organs' potential
// sinks against the carbon available (PotentialGrowth), shares in proportion to the organs' part
// of the whole plant's sink (ScaledGrowth), and complements (OneMinus). The Switch policy moves
// from the demand-driven to the fixed share between the 10th and the 20th day.
//
// Parameters of the resources section are read at the own object's age (t minus its start),
// so a table of them is a table over that age.

#include <algorithm>
#include <cstddef>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The own object's unit test, then the plant: the parent, or the third ancestor for the
/// fractions that sit in the shoot.
OstrelBase& checkedPlant(OstrelDynamic& owner, bool inShoot = false) {
    owner.checkUnit(Unit("100%"));
    return ancestor(owner, inShoot ? 3 : 1);
}

OstrelBase& resource(OstrelBase& plantObject, Name name) {
    return child(resourceParameters(plantObject), name, "100%");
}

OstrelBase* optionalResource(OstrelBase& plantObject, Name name) {
    return resourceParameters(plantObject).getChildren().existing(name, "100%");
}

/// Estimates handed out since construction of the guard: a warning or error that depends on
/// its inputs is given only when none of them answered with an estimate.
class EstimateGuard {
public:
    EstimateGuard() : size_(OstrelBase::getPredictorSize()) {}
    bool unchanged() const { return OstrelBase::getPredictorSize() == size_; }

private:
    std::size_t size_;
};

enum class Share { roots, shoot, leaves };

/// A fixed share from the resources: the roots' factor, one minus it for the shoot, or the
/// leaves' factor.
template <Share share>
class FromInputFile final : public DerivativeBase {
public:
    explicit FromInputFile(OstrelDynamic* owner)
        : DerivativeBase(owner),
          plant_(checkedPlant(*owner, share == Share::leaves)),
          start_(owner->getStartTime()),
          factor_(resource(plant_, share == Share::leaves ? "carbonAllocation2LeafsFactor"
                                                          : "carbonAllocation2RootsFactor")) {}

    void calculate(Time t, double& fraction) override {
        const double factor = factor_.valueAt(t - start_);
        fraction = share == Share::shoot ? 1 - factor : factor;
        if (fraction >= 0) return;
        if constexpr (share == Share::roots) msg::error("CarbonAllocation2Root: allocation < 0");
        if constexpr (share == Share::shoot) {
            msg::error("RelativeCarbonAllocation2ShootFromInputFile: allocation < 0");
        }
        msg::error("RelativeCarbonAllocation2LeafsFromInputFile: allocation < 0");
    }
    std::string getName() const override {
        if constexpr (share == Share::roots) return "relativeCarbonAllocation2RootsFromInputFile";
        if constexpr (share == Share::shoot) return "relativeCarbonAllocation2ShootFromInputFile";
        return "relativeCarbonAllocation2LeafsFromInputFile";
    }

private:
    OstrelBase& plant_;
    const Time start_;
    OstrelBase& factor_;  // 100%
};

/// Roots: the share that their potential sink needs of the carbon available, at most 1.
class RootsPotentialGrowth final : public DerivativeBase {
public:
    explicit RootsPotentialGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner),
          available_(child(checkedPlant(*owner), "carbonAvailableForGrowth", "g")),
          rootSink_(sibling(*owner, "rootPotentialCarbonSinkForGrowth", "g")) {}

    void calculate(Time t, double& fraction) override {
        const double available = available_.rateAt(t);  // g C/day
        if (available <= 0) {
            msg::error(
                "RelativeCarbonAllocation2RootsPotentialGrowth: There is no carbon "
                "available for growth");
        }
        const double demand = rootSink_.rateAt(t);  // g C/day
        fraction = std::min(1.0, demand / available);
    }
    std::string getName() const override { return "relativeCarbonAllocation2RootsPotentialGrowth"; }

private:
    OstrelBase& available_;
    OstrelBase& rootSink_;
};

/// The shoot's sink, which the demand-driven shoot shares tolerate missing until they need it.
OstrelBase& requireShootSink(OstrelBase* sink, OstrelDynamic& owner) {
    if (!sink) {
        msg::error(owner.getPath() +
                   ": needs shootPotentialCarbonSinkForGrowth beside it to share carbon by the "
                   "shoot's demand, but there is none");
    }
    return *sink;
}

/// What both demand-driven shoot shares look up first, in this order: the plant, the own start
/// time, the carbon available for growth, the shoot's potential sink (tolerated missing until it is
/// needed) and the optional cap "maxCarbonAllocation2Shoot".
struct ShootDemandInputs {
    explicit ShootDemandInputs(OstrelDynamic& owner)
        : plant(checkedPlant(owner)),
          start(owner.getStartTime()),
          available(child(plant, "carbonAvailableForGrowth", "g")),
          sink(optionalSibling(owner, "shootPotentialCarbonSinkForGrowth", "g")),
          maxShare(optionalResource(plant, "maxCarbonAllocation2Shoot")) {}

    OstrelBase& plant;
    const Time start;
    OstrelBase& available;
    OstrelBase* sink;
    OstrelBase* maxShare;
};

/// Shoot: what its potential sink needs of the carbon available (not cut at 1). Only when roots
/// and shoot together need more than there is, the share is capped at the larger of
/// "maxCarbonAllocation2Shoot" and what the roots leave over.
class ShootPotentialGrowth final : public DerivativeBase {
public:
    explicit ShootPotentialGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner),
          shoot_(*owner),
          rootSink_(child(shoot_.plant, "rootPotentialCarbonSinkForGrowth", "g")) {}

    void calculate(Time t, double& fraction) override {
        const EstimateGuard guard;
        const double demand = requireShootSink(shoot_.sink, *owner_).rateAt(t);
        if (demand <= 0) {
            fraction = 0;
            if (demand < 0 && guard.unchanged()) {
                msg::error(
                    "RelativeCarbonAllocation2ShootPotentialGrowth: Potential growth is "
                    "negative");
            }
            return;
        }
        const double available = shoot_.available.rateAt(t);
        fraction = available > 0 ? demand / available : 0;
        if (!shoot_.maxShare) return;
        const double roots = rootSink_.rateAt(t) / available;
        if (roots + fraction <= 1) return;
        const double cap = std::max(shoot_.maxShare->valueAt(t - shoot_.start), 1 - roots);
        if (fraction > cap) {
            if (guard.unchanged()) {
                msg::warning(
                    "RelativeCarbonAllocation2ShootPotentialGrowth: Not enough carbon "
                    "for potential growth. Setting shoot growth to max available "
                    "carbon.");
            }
            fraction = cap;
        }
    }
    std::string getName() const override { return "relativeCarbonAllocation2ShootPotentialGrowth"; }

private:
    const ShootDemandInputs shoot_;
    OstrelBase& rootSink_;
};

/// Shoot: the demand-driven share until day 10, the fixed share 1 - carbonAllocation2RootsFactor
/// from day 20, a linear blend in between (days of the own object's age).
class ShootSwitch final : public DerivativeBase {
public:
    explicit ShootSwitch(OstrelDynamic* owner)
        : DerivativeBase(owner),
          shoot_(*owner),
          rootsFactor_(resource(shoot_.plant, "carbonAllocation2RootsFactor")) {}

    void calculate(Time t, double& fraction) override {
        constexpr Time demandUntil = 10;  // day
        constexpr Time fixedFrom = 20;    // day
        const EstimateGuard guard;
        const Time age = t - shoot_.start;
        double demandShare = 0;
        if (age < fixedFrom) demandShare = demandDriven(t, age, guard);
        double fixedShare = 0;
        if (age > demandUntil) fixedShare = 1 - rootsFactor_.valueAt(age);
        if (age < demandUntil) {
            fraction = demandShare;
        } else if (age < fixedFrom) {
            const double w = (age - demandUntil) / (fixedFrom - demandUntil);
            fraction = (1 - w) * demandShare + w * fixedShare;
        } else {
            fraction = fixedShare;
        }
    }
    std::string getName() const override { return "relativeCarbonAllocation2ShootSwitch"; }

private:
    double demandDriven(Time t, Time age, const EstimateGuard& guard) {
        double demand = requireShootSink(shoot_.sink, *owner_).rateAt(t);
        const double available = shoot_.available.rateAt(t);
        if (demand > available) {
            if (guard.unchanged()) {
                msg::warning(
                    "RelativeCarbonAllocation2ShootSwitch: Not enough carbon for "
                    "potential growth. Setting shoot growth to max available carbon.");
            }
            demand = available;
        }
        double share = 0;
        if (available <= 0 || demand <= 0) {
            if (demand < 0 && guard.unchanged()) {
                msg::error("RelativeCarbonAllocation2ShootSwitch: Potential growth is negative");
            }
        } else {
            share = demand / available;
        }
        if (shoot_.maxShare) share = std::min(share, shoot_.maxShare->valueAt(age));
        return share;
    }

    const ShootDemandInputs shoot_;
    OstrelBase& rootsFactor_;
};

/// An organ's part of the whole plant's potential sink, not cut at 1.
template <Share share>
class ScaledGrowth final : public DerivativeBase {
public:
    explicit ScaledGrowth(OstrelDynamic* owner)
        : DerivativeBase(owner),
          organSink_(child(checkedPlant(*owner),
                           share == Share::roots ? "rootPotentialCarbonSinkForGrowth"
                                                 : "shootPotentialCarbonSinkForGrowth",
                           "g")),
          plantSink_(sibling(*owner, "plantPotentialCarbonSinkForGrowth", "g")) {}

    void calculate(Time t, double& fraction) override {
        const double organ = organSink_.rateAt(t);
        const double whole = plantSink_.rateAt(t);
        if (whole <= 0) {
            msg::error(share == Share::roots ? "RelativeCarbonAllocation2RootsScaledGrowth: "
                                               "Potential growth of plant <= 0"
                                             : "RelativeCarbonAllocation2ShootScaledGrowth: "
                                               "Potential growth of plant <= 0");
        }
        fraction = organ / whole;
    }
    std::string getName() const override {
        return share == Share::roots ? "relativeCarbonAllocation2RootsScaledGrowth"
                                     : "relativeCarbonAllocation2ShootScaledGrowth";
    }

private:
    OstrelBase& organSink_;
    OstrelBase& plantSink_;
};

/// Roots: 1 - the shoot's share. Stems: 1 - the leaves' share, with a warning when negative.
template <Share complementOf>
class OneMinus final : public DerivativeBase {
public:
    explicit OneMinus(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("100%")), owner)),
          other_(sibling(*owner,
                         complementOf == Share::shoot ? "relativeCarbonAllocation2Shoot"
                                                      : "relativeCarbonAllocation2Leafs",
                         "100%")) {}

    void calculate(Time t, double& fraction) override {
        const double other = other_.valueAt(t);
        fraction = 1 - other;
        if (complementOf == Share::leaves && fraction < 0) {
            msg::warning(
                "RelativeCarbonAllocation2StemsOneMinusLeafs: Leafs use more than "
                "available carbon: stem growthrate becomes negative");
        }
    }
    std::string getName() const override {
        return complementOf == Share::shoot ? "relativeCarbonAllocation2RootsOneMinusShoot"
                                            : "relativeCarbonAllocation2StemsOneMinusLeafs";
    }

private:
    OstrelBase& other_;
};

const AutoRegister registered{
    {"relativeCarbonAllocation2RootsFromInputFile", newInstantiation<FromInputFile<Share::roots>>},
    {"relativeCarbonAllocation2ShootFromInputFile", newInstantiation<FromInputFile<Share::shoot>>},
    {"relativeCarbonAllocation2LeafsFromInputFile", newInstantiation<FromInputFile<Share::leaves>>},
    {"relativeCarbonAllocation2RootsPotentialGrowth", newInstantiation<RootsPotentialGrowth>},
    {"relativeCarbonAllocation2ShootPotentialGrowth", newInstantiation<ShootPotentialGrowth>},
    {"relativeCarbonAllocation2ShootSwitch", newInstantiation<ShootSwitch>},
    {"relativeCarbonAllocation2RootsScaledGrowth", newInstantiation<ScaledGrowth<Share::roots>>},
    {"relativeCarbonAllocation2RootsOneMinusShoot", newInstantiation<OneMinus<Share::shoot>>},
    {"relativeCarbonAllocation2StemsOneMinusLeafs", newInstantiation<OneMinus<Share::leaves>>},
    {"relativeCarbonAllocation2ShootScaledGrowth", newInstantiation<ScaledGrowth<Share::shoot>>}};

}  // namespace
}  // namespace ostrel
