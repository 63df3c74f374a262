#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace ostrel::soil {

/// Van Genuchten-Mualem parameters of one node, in the extended form with an upper anchor θm, a
/// conductivity matching point (θk, Kk) and a lower anchor θa. Both soil models read θa = θr,
/// θm = θk = θs and Kk = Ks, which gives the plain curves with the saturation capped just below 1.
struct VanGenuchtenParameters {
    double thetaA, thetaS, thetaM, thetaK;  // cm3/cm3
    double alpha, n;                        // 1/cm, -
    double Ks, Kk;                          // cm/day
    bool operator==(const VanGenuchtenParameters&) const = default;
};

/// What the curves of one parameter set take from the parameters alone: worked out once for a
/// run of nodes with the same soil instead of at every head.
struct VanGenuchtenCurve {
    explicit VanGenuchtenCurve(const VanGenuchtenParameters& parameters);
    VanGenuchtenParameters p;
    double m;       // 1 - 1/n
    double hMin;    // cm: the lowest head the curve admits
    double qees;    // relative saturation at saturation, capped just below 1
    double hs;      // cm: the air-entry head
    double alphaN;  // alpha to the power n, a factor of the capacity
};

/// The capacity and the water content at one head, as capacity() and waterContent() give them.
struct Storage {
    double capacity;      // 1/cm
    double waterContent;  // cm3/cm3
};

/// θ(h), K(h), dθ/dh and h(relative saturation) for one node; heads in cm, negative when
/// unsaturated. Results never fall below 1e-37 (heads never below -1e37), and heads below the
/// lowest the curve admits are evaluated there.
double waterContent(double h, const VanGenuchtenParameters& p);
double conductivity(double h, const VanGenuchtenParameters& p);
double capacity(double h, const VanGenuchtenParameters& p);
double headAtSaturation(double relativeSaturation, const VanGenuchtenParameters& p);
double waterContent(double h, const VanGenuchtenCurve& c);
double capacity(double h, const VanGenuchtenCurve& c);
double conductivity(double h, const VanGenuchtenCurve& c);
/// Both at once: the powers that the two curves share are taken once for the head.
Storage storage(double h, const VanGenuchtenCurve& c);

/// Ends the run unless 0 <= residual < saturated <= 1, alpha > 0 and n > 1 at every node: outside
/// that the curves are not defined, or give water contents that no time step can follow.
void checkVanGenuchten(const std::vector<double>& residual, const std::vector<double>& saturated,
                       const std::vector<double>& alpha, const std::vector<double>& n);
/// Ends the run unless the saturated conductivity is 0 or more at every node: a negative one
/// would let water flow uphill and still give a run that looks sound.
void checkConductivity(const std::vector<double>& saturatedConductivity);

}  // namespace ostrel::soil
