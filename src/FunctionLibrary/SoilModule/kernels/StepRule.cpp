/*
 * Chooses the next soil step by first setting a target from the iteration count, print time and
 * Courant limit, then cutting it at the wall time and fitting it to the 0.1 day grid.
 */
#include "FunctionLibrary/SoilModule/kernels/StepRule.h"

#include <algorithm>
#include <cmath>

namespace ostrel::soil {
namespace {
constexpr double sameTime = 1e-5;  // day
constexpr double grid = 0.1;       // day
}  // namespace

double stepTarget(double& dtOpt, double dtMin, std::uint64_t iterations, double nextPrint, double t,
                  double dtMaxC) {
    const double dtMax = std::min(dtMaxC, 0.2);
    const double f = iterations <= 3 ? 1.3 : iterations <= 6 ? 1.0 : iterations <= 10 ? 0.3 : 0.7;
    dtOpt = std::min(std::max(std::min(dtOpt * f, 0.1), dtMin), dtMax);
    double target = t + dtOpt;
    if (nextPrint > t && nextPrint < target) target = nextPrint;
    return target;
}

double soilTimeStep(const StepRequest& r, bool& wallIgnored) {
    const double target = stepTarget(r.dtOpt, r.dtMin, r.iterations, r.nextPrint, r.t, r.dtMaxC);
    wallIgnored = !(r.wall > r.t + sameTime);
    const double end = wallIgnored ? target : std::min(target, r.wall);
    // From t = 0.25 with end = 0.37 the last grid point is 0.3, so the step is 0.05.
    const double onGrid = std::floor((end + sameTime) / grid) * grid - r.t;
    if (onGrid > sameTime) return onGrid;
    const double way = std::min(r.nextPrint - r.t, grid);
    if (way <= 0) return std::min(grid, end - r.t);  // a print time not ahead: no parts to divide
    // From t = 0.2 with end = 0.23 and a distant print time, 0.1 / 0.03 rounds up to 4 parts of
    // 0.025 day.
    const double parts = std::ceil(way / (end - r.t));
    return way / parts;
}

}  // namespace ostrel::soil
