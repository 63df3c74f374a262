/*
 * Steps the decomposition of organic matter and the nitrogen it releases, node by node.
 * findActiveNodes sets how many leading nodes mineralise visits, so it has to run first, while k
 * still holds the rates of all nodes. Each step advances the age in the state and carries the
 * carbon and nitrogen pools on to the next.
 */
#include "FunctionLibrary/SoilModule/kernels/Mineralisation.h"

#include <algorithm>
#include <cmath>

namespace ostrel::soil {

std::size_t activeNodes(const std::vector<double>& k) {
    // Inactive nodes between active ones are included: rates 0.5, 0, 0.2, 0 give 3.
    std::size_t active = 1;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (k[i] > 0.0001) active = i + 1;
    return active;
}

void findActiveNodes(MineralisationState& s) {
    s.active = activeNodes(s.k);
    if (s.k.size() <= s.active) return;
    s.k.resize(s.active);
    s.k.shrink_to_fit();
}

double moistureFactor(double h) {
    const double s = -h / 100;
    if (s > 10) return 0;
    if (s > 0.85) return 0.97 - 0.118 * std::log(s);
    if (s > 0.33) return 1;
    if (s > 0.07) return 1.51 + 0.453 * std::log(s);
    return 0;
}

void mineralise(MineralisationState& s, double dt, double factor, const std::vector<double>& h,
                std::vector<double>& rate) {
    std::fill(rate.begin(), rate.end(), 0.0);
    s.tPrev = s.tCum;
    s.tCum += dt / 365;
    const std::size_t active = std::min(s.active, rate.size());
    for (std::size_t i = 0; i < active; ++i) s.moisture[i] = moistureFactor(h[i]);
    for (std::size_t i = 0; i < active; ++i) {
        // A node without carbon is skipped because the rate divides by Corg.
        if (!(s.k[i] >= 0.0001) || s.Corg[i] == 0) continue;
        const double e =
            std::exp(-s.k[i] * (std::pow(s.tCum, 1 - s.m[i]) - std::pow(s.tPrev, 1 - s.m[i])));
        const double dC = (e - 1) * factor * s.moisture[i] * s.Corg[i];
        // Uses the carbon from before this step's loss, so Corg is reduced only afterwards.
        rate[i] = (dC + s.a * dC) * s.Norg[i] / s.Corg[i] - s.a * dC / s.cnm;
        s.Corg[i] += dC;
    }
    // The rate is still an amount per step here; it becomes a daily rate only after the pool has
    // taken it.
    for (std::size_t i = 0; i < active; ++i) s.Norg[i] += rate[i];
    for (double& r : rate) r /= dt;
}

}  // namespace ostrel::soil
