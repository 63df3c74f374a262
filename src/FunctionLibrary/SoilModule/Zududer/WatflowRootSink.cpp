// The class-based water flow's root sink, kept beside the routine layer's walk over the root
// segments, through which it sees the roots (the walk is of this layer, below the class-based one).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/Watflow.h"
#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"
#include "tools/Messages.h"

namespace ostrel {

void Watflow::setSink(double t0, double t1, std::vector<double>& sink) const {
    std::fill(sink.begin(), sink.end(), 0.0);
    // The walk gives each segment's water uptake as a rate at the time asked; the uptake between
    // t0 and t1 is taken as the rate at t1 times t1 - t0, the segments as those alive at t1.
    double uptake = 0;  // cm3
    double x = 0, y = 0, z = 0;
    std::int8_t done = 0;
    for (zududer::getrootsegments(t1, x, y, z, done); !done;
         zududer::getrootsegments(t1, x, y, z, done)) {
        if (rootMatchingMode_ == 1) {
            // Placing uptake at the nodes near each root is the routine layer's work.
            msg::warning("Sink::betdis: Ignoring node outside grid", 0);
            continue;
        }
        double rate = 0, tension = 0;
        zududer::getrootsegmentwateruptake(t1, t0, rate, tension);
        uptake += rate * (t1 - t0);
    }
    if (rootMatchingMode_ == 1) return;
    // Ignoring where the roots are: their uptake is drawn evenly from the whole soil.
    double volume = 0;
    for (double v : grid_.nodeVolume) volume += v;
    if (volume > 0)
        for (double& s : sink) s = uptake / volume;
}

}  // namespace ostrel
