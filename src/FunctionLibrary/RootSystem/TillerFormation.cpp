// Tillers on a ring around the plant's crown, and the nodal roots that each tiller forms.

#include <array>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/RootSystem/NewRoot.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelPoint.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Places tillers one after another on a ring around the plant's crown and lets each tiller form
// nodal roots in a container of the hypocotyl. TillerFormation gives every tiller it makes the
// function "tillerDevelopment", so a TillerDevelopment then runs on that tiller and puts its roots
// into the hypocotyl's branches, not below the tiller. As that container is filled from elsewhere
// in the plant, RootBranchesOfTillers updates the shoot's tillers when the container generates. In
// each class initialize must run before generate, because it sets the pointers that generate
// dereferences unchecked.
constexpr int maximumTillers = 100;
constexpr int maximumNodalRoots = 100;

/// The directions (x, z) in which successive tillers leave the crown, used in turn.
constexpr std::array<std::array<double, 2>, 16> tillerDirections{{{1.0, 1.0},
                                                                  {-1.0, 1.2},
                                                                  {0.0, 0.8},
                                                                  {0.1, -0.9},
                                                                  {-0.5, 0.5},
                                                                  {0.5, -0.5},
                                                                  {-0.5, -0.5},
                                                                  {0.5, 0.5},
                                                                  {0.2, -0.8},
                                                                  {0.2, 0.8},
                                                                  {-0.2, -0.8},
                                                                  {-0.2, 0.8},
                                                                  {0.8, 0.2},
                                                                  {0.8, -0.2},
                                                                  {-0.8, 0.2},
                                                                  {-0.8, -0.2}}};

/// Adds tiller1, tiller2, ... to its owner (the shoot's "tillers"), "timeDelayBetweenTillers"
/// apart, on a ring of "crownDiameter" at the soil surface.
class TillerFormation final : public ObjectGenerator {
public:
    explicit TillerFormation(OstrelBase* owner)
        : ObjectGenerator(owner), nextTillerTime_(owner->getStartTime()) {}

    void initialize(Time) override {
        OstrelBase& shootParameters = ostrel::shootParameters(*owner_);
        delay_ = &child(shootParameters, "timeDelayBetweenTillers");
        // The first tiller is due one delay after the owner's start, with the delay read at age 0.
        nextTillerTime_ += delay_->valueAt(0);
        const Coordinate absolute = owner_->absolutePositionAt(owner_->getStartTime());
        // Cancels the owner's height, so the crown lies at absolute y = 0: an owner at y = -2
        // gives a relative y of 2. The x and z stay 0 until the first tiller is due.
        crown_ = Coordinate(0, -absolute.y, 0);
        OstrelBase& hypocotyl = child(child(plant(*owner_), "plantPosition"), "hypocotyl");
        OstrelBase& tip = child(hypocotyl, "growthpoint");
        hypocotylTip_ = dynamic_cast<OstrelPoint*>(&tip);
        if (!hypocotylTip_) msg::error("TillerFormation: '" + tip.getPath() + "' is not a point");
        crownDiameter_ = &child(shootParameters, "crownDiameter", centimetres());
        // Tillers read from a model file were formed before: the schedule goes on after them.
        Database& tillers = owner_->getChildren();
        // Counts up from tiller1 and stops at the first missing number. With an owner started on
        // day 2 and a last tiller from day 14, the next is due at 14 plus the delay read at age
        // 12.
        while (OstrelBase* formed = tillers.existing(tillerName(count_ + 1))) {
            ++count_;
            nextTillerTime_ = formed->getStartTime();
            nextTillerTime_ += delay_->valueAt(nextTillerTime_ - owner_->getStartTime());
        }
    }

    void generate(Time t) override {
        if (!(t > nextTillerTime_ - timeTolerance)) return;
        const Time start = owner_->getStartTime();
        // Read once at the age reached at t, so all tillers made in one call share this radius,
        // even those due earlier.
        const double radius = 0.5 * crownDiameter_->valueAt(t - start);
        // Done once, when the first tiller of this run is due; clearing the pointer marks it as
        // done, and later tillers keep the same centre.
        if (hypocotylTip_) {
            Coordinate tangent, foot;
            hypocotylTip_->getTangent(crown_, tangent, foot);
            crown_.x = foot.x;
            crown_.z = foot.z;
            hypocotylTip_ = nullptr;
        }
        while (t > nextTillerTime_ - timeTolerance) {
            // The count is still that of the tillers already made: tiller1 takes entry 0, and
            // tiller17 takes it again.
            const auto& e = tillerDirections[static_cast<std::size_t>(count_) % 16];
            Coordinate d(e[0], 0, e[1]);
            // Only the direction of an entry counts, not its length, so (1, 1) and (0.5, 0.5) give
            // the same place for equal radii.
            d.normalize();
            d *= radius;
            const Coordinate position = crown_ - d;
            if (++count_ > maximumTillers) {
                msg::error(
                    "TillerFormation: more than 100 tillers generated. Check your tillering "
                    "rules");
            }
            // The tiller starts at its due time, not at t, so a long time step doesn't shift its
            // birth.
            auto* tiller =
                new OstrelConstant<Coordinate>(tillerName(count_), owner_, nextTillerTime_, 0);
            tiller->value() = position;
            tiller->getChildren().setFunctionPointer("tillerDevelopment");
            // The delay has to be positive: with 0 the loop would run on to the tiller limit.
            nextTillerTime_ += delay_->valueAt(nextTillerTime_ - start);
        }
    }

private:
    // Used both to make tillers and to recognise those already there, so the two can't drift
    // apart.
    static Name tillerName(int number) { return Name("tiller" + convertToString(number)); }

