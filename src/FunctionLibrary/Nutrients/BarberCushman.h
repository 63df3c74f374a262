#pragma once

// What the two Barber-Cushman uptake models share: the set-up of the soil cylinder around a root
// segment, the hair-surface concentration and the geometry of the root hairs in each shell.
//
// The soil is a cylinder from the root surface r0 to r1 around one root segment. The solute
// moves in it by diffusion (De) and by mass flow towards the root (vw at r0), is buffered by the
// soil (b), is taken up at the root surface by Michaelis-Menten kinetics above Cmin, and root
// hairs take it up inside the cylinder:
//
//     b dc/dt = 1/r d/dr (r De b dc/dr + r0 vw c) - S(c)
//
// Concentrations inside the models are the soil-water concentrations times the water content
// theta; b is divided by theta, so that b c is the amount per cm3 of soil.

#include <cstddef>

#include "engine/OstrelDynamic.h"
#include "tools/Coordinates.h"
#include "tools/Time.h"

namespace ostrel::barberCushman {

/// The implicit model keeps nodes r0 .. r1; the explicit one compartments r0 .. r1 - dr.
enum class Grid { nodes, compartments };

/// Parameters and references of one root segment's cylinder, fixed by setUp.
struct Cylinder {
    double dr = 0;                 // cm
    double b = 0;                  // buffer power, divided by theta
    double ci = 0;                 // umol/ml, initial and far-field, times theta
    double r0 = 0;                 // cm
    double r1 = 0;                 // cm
    double circumference = 0;      // cm
    double hairDensityFactor = 1;  // 2 pi r0 for hairs per cm2, 1 for hairs per cm
    double cmin = 0;               // umol/ml, times theta
    double theta = 1;              // the water content the model runs with
    double increaseTimeStep = 1.05;
    bool closedBoundary = true;
    OstrelBase* km = nullptr;             // umol/ml
    OstrelBase* imax = nullptr;           // umol/cm2/day
    OstrelBase* diffusion = nullptr;      // cm2/day
    OstrelBase* waterUptake = nullptr;    // cm3/cm; null: fixed inflow
    OstrelBase* hairLength = nullptr;     // cm; null: no hairs
    OstrelBase* hairDensity = nullptr;    // #/cm2 or #/cm
    OstrelBase* hairDiameter = nullptr;   // cm
    OstrelBase* rootDiameter = nullptr;   // cm
    OstrelBase* rootDensity = nullptr;    // cm/cm3; null: no limit
    OstrelBase* segmentLength = nullptr;  // cm; only when the rate is per segment
    OstrelBase* depletionZone = nullptr;  // a table of doubles, cm
    Coordinate position;
    Time t0 = 0;
    std::size_t n = 0;  // nodes or compartments
};

/// Reads and checks the parameters of the owner's segment and sets up its grid. `theta` is the
/// model's process-wide water content: -1 until the first set-up reads it.
Cylinder setUp(OstrelDynamic& owner, double& theta, Grid grid);

/// The inflow of water towards the root when no water uptake is simulated (cm/day).
constexpr double defaultInflow = 0.00864;

/// The coefficients of one step, read from the model tree.
struct StepInputs {
    double imax = 0;  // umol/cm2/day
    double km = 0;    // umol/ml, times theta
    double vw = 0;    // cm/day at the root surface
    double de = 0;    // cm2/day
    bool hairs = false;
    double hairLength = 0;    // cm
    double hairDiameter = 0;  // cm
    double hairsPerCm = 0;    // hairs per cm of root
};

/// Reads the step's coefficients at time t.
StepInputs readStepInputs(const Cylinder& cylinder, Time t);

/// The hair-surface concentration above Cmin for a concentration y around the hair, where k
/// stands for the hair's depletion of its own surface; NaN when the equation has no real root.
struct HairSurface {
    double u;   // umol/ml above Cmin
    double du;  // du/dy
    double discriminant;
};
HairSurface hairSurface(double y, double km, double cmin, double k);

/// The hairs of one shell: their surface per soil volume (H, 1/cm) and the constant k.
struct HairShell {
    double lengthInShell = 0;  // cm
    double surfacePerVolume = 0;
    double k = 0;
};
/// `lnFactor` is the constant under the logarithm of k (close to sqrt(e)).
HairShell hairShell(const Cylinder& cylinder, const StepInputs& in, double r, double lnFactor);

/// The hairs' uptake in a shell per cm of root (umol/cm/day) for the hair-surface concentration
/// u: 2 pi dh n' l Imax u / (u + Km).
double hairUptake(const StepInputs& in, const HairShell& shell, double u);

/// The current root radius: half the diameter 0.2 day before t, but not before t0.
double currentRootRadius(const Cylinder& cylinder, Time t);

/// The limit of the outer radius by the root length density, once its value exceeds 1 cm/cm3:
/// returns the new number of nodes (grid nodes: k + 1, compartments: k) and may lower r1.
std::size_t limitByRootDensity(Cylinder& cylinder, Grid grid);

/// The severe-competition warning for the owner's nutrient.
void warnSevereCompetition(const OstrelDynamic& owner);

}  // namespace ostrel::barberCushman
