/*
 * Advances the concentration profile around a root by explicit steps with an error estimate, and
 * turns a profile into an uptake rate. explicitSystem sizes one shared set of arrays, and
 * buildSystem then freezes the coefficients of a segment's step in it. After that, startStep and
 * cashKarpStep can evaluate rightHandSide on trial profiles, which takes the hair sinks and both
 * boundaries into account. Because the arrays are shared, buildSystem must run again before
 * another segment is stepped. Accepting a step or choosing the next one is left to the caller, who
 * gets the relative error back.
 */
#include "FunctionLibrary/Nutrients/ExplicitStep.h"

#include <algorithm>
#include <cmath>

#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel::barberCushman {
namespace {

// The Cash-Karp tableau. The right-hand side is frozen over the step, so no stage times.
constexpr double A11 = 1.0 / 5;
// The weights of a row add up to the fraction of the step its stage stands for: 3/40 + 9/40 = 3/10
// here, and 3/10 - 9/10 + 6/5 = 3/5 in the next row.
constexpr double A21 = 3.0 / 40, A22 = 9.0 / 40;
constexpr double A31 = 3.0 / 10, A32 = -9.0 / 10, A33 = 6.0 / 5;
constexpr double A41 = -11.0 / 54, A42 = 5.0 / 2, A43 = -70.0 / 27, A44 = 35.0 / 27;
constexpr double A51 = 1631.0 / 55296, A52 = 175.0 / 512, A53 = 575.0 / 13824,
                 A54 = 44275.0 / 110592, A55 = 253.0 / 4096;
// The fifth-order weights add up to 1. Stages 2 and 5 have weight 0 and are left out.
constexpr double B11 = 37.0 / 378, B13 = 250.0 / 621, B14 = 125.0 / 594, B16 = 512.0 / 1771;
// The embedded fourth-order weights, also adding up to 1; they do use stage 5, so its evaluation
// is needed for the error estimate.
constexpr double B21 = 2825.0 / 27648, B23 = 18575.0 / 48384, B24 = 13525.0 / 55296,
                 B25 = 277.0 / 14336, B26 = 1.0 / 4;

/// Mixed central and upwind differencing of advection.
constexpr bool mixed = true;
/// Hairs with less surface per volume than this (1/cm) take nothing up.
constexpr double noHairs = 1e-8;

ProcessState<ExplicitSystem> shared;

/// The hair sinks S_i (umol/cm3/day) of the profile y.
void hairSinks(ExplicitSystem& s, std::span<const double> y) {
    // Compartments beyond the hairs must read 0, since rightHandSide subtracts the sink everywhere
    // and the array still holds the previous evaluation.
    std::fill(s.sink.begin(), s.sink.begin() + static_cast<std::ptrdiff_t>(s.n), 0.0);
    if (s.n == 0 || !(s.hairSurface[0] > noHairs)) return;
    // Stops at the first compartment without hairs, so the hairs must fill consecutive
    // compartments from the root outwards.
    for (std::size_t i = 0; i < s.n && s.hairSurface[i] > noHairs; ++i) {
        const HairSurface h = hairSurface(y[i], s.km, s.cmin, s.hairConstant[i]);
        if (h.discriminant < 0) msg::error("calcClrV sqrt of negative value.");
        // Saturating uptake at the concentration h.u: with imax = 2, h.u = km and a hair surface
        // of 3 the sink is 2 * 0.5 * 3 = 3.
        s.sink[i] = s.imax * h.u / (h.u + s.km) * s.hairSurface[i];
    }
}

/// y + h sum(c_j k_j) into out.
void combine(const ExplicitSystem& s, std::span<const double> y, double h,
             std::initializer_list<std::pair<double, const std::vector<double>*>> terms,
             std::span<double> out) {
    for (std::size_t i = 0; i < s.n; ++i) {
        double sum = 0;
        for (const auto& [c, k] : terms) sum += c * (*k)[i];
        out[i] = y[i] + h * sum;
    }
}

}  // namespace

ExplicitSystem& explicitSystem(std::size_t n) {
    ExplicitSystem& s = *shared;
    // The arrays grow together, so testing one is enough, and they do not shrink: after 100
    // compartments, a call for 40 leaves 100 entries with n = 40. Loops must therefore run to s.n,
    // not to a vector's size. Growing also invalidates spans taken earlier.
    if (s.west.size() < n) {
        for (auto* v :
             {&s.west, &s.middle, &s.east, &s.far, &s.hairSurface, &s.hairConstant, &s.radius,
              &s.k1, &s.k2, &s.k3, &s.k4, &s.k5, &s.k6, &s.stage, &s.z4, &s.z5, &s.sink}) {
            v->resize(n);
        }
    }
    s.n = n;
    return s;
}

