/*
 * Turns the model tree around one root segment into the numbers a Barber-Cushman solver works
 * with. setUp() runs first: it fills a Cylinder with fixed values, such as radii, grid spacing and
 * initial concentration, and with pointers to the objects that change in time. At each step
 * limitByRootDensity(), currentRootRadius() and readStepInputs() then read through those pointers.
 * The hair functions are plain arithmetic on the results and touch no tree. The water content
 * theta is shared state owned by the caller, and the first set-up fixes it for later ones.
 */
#include "FunctionLibrary/Nutrients/BarberCushman.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::barberCushman {
namespace {

constexpr double pi = std::numbers::pi;
/// Nodes of other roots this close (cm) share the soil of a segment whose cylinder the root
/// density limits.
constexpr double neighbourRadius = 1.0;
/// More nodes than this make slow steps.
constexpr std::size_t largeGrid = 100;

const Name rootDiameterName("rootDiameter");
const Name uptakeName("rootSegmentNutrientUptake");

double valueAtPlace(OstrelBase& object, Time t, const Coordinate& position) {
    double value = 0;
    object.get(t, position, value);
    return value;
}

/// The uptake that nodes of other roots within 1 cm had booked at t0 (umol).
double neighboursUptake(OstrelDynamic& owner, const Cylinder& c, Name nutrient) {
    Database::Positions nearby;
    Database::getPositionsWithinRadius(c.t0, c.position, neighbourRadius, nearby);
    // The owner hangs four levels below its root and a node two levels below, so equal ancestors
    // mean the same root, whose nodes do not count as neighbours.
    const OstrelBase* const ownRoot = owner.getParent(4);
    // Reading a neighbour may make its model, which may ask this owner back; collect first.
    std::vector<OstrelBase*> uptakes;
    for (const auto& [position, node] : nearby) {
        if (node->getParent(2) == ownRoot) continue;
        // Neighbours without this nutrient or without an uptake object are passed over, not
        // treated as errors.
        OstrelBase* const label = node->getChildren().existing(nutrient);
        OstrelBase* const uptake = label ? label->getChildren().existing(uptakeName) : nullptr;
        if (!uptake || uptake == &owner) continue;
        uptakes.push_back(uptake);
    }
    double sum = 0;
    for (OstrelBase* uptake : uptakes) {
        const double value = uptake->valueAt(c.t0);
        sum += value;
    }
    return sum;
}

void readTheta(double& theta, const Cylinder& c) {
    // A negative theta means not read yet. The first segment to get here decides with its own
    // place and start time, and later segments reuse that value. Setting 1 before the lookups
    // leaves a valid value on the paths that find no water content.
    if (theta >= 0) return;
    theta = 1;
    OstrelBase& environment = topLevel(Name("environment"));
    OstrelBase& soil = environment.getChildren().get(Name("soil"), anyTime);
    OstrelBase* const water = soil.getChildren().existing(Name("water"));
    if (!water) return;
    if (OstrelBase* const given =
            water->getChildren().existing(Name("volumetricWaterContentInBarberCushman"))) {
        theta = valueAtPlace(*given, c.t0, c.position);
    } else {
        msg::warning(
            "Barber-Cushman: ../soil/water/volumetricWaterContentInBarberCushman not given, "
            "using 1 for backward compatibility reasons.");
    }
}

// Aims at 20 cells across the gap, then holds dr between 0.3 and 0.9 of r0. With r0 = 0.02 cm, a
// gap of 1 cm asks for 0.05 and gets 0.018, and a gap of 0.04 cm asks for 0.002 and gets 0.006.
// The lower bound also keeps dr positive when the gap is zero or negative.
void chooseSpacing(Cylinder& c, Name nutrient, const OstrelDynamic& owner) {
    const double gap = c.r1 - c.r0;
    c.dr = gap / 20;
    if (nutrient != Name("nitrate")) {
        c.dr = std::min(c.dr, 0.9 * c.r0);
        c.dr = std::max(c.dr, 0.3 * c.r0);
        return;
    }
    // Nitrate keeps the spacing of its gap, which must therefore be there.
    if (!(gap > 0)) {
        // The negated comparison also stops a gap that is not a number.
        msg::error("BarberCushman: the soil cylinder of " + owner.getPath() +
                   " has no width: r1-r0 is " + convertToString(gap) + " cm");
    }
    if (c.dr > 0.9 * c.r0) {
        msg::warning(
            "BarberCushman: running nitrate, but this model does not do well on nitrate. Using "
            "too large dr to avoid a crash");
    }
}

/// Imax, Km and the closed boundary into the cylinder; returns Cmin (umol/ml).
double readKinetics(Cylinder& c, OstrelBase& pn) {
    // Imax and Km are kept as pointers because readStepInputs() reads them at each step; Cmin is
    // read once. Without a "competition" entry the boundary stays closed, the default of the
    // struct.
    c.imax = &child(pn, Name("Imax"), Unit("umol/cm2/day"));
    c.km = &child(pn, Name("Km"), Unit("umol/ml"));
    double cmin = 0;
    child(pn, Name("Cmin"), Unit("umol/ml")).get(cmin);
    if (OstrelBase* const competition = pn.getChildren().existing(Name("competition"))) {
        bool closed = true;
        competition->get(closed);
        c.closedBoundary = closed;
    }
    return cmin;
}

/// Where the root density leaves less soil than r1 - r0, the cylinder ends at 1 / sqrt(rho) and
/// starts poorer by what the neighbours took up within 1 cm.
void shareWithNeighbours(Cylinder& c, OstrelDynamic& owner, OstrelBase& node, Name nutrient,
                         double b) {
    // The pointer stays in the cylinder even if nothing is limited now, since limitByRootDensity()
    // consults it later.
    c.rootDensity = node.getChildren().existing(Name("spatialRootDensity"), Unit("cm/cm3"));
    if (!c.rootDensity) return;
    const double rho = c.rootDensity->valueAt(c.t0);
    if (!(rho > 0 && c.r1 > 1 / std::sqrt(rho))) return;
    // A density of 4 cm/cm3 gives 1 / sqrt(4) = 0.5 cm. The test above has ruled out a zero or
    // negative density.
    c.r1 = 1 / std::sqrt(rho);
    const double sum = neighboursUptake(owner, c, nutrient);
    // pi R^3 stands for the volume around the node, not a sphere's 4/3 pi R^3: kept on purpose.
    const double lowered =
        c.ci - sum / (pi * neighbourRadius * neighbourRadius * neighbourRadius) / b;
    if (lowered < 0.1 * c.ci) {
        msg::warning("Barber-Cushman: adjusting Ci to less than 10% of original Ci");
    }
    c.ci = lowered;
}

/// Whole cells of dr from r0, which moves r1 onto the last cell's edge.
void sizeGrid(Cylinder& c, Grid grid) {
    // A gap of 1 cm with dr = 0.3 needs 3.33 cells, so k = 4 and r1 becomes r0 + 1.2: the grid may
    // reach beyond the requested radius, never short of it. A negative count becomes 0 before the
    // cast, as converting it to an unsigned type would be undefined.
    const double cells = std::ceil((c.r1 - c.r0) / c.dr);
    const std::size_t k = cells > 0 ? static_cast<std::size_t>(cells) : 0;
    if (k > largeGrid) msg::warning("Barber-Cushman: using large arrays: k>100");
    c.r1 = c.r0 + static_cast<double>(k) * c.dr;
    c.n = grid == Grid::nodes ? k + 1 : k;
    c.circumference = 2 * pi * c.r0;
}

/// The sibling table "radiusDepletionZone" starts at the root surface.
void startDepletionZone(Cylinder& c, OstrelDynamic& owner) {
    // The cast gives null both for a missing table and for one that does not hold doubles, so one
    // check covers both.
    auto* const zone = dynamic_cast<OstrelTable<double>*>(
        owner.getParent()->getChildren().existing(Name("radiusDepletionZone")));
    if (!zone) msg::error("Depletionzone not found");
    c.depletionZone = zone;
    zone->set(c.t0, c.r0);
}

void setUpHairs(Cylinder& c, OstrelBase& node) {
    c.hairLength = node.getChildren().existing(Name("rootHairLength"), centimetres());
    if (!c.hairLength) return;
    c.hairDiameter = &child(node, Name("rootHairDiameter"), centimetres());
    c.hairDensity = &child(node, Name("rootHairDensity"));
    // Later code wants hairs per cm of root. For a density per cm2 the factor is the
    // circumference: with r0 = 0.05 cm, 100 hairs per cm2 become about 31.4 per cm. It is fixed
    // with the starting radius.
    const Name unit = c.hairDensity->unit().name;
    if (unit == Name("#/cm2")) {
        c.hairDensityFactor = 2 * pi * c.r0;
    } else if (unit == Name("#/cm")) {
        c.hairDensityFactor = 1;
    } else {
        msg::error("Barber_Cushman: unknown unit for roothair density. Should be #/cm or #/cm2.");
    }
}

void setUpTimeStep(Cylinder& c, OstrelDynamic& owner, OstrelBase& soilSection) {
    OstrelBase* const increase = soilSection.getChildren().existing(Name("increaseTimeStep"));
    if (!increase) {
        c.increaseTimeStep = 1.05;
        msg::warning(
            "Barber-Cushman:: increaseTimeStep not set, defaulting to 1.05 and not adjusting "
            "timestep for root radius");
        return;
    }
    c.increaseTimeStep = valueAtPlace(*increase, c.t0, c.position);
    // This is a reference, so the owner's own preferred step changes. It scales with the spacing:
    // dr = 0.01 cm leaves it as it was and dr = 0.005 cm halves it, before the maximum and minimum
    // steps bound it.
    Time& preferred = owner.preferedTimeStep();
    preferred = std::min(100 * c.dr * preferred, owner.maxTimeStep());
    if (preferred <= owner.minTimeStep()) preferred = owner.minTimeStep();
}

}  // namespace

