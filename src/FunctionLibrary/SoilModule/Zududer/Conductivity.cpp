// The routine layer's hydraulic conductivity. It is the van Genuchten-Mualem curve of the soil
// kernels, evaluated in the layer's own order and with its own guards: the class-based model's
// rounding and its treatment of a vanishing Mualem term are not the layer's.
#include <cmath>
#include <optional>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"

namespace ostrel::zududer {

namespace {
constexpr double almostOne = 0.999999999999999;  // keeps the air-entry head just below 0
constexpr double tiny = 1e-37;                   // cm/day

/// x, or `limit` when x is above it or not a number.
double atMost(double x, double limit) { return x <= limit ? x : limit; }
}  // namespace

namespace {

/// What the layer's conductivity takes from the parameters alone, worked out once for a run of
/// nodes with the same soil.
struct LayerConductivity {
    explicit LayerConductivity(const soil::VanGenuchtenParameters& parameters)
        : p(parameters),
          m(1 - 1 / p.n),
          hMin(-std::pow(1e300, 1 / p.n) / (p.alpha >= 1 ? p.alpha : 1.0)),
          qees(atMost((p.thetaS - p.thetaA) / (p.thetaM - p.thetaA), almostOne)),
          qeek(atMost((p.thetaK - p.thetaA) / (p.thetaM - p.thetaA), qees)),
          hs(-(1 / p.alpha) * std::pow(std::pow(qees, -1 / m) - 1, 1 / p.n)),
          hk(-(1 / p.alpha) * std::pow(std::pow(qeek, -1 / m) - 1, 1 / p.n)),
          ffqk(1 - std::pow(1 - std::pow(qeek, 1 / m), m)) {}

    double at(double h, bool replaceOnlyBelowZero) const {
        const double hh = h < hMin || std::isnan(h) ? hMin : h;
        if (h >= hk || std::isnan(h)) {
            // A straight line from Kk at Hk to Ks at Hs, unlimited.
            if (h < hs) return p.Ks * (1 + (1 - p.Kk / p.Ks) * (h - hs) / (hs - hk));
            return p.Ks;
        }
        const double qee = std::pow(1 + std::pow(-p.alpha * hh, p.n), -m);
        const double scale = (p.thetaM - p.thetaA) / (p.thetaS - p.thetaA);
        const double qe = scale * qee;
        const double qek = scale * qeek;
        double ffq = 1 - std::pow(1 - std::pow(qee, 1 / m), m);
        // Far below the air-entry head the Mualem term rounds to 0; the layer takes its
        // first-order value there (the coupling class's twin only where it is negative).
        if (replaceOnlyBelowZero ? ffq < 0 : ffq <= 0) ffq = m * std::pow(qee, 1 / m);
        const double ratio = ffq / ffqk;
        const double kr = ratio * ratio * std::sqrt(qe / qek) * p.Kk / p.Ks;
        const double k = p.Ks * kr;
        return k >= tiny ? k : tiny;
    }

    soil::VanGenuchtenParameters p;
    double m, hMin, qees, qeek, hs, hk, ffqk;
};

}  // namespace

double fk(double h, const soil::VanGenuchtenParameters& p, bool replaceOnlyBelowZero) {
    return LayerConductivity(p).at(h, replaceOnlyBelowZero);
}

void setmatd(Water& water, bool explicitMode, bool coupling) {
    // The head, conductivity and content scalings of the layer are 1 at every node.
    auto& w = water.w;
    const std::size_t n = w.hNew.size();
    // The parts that depend on the soil alone, for a run of nodes of one soil.
    std::optional<LayerConductivity> conductivity;
    std::optional<soil::VanGenuchtenCurve> curve;
    for (std::size_t i = 0; i < n; ++i) {
        // A run of nodes keeps its curves, as does a node whose set holds the same numbers.
        if (!curve || (!(i > 0 && w.sameSoil(i, i - 1)) && !(curve->p == w.soil(i)))) {
            conductivity.emplace(w.soil(i));
            curve.emplace(w.soil(i));
        }
        const double hK = explicitMode ? w.hTemp[i] : 0.9 * w.hNew[i] + 0.1 * w.hTemp[i];
        w.con[i] = conductivity->at(hK, coupling);
        const double hC = explicitMode ? w.hOld[i] : w.hNew[i];
        const soil::Storage s = soil::storage(hC, *curve);
        w.cap[i] = s.capacity;
        // Scaled about the content at the lowest head, thRes + (theta - thRes), on purpose: the sum
        // need not round back to theta.
        w.thNew[i] = w.thRes[i] + (s.waterContent - w.thRes[i]);
    }
}

}  // namespace ostrel::zududer