void buildSystem(const Cylinder& c, const StepInputs& in, std::size_t n, ExplicitSystem& s) {
    s.n = n;
    s.dr = c.dr;
    s.de = in.de;
    s.b = c.b;
    s.vw = in.vw;
    s.imax = in.imax;
    s.km = in.km;
    s.cmin = c.cmin;
    s.r0 = c.r0;
    s.wmax = 0;
    const double d = in.de / (c.dr * c.dr);
    // Joins mass flow with the 1/r term of radial diffusion, so that dividing by the radius gives
    // one advection speed. With vw = 0 the Peclet number below reduces to dr / r, such as 0.01 /
    // 0.02 = 0.5.
    const double drift = c.r0 * in.vw / c.b + in.de;
    double r = c.r0;
    for (std::size_t i = 0; i < n; ++i) {
        s.radius[i] = r;
        r += c.dr;
        const HairShell shell = hairShell(c, in, s.radius[i], explicitLnFactor);
        s.hairSurface[i] = shell.surfacePerVolume;
        s.hairConstant[i] = shell.k;
        const double w = std::abs(drift / s.radius[i]);
        const double peclet = w * c.dr / in.de;
        if (peclet > 2) {
            msg::warning(
                "BarberCushmanSolver: Peclet criteria not fulfilled. Upwind used in compartment.");
        }
        s.wmax = std::max(s.wmax, w);
        const double a = drift / (s.radius[i] * c.dr);
        if (a <= 0) {
            msg::warning(
                "NutrientUptake: downwind! but central differences are used for advection.");
        }
        // In each branch the four weights add up to 0, so a flat profile is not moved. Central
        // differences would make the inner weight d - a / 2 negative once the Peclet number passes
        // 2, hence the switch to outward differences; between 1.8 and 2 the weights are the mean
        // of both schemes.
        if (a <= 0 || (mixed && peclet <= 1.8)) {
            s.west[i] = d - a / 2;
            s.middle[i] = -2 * d;
            s.east[i] = d + a / 2;
            s.far[i] = 0;
        } else if (mixed && peclet <= 2) {
            s.west[i] = d - a / 4;
            s.middle[i] = -2 * d - 3 * a / 4;
            s.east[i] = d + 5 * a / 4;
            s.far[i] = -a / 4;
        } else {
            s.west[i] = d;
            s.middle[i] = -2 * d - 3 * a / 2;
            s.east[i] = d + 2 * a;
            s.far[i] = -a / 2;
        }
    }
}

void rightHandSide(ExplicitSystem& s, std::span<const double> y, std::span<double> dy) {
    // Must come before the loop below, which reads the sinks of this very profile.
    hairSinks(s, y);
    const std::size_t n = s.n;
    const double above = std::max(y[0] - s.cmin, 0.0);
    // Expresses the surface's flux condition as a mirrored value inside the root, so compartment 0
    // can use the ordinary stencil. It reads y[1], so at least two compartments are needed.
    const double influx = s.imax * above / (above + s.km);
    // The hairs of compartment 0 enter as its sink below, not through the surface's flux.
    const double ghostIn = y[1] - 2 * s.dr / (s.de * s.b) * (influx - s.vw * y[0]);
    // The closed outer boundary is treated alike: two values beyond the last compartment serve the
    // stencils that reach outwards. With vw = 0 they simply mirror the profile.
    const double q = 2 * s.dr * s.r0 * s.vw / (s.de * s.b * s.radius[n - 1]);
    const double ghostOut = y[n - 2] - q * y[n - 1];
    const double ghostFar = y[n - 1] - q * ghostOut;
    auto at = [&](std::size_t j) {
        if (j < n) return y[j];
        return j == n ? ghostOut : ghostFar;
    };
    // dy must not share storage with y, because y[i - 1] is read after dy[i - 1] has been written.
    for (std::size_t i = 0; i < n; ++i) {
        const double inner = i == 0 ? ghostIn : y[i - 1];
        dy[i] = s.west[i] * inner + s.middle[i] * y[i] + s.east[i] * at(i + 1) +
                s.far[i] * at(i + 2) - s.sink[i] / s.b;
    }
}

