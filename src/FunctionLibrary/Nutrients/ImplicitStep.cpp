/*
 * Moves a concentration profile on by one implicit step and turns a profile into an uptake rate.
 * crankNicolsonStep first works out what stays fixed over the step, then repeats Newton
 * iterations: influx and hairSink supply values with their slopes, these fill a tridiagonal
 * system, and tridiagonalSolver returns the change to apply. The work arrays are shared by the
 * whole process, so steps must not overlap. implicitRate does not touch them and can be applied to
 * any profile with its radii.
 */
#include "FunctionLibrary/Nutrients/ImplicitStep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/ProcessState.h"

namespace ostrel::barberCushman {
namespace {

// Reaching this cap raises no error: the last profile is returned, and the caller can tell from
// the iteration count and the last change.
constexpr unsigned maxIterations = 50;
/// A pivot of exactly 0 in the Thomas algorithm becomes this.
constexpr double zeroPivot = 1e-6;

/// The work arrays of a step, shared by all segments: a step allocates nothing once they have
/// grown to the largest grid.
struct Scratch {
    std::vector<double> lower, diagonal, upper, residual, change, w, q, z;
    std::vector<double> oldSink;
    std::vector<HairShell> shells;

    void resize(std::size_t n) {
        for (auto* v : {&lower, &diagonal, &upper, &residual, &change, &w, &q, &z, &oldSink}) {
            v->resize(n);
        }
        shells.resize(n);
    }
};
ProcessState<Scratch> scratch;

/// The Thomas algorithm over n rows: B diagonal, A lower (A[0] unused), E upper, Y right-hand
/// side, X solution.
void tridiagonalSolver(const std::vector<double>& b, const std::vector<double>& a,
                       const std::vector<double>& e, const std::vector<double>& y,
                       std::vector<double>& x, std::size_t n, Scratch& s) {
    // Only an exact 0 is replaced; a tiny pivot is used as it is.
    auto pivot = [](double v) { return v == 0 ? zeroPivot : v; };
    s.w[0] = pivot(b[0]);
    s.q[0] = e[0] / s.w[0];
    s.z[0] = y[0] / s.w[0];
    // Eliminates the lower diagonal going outwards. For rows 2x + y = 4 and x + 2y = 5: q[0] =
    // 0.5, z[0] = 2, w[1] = 1.5, z[1] = 2, and the way back gives y = 2 and x = 2 - 0.5 * 2 = 1.
    for (std::size_t i = 1; i < n; ++i) {
        s.w[i] = pivot(b[i] - a[i] * s.q[i - 1]);
        s.q[i] = e[i] / s.w[i];
        s.z[i] = (y[i] - a[i] * s.z[i - 1]) / s.w[i];
    }
    x[n - 1] = s.z[n - 1];
    // The test decrements an unsigned index, so the body sees n - 2 down to 0 and is skipped for a
    // single row.
    for (std::size_t i = n - 1; i-- > 0;) x[i] = s.z[i] - s.q[i] * x[i + 1];
}

/// Clipped influx at the root surface and its derivative.
struct Influx {
    double value;
    double slope;
};
Influx influx(const StepInputs& in, double cmin, double y) {
    const double above = std::max(y - cmin, 0.0);
    const double value = in.imax * above / (above + in.km);
    // Equals imax * km / (above + km)^2. With imax = 2, km = 1 and above = 1 the value is 1 and
    // the slope 2 / 2 - 2 / 4 = 0.5. At or below cmin the value is 0, but the slope stays at imax
    // / km.
    const double slope =
        in.imax / (above + in.km) - in.imax * above / ((above + in.km) * (above + in.km));
    return {value, slope};
}

/// The hair sink S (umol/cm3/day) and its derivative for node i at concentration y.
Influx hairSink(const Cylinder& c, const StepInputs& in, const HairShell& shell, double y) {
    if (!in.hairs) return {0, 0};
    const HairSurface h = hairSurface(y, in.km, c.cmin, shell.k);
    const double sat = h.u + in.km;
    const double value = shell.surfacePerVolume * in.imax * h.u / sat;
    // Chain rule: the sink depends on y through h.u, so h.du enters both terms.
    const double slope = shell.surfacePerVolume * in.imax * (h.du / sat - h.du * h.u / (sat * sat));
    return {value, slope};
}

}  // namespace

NewtonResult crankNicolsonStep(const Cylinder& c, const StepInputs& in, std::size_t n, double dt,
                               std::span<const double> radii, std::span<const double> old,
                               std::span<double> next) {
    Scratch& s = *scratch;
    // Keeps the largest size met so far, so entries from n onwards may be left over from another
    // segment; the loops run to n.
    s.resize(std::max(n, s.lower.size()));
    const double dr = c.dr;
    // The equation is multiplied by 2 * dr^2 / de, which leaves alpha as the weight of the time
    // derivative. The sinks' factor gamma lacks the 2 because it multiplies the sum of old and new
    // sink, not their mean.
    const double alpha = 2 * dr * dr / (in.de * dt);
    const double beta = dr / 2 * (1 + c.r0 * in.vw / (in.de * c.b));
    const double sigma = 2 * dr / (in.de * c.b);
    const double q = 2 * dr * c.r0 * in.vw / (c.r1 * in.de * c.b);
    const double gamma = dr * dr / (in.de * c.b);
    const std::size_t last = n - 1;
    // p is the weight of the outer neighbour and m the negated weight of the inner one. Since p -
    // m = 2 at any radius, a flat profile without sinks and flow is left unchanged.
    auto p = [&](std::size_t i) { return beta / radii[i] + 1; };
    auto m = [&](std::size_t i) { return beta / radii[i] - 1; };

    // Shells and old sinks depend on the old profile alone, so they are computed once, outside the
    // iterations.
    for (std::size_t i = 0; i < n; ++i) {
        s.shells[i] = hairShell(c, in, radii[i], implicitLnFactor);
        s.oldSink[i] = hairSink(c, in, s.shells[i], old[i]).value;
    }
    const double oldGhost = old[1] - sigma * (influx(in, c.cmin, old[0]).value - in.vw * old[0]);

    // The tolerance is an absolute concentration: cmin = 0.0002 gives 2e-8. The floor keeps it
    // above 0 when cmin is 0.
    const double tolerance = std::max(1e-10, 1e-4 * c.cmin);
    double previous = 1e9;
    // The old profile is the first guess. next must be separate storage, because old is read again
    // in each iteration.
    std::copy(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(n), next.begin());
    NewtonResult result;
    while (result.iterations < maxIterations && !(previous <= tolerance)) {
        ++result.iterations;
        for (std::size_t i = 0; i < n; ++i) {
            const Influx sink = hairSink(c, in, s.shells[i], next[i]);
            if (i == 0) {
                const Influx root = influx(in, c.cmin, next[0]);
                // The hairs of node 0 enter as its sink below, not through the surface's flux.
                const double ghost = next[1] - sigma * (root.value - in.vw * next[0]);
                s.residual[0] = (alpha + 2) * next[0] + m(0) * ghost - p(0) * next[1] +
                                m(0) * oldGhost - (alpha - 2) * old[0] - p(0) * old[1];
                // The derivative includes the ghost value, which depends on next[0] through the
                // influx and on next[1] directly; the latter turns the upper entry into m(0) -
                // p(0) = -2.
                s.diagonal[0] = (alpha + 2) - m(0) * sigma * (root.slope - in.vw);
                s.upper[0] = -2;
            } else if (i == last && c.closedBoundary) {
                // The value beyond the closed boundary is next[i - 1] - q * next[i]. Putting it in
                // merges the neighbours' weights into -2 and adds q * p(i) to the diagonal.
                s.residual[i] = (alpha + 2 + q * p(i)) * next[i] - 2 * next[i - 1] +
                                m(i) * old[i - 1] - (alpha - 2) * old[i] -
                                p(i) * (old[i - 1] - q * old[i]);
                s.lower[i] = -2;
                s.diagonal[i] = alpha + 2 + q * p(i);
                s.upper[i] = 0;
            } else if (i == last) {
                // The open boundary holds the last node at ci, so its row has no neighbours.
                s.residual[i] = next[i] - c.ci;
                s.lower[i] = 0;
                s.diagonal[i] = 1;
                s.upper[i] = 0;
            } else {
                s.residual[i] = (alpha + 2) * next[i] + m(i) * next[i - 1] - p(i) * next[i + 1] +
                                m(i) * old[i - 1] - (alpha - 2) * old[i] - p(i) * old[i + 1];
                s.lower[i] = m(i);
                s.diagonal[i] = alpha + 2;
                s.upper[i] = -p(i);
            }
            if (in.hairs) {
                s.residual[i] += gamma * (s.oldSink[i] + sink.value);
                s.diagonal[i] += gamma * sink.slope;
            }
            // Newton's method solves for the change that cancels the residual, hence the sign.
            s.residual[i] = -s.residual[i];
        }
        tridiagonalSolver(s.diagonal, s.lower, s.upper, s.residual, s.change, n, s);
        double largest = 0;
        for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(s.change[i]));
        if (largest > previous) {
            // Diverging: fall back half way to the old profile.
            for (std::size_t i = 0; i < n; ++i) next[i] = (next[i] + old[i]) / 2;
            // The computed change is dropped, and the high value lets the next one pass the test
            // above. After changes of 0.1 and 0.3, the 0.3 is discarded and iteration resumes from
            // the halved distance. If the cap is reached right here, lastChange is 1e8.
            previous = 1e8;
        } else {
            previous = largest;
            // No node may fall below cmin. The convergence test uses the change before this
            // clipping.
            for (std::size_t i = 0; i < n; ++i) next[i] = std::max(c.cmin, next[i] + s.change[i]);
        }
    }
    result.lastChange = previous;
    return result;
}

double implicitRate(const Cylinder& c, const StepInputs& in, std::span<const double> radii,
                    std::span<const double> conc) {
    // Not clipped here: crankNicolsonStep leaves nodes at or above cmin if the old profile was.
    const double above = conc[0] - c.cmin;
    double rate = c.circumference * in.imax * above / (above + in.km);
    if (!in.hairs) return rate;
    // Runs over the span's own size, so conc must be cut to the nodes in use and radii must be at
    // least as long.
    for (std::size_t i = 0; i < conc.size(); ++i) {
        const HairShell shell = hairShell(c, in, radii[i], implicitLnFactor);
        if (shell.surfacePerVolume == 0) break;
        const HairSurface h = hairSurface(conc[i], in.km, c.cmin, shell.k);
        rate += hairUptake(in, shell, h.u);
    }
    return rate;
}

}  // namespace ostrel::barberCushman
