// How the root length of all plants lies in the soil. Every root node is in the index of node
// positions (absolute, at its birth) and stands for its segment, whose "rootSegmentLength" (cm)
// it contributes.

#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name rootSegmentLength("rootSegmentLength");

// Any unit: the unit is looked up once for all nodes, not once a node.
double segmentLength(OstrelBase& node, Time t, const Unit& any) {
    return node.getChildren().get(rootSegmentLength, any).valueAt(t);
}

/// The sum of the segment lengths of the nodes found, in index order.
template <class Nodes>
double sumOf(const Nodes& nodes, Time t) {
    const Unit any("na");
    double sum = 0;
    for (const auto& [position, node] : nodes) sum += segmentLength(*node, t, any);
    return sum;
}

/// Root length (cm) in the layer between y1 and y2, both included.
class RootLengthProfile final : public DerivativeBase {
public:
    explicit RootLengthProfile(OstrelDynamic* owner)
        : DerivativeBase(owner),
          y1_(child(*owner, "y1").valueAt(anyTime)),
          y2_(child(*owner, "y2").valueAt(anyTime)) {}

    void calculate(Time t, double& out) override {
        Database::PositionList nodes;
        Database::getYSlice(t, y1_, y2_, nodes);
        out = sumOf(nodes, t);
    }
    std::string getName() const override { return "RootLengthProfile"; }

private:
    const double y1_, y2_;  // cm
};

/// Root length per volume (cm/cm3) in the sphere about "location" of "radius"; the whole
/// sphere's volume divides, also where it reaches above the soil.
class RootLengthDensity final : public DerivativeBase {
public:
    explicit RootLengthDensity(OstrelDynamic* owner)
        : DerivativeBase(owner),
          centre_(locationOf(*owner)),
          radius_(child(*owner, "radius").valueAt(anyTime)),
          volume_(4.0 / 3.0 * std::numbers::pi * radius_ * radius_ * radius_) {}

    void calculate(Time t, double& out) override {
        Database::Positions nodes;
        Database::getPositionsWithinRadius(t, centre_, radius_, nodes);
        out = sumOf(nodes, t) / volume_;
    }
    std::string getName() const override { return "rootLengthDensity"; }

private:
    static Coordinate locationOf(OstrelDynamic& owner) {
        owner.checkUnit(Unit("cm/cm3"));
        Coordinate location;
        child(owner, "location").get(location);
        return location;
    }

    const Coordinate centre_;  // cm, absolute
    const double radius_;      // cm
    const double volume_;      // cm3
};

/// The depth (y, cm) above which the fraction "threshold" (0.95 unless given) of the root
/// length lies: from the deepest node up, the first node not needed to reach the rest.
class D95 final : public DerivativeBase {
public:
    explicit D95(OstrelDynamic* owner)
        : DerivativeBase(owner), threshold_(thresholdOf(*owner)), total_(totalOf(*owner)) {}

    void calculate(Time t, double& out) override {
        Database::PositionList nodes;
        Database::getAllPositions(t, nodes);
        const double total = total_.valueAt(t);
        const double target = (1 - threshold_) * total;
        // Without nodes there is no depth to give: the soil surface.
        out = nodes.empty() ? 0 : nodes.begin()->first.y;
        if (target <= 0) return;
        const Unit any("na");
        double sum = 0;
        for (auto it = nodes.begin(); it != nodes.end(); ++it) {
            sum += segmentLength(*it->second, t, any);
            out = it->first.y;
            if (sum < target) continue;
            // The next node up; the shallowest node itself when it was the last needed.
            if (std::next(it) != nodes.end()) out = std::next(it)->first.y;
            return;
        }
        msg::error(
            "D95: programming error detected. Check file RootLengthProfile and if "
            "rootLength and rootLongitudinalGrowth give same result");
    }
    std::string getName() const override { return "D95"; }

private:
    static double thresholdOf(OstrelDynamic& owner) {
        OstrelBase* const given = owner.getChildren().existing(Name("threshold"));
        return given ? given->valueAt(anyTime) : 0.95;
    }
    static OstrelBase& totalOf(OstrelDynamic& owner) {
        OstrelBase* const growth = optionalSibling(owner, "rootLongitudinalGrowth");
        if (growth) {
            growth->unit().check(owner.unit(), "rootLongitudinalGrowth", "D95");
            return *growth;
        }
        return sibling(owner, "rootLength", owner.unit());
    }

    const double threshold_;  // fraction
    OstrelBase& total_;       // cm
};

/// Root length (cm) below the depth of a solute: "soil" / <owner's parent's name> / "D90".
class RootsBelowD95Solute final : public DerivativeBase {
public:
    explicit RootsBelowD95Solute(OstrelDynamic* owner)
        : DerivativeBase(owner),
          depth_(child(child(topLevel("soil"), owner->getParent()->name()), "D90")) {}

    void calculate(Time t, double& out) override {
        const double depth = depth_.valueAt(t);
        Database::PositionList nodes;
        Database::getYSlice(t, -100000, depth, nodes);
        out = sumOf(nodes, t);
    }
    std::string getName() const override { return "rootsBelowD95Solute"; }

private:
    OstrelBase& depth_;  // cm, a vertical coordinate
};

const AutoRegister registered{{"rootLengthProfile", newInstantiation<RootLengthProfile>},
                              {"rootLengthDensity", newInstantiation<RootLengthDensity>},
                              {"D95", newInstantiation<D95>},
                              {"rootsBelowD95Solute", newInstantiation<RootsBelowD95Solute>}};

}  // namespace
}  // namespace ostrel
