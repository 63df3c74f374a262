// The direction in which a root tip grows: its last direction nudged by soil impedance,
// gravitropism and optional further tropisms, kept inside the soil volume, and, for a new root,
// the direction in which it leaves the seed or its parent.

#include <cmath>
#include <cstdlib>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelPoint.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"
#include "tools/VectorMath.h"

namespace ostrel {
namespace {

// Made once: a growth direction is made for every new root.
const Name soilImpedenceName("soilImpedence");
const Name gravitropismName("gravitropism");
const Name tropismsName("tropisms");
const Name topBoundaryName("topBoundary");
const Name bottomBoundaryName("bottomBoundary");
const Name bounceOfTheSideName("bounceOfTheSide");
const Name cannotgrowupName("cannotgrowup");
const Name soilImpedenceV2Name("soilImpedence.v2");
const Name gravitropismV2Name("gravitropism.v2");
const Name rootLongitudinalGrowthName("rootLongitudinalGrowth");
const Name growthpointName("growthpoint");
const Name branchingAngleName("branchingAngle");
const Name radialBranchingAngleName("radialBranchingAngle");
const Name numberOfXylemPolesName("numberOfXylemPoles");
const Name branchListName("branchList");
const Name branchesPerWhorlName("numberOfBranches/whorl");
const Name regularTopologyName("regularTopology");
const Name topologyOffsetName("topologyOffset");

// The unit is a function-local static, so it is built on the first call and does not depend on the
// order in which static objects of other source files are initialised.
const Unit& degrees() {
    static const Unit unit("degrees");
    return unit;
}

const Unit& radians() {
    static const Unit unit("radians");
    return unit;
}

/// A draw from the system's generator, from 0 to 1.
double draw() { return std::rand() / 2147483647.0; }

/// The soil volume, read once for the whole process by the first growing root.
struct SoilBox {
    Coordinate minCorner;  // cm
    Coordinate maxCorner;  // cm
    bool rotateBox = false;
    double angle = 0;  // degrees
    Coordinate rotationAxis;
    Coordinate rotationCenter;  // cm
    bool roundPot = false;
};
ProcessState<SoilBox> soilBox;

// A missing object counts as false, so a boundary option that is absent from the parameters is
// simply switched off.
bool flag(OstrelBase* object) {
    bool value = false;
    if (object) object->get(value);
    return value;
}

void readSoilBox() {
    SoilBox& box = *soilBox;
    // Equal corners mark a box that has not been read yet, as in a freshly made SoilBox. Once a
    // root has filled in distinct corners, later roots return here without searching the
    // environment again.
    if (!(box.minCorner == box.maxCorner)) return;
    OstrelBase& environment = topLevel("environment");
    OstrelBase* dimensions = environment.getChildren().existing(Name("dimensions"));
    if (!dimensions) {
        msg::warning("GrowthDirection:: Dimensions of system not given, assuming huge space");
        box.minCorner = Coordinate(-1e9, -1e9, -1e9);
        // Even the assumed huge space ends at y = 0: y points upwards, the soil lies at negative
        // y, and the top check still has a surface to work with.
        box.maxCorner = Coordinate(1e9, 0, 1e9);
        return;
    }
    child(*dimensions, "minCorner").get(box.minCorner);
    child(*dimensions, "maxCorner").get(box.maxCorner);
    const double low[] = {box.minCorner.x, box.minCorner.y, box.minCorner.z};
    const double high[] = {box.maxCorner.x, box.maxCorner.y, box.maxCorner.z};
    const char* axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // Written as a negated less-than so that equal corners and NaN are caught as well as
        // swapped ones. Equal corners would also look like a box not yet read.
        if (!(low[i] < high[i])) {
            msg::error(std::string("RootGrowthDirection: Dimension of the box incorrect: min ") +
                       axes[i] + " corner not less than max " + axes[i] + " corner");
        }
    }
    if (OstrelBase* rotate = dimensions->getChildren().existing(Name("rotateBox"))) {
        rotate->get(box.rotateBox);
        // The angle, axis and centre are looked up only when the rotation is switched on;
        // otherwise the correction code leaves them untouched.
        if (box.rotateBox) {
            child(*rotate, "rotationAngle").get(box.angle);
            child(*rotate, "rotationAxis").get(box.rotationAxis);
            child(*rotate, "rotationCenter").get(box.rotationCenter);
        }
    }
    if (OstrelBase* pot = dimensions->getChildren().existing(Name("roundPot"))) {
        pot->get(box.roundPot);
        if (box.roundPot) msg::warning("RootGrowthDirection: Simulating round pot");
    }
}

/// Rotates v about the axis by angle degrees, keeping its length.
Coordinate turned(const Coordinate& v, const Coordinate& axis, double angle) {
    // The length is taken before the rotation and multiplied back afterwards, since the rotated
    // vector is treated as having unit length. The box correction needs this for positions
    // relative to the rotation centre, where the length is a distance.
    const double length = v.length();
    Coordinate r = rotateAroundVector(v, axis, angle, degrees());
    r *= length;
    return r;
}

/// The velocity of a root tip (cm/day): its newest stored direction plus the impedance and the
/// vertical part of gravitropism (and tropisms when present), scaled to the elongation rate.
/// After each integration step it keeps the tip inside the soil box.
class RootGrowthDirection final : public DerivativeBase {
public:
    explicit RootGrowthDirection(OstrelDynamic* owner)
        : DerivativeBase(owner), point_(tipOf(owner)), root_(*point_->getParent()) {
        const std::string type = plantType(*owner);
        OstrelBase& parameters = rootParameters(root_);
        Database& tip = point_->getChildren();
        // A child of the tip itself takes precedence and is asked at simulation time, with offset
        // 0. The fallback from the root parameters is asked at the age of the tip: for a tip that
        // started on day 5, t = 7 looks up 2. Gravitropism below follows the same scheme.
        impedance_ = tip.existing(soilImpedenceName);
        if (!impedance_) {
            impedance_ = &child(parameters, soilImpedenceV2Name);
            impedanceOffset_ = point_->getStartTime();
        }
        gravitropism_ = tip.existing(gravitropismName);
        if (!gravitropism_) {
            gravitropism_ = &child(parameters, gravitropismV2Name);
            gravitropismOffset_ = point_->getStartTime();
        }
        tropisms_ = tip.existing(tropismsName);
        if (tropisms_) msg::warning("RootGrowthDirection: including tropisms");
        lengthGrowth_ = &child(*point_, rootLongitudinalGrowthName, centimetres());
        const History<MovingCoordinate>& path = point_->getTable();
        // A path with two or more entries already holds a direction, so its first rate is taken
        // and setInitialDirection, with its random draws and its search of the parent root, is
        // skipped.
        if (path.size() <= 1) {
            setInitialDirection(type);
        } else {
            initialDirection_ = path[0].rate;
        }
        Database& p = parameters.getChildren();
        OstrelBase* top = p.existing(topBoundaryName);
        // Only the top boundary may also be given on the tip itself, and only when the root
        // parameters lack it. The other three switches are read from the parameters alone.
        if (!top) top = tip.existing(topBoundaryName);
        topBoundary_ = flag(top);
        bottomBoundary_ = flag(p.existing(bottomBoundaryName));
        bounceOfTheSide_ = flag(p.existing(bounceOfTheSideName));
        cannotGrowUp_ = flag(p.existing(cannotgrowupName));
        // Must run before the first postIntegrationCorrection, which uses the box without checking
        // whether it has been filled.
        readSoilBox();
    }

