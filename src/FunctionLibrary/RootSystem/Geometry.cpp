// Where a root segment lies along its root, its surfaces and volumes, and root class numbers.
//
// A node stands for the segment from itself to the next node, or to the tip while it is the
// newest; the objects here sit directly below a node (root / "dataPoints" / node / object).

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/Prefetch.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

// Made once: every new node makes a volume.
const Name rootSegmentVolume("rootSegmentVolume");
const Name rootSegmentVolumeSteel("rootSegmentVolumeSteel");
const Name rootDiameterSteel("rootDiameterSteel");

constexpr double pi = std::numbers::pi;
/// Radii closer than this make the segment a cylinder (cm).
constexpr double cylinderTolerance = 0.001;

const Name growthpoint("growthpoint");
const Name rootLongitudinalGrowth("rootLongitudinalGrowth");
const Name rootDiameter("rootDiameter");
const Name rootSegmentLength("rootSegmentLength");

/// The root's length so far (cm), below its tip; `root` is the owner's third ancestor.
OstrelBase& rootLengthOf(OstrelDynamic& owner) {
    OstrelBase& root = rootOf(owner, RootPlace::nodeChild);
    OstrelBase& tip = root.getChildren().get(growthpoint, anyTime);
    return tip.getChildren().get(rootLongitudinalGrowth, centimetres());
}

/// Reads the object at t; warns when the value rests on an estimate, which it should never do
/// for a node that exists.
double readUnestimated(OstrelBase& object, Time t, const char* warning) {
    const std::size_t before = OstrelBase::getPredictorSize();
    const double value = object.valueAt(t);
    if (OstrelBase::getPredictorSize() > before) msg::warning(warning);
    return value;
}

/// The distance along the root from its base to the node (cm), fixed when the node was made.
class RootLength2Base final : public DerivativeBase {
public:
    explicit RootLength2Base(OstrelDynamic* owner)
        : DerivativeBase(owner),
          distance_(readUnestimated(rootLengthOf(*owner), owner->getParent()->getStartTime(),
                                    "RootLength2Base: the length to base seems to be based on "
                                    "estimated data, but nodes should not be created based on "
                                    "estimated data?")) {}

    void calculate(Time, double& out) override { out = distance_; }
    std::string getName() const override { return "rootLength2Base"; }

private:
    const double distance_;  // cm
};

/// The segment's length (cm): it grows with the tip until the next node exists, and is the root
/// length grown between the two nodes' births from then on.
class RootSegmentLength final : public TotalBase {
public:
    explicit RootSegmentLength(OstrelDynamic* owner)
        : TotalBase(owner),
          rootLength_(rootLengthOf(*owner)),
          atBirth_(readUnestimated(rootLength_, owner->getParent()->getStartTime(),
                                   "RootSegmentLength: length based on estimated code, but this "
                                   "should not be the case as nodes are not created based on "
                                   "estimates.")) {}

    void calculate(Time t, double& out) override {
        if (finalLength_ < 0) fixWhenNextNodeExists(t);
        if (nextBirth_ < t) {
            out = finalLength_;
            return;
        }
        const double now = rootLength_.valueAt(t);
        // The length at the node's birth may have been read from an estimate that was later
        // corrected downwards; until the root has grown past it, the newest segment has no
        // length rather than a negative one (which the uptake models would take for a source).
        out = std::max(0.0, now - atBirth_);
    }
    std::string getName() const override { return "rootSegmentLength"; }

private:
    void fixWhenNextNodeExists(Time t) {
        const Time next = getNext(t)->getStartTime();
        if (!(next > owner_->getStartTime())) return;  // the tip's: no next node yet
        const double there = readUnestimated(rootLength_, next,
                                             "RootSegmentLength: length based on estimated code, "
                                             "but this should not be the case as nodes are not "
                                             "created based on estimates. (2)");
        // A negative length would be nonsense: try again at the next evaluation.
        if (there - atBirth_ < 0) return;
        finalLength_ = there - atBirth_;
        nextBirth_ = next;
    }

    OstrelBase& rootLength_;   // cm
    Time nextBirth_ = 1e9;     // day; 1e9 while no next node is known
    double finalLength_ = -1;  // cm; -1 while not known
    const double atBirth_;     // cm: the root length when the node was made
};

/// pi times the node's diameter.
class RootCircumference final : public DerivativeBase {
public:
    explicit RootCircumference(OstrelDynamic* owner)
        : DerivativeBase(owner), diameter_(sibling(*owner, rootDiameter)) {}