    OstrelBase* delay_ = nullptr;          // day
    OstrelBase* crownDiameter_ = nullptr;  // cm
    OstrelPoint* hypocotylTip_ = nullptr;
    // When tiller number count_ + 1 is due.
    Time nextTillerTime_;
    int count_ = 0;
    Coordinate crown_;  // cm, relative to the owner's reference
};

/// Forms the nodal roots of one tiller, "branchingDelay" apart, as roots of the class
/// "nodalrootsOfTillers" in the hypocotyl's container of that name.
class TillerDevelopment final : public ObjectGenerator {
public:
    explicit TillerDevelopment(OstrelBase* owner)
        : ObjectGenerator(owner), lastNodalRootTime_(owner->getStartTime()) {}

    void initialize(Time) override {
        plantType_ = plantType(*owner_);
        hypocotyl_ = &child(child(plant(*owner_), "plantPosition"), "hypocotyl");
        OstrelBase& list = child(plantParameters(plantType_, "hypocotyl"), "branchList");
        delay_ = &child(child(list, Name(nodalRootType)), "branchingDelay");
        // Nodal roots read from a model file were formed before: the next one comes after them.
        Database& formed = child(child(*hypocotyl_, "branches"), Name(nodalRootType)).getChildren();
        // The start is taken without adding a delay, since generate adds it before making the next
        // root.
        while (OstrelBase* root = formed.existing(nodalRootName(count_ + 1))) {
            ++count_;
            lastNodalRootTime_ = root->getStartTime();
        }
    }

    void generate(Time t) override {
        OstrelBase& container = child(child(*hypocotyl_, "branches"), Name(nodalRootType));
        OstrelBase& rootTemplate = topLevel("siblingRootTemplate");
        const Time start = owner_->getStartTime();
        const Coordinate tiller = owner_->absolutePositionAt(start);
        const Coordinate here = container.absolutePositionAt(start);
        // The tiller's place relative to the container, both taken at the tiller's start.
        const Coordinate position = tiller - here;
        // Tests the last root's start, not the next one's, so a root can be made ahead of its
        // start. With the last at 10, a delay of 3 and t = 11, one starting at 13 is made, and
        // nothing more until t passes 13.
        while (t > lastNodalRootTime_) {
            lastNodalRootTime_ += delay_->valueAt(lastNodalRootTime_ - start);
            if (++count_ > maximumNodalRoots) {
                msg::error(
                    "TillerDevelopment: more than 100 nodalroots generated. Check your "
                    "tillering rules");
            }
            createRoot(nodalRootName(count_), container, position, lastNodalRootTime_, plantType_,
                       nodalRootType, rootTemplate, BranchContainers::whenAnyEntryAlive);
        }
    }

private:
    static constexpr const char* nodalRootType = "nodalrootsOfTillers";
    // All tillers share one container, so the tiller's name keeps the roots apart, as in
    // "tiller3.nodal2".
    Name nodalRootName(int number) const {
        return Name(owner_->getName() + ".nodal" + convertToString(number));
    }
    OstrelBase* delay_ = nullptr;  // day
    OstrelBase* hypocotyl_ = nullptr;
    // The start of the newest nodal root, or the tiller's own start while there is none.
    Time lastNodalRootTime_;
    int count_ = 0;
    std::string plantType_;
};

/// On the hypocotyl's "nodalrootsOfTillers": lets the tillers and their nodal roots catch up
/// whenever the nodal roots are asked for.
class RootBranchesOfTillers final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;

    void initialize(Time) override {
        OstrelBase& shoot = child(child(plant(*owner_), "plantPosition"), "shoot");
        tillers_ = &child(shoot, "tillers");
    }
    void generate(Time t) override { tillers_->getChildren().updateRecursively(t); }

private:
    OstrelBase* tillers_ = nullptr;
};

// "tillerDevelopment" must match the text that TillerFormation sets on each new tiller.
const AutoRegister registered{{"tillerFormation", newInstantiation<TillerFormation>},
                              {"tillerDevelopment", newInstantiation<TillerDevelopment>},
                              {"rootBranchesOfTillers", newInstantiation<RootBranchesOfTillers>}};

}  // namespace
}  // namespace ostrel