    // The initial direction stands until a nonzero velocity has been stored, so the first growing
    // step follows it without impedance or gravitropism. From then on each call starts from the
    // newest stored direction.
    void calculate(Time t, Coordinate& velocity) override {
        velocity = initialDirection_;
        const double rate = lengthGrowth_->rateAt(t);
        // A root that does not grow returns before any random number is drawn for its direction.
        // The zero velocity it may store is passed over by newestDirection, so growth resumes in
        // the direction it had before the pause.
        if (rate == 0) {
            velocity *= 0.0;
            return;
        }
        if (newestDirection(velocity)) nudge(t, velocity);
        if (cannotGrowUp_ && velocity.y > 0) {
            velocity.y = 0;
            // Flattening a purely vertical direction leaves a zero vector, which has no direction
            // to normalize. A random horizontal one, each component between -0.5 and 0.5, takes
            // its place.
            if (velocity.x == 0 && velocity.z == 0) {
                velocity.x = draw() - 0.5;
                velocity.z = draw() - 0.5;
            }
        }
        // The nudges change the direction only; the speed comes from the elongation rate alone. A
        // direction (0, -3, 0) at 2 cm/day becomes (0, -2, 0).
        velocity.normalize();
        velocity *= rate;
    }

    bool postIntegrationCorrection(History<MovingCoordinate>& path) override;
    std::string getName() const override { return "rootGrowthDirection"; }

private:
    static OstrelPoint* tipOf(OstrelDynamic* owner) {
        auto* point = dynamic_cast<OstrelPoint*>(owner);
        if (!point) {
            msg::error(
                "RootGrowthDirection: failed dynamic_cast: expected the parent to be of type "
                "OstrelPoint");
        }
        return point;
    }

