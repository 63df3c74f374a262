/*
 * Evaluates the retention, capacity and conductivity curves of a soil node, inverts the retention
 * curve and checks the input parameters. The overloads that take plain parameters build a
 * VanGenuchtenCurve and pass it on, so a caller with many heads for one soil does better to build
 * the curve once. Below the air-entry head the work goes through shared helpers: the head is
 * clamped, raised to its scaled power and turned into a saturation or a capacity. At or above it
 * the saturated values are returned directly.
 */
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"

#include <algorithm>
#include <string>

#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::soil {
namespace {

constexpr double almostOne = 0.999999999999999;  // keeps the air-entry head just below 0
// Floor of the results, so that a very dry node gives a small positive number and not 0.
constexpr double tiny = 1e-37;

/// The head at which the curves are evaluated: the lowest they admit, if h is below it.
double clampedHead(double h, const VanGenuchtenCurve& c) { return std::max(h, c.hMin); }

/// (alpha |h|)^n at a clamped head, which both the relative saturation and the capacity take.
double scaledPower(double hh, const VanGenuchtenCurve& c) {
    // The head has to be 0 or negative: a positive one would give a negative base, for which a
    // broken exponent has no real result.
    return std::pow(-c.p.alpha * hh, c.p.n);
}

double saturationOf(double power, const VanGenuchtenCurve& c) { return std::pow(1 + power, -c.m); }

double waterContentOf(double qee, const VanGenuchtenParameters& p) {
    return std::max(p.thetaA + (p.thetaM - p.thetaA) * qee, tiny);
}

double capacityOf(double hh, double power, const VanGenuchtenCurve& c) {
    const auto& p = c.p;
    // The derivative of waterContentOf(saturationOf(...)) with respect to head. A change to either
    // of those needs the matching change here.
    const double v = (p.thetaM - p.thetaA) * c.m * p.n * c.alphaN * std::pow(-hh, p.n - 1) *
                     std::pow(1 + power, -c.m - 1);
    return std::max(v, tiny);
}

}  // namespace

// The members are initialised in the order of their declaration, and later ones use earlier ones:
// hs needs m and qees. hMin keeps the scaled power at or below about 1e300, short of overflow; for
// n = 2 and alpha = 1 it is -1e150 cm. The cap on qees keeps hs below 0 even where thetaM equals
// thetaS.
VanGenuchtenCurve::VanGenuchtenCurve(const VanGenuchtenParameters& parameters)
    : p(parameters),
      m(1 - 1 / p.n),
      hMin(-std::pow(1e300, 1 / p.n) / std::max(p.alpha, 1.0)),
      qees(std::min((p.thetaS - p.thetaA) / (p.thetaM - p.thetaA), almostOne)),
      hs(-(1 / p.alpha) * std::pow(std::pow(qees, -1 / m) - 1, 1 / p.n)),
      alphaN(std::pow(p.alpha, p.n)) {}

double waterContent(double h, const VanGenuchtenParameters& p) {
    return waterContent(h, VanGenuchtenCurve(p));
}

double waterContent(double h, const VanGenuchtenCurve& c) {
    // Written as a negation, so that a head that is not a number also takes the saturated branch.
    if (!(h < c.hs)) return c.p.thetaS;
    return waterContentOf(saturationOf(scaledPower(clampedHead(h, c), c), c), c.p);
}

double capacity(double h, const VanGenuchtenParameters& p) {
    return capacity(h, VanGenuchtenCurve(p));
}

double capacity(double h, const VanGenuchtenCurve& c) {
    // Exactly 0 at saturation, not the small floor: the water content no longer changes with head
    // there.
    if (!(h < c.hs)) return 0;
    const double hh = clampedHead(h, c);
    return capacityOf(hh, scaledPower(hh, c), c);
}

Storage storage(double h, const VanGenuchtenCurve& c) {
    if (!(h < c.hs)) return {0, c.p.thetaS};
    const double hh = clampedHead(h, c);
    const double power = scaledPower(hh, c);
    return {capacityOf(hh, power, c), waterContentOf(saturationOf(power, c), c.p)};
}