// The order matters: theta must be known before the concentration is scaled, the neighbours may
// shorten r1 before the spacing and grid are derived from it, and the time step needs the final
// dr.
Cylinder setUp(OstrelDynamic& owner, double& theta, Grid grid) {
    Cylinder c;
    c.t0 = owner.getStartTime();
    OstrelBase& root = rootOf(owner, RootPlace::labelledNodeChild);
    OstrelBase& node = *owner.getParent(2);
    const Name nutrient = owner.getParent()->name();
    c.position = owner.absolutePositionAt(c.t0);
    OstrelBase& pn = child(rootParameters(root), nutrient);

    c.rootDiameter = &child(node, rootDiameterName, centimetres());
    c.r0 = c.rootDiameter->valueAt(c.t0) / 2;
    // Must hold before anything else is derived, as r0 bounds the grid spacing and
    // readStepInputs() divides by it.
    if (c.r0 <= 0) msg::error("BarberCushman: root diameter is <= 0");

    // An owner in umol reports per segment, so its length is needed to scale the rate. In umol/cm
    // the pointer stays null, which the explicit solver takes as a length of 1.
    const Name unit = owner.unit().name;
    if (unit == Name("umol")) {
        c.segmentLength = &child(node, Name("rootSegmentLength"), centimetres());
    } else if (unit != Name("umol/cm")) {
        msg::error("BarberCushman: " + owner.getPath() + " should have unit umol or umol/cm");
    }

    const double cmin = readKinetics(c, pn);
    c.waterUptake = optionalSibling(owner, Name("rootWaterUptake"), Unit("cm3/cm"));

    OstrelBase& environment = topLevel(Name("environment"));
    OstrelBase& soil = environment.getChildren().get(Name("soil"), anyTime);
    OstrelBase& sn = soil.getChildren().get(nutrient, anyTime);
    c.diffusion = &child(sn, Name("diffusionCoefficient"), Unit("cm2/day"));
    double b = valueAtPlace(child(sn, Name("bufferPower")), c.t0, c.position);
    c.r1 = c.r0 + valueAtPlace(child(sn, Name("r1-r0"), centimetres()), c.t0, c.position);

    readTheta(theta, c);
    c.theta = theta;
    c.ci =
        valueAtPlace(child(sn, Name("concentration"), Unit("umol/ml")), c.t0, c.position) * theta;
    if (c.ci < 0) msg::error("Barber_cushman_1981_nutrient_uptake: initial concentration < 0");

    // Runs while b is still the plain buffer power, before the exudates and theta change it.
    shareWithNeighbours(c, owner, node, nutrient, b);
    if (OstrelBase* const exudates = pn.getChildren().existing(Name("exudatesFactor"))) {
        // Exudates move solute into solution without adding any: with e = 2, ci = 0.1 and b = 10
        // become 0.2 and 5, and the product b * ci stays 1.
        const double e = valueAtPlace(*exudates, c.t0, c.position);
        c.ci *= e;
        b /= e;
    }

    chooseSpacing(c, nutrient, owner);
    sizeGrid(c, grid);

    setUpHairs(c, node);
    c.cmin = cmin * theta;
    c.b = b / theta;

    startDepletionZone(c, owner);

    setUpTimeStep(c, owner, sn);
    return c;
}