    /// The newest stored velocity that is not zero, as a unit vector; false when there is none.
    bool newestDirection(Coordinate& velocity) const {
        const History<MovingCoordinate>& path = point_->getTable();
        // Walks from the newest entry to the oldest. The index is tested before it is decremented,
        // so entry 0 is included and an empty path ends the loop at once without wrapping the
        // unsigned index.
        for (std::size_t i = path.size(); i-- > 0;) {
            Coordinate v = path[i].rate;
            if (v.length() > 1e-8) {
                // The boundary corrections mark the newest rate as an estimate. The mark is
                // cleared here so that it does not pass into the velocity built from this
                // direction.
                v.estimate = false;
                v.normalize();
                velocity = v;
                return true;
            }
        }
        return false;
    }

    static void normalizeUnlessAxisParallel(Coordinate& v) {
        // With any component at zero the vector keeps its length, so callers must not count on a
        // unit vector. A zero vector also passes through unchanged, which avoids dividing by its
        // length.
        if (v.x != 0 && v.y != 0 && v.z != 0) v.normalize();
    }

    // Works on the unit direction from newestDirection, so the strengths of impedance and
    // gravitropism are relative to a length of 1. Without impedance, (1, 0, 0) and a pull of g.y =
    // -0.1 give (1, -0.1, 0), about 6 degrees below horizontal once calculate has normalized it.
    void nudge(Time t, Coordinate& velocity) {
        Coordinate v;
        impedance_->get(t - impedanceOffset_, velocity, v);
        velocity = velocity + v;
        normalizeUnlessAxisParallel(velocity);
        Coordinate g;
        gravitropism_->get(t - gravitropismOffset_, g);
        // Only the vertical part of gravitropism is used; whatever its x and z hold has no effect
        // here.
        velocity.y += g.y;
        velocity.estimate = velocity.estimate || g.estimate;
        if (tropisms_) {
            normalizeUnlessAxisParallel(velocity);
            Coordinate extra = g;
            // Tropisms come only from the tip's own children, so they are asked at simulation time
            // with no offset. Unlike gravitropism, all three components of the result are added.
            tropisms_->get(t, velocity, extra);
            velocity = velocity + extra;
        }
    }

    bool correctTop(History<MovingCoordinate>& path, const Coordinate& base);
    bool correctBottomAndSides(History<MovingCoordinate>& path, const Coordinate& base, bool r);
    void potWall(const History<MovingCoordinate>& path, const Coordinate& base, const Coordinate& p,
                 Coordinate& v) const;
    void setInitialDirection(const std::string& type);
    double radialBranchingAngle(const std::string& type);
    double previousSiblingAngle(OstrelBase& parent);

