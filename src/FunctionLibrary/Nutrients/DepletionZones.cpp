// The zone around a root segment that its uptake has depleted, the soil volume of that zone,
// the largest uptake a segment can reach, and biological nitrogen fixation.

#include <cmath>
#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"

namespace ostrel {
namespace {

constexpr double pi = std::numbers::pi;
const Name radiusName("radiusDepletionZone");
const Name imaxName("Imax");

// Steps two parents up to the object that holds the segment's geometry as children. The result is
// dereferenced at once, so the owner must have two parents above it.
OstrelBase& nodeOf(const OstrelDynamic& owner) { return *owner.getParent(2); }

// Called first in the static helpers that the constructors' initialiser lists run, so a wrong unit
// is met before the lookups that follow it.
void ownerInUnit(OstrelDynamic& owner, const char* unit, const char* caller) {
    owner.getUnit().check(Unit(unit), "this", caller);
}

/// Fixation: a share of the plant's optimal content's growth, once the plant is a day old.
class BiologicalNitrogenFixation final : public DerivativeBase {
public:
    // The plant type and its reliance are read once here, so a later change of either does not
    // reach this object. The reliance is a plain factor, which is why the optimal content is asked
    // for in the owner's own unit.
    explicit BiologicalNitrogenFixation(OstrelDynamic* owner)
        : DerivativeBase(owner),
          optimal_(sibling(*owner, Name("plantOptimalNutrientContent"), owner->getUnit())),
          reliance_(relianceOf(*owner)) {}

    void calculate(Time t, double& rate) override {
        rate = 0;
        // The rate is already 0 here, so the early return leaves a defined value. The limit is
        // strict: with a start at day 3, day 4 still gives 0; after it, a growth of 2 and a
        // reliance of 0.4 give 0.8.
        if (!(t > owner_->getStartTime() + 1)) return;
        const double growth = optimal_.rateAt(t);
        rate = reliance_ * growth;
    }
    std::string getName() const override { return "bnf.V1"; }

private:
    static double relianceOf(OstrelDynamic& owner) {
        const std::string type =
            owner.getParent(2)->getChildren().get(Name("plantType"), anyTime).textAt(0);
        OstrelBase& resources = plantParameters(type, "resources");
        // The parameter is optional: a plant type without it gets a reliance of 0 and hence no
        // fixation.
        OstrelBase* const given = resources.getChildren().existing(Name("relativeRelianceOnBNF"));
        if (!given) return 0;
        double value = 0;
        given->get(value);
        return value;
    }

    OstrelBase& optimal_;
    const double reliance_;
};

/// The mean Imax of the segment's two ends times its surface (umol/day).
class SegmentMaxNutrientUptakeRate final : public TotalBaseLabeled {
public:
    explicit SegmentMaxNutrientUptakeRate(OstrelDynamic* owner)
        : TotalBaseLabeled(owner),
          surface_(child(nodeOf(*owner), Name("rootSegmentSurfaceArea"))) {}

    void calculate(Time t, double& out) override {
        const double i1 = sibling(*owner_, imaxName).valueAt(t);
        // The neighbour depends on t, so it is asked for at each call and not held as the surface
        // is. With Imax of 2 and 4 and a surface of 0.5 the result is 3 * 0.5 = 1.5.
        OstrelBase* const next = getNext(t);
        const double i2 = sibling(*next, imaxName).valueAt(t);
        const double area = surface_.valueAt(t);
        out = (i1 + i2) / 2 * area;
    }
    std::string getName() const override { return "segmentMaxNutrientUptakeRate"; }

private:
    OstrelBase& surface_;  // cm2
};

/// The depletion front of diffusion alone: r = D / 2 + 2 sqrt(k (t - t0)).
class RadiusDepletionZoneQuorvel4 final : public DerivativeBase {
public:
    explicit RadiusDepletionZoneQuorvel4(OstrelDynamic* owner)
        : DerivativeBase(owner), diameter_(diameterOf(*owner)), k_(diffusionOf(*owner)) {}

    void calculate(Time t, double& out) override {
        const double d = diameter_.valueAt(t);
        // At the start time this is the root's own radius; t must not lie before it, or the root
        // of a negative number is taken. With d = 0.04, k = 0.01 and 4 days the radius is 0.02 + 2
        // * 0.2 = 0.42 cm.
        out = 0.5 * d + 2 * std::sqrt(k_ * (t - owner_->getStartTime()));
    }
    std::string getName() const override { return "radiusDepletionZoneQuorvel4"; }

private:
    // Runs before diffusionOf because diameter_ is declared before k_, so both unit checks precede
    // the soil lookup. Swapping the two members would swap that order.
    static OstrelBase& diameterOf(OstrelDynamic& owner) {
        ownerInUnit(owner, "cm", "RadiusDepletionZoneQuorvel");
        OstrelBase& d = child(nodeOf(owner), Name("rootDiameter"));
        d.getUnit().check(centimetres(), "rootDiameter", "RadiusDepletionZoneQuorvel");
        return d;
    }
    // The soil section is found by the name of the owner's parent, so the two names must agree.
    // The coefficient is sampled once, at the segment's start time and position, and stays fixed
    // however the soil changes later.
    static double diffusionOf(OstrelDynamic& owner) {
        OstrelBase& soil = topLevel(Name("environment")).getChildren().get(Name("soil"), anyTime);
        OstrelBase& section = soil.getChildren().get(owner.getParent()->name(), anyTime);
        OstrelBase& k = child(section, Name("diffusionCoefficient"), Unit("cm2/day"));
        const Time t0 = owner.getStartTime();
        const Coordinate position = owner.absolutePositionAt(t0);
        double value = 0;
        k.get(t0, position, value);
        return value;
    }