double cashKarpStep(ExplicitSystem& s, double h, std::span<const double> y, std::span<double> z5) {
    const std::span<double> stage(s.stage.data(), s.n);
    rightHandSide(s, y, s.k1);
    combine(s, y, h, {{A11, &s.k1}}, stage);
    rightHandSide(s, stage, s.k2);
    combine(s, y, h, {{A21, &s.k1}, {A22, &s.k2}}, stage);
    rightHandSide(s, stage, s.k3);
    combine(s, y, h, {{A31, &s.k1}, {A32, &s.k2}, {A33, &s.k3}}, stage);
    rightHandSide(s, stage, s.k4);
    combine(s, y, h, {{A41, &s.k1}, {A42, &s.k2}, {A43, &s.k3}, {A44, &s.k4}}, stage);
    rightHandSide(s, stage, s.k5);
    combine(s, y, h, {{A51, &s.k1}, {A52, &s.k2}, {A53, &s.k3}, {A54, &s.k4}, {A55, &s.k5}}, stage);
    rightHandSide(s, stage, s.k6);
    // z5 must not overlap y, since the fourth-order solution below still starts from y.
    combine(s, y, h, {{B11, &s.k1}, {B13, &s.k3}, {B14, &s.k4}, {B16, &s.k6}}, z5);
    const std::span<double> z4(s.z4.data(), s.n);
    combine(s, y, h, {{B21, &s.k1}, {B23, &s.k3}, {B24, &s.k4}, {B25, &s.k5}, {B26, &s.k6}}, z4);
    // From here z4 holds the difference of the two solutions, not a profile.
    for (std::size_t i = 0; i < s.n; ++i) z4[i] = z5[i] - z4[i];
    return l2Norm(z4) / l2Norm(z5);
}

double startStep(ExplicitSystem& s, std::span<const double> y, double tmax) {
    const std::span<double> f0(s.k1.data(), s.n);
    const std::span<double> f1(s.k2.data(), s.n);
    const std::span<double> moved(s.stage.data(), s.n);
    rightHandSide(s, y, f0);
    const double d0 = l2Norm(y);
    const double d1 = l2Norm(f0);
    // With d0 = 10, d1 = 0.2 and tmax = 1 the trial step is 0.01 * min(50, 1) = 0.01. If d2 comes
    // out as 0.32, h1 = (0.01 / 0.32)^0.2 = 0.5, below the cap of 100 * 0.01 = 1, so 0.5 is
    // returned. In this branch the cap also keeps the result within tmax.
    const double h0 = d0 < 1e-5 || d1 < 1e-5 ? 1e-6 : 0.01 * std::min(d0 / d1, tmax);
    for (std::size_t i = 0; i < s.n; ++i) moved[i] = y[i] + h0 * f0[i];
    rightHandSide(s, moved, f1);
    for (std::size_t i = 0; i < s.n; ++i) f1[i] -= f0[i];
    const double d2 = l2Norm(f1) / h0;
    const double m = std::max(d1, d2);
    const double h1 = m < 1e-15 ? std::max(1e-6, 0.001 * h0) : std::pow(0.01 / m, 0.2);
    return std::min(h1, 100 * h0);
}

double explicitRate(const Cylinder& c, const ExplicitSystem& s, const StepInputs& in,
                    std::span<const double> y) {
    const double above = y[0] - c.cmin;
    double rate = c.circumference * in.imax * above / (above + in.km);
    for (std::size_t i = 0; i < s.n && s.hairSurface[i] > 0; ++i) {
        // The system does not store how far hairs extend into a shell, so it is worked out again.
        // With r0 = 0.02, hairs of 0.025 and dr = 0.01 the shells get 0.01, 0.01 and 0.005.
        const HairShell shell{std::min(c.dr, std::max(0.0, c.r0 + in.hairLength - s.radius[i])),
                              s.hairSurface[i], s.hairConstant[i]};
        const HairSurface h = hairSurface(y[i], in.km, c.cmin, shell.k);
        rate += hairUptake(in, shell, h.u);
    }
    return rate;
}

// Runs over the whole span, so callers must cut shared arrays to the n compartments in use, or
// leftovers would count.
double l2Norm(std::span<const double> x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return std::sqrt(sum);
}

}  // namespace ostrel::barberCushman