    // Must stay declared before root_: members are initialised in order of declaration, and root_
    // is found through point_.
    OstrelPoint* point_;
    OstrelBase& root_;
    OstrelBase* impedance_ = nullptr;
    Time impedanceOffset_ = 0;
    OstrelBase* gravitropism_ = nullptr;
    Time gravitropismOffset_ = 0;
    OstrelBase* tropisms_ = nullptr;
    OstrelBase* lengthGrowth_ = nullptr;  // cm
    Coordinate initialDirection_;
    bool topBoundary_ = false;
    bool bottomBoundary_ = false;
    bool bounceOfTheSide_ = false;
    bool cannotGrowUp_ = false;
};

bool RootGrowthDirection::postIntegrationCorrection(History<MovingCoordinate>& path) {
    // The corrections rewrite the rate of the entry before the newest, so at least two entries are
    // needed; with fewer, the index of the previous one would wrap.
    if (path.size() < 2) return false;
    Coordinate base;
    // Path states are relative to this base, while the soil box is in absolute coordinates. The
    // checks below therefore add the base to a state before comparing it with a corner.
    point_->getBase(path.newestTime(), base);
    bool r = false;
    // The top comes first: when it turns the root horizontal it rewrites the stored rates, and the
    // bottom and side check then starts from that turned velocity.
    if (topBoundary_) r = correctTop(path, base);
    // The side walls and the round pot are handled together with the bottom, so bounceOfTheSide
    // has no effect unless bottomBoundary is set as well.
    if (!bottomBoundary_) return r;
    return correctBottomAndSides(path, base, r);
}

/// Roots that rise through the top from below turn horizontal at their speed.
bool RootGrowthDirection::correctTop(History<MovingCoordinate>& path, const Coordinate& base) {
    const std::size_t newest = path.newestIndex();
    const std::size_t previous = newest - 1;
    const Coordinate q = base + path[newest].state;
    const MovingCoordinate before = path[previous];
    if (!(q.y > soilBox->maxCorner.y && before.rate.y > 0)) return false;
    const double y0 = base.y + before.state.y;
    // Applies to a tip that was still below y = 0 one step earlier. With the top at 0, a root
    // going from y = -0.2 to 0.1 at (1, 1, 0) is turned to (1.41, 0, 0), which keeps its speed.
    if (y0 < 0) {
        Coordinate v = before.rate;
        const double speed = v.length();
        // A root rising straight up has no horizontal part to keep. The most recent older rate
        // that has one supplies the heading; if there is none, the root turns towards positive x.
        if (v.x == 0 && v.z == 0) {
            bool found = false;
            for (std::size_t i = previous; i-- > 0;) {
                v = path[i].rate;
                if (v.x != 0 || v.z != 0) {
                    found = true;
                    break;
                }
            }
            if (!found) v.x = 1;
        }
        v.y = 0;
        v.setLength(speed);
        // Only the rates of the last two entries are replaced here; their states are written back
        // as they were. The newest rate is marked as an estimate.
        MovingCoordinate corrected = before;
        corrected.rate = v;
        path.set(previous, corrected);
        MovingCoordinate last = path[newest];
        last.rate = v;
        last.rate.estimate = true;
        path.set(newest, last);
        return true;
    }
    // Previous heights from 0 to 0.1 are tolerated silently; only beyond that is the user warned.
    // In neither case is the path changed.
    if (y0 > 0.1) msg::warning("RootGrowth: " + rootType(root_) + " Growing above the ground");
    return false;
}

bool RootGrowthDirection::correctBottomAndSides(History<MovingCoordinate>& path,
                                                const Coordinate& base, bool r) {
    const SoilBox& box = *soilBox;
    const std::size_t newest = path.newestIndex();
    const std::size_t previous = newest - 1;
    const Coordinate previousVelocity = path[previous].rate;
    Coordinate p = base + path[newest].state;
    Coordinate v = previousVelocity;
    const double speed = v.length();
    // The walls are tested as planes parallel to the axes, so position and velocity are first
    // turned into the frame of the box. The corrected velocity is turned back by the opposite
    // angle at the end.
    if (box.rotateBox) {
        p = box.rotationCenter + turned(p - box.rotationCenter, box.rotationAxis, box.angle);
        v = turned(v, box.rotationAxis, box.angle);
    }
    // Up to 0.3 below the floor only the vertical motion is stopped; deeper than that the tip is
    // steered up again. With the floor at -100, a tip at -100.2 gets v.y = 0 and one at -100.5
    // gets v.y = 1.
    if (p.y < box.minCorner.y) v.y = p.y < box.minCorner.y - 0.3 ? 1 : 0;
    if (box.roundPot) {
        potWall(path, base, p, v);
    } else if (bounceOfTheSide_) {
        if (p.x < box.minCorner.x) {
            // A tip outside the wall but already heading inwards keeps its velocity. The result is
            // then true even though no rate is rewritten.
            if (v.x > 0)
                r = true;
            else
                v.x = -v.x;
        }
        if (p.x > box.maxCorner.x) {
            // Unlike the other walls, an inward motion here is stopped (kept on purpose).
            if (v.x < 0) {
                msg::warning(
                    "RootGrowthDirection::postIntegrationCorrection: maxx boundary broken");
                v.x = 0;
            } else {
                v.x = -v.x;
            }
        }
        if (p.z < box.minCorner.z) {
            if (v.z > 0)
                r = true;
            else
                v.z = -v.z;
        }
        if (p.z > box.maxCorner.z) {
            if (v.z < 0)
                r = true;
            else
                v.z = -v.z;
        }
    } else {
        // Without bouncing, the component across the wall is dropped and the root slides along it.
        // This holds whichever way the tip was heading.
        if (p.x < box.minCorner.x || p.x > box.maxCorner.x) v.x = 0;
        if (p.z < box.minCorner.z || p.z > box.maxCorner.z) v.z = 0;
    }
    // Reached when the walls have taken away every component, for example when a root growing
    // straight down meets the floor. A zero vector cannot be stretched to the old speed, so a new
    // direction is chosen.
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        if (p.y > box.minCorner.y + 2) {
            v = Coordinate(0, -1, 0);
        } else {
            // Near the floor the direction depends on the quadrant around the centre of the box
            // and points towards the next quadrant, so roots circle instead of staying in a
            // corner. In a box from 0 to 10 in x and z, a tip at (8, 8) goes towards negative x,
            // and one at (2, 8) towards negative z.
            const double xm = box.minCorner.x + 0.5 * (box.maxCorner.x - box.minCorner.x);
            const double zm = box.minCorner.z + 0.5 * (box.maxCorner.z - box.minCorner.z);
            if (p.z > zm)
                v = p.x > xm ? Coordinate(-1, 0, 0) : Coordinate(0, 0, -1);
            else
                v = p.x > xm ? Coordinate(0, 0, 1) : Coordinate(1, 0, 0);
        }
    }
    if (box.rotateBox) {
        v = turned(v, box.rotationAxis, -box.angle);
        v.setLength(speed);
    } else {
        // Stopping a component must not slow the root: (3, -4, 0) with x removed is stretched from
        // (0, -4, 0) to (0, -5, 0), its old speed.
        v.setLength(speed);
    }
    // The tolerance absorbs rounding from turning the velocity into the box frame and back, and
    // from resetting its length. An exact comparison could report a correction where no wall was
    // touched.
    if ((v - previousVelocity).length() > 1e-5) {
        MovingCoordinate corrected = path[previous];
        corrected.rate = v;
        path.set(previous, corrected);
        MovingCoordinate last = path[newest];
        last.rate = v;
        last.rate.estimate = true;
        path.set(newest, last);
        return true;
    }
    return r;
}