    void calculate(Time t, double& out) override {
        const double d = diameter_.valueAt(t);
        out = pi * d;
    }
    std::string getName() const override { return "rootCircumference"; }

private:
    OstrelBase& diameter_;  // cm
};

/// The segment as a truncated cone between the radius at the node (r1) and at the far end (r2),
/// or a cylinder of radius r1 when the two nearly agree.
struct Frustum {
    double r1, r2, length;

    bool isCylinder() const { return r1 - r2 > -cylinderTolerance && r1 - r2 < cylinderTolerance; }
    /// The lateral surface: that of the whole cone minus that of the cone cut off the thin end.
    double surface() const {
        if (isCylinder()) return 2 * pi * r1 * length;
        const double big = std::max(r1, r2);
        const double small = std::min(r1, r2);
        const double h = length * big / (big - small);
        return pi * (big * std::sqrt(h * h + big * big) -
                     small * std::sqrt((h - length) * (h - length) + small * small));
    }
    double volume() const {
        if (isCylinder()) return pi * r1 * r1 * length;
        const double big = std::max(r1, r2);
        const double small = std::min(r1, r2);
        const double h = length * big / (big - small);
        return pi * (big * big * h - small * small * (h - length)) / 3;
    }
};

/// The outer surface of the segment (cm2).
class RootSegmentSurfaceArea final : public TotalBase {
public:
    explicit RootSegmentSurfaceArea(OstrelDynamic* owner)
        : TotalBase(owner),
          length_(sibling(*owner, rootSegmentLength)),
          diameter_(sibling(*owner, rootDiameter)) {}

    void calculate(Time t, double& out) override {
        // The length lies elsewhere in memory: loaded while the diameters are read.
        prefetchObject(&length_);
        OstrelBase& following = *diameter_.followChain(t);
        const double here = diameter_.valueAt(t);
        const double there = following.valueAt(t);
        const double length = length_.valueAt(t);
        out = Frustum{0.5 * here, 0.5 * there, length}.surface();
    }
    std::string getName() const override { return "rootSegmentSurfaceArea"; }

private:
    OstrelBase& length_;    // cm
    OstrelBase& diameter_;  // cm
};

/// The surface of the root hairs: pi * diameter * length * density, per cm of root; an object in
/// "cm/cm" multiplies by the segment length as well. (Kept as it is: the unit decides.)
class RootSegmentRootHairSurfaceArea final : public DerivativeBase {
public:
    explicit RootSegmentRootHairSurfaceArea(OstrelDynamic* owner)
        : DerivativeBase(owner),
          density_(sibling(*owner, "rootHairDensity")),
          length_(sibling(*owner, "rootHairLength")),
          diameter_(sibling(*owner, "rootHairDiameter")),
          segmentLength_(owner->unit().name == Name("cm/cm") ? &sibling(*owner, rootSegmentLength)
                                                             : nullptr) {}

    void calculate(Time t, double& out) override {
        const double density = density_.valueAt(t);
        const double length = length_.valueAt(t);
        out = density * length;
        const double diameter = diameter_.valueAt(t);
        out = (pi * diameter) * out;
        if (segmentLength_) {
            const double segment = segmentLength_->valueAt(t);
            out = out * segment;
        }
    }
    std::string getName() const override { return "rootSegmentRootHairSurfaceArea"; }

private:
    OstrelBase& density_;
    OstrelBase& length_;
    OstrelBase& diameter_;
    OstrelBase* const segmentLength_;  // cm; only for an object in "cm/cm"
};

/// The segment's volume (cm3); an object named "rootSegmentVolumeSteel" gives the stele's, from
/// the stele diameter.
class RootSegmentVolume final : public TotalBase {
public:
    explicit RootSegmentVolume(OstrelDynamic* owner)
        : TotalBase(owner),
          diameter_(diameterOf(*owner)),
          length_(sibling(*owner, rootSegmentLength)) {}