    OstrelBase& diameter_;  // cm
    const double k_;        // cm2/day
};

/// Passes on the radius that the uptake model computes.
class RadiusDepletionZoneBarberCushman final : public DerivativeBase {
public:
    explicit RadiusDepletionZoneBarberCushman(OstrelDynamic* owner)
        : DerivativeBase(owner), source_(sourceOf(*owner)) {}

    void calculate(Time t, double& out) override { out = source_.valueAt(t); }
    std::string getName() const override { return "radiusDepletionZoneBarberCushman"; }

private:
    static OstrelBase& sourceOf(OstrelDynamic& owner) {
        ownerInUnit(owner, "cm", "RadiusDepletionZoneQuorvel");
        // The flux density is preferred; the segment's uptake is looked up when there is none.
        if (OstrelBase* flux = optionalSibling(owner, Name("nutrientFluxDensity"))) return *flux;
        return sibling(owner, Name("rootSegmentNutrientUptake"));
    }

    OstrelBase& source_;
};

/// The soil around the segment inside its depletion zone: the mean cross-section of the zone
/// at the segment's two ends times its length, less the root's own volume (cm3).
class RootSegmentNutrientDepletionVolume final : public TotalBaseLabeled {
public:
    // The neighbour at the start time must exist, since its radius is bound to a reference here
    // and serves farEnd as the early answer.
    explicit RootSegmentNutrientDepletionVolume(OstrelDynamic* owner)
        : TotalBaseLabeled(owner),
          length_(lengthOf(*owner)),
          volume_(child(nodeOf(*owner), Name("rootSegmentVolume"))),
          own_(sibling(*owner, radiusName)),
          farAtStart_(sibling(*getNext(owner->getStartTime()), radiusName)) {}

    void calculate(Time t, double& out) override {
        OstrelBase& far = farEnd(t);
        const double r1 = own_.valueAt(t);
        const double r2 = far.valueAt(t);
        const double l = length_.valueAt(t);
        const double v = volume_.valueAt(t);
        // The areas are averaged, not the radii: with r1 = 0.3, r2 = 0.1, l = 2 and v = 0.01 the
        // zone holds pi * 0.05 * 2 = 0.314, less 0.01 gives 0.304, while the mean radius of 0.2
        // would give 0.251 before the subtraction.
        out = (pi * r1 * r1 + pi * r2 * r2) / 2 * l - v;
    }
    std::string getName() const override { return "rootSegmentNutrientDepletionVolume"; }

private:
    static OstrelBase& lengthOf(OstrelDynamic& owner) {
        ownerInUnit(owner, "cm3", "RootSegmentNutrientDepletionVolume");
        return child(nodeOf(owner), Name("rootSegmentLength"));
    }

    // Looks the neighbour up at each call until one differs from that at the start, then keeps it
    // and stops looking, so a second change is not followed. Once kept, it answers for times after
    // its own start; earlier times, and the start itself, get the first neighbour again.
    OstrelBase& farEnd(Time t) {
        if (farLater_) return t > farLater_->getStartTime() ? *farLater_ : farAtStart_;
        OstrelBase& found = sibling(*getNext(t), radiusName);
        if (&found != &farAtStart_) farLater_ = &found;
        return found;
    }

    OstrelBase& length_;      // cm
    OstrelBase& volume_;      // cm3
    OstrelBase& own_;         // cm
    OstrelBase& farAtStart_;  // cm, normally the tip's
    // Null until a different neighbour has been met; points to an object of the tree that is not
    // owned here.
    OstrelBase* farLater_ = nullptr;
};

// Each key repeats the string that the class returns from getName(), so the two must be changed
// together.
const AutoRegister registered{
    {"bnf.V1", newInstantiation<BiologicalNitrogenFixation>},
    {"segmentMaxNutrientUptakeRate", newInstantiation<SegmentMaxNutrientUptakeRate>},
    {"radiusDepletionZoneQuorvel4", newInstantiation<RadiusDepletionZoneQuorvel4>},
    {"radiusDepletionZoneBarberCushman", newInstantiation<RadiusDepletionZoneBarberCushman>},
    {"rootSegmentNutrientDepletionVolume", newInstantiation<RootSegmentNutrientDepletionVolume>}};

}  // namespace
}  // namespace ostrel