/// A tip outside a round pot is sent along the chord from its previous place to the point of the
/// wall nearer to where it went (the chord rule is kept as models were calibrated with it).
void RootGrowthDirection::potWall(const History<MovingCoordinate>& path, const Coordinate& base,
                                  const Coordinate& p, Coordinate& v) const {
    const SoilBox& box = *soilBox;
    // All pot geometry is done in the horizontal plane relative to this centre, with y set to 0.
    // The radius is the smaller half width: corners (0, 0) and (10, 8) in x and z give the centre
    // (5, 4) and radius 4.
    Coordinate c = (box.minCorner + box.maxCorner) * 0.5;
    c.y = 0;
    const double radius = std::min(box.maxCorner.x - c.x, box.maxCorner.z - c.z);
    Coordinate d = p - c;
    d.y = 0;
    if (!(d.length() > radius)) return;
    const std::size_t newest = path.newestIndex();
    const std::size_t previous = newest - 1;
    const MovingCoordinate before = path[previous];
    const double dt = path.time(newest) - path.time(previous);
    Coordinate m = base + before.state - c;
    m.y = 0;
    Coordinate w = before.rate;
    w.y = 0;
    // Half the horizontal distance covered in the last step. It is half a chord, and 2 * asin(s /
    // r0) is the angle that chord spans on a circle of radius r0 about the axis. With r0 = 4, a
    // speed of 2 and a step of 1, s is 1 and the angle about 29 degrees.
    const double s = 0.5 * w.length() * dt;
    const double r0 = m.length();
    Coordinate wallPoint;
    if (r0 > 0) {
        // Beyond a half turn the chord has no arcsine: clamp it there rather than give NaN.
        const double alpha = 2 * std::asin(std::min(1.0, s / r0));
        // The previous place is turned by this angle both ways and moved out to the wall. Of these
        // two points the one nearer to the tip is taken.
        const Coordinate up(0, 1, 0);
        Coordinate a = rotateAroundVector(m, up, alpha, radians());
        a.setLength(radius);
        Coordinate b = rotateAroundVector(m, up, -alpha, radians());
        b.setLength(radius);
        wallPoint = (a - d).length() > (b - d).length() ? b : a;
    } else {
        // From the pot's axis the nearest wall point lies where the tip went.
        wallPoint = d;
    }
    if (wallPoint.length() > radius) wallPoint.setLength(radius);
    // This is a displacement, not yet a velocity; the caller sets its length back to the old
    // speed. The vertical component stays as it was.
    v.x = wallPoint.x - m.x;
    v.z = wallPoint.z - m.z;
}