    void calculate(Time t, double& out) override {
        if (!diameter_) {
            msg::error("RootSegmentVolume: no method implemented for " + owner_->getPath());
        }
        const double here = diameter_->valueAt(t);
        OstrelBase& following = *diameter_->followChain(t);
        const double there = following.valueAt(t);
        const double length = length_.valueAt(t);
        out = Frustum{0.5 * here, 0.5 * there, length}.volume();
    }
    std::string getName() const override { return "rootSegmentVolume"; }

private:
    static OstrelBase* diameterOf(OstrelDynamic& owner) {
        if (owner.name() == rootSegmentVolume) return &sibling(owner, rootDiameter);
        if (owner.name() == rootSegmentVolumeSteel) {
            return &sibling(owner, rootDiameterSteel);
        }
        msg::warning("RootSegmentVolume: no method implemented for " + owner.getName());
        return nullptr;
    }

    OstrelBase* const diameter_;  // cm; null for an unknown object name
    OstrelBase& length_;          // cm
};

/// The volume of the cortex: the whole segment's less the stele's.
class RootSegmentVolumeCortex final : public TotalBase {
public:
    explicit RootSegmentVolumeCortex(OstrelDynamic* owner)
        : TotalBase(owner),
          stele_(sibling(*owner, "rootSegmentVolumeSteel", owner->unit())),
          whole_(sibling(*owner, "rootSegmentVolume", owner->unit())) {}

    void calculate(Time t, double& out) override {
        const double stele = stele_.valueAt(t);
        const double whole = whole_.valueAt(t);
        out = whole - stele;
    }
    std::string getName() const override { return "rootSegmentVolumeCortex"; }

private:
    OstrelBase& stele_;
    OstrelBase& whole_;
};

/// The numbers given to root classes so far, for the whole run and every plant.
struct RootClassNumbers {
    std::map<std::string, int, std::less<>> idList;
};
ProcessState<RootClassNumbers> rootClassNumbers;

/// A number for the node's root class ("parentRootClassID": the parent root's class;
/// "combinedRootClassID": the pair), from the class's "rootClassID" parameter, or -2, -3, ...
/// in the order in which classes are first met.
class RootClassID final : public DerivativeBase {
public:
    explicit RootClassID(OstrelDynamic* owner) : DerivativeBase(owner), id_(identify(*owner)) {}

    void calculate(Time, double& out) override { out = id_; }
    void calculate(Time, int& out) override { out = id_; }
    std::string getName() const override { return "rootClassID"; }

private:
    static std::string classOf(OstrelBase* root) {
        OstrelBase* const type = root ? root->getChildren().existing(Name("rootType")) : nullptr;
        if (!type) return "";
        std::string text;
        type->get(text);
        return text;
    }

    static int identify(OstrelDynamic& owner) {
        auto& list = rootClassNumbers->idList;
        const bool parent = owner.name() == Name("parentRootClassID");
        const bool combined = owner.name() == Name("combinedRootClassID");
        OstrelBase* const third = owner.getParent(3);
        OstrelBase* const sixth = third ? owner.getParent(6) : nullptr;
        OstrelBase* const keyRoot = parent ? sixth : third;
        OstrelBase* const keyType =
            keyRoot ? keyRoot->getChildren().existing(Name("rootType")) : nullptr;
        std::string key = keyType ? classOf(keyRoot) : "noParent";
        bool automatic = !keyType;
        if (combined) {
            if (sixth && sixth->getChildren().existing(Name("rootType")))
                key += "of" + classOf(sixth);
            automatic = true;
        }
        if (const auto known = list.find(key); known != list.end()) return known->second;
        int id = -2 - static_cast<int>(list.size());
        if (!automatic) {
            OstrelBase& section = plantParameters(plantType(owner), key);
            if (OstrelBase* const given = section.getChildren().existing(Name("rootClassID"))) {
                given->get(id);
            }
        }
        list[key] = id;
        return id;
    }

    const int id_;
};

const AutoRegister registered{
    {"rootLength2Base", newInstantiation<RootLength2Base>},
    {"rootSegmentLength", newInstantiation<RootSegmentLength>},
    {"rootCircumference", newInstantiation<RootCircumference>},
    {"rootSegmentSurfaceArea", newInstantiation<RootSegmentSurfaceArea>},
    {"rootSegmentRootHairSurfaceArea", newInstantiation<RootSegmentRootHairSurfaceArea>},
    {"rootSegmentVolume", newInstantiation<RootSegmentVolume>},
    {"rootSegmentVolumeSteel", newInstantiation<RootSegmentVolume>},
    {"rootSegmentVolumeCortex", newInstantiation<RootSegmentVolumeCortex>},
    {"rootClassID", newInstantiation<RootClassID>}};

}  // namespace
}  // namespace ostrel
