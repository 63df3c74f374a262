#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"

#include <algorithm>
#include <string>

#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::soil {
namespace {

constexpr double almostOne = 0.999999999999999;  // keeps the air-entry head just below 0
constexpr double tiny = 1e-37;

struct Derived {
    double m, hMin, hh, qees, hs, qee;
};

Derived derive(double h, const VanGenuchtenCurve& c) {
    Derived d{};
    d.m = c.m;
    d.hMin = c.hMin;
    d.hh = std::max(h, d.hMin);
    d.qees = c.qees;
    d.hs = c.hs;
    d.qee = std::pow(1 + std::pow(-c.p.alpha * d.hh, c.p.n), -d.m);
    return d;
}

Derived derive(double h, const VanGenuchtenParameters& p) {
    return derive(h, VanGenuchtenCurve(p));
}

}  // namespace

VanGenuchtenCurve::VanGenuchtenCurve(const VanGenuchtenParameters& parameters)
    : p(parameters),
      m(1 - 1 / p.n),
      hMin(-std::pow(1e300, 1 / p.n) / std::max(p.alpha, 1.0)),
      qees(std::min((p.thetaS - p.thetaA) / (p.thetaM - p.thetaA), almostOne)),
      hs(-(1 / p.alpha) * std::pow(std::pow(qees, -1 / m) - 1, 1 / p.n)) {}

double waterContent(double h, const VanGenuchtenParameters& p) {
    return waterContent(h, VanGenuchtenCurve(p));
}

double waterContent(double h, const VanGenuchtenCurve& c) {
    const auto& p = c.p;
    const Derived d = derive(h, c);
    if (h < d.hs) return std::max(p.thetaA + (p.thetaM - p.thetaA) * d.qee, tiny);
    return p.thetaS;
}

double capacity(double h, const VanGenuchtenParameters& p) {
    return capacity(h, VanGenuchtenCurve(p));
}

double capacity(double h, const VanGenuchtenCurve& c) {
    const auto& p = c.p;
    const Derived d = derive(h, c);
    if (!(h < d.hs)) return 0;
    const double v = (p.thetaM - p.thetaA) * d.m * p.n * std::pow(p.alpha, p.n) *
                     std::pow(-d.hh, p.n - 1) *
                     std::pow(1 + std::pow(-p.alpha * d.hh, p.n), -d.m - 1);
    return std::max(v, tiny);
}

double conductivity(double h, const VanGenuchtenParameters& p) {
    const Derived d = derive(h, p);
    const double qeek = std::min((p.thetaK - p.thetaA) / (p.thetaM - p.thetaA), d.qees);
    const double hk = -(1 / p.alpha) * std::pow(std::pow(qeek, -1 / d.m) - 1, 1 / p.n);
    if (h < hk) {
        const double scale = (p.thetaM - p.thetaA) / (p.thetaS - p.thetaA);
        const double qe = scale * d.qee;
        const double qek = scale * qeek;
        double ffq = 1 - std::pow(1 - std::pow(d.qee, 1 / d.m), d.m);
        const double ffqk = 1 - std::pow(1 - std::pow(qeek, 1 / d.m), d.m);
        if (ffq < 0) ffq = d.m * std::pow(d.qee, 1 / d.m);
        const double k = p.Ks * std::sqrt(qe / qek) * std::pow(ffq / ffqk, 2) * p.Kk / p.Ks;
        return std::max(k, tiny);
    }
    if (h < d.hs) return p.Ks * ((1 - p.Kk / p.Ks) / (d.hs - hk) * (h - d.hs) + 1);
    return p.Ks;
}

double headAtSaturation(double qe, const VanGenuchtenParameters& p) {
    const Derived d = derive(0, p);
    const double qemm = std::pow(1 + std::pow(-p.alpha * d.hMin, p.n), -d.m);
    const double qee =
        std::min(std::max(qe * (p.thetaS - p.thetaA) / (p.thetaM - p.thetaA), qemm), almostOne);
    return std::max(-(1 / p.alpha) * std::pow(std::pow(qee, -1 / d.m) - 1, 1 / p.n), -1e37);
}

void checkVanGenuchten(const std::vector<double>& residual, const std::vector<double>& saturated,
                       const std::vector<double>& alpha, const std::vector<double>& n) {
    const std::string where = "Soil: environment/soil/water needs ";
    for (std::size_t i = 0; i < residual.size() && i < saturated.size(); ++i) {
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