void RootGrowthDirection::setInitialDirection(const std::string& type) {
    const std::string& name = root_.getName();
    if (name == "primaryRoot" || name == "hypocotyl") {
        Coordinate d(0, -1, 0);
        // Each horizontal offset lies between -0.1 and 0.1 before normalizing, so the seed's root
        // leaves at most about 8 degrees off the vertical. A hypocotyl gets the same scatter, but
        // pointing up.
        d.x += (draw() - 0.5) * 0.2;
        d.z += (draw() - 0.5) * 0.2;
        d.normalize();
        if (name == "hypocotyl") d = d * -1.0;
        initialDirection_ = d;
        return;
    }
    OstrelBase* parentRoot = root_.getParent(3);
    if (!parentRoot)
        msg::error("RootGrowthDirection: '" + root_.getPath() + "' has no parent root");
    Coordinate pos;
    root_.get(pos);
    OstrelBase& parentTipObject = child(*parentRoot, growthpointName);
    auto* parentTip = dynamic_cast<OstrelPoint*>(&parentTipObject);
    if (!parentTip) {
        msg::error("RootGrowthDirection: '" + parentTipObject.getPath() + "' is not a point");
    }
    Coordinate tangent, foot;
    parentTip->getTangent(pos, tangent, foot);
    if (tangent == Coordinate()) {
        msg::warning(
            "RootGrowthDirection: Failed to determine the growth direction of the parent root " +
            parentTip->getName() + " assuming vertical");
        tangent = Coordinate(0, 1, 0);
    }
    Coordinate up(0, 1, 0);
    // A vertical parent is parallel to the usual up vector, and two parallel vectors define no
    // perpendicular. The x axis stands in for it.
    if (tangent.x == 0 && tangent.z == 0) up = Coordinate(1, 0, 0);
    Coordinate axis;
    // A root starting more than 0.01 from the foot on its parent counts as unattached. Its
    // rotation axis then follows from the gap and the tangent, and no radial angle is chosen or
    // stored.
    if ((foot - pos).length() > 0.01) {
        msg::warning(
            "RootGrowthDirection:setInitialDirection: not rotating, as the root is not attached");
        axis = perpendicular(foot - pos, tangent);
    } else {
        const double alpha = radialBranchingAngle(type);
        // The direction is built in two turns: alpha turns the axis around the parent and so picks
        // the side, then beta tilts the parent's tangent about that axis. At beta = 90 degrees the
        // lateral leaves at a right angle.
        axis = rotateAroundVector(perpendicular(up, tangent), tangent, alpha, degrees());
    }
    OstrelBase& branchingAngle = rootParameter(root_, branchingAngleName);
    double beta = 0;
    branchingAngle.get(beta);
    Coordinate d = rotateAroundVector(tangent, axis, beta, branchingAngle.getUnit());
    d.normalize();
    initialDirection_ = d;
}

