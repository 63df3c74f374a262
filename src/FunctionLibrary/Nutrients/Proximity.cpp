// How close other roots come to a point of a root, from the index of root-node positions: the
// number of other roots' nodes within a search radius, the distance to the nearest one (of any
// other root, of another plant, of another plant type, or of the same plant), or the length of
// other roots within the search sphere per pi r^3. The owner's name chooses the quantity.

#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/VectorMath.h"

namespace ostrel {
namespace {

constexpr double pi = std::numbers::pi;

enum class Mode { count, nearest, density, otherSpecies, otherPlant, self, unknown };

Mode modeOf(const std::string& name) {
    if (name == "neighborCount") return Mode::count;
    if (name == "nearestNeighbor") return Mode::nearest;
    if (name == "spatialRootDensity") return Mode::density;
    if (name == "nearestNeighborRootOfOtherSpecies") return Mode::otherSpecies;
    if (name == "nearestNeighborRootOfOtherPlant") return Mode::otherPlant;
    if (name == "nearestNeighborRootOfSelf") return Mode::self;
    return Mode::unknown;
}

/// The plant type, or the plant's name; false when the object belongs to no plant.
bool plantText(OstrelBase& object, bool type, std::string& out) {
    OstrelBase* const p = findPlant(object);
    if (!p) return false;
    out = type ? p->getChildren().get(Name("plantType"), anyTime).textAt(0) : p->getName();
    return true;
}

class Proximity final : public DerivativeBase {
public:
    explicit Proximity(OstrelDynamic* owner)
        : DerivativeBase(owner),
          mode_(modeOf(owner->getName())),
          centre_(owner->absolutePositionAt(owner->getStartTime())),
          radius_(radiusOf(*owner)) {
        plantText(*owner, mode_ == Mode::otherSpecies, reference_);
    }

    void calculate(Time t, double& out) override {
        if (mode_ == Mode::unknown) {
            msg::error("Proximity: unknown mode '" + owner_->getPath() +
                       "' . Currently programmed modes are: \"neighborCount\", "
                       "\"nearestNeighbor\", \"spatialRootDensity\"");
        }
        nearby_.clear();
        Database::getPositionsWithinRadius(t, centre_, radius_, nearby_);
        const OstrelBase* const ownRoot = owner_->getParent(3);
        switch (mode_) {
            case Mode::count:
                out = count(ownRoot);
                break;
            case Mode::density:
                out = density(t, ownRoot);
                break;
            default:
                out = nearest(ownRoot);
                break;
        }
    }
    std::string getName() const override { return "proximity"; }

private:
    static double radiusOf(OstrelDynamic& owner) {
        OstrelBase* const given = owner.getChildren().existing(Name("searchRadius"));
        if (!given) return 1;
        double r = 0;
        given->get(r);
        return r;
    }

    static bool ofOwnRoot(const OstrelBase* node, const OstrelBase* ownRoot) {
        return node->getParent(2) == ownRoot;
    }

    double count(const OstrelBase* ownRoot) const {
        double n = 0;
        for (const auto& [position, node] : nearby_) {
            if (!ofOwnRoot(node, ownRoot)) ++n;
        }
        return n;
    }

    double nearest(const OstrelBase* ownRoot) const {
        double d = radius_;
        std::string text;
        for (const auto& [position, node] : nearby_) {
            if (ofOwnRoot(node, ownRoot)) continue;
            // A node of no plant keeps the text of the node before it.
            if (mode_ != Mode::nearest) plantText(*node, mode_ == Mode::otherSpecies, text);
            const bool counts = mode_ == Mode::nearest ||
                                (mode_ == Mode::self ? text == reference_ : text != reference_);
            const double dist = vectorlength(position, centre_);
            if (counts && dist <= d) d = dist;
        }
        return d;
    }

    double density(Time t, const OstrelBase* ownRoot) {
        double length = 0;
        for (const auto& [position, node] : nearby_) {
            if (ofOwnRoot(node, ownRoot)) continue;
            OstrelBase& segment = node->getChildren().get(Name("rootSegmentLength"), t);
            const double l = segment.valueAt(t);
            const Coordinate end = segment.absolutePositionAt(t);
            if (vectorlength(end, centre_) < radius_) {
                length += l;
                continue;
            }
            const double f = intersectLineWithSphere(position, end, centre_, radius_);
            if (f > 1) msg::error("proximity: conceptual error, check code");
            length += f * l;
        }
        // pi r^3, not a sphere's 4/3 pi r^3: kept on purpose.
        return length / (pi * radius_ * radius_ * radius_);
    }

    const Mode mode_;
    const Coordinate centre_;
    const double radius_;  // cm
    std::string reference_;
    /// Reused between evaluations; filled only after the tree has caught up.
    Database::Positions nearby_;
};

const AutoRegister registered{{"proximity", newInstantiation<Proximity>}};

}  // namespace
}  // namespace ostrel