StepInputs readStepInputs(const Cylinder& c, Time t) {
    StepInputs in;
    // Imax and Km go by the age of the segment, while water uptake, diffusion and hairs are read
    // at model time.
    in.imax = c.imax->valueAt(t - c.t0);
    const double km = c.km->valueAt(t - c.t0);
    in.km = km * c.theta;
    if (c.waterUptake) {
        const double water = c.waterUptake->rateAt(t);
        in.vw = water / c.theta / c.r0;
    } else {
        in.vw = defaultInflow;
    }
    in.de = valueAtPlace(*c.diffusion, t, c.position);
    if (c.hairLength) {
        // A density of zero leaves the hairs flag off, so hairShell() returns before it divides by
        // the number of hairs.
        const double density = c.hairDensity->valueAt(t);
        if (density != 0) {
            in.hairs = true;
            in.hairLength = c.hairLength->valueAt(t);
            in.hairDiameter = c.hairDiameter->valueAt(t);
            in.hairsPerCm = density * c.hairDensityFactor;
        }
    }
    return in;
}

// With c = u + Cmin at the hair surface, this solves y - c = k (c - Cmin) / (Km + c - Cmin), a
// quadratic in c of which the larger root is taken. For y = 2, Km = 1, Cmin = 0 and k = 1, g is 0
// and the discriminant 2, so u is about 1.414 and du about 0.854. With k = 0 the hair depletes
// nothing and u is y - Cmin.
HairSurface hairSurface(double y, double km, double cmin, double k) {
    const double g = y - km + cmin - k;
    const double discriminant = y * (km - cmin) + g * g / 4 + k * cmin;
    const double root = std::sqrt(discriminant);
    const double u = root + g / 2 - cmin;
    const double du = 0.5 + 0.5 * (y + km - cmin - k) / (2 * root);
    return {u, du, discriminant};
}