/// The radial angle (degrees) about the parent at which a lateral leaves: opposite a xylem pole
/// chosen at random, by place in the whorl or by a regular step. Whole degrees only (kept).
double RootGrowthDirection::radialBranchingAngle(const std::string& type) {
    Database& tip = point_->getChildren();
    // An angle already stored on the tip wins, so the random choice below is made at most once per
    // root and later calls agree with it.
    if (OstrelBase* stored = tip.existing(radialBranchingAngleName, degrees())) {
        return stored->valueAt(point_->getStartTime());
    }
    const std::string cls = rootType(root_);
    if (cls == "primaryRoot") return 0;
    OstrelBase& own = plantParameters(type, cls);
    OstrelBase& parentRoot = rootOf(*root_.getParent(), RootPlace::branch);
    const std::string parentClass = rootType(parentRoot);
    OstrelBase& parentParameters = plantParameters(type, parentClass);
    int poles = 0;
    child(parentParameters, numberOfXylemPolesName).get(poles);
    // The number of poles is the divisor of the angle below and the range of the random choice, so
    // zero must not get that far.
    if (poles < 1) {
        msg::error("GrowthDirection: number of xylem poles smaller than 1 for " + parentClass +
                   " of plant " + type);
    }
    int perWhorl = 1;
    OstrelBase& entry = child(child(parentParameters, branchListName), Name(cls));
    if (OstrelBase* n = entry.getChildren().existing(branchesPerWhorlName)) n->get(perWhorl);
    int regular = 0;
    if (OstrelBase* n = own.getChildren().existing(regularTopologyName)) n->get(regular);
    int offset = 0;
    if (regular != 0) {
        if (OstrelBase* n = own.getChildren().existing(topologyOffsetName)) n->get(offset);
    }
    int k = 0;
    if (perWhorl > 1) {
        const std::string& name = root_.getName();
        // The place in the whorl is the number after the last dash of the root's name, counted
        // from 1. A name without a dash is converted as a whole.
        const std::size_t dash = name.rfind('-');
        const int index = convertFromString<int>(dash == std::string::npos
                                                     ? std::string_view(name)
                                                     : std::string_view(name).substr(dash + 1));
        // Spreads the members of a whorl over the poles. With 4 poles and 2 branches per whorl,
        // the second one gets round(4 * 1 / 2) = 2, which is 180 degrees when regular is 0.
        k = static_cast<int>(std::round(double(poles) * (index - 1) / perWhorl)) + regular;
    } else if (regular != 0) {
        k = regular;
    } else {
        k = randomInt(poles);
    }
    // Integer arithmetic, multiplied before dividing so that the rounding does not add up over k:
    // with 7 poles, k = 3 gives 1080 / 7 = 154, where 3 * (360 / 7) would give 153.
    double angle = (k * 360) / poles;
    // Any nonzero offset makes the angle a step from the previous sibling. With 4 poles and a
    // regular step of 1, successive roots leave at 90, 180, 270 and 360 degrees; the next sum,
    // 450, is brought back to 90.
    if (offset != 0) angle += previousSiblingAngle(*root_.getParent());
    while (angle > 360) angle -= 360;
    // One more child for a tip whose list holds its template's exactly: without this the list
    // doubles, in every root.
    Database& tipChildren = point_->getChildren();
    tipChildren.reserve(tipChildren.size() + 1);
    // Being made with point_ as its parent enters the constant among the tip's children. There the
    // lookup at the top of this method finds it, and so does previousSiblingAngle for roots that
    // start later.
    new OstrelConstant<double>(radialBranchingAngleName, point_, angle, degrees(),
                               point_->getStartTime());
    return angle;
}

/// The radial angle of the sibling before this root in name order that started no later than it:
/// a sibling named later in time (…-10-1 sorts before …-2-1) has no angle yet and is passed over.
double RootGrowthDirection::previousSiblingAngle(OstrelBase& parent) {
    const Time start = point_->getStartTime();
    Database& siblings = parent.getChildren();
    for (OstrelBase* before = siblings.getPrevious(root_.name()); before;
         before = siblings.getPrevious(before->name())) {
        if (before->getStartTime() > start + timeTolerance) continue;
        OstrelBase& siblingTip = child(*before, "growthpoint");
        const Coordinate ignored = siblingTip.positionAt(start);
        (void)ignored;
        return child(siblingTip, "radialBranchingAngle").valueAt(start);
    }
    // With no earlier sibling the regular steps start from 0.
    return 0;
}

