#pragma once

#include <cstddef>
#include <vector>

namespace ostrel::soil {

/// Net nitrogen mineralisation after Yang (1994): organic carbon decomposes at a relative rate
/// k t^-m that declines with the age t (years) of the organic matter, scaled by soil moisture;
/// decomposed carbon frees nitrogen at the organic C/N ratio while the microbes assimilate a
/// share a of it at their own ratio cnm. Per node; only the leading "active" nodes are visited.
struct MineralisationState {
    std::vector<double> k;                        // initial relative rate (1/year), active nodes
    std::vector<double> Corg, Norg, m, moisture;  // active nodes
    double a = 0, cnm = 1;
    double tCum = 0, tPrev = 0;  // years
    std::size_t active = 1;      // through the last node with k above 1e-4, at least 1
};

/// The leading nodes up to the last whose k exceeds 1e-4 (1 when none does).
std::size_t activeNodes(const std::vector<double>& k);
/// Sets `active` from the rates of every node in k, and keeps only the active nodes' rates: the
/// others are never read.
void findActiveNodes(MineralisationState& s);

/// Moisture factor of the decomposition at head h (cm): 0 above 10 m suction, falling with
/// log suction above 0.85 m, 1 between 0.33 and 0.85 m, rising between 0.07 and 0.33 m, 0 when
/// wetter. The jumps at 0.07 m and 10 m are kept as the model has them.
double moistureFactor(double h);

/// One step of dt days: rate per node (per day, negative for net mineralisation).
void mineralise(MineralisationState& s, double dt, double factor, const std::vector<double>& h,
                std::vector<double>& rate);

}  // namespace ostrel::soil