double conductivity(double h, const VanGenuchtenParameters& p) {
    return conductivity(h, VanGenuchtenCurve(p));
}

double conductivity(double h, const VanGenuchtenCurve& c) {
    const auto& p = c.p;
    const double m = c.m;
    // The cap at qees keeps hk from lying above hs. Where thetaK equals thetaS the two heads
    // coincide and the linear stretch below is empty, so its division by hs - hk is not reached.
    const double qeek = std::min((p.thetaK - p.thetaA) / (p.thetaM - p.thetaA), c.qees);
    const double hk = -(1 / p.alpha) * std::pow(std::pow(qeek, -1 / m) - 1, 1 / p.n);
    // Below hk the saturation and pore terms are each divided by their value at hk, so both ratios
    // are 1 there.
    if (h < hk) {
        const double qee = saturationOf(scaledPower(clampedHead(h, c), c), c);
        const double scale = (p.thetaM - p.thetaA) / (p.thetaS - p.thetaA);
        const double qe = scale * qee;
        const double qek = scale * qeek;
        double ffq = 1 - std::pow(1 - std::pow(qee, 1 / m), m);
        const double ffqk = 1 - std::pow(1 - std::pow(qeek, 1 / m), m);
        // First-order form of the same term for a small saturation, used when the subtraction
        // comes out negative.
        if (ffq < 0) ffq = m * std::pow(qee, 1 / m);
        const double k = p.Ks * std::sqrt(qe / qek) * std::pow(ffq / ffqk, 2) * p.Kk / p.Ks;
        return std::max(k, tiny);
    }
    // A straight line between the two heads: the bracket is 1 at hs, giving Ks, and Kk / Ks at hk,
    // giving Kk.
    if (h < c.hs) return p.Ks * ((1 - p.Kk / p.Ks) / (c.hs - hk) * (h - c.hs) + 1);
    return p.Ks;
}

double headAtSaturation(double qe, const VanGenuchtenParameters& p) {
    const VanGenuchtenCurve d(p);
    // The relative saturation at hMin. With almostOne it bounds the argument of the inverse, so
    // that neither end gives an infinite head; a qe of 1 yields a head at or just below air entry.
    const double qemm = std::pow(1 + std::pow(-p.alpha * d.hMin, p.n), -d.m);
    const double qee =
        std::min(std::max(qe * (p.thetaS - p.thetaA) / (p.thetaM - p.thetaA), qemm), almostOne);
    return std::max(-(1 / p.alpha) * std::pow(std::pow(qee, -1 / d.m) - 1, 1 / p.n), -1e37);
}

void checkVanGenuchten(const std::vector<double>& residual, const std::vector<double>& saturated,
                       const std::vector<double>& alpha, const std::vector<double>& n) {
    const std::string where = "Soil: environment/soil/water needs ";
    for (std::size_t i = 0; i < residual.size() && i < saturated.size(); ++i) {
        // The negated test also rejects values that are not numbers, since every comparison with
        // them is false.
        if (!(0 <= residual[i] && residual[i] < saturated[i] && saturated[i] <= 1)) {
            msg::error(where + "0 <= residualWaterContent < saturatedWaterContent <= 1 at every " +
                       "soil node, not " + convertToString(residual[i]) + " and " +
                       convertToString(saturated[i]));
        }
    }
    for (const double a : alpha) {
        if (!(a > 0)) msg::error(where + "vanGenuchten:alpha > 0, not " + convertToString(a));
    }
    for (const double value : n) {
        if (!(value > 1)) msg::error(where + "vanGenuchten:n > 1, not " + convertToString(value));
    }
}

void checkConductivity(const std::vector<double>& saturatedConductivity) {
    for (const double k : saturatedConductivity) {
        if (!(k >= 0)) {
            msg::error("Soil: environment/soil/water needs saturatedConductivity >= 0, not " +
                       convertToString(k));
        }
    }
}

}  // namespace ostrel::soil