/// The passes of a random walk over `n` draws' worth of time: ceil(n) whole passes (none for
/// n <= 0), then one pass weighted by the fraction n - floor(n), which is drawn even when it is 0.
template <class Pass>
void drawPasses(double n, Pass pass) {
    // For n = 2.4 the pass runs three times with weight 1 and once with 0.4. For n = 0 it runs
    // once with weight 0, which changes nothing but still uses up random numbers.
    if (n > 0) {
        for (int i = 0, passes = static_cast<int>(std::ceil(n)); i < passes; ++i) pass(1.0);
    }
    pass(n - std::floor(n));
}

/// Soil impedance: a random walk of 24 draws a day per component, scaled by "soilImpedence".
class RandomImpedence final : public DerivativeBase {
public:
    explicit RandomImpedence(OstrelDynamic* owner)
        : DerivativeBase(owner),
          tip_(*owner->getParent()),
          parameter_(rootParameter(rootOf(*owner, RootPlace::tipChild), "soilImpedence")) {}

    // Adds to the vector it is given, and nudge hands it a zero one. A full pass moves each
    // component by at most half of s, in either direction, so the impedance has no preferred
    // direction.
    void calculate(Time t, Coordinate& vector) override {
        const double s = parameter_.valueAt(t);
        drawPasses(tip_.lastTimeStep() * drawsPerDay, [&](double weight) {
            vector.x += (draw() - 0.5) * s * weight;
            vector.y += (draw() - 0.5) * s * weight;
            vector.z += (draw() - 0.5) * s * weight;
        });
    }
    std::string getName() const override { return "randomImpedence"; }

private:
    static constexpr double drawsPerDay = 24;
    OstrelBase& tip_;
    OstrelBase& parameter_;
};

/// Gravitropism: a random downward pull, 24 draws a day, scaled by "gravitropism".
class RandomGravitropism final : public DerivativeBase {
public:
    explicit RandomGravitropism(OstrelDynamic* owner)
        : DerivativeBase(owner),
          tip_(*owner->getParent()),
          parameter_(rootParameter(rootOf(*owner, RootPlace::tipChild), "gravitropism")) {}

    // Each draw lies between 0 and 1, so for a positive parameter the pull only points down. With
    // g = 0.01 and 2.4 draws, the weights add up to 3.4 and the pull is at most 0.034, on average
    // half of that.
    void calculate(Time t, Coordinate& vector) override {
        const double g = parameter_.valueAt(t);
        double sum = 0;
        drawPasses(tip_.lastTimeStep() * drawsPerDay,
                   [&](double weight) { sum += weight * draw() * g; });
        vector.y -= sum;
    }
    std::string getName() const override { return "randomGravitropism"; }

private:
    static constexpr double drawsPerDay = 24;
    OstrelBase& tip_;
    OstrelBase& parameter_;
};

/// A fixed downward vector; experimental.
class Tropisms final : public DerivativeBase {
public:
    explicit Tropisms(OstrelDynamic* owner) : DerivativeBase(owner) {
        msg::warning(
            "You are using the Tropisms class, which actually is purely experimental and may not "
            "do what you expect it to do");
    }
    // Assigns instead of adding, so whatever the vector held on entry is replaced.
    void calculate(Time, Coordinate& vector) override {
        vector.x = 0;
        vector.y = -1;
        vector.z = 0;
    }
    std::string getName() const override { return "tropisms"; }
};

// Each class is registered under the same string that its getName returns; keep the two in step,
// including the spelling.
const AutoRegister registered{{"rootGrowthDirection", newInstantiation<RootGrowthDirection>},
                              {"randomImpedence", newInstantiation<RandomImpedence>},
                              {"randomGravitropism", newInstantiation<RandomGravitropism>},
                              {"tropisms", newInstantiation<Tropisms>}};

}  // namespace
}  // namespace ostrel