HairShell hairShell(const Cylinder& c, const StepInputs& in, double r, double lnFactor) {
    HairShell shell;
    if (!in.hairs) return shell;
    const double spacing = std::sqrt(pi * r / (2 * in.hairsPerCm));
    const double outer = r + c.dr / 2;
    const double inner = r - c.dr / 2;
    const double volume = pi * outer * outer - pi * inner * inner;
    // The part of a hair beyond r, held between 0 and dr. With r0 = 0.05, hairs of 0.03 and dr =
    // 0.02, the shells at 0.05, 0.07 and 0.09 get 0.02, 0.01 and 0.
    shell.lengthInShell = std::min(c.dr, std::max(0.0, c.r0 + in.hairLength - r));
    // The hair diameter stands where the theory has the hair's radius: kept on purpose.
    shell.surfacePerVolume =
        2 * pi * in.hairDiameter * in.hairsPerCm * shell.lengthInShell / volume;
    shell.k = in.imax * in.hairDiameter / (in.de * c.b) *
              std::log(spacing / (lnFactor * in.hairDiameter));
    return shell;
}

double hairUptake(const StepInputs& in, const HairShell& shell, double u) {
    return 2 * pi * in.hairDiameter * in.hairsPerCm * shell.lengthInShell * in.imax * u /
           (u + in.km);
}

double currentRootRadius(const Cylinder& c, Time t) {
    // The max() keeps the read from going back before the segment existed: with t0 = 5, a call for
    // 5.1 reads the diameter at 5.
    const double diameter = c.rootDiameter->valueAt(std::max(t - 0.2, c.t0));
    return diameter / 2;
}

// The count can shrink but not grow, so a profile sized at set-up stays large enough for the
// result.
std::size_t limitByRootDensity(Cylinder& c, Grid grid) {
    if (!c.rootDensity) return c.n;
    const double rho = c.rootDensity->valueAt(c.t0);
    if (!(rho > 1)) return c.n;
    c.r1 = std::min(c.r1, 1 / std::sqrt(rho));
    // With a density of 4, r0 = 0.05 and dr = 0.1, r1 is 0.5 and 4.5 cells round up to 5. If that
    // is fewer than before, r1 moves to the cell edge at 0.55.
    const double cells = std::ceil((c.r1 - c.r0) / c.dr);
    if (cells < 0) return c.n;
    const auto k = static_cast<std::size_t>(cells);
    const std::size_t n = grid == Grid::nodes ? k + 1 : k;
    if (n < c.n) {
        c.r1 = c.r0 + static_cast<double>(k) * c.dr;
        c.n = n;
    }
    return c.n;
}

void warnSevereCompetition(const OstrelDynamic& owner) {
    msg::warning(
        "Barber-Cushman: severe competition: k<4, you may want to use smaller delta r for " +
        owner.getParent()->getName());
}

}  // namespace ostrel::barberCushman
