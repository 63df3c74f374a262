#pragma once

#include <cstdint>

namespace ostrel::soil {

/// The soil step rule of both models. The preferred step follows the Picard count of the last
/// water step (1.3 up to 3 iterations, 1 up to 6, 0.3 up to 10, 0.7 above: above 10 the cut is
/// milder than just below, on purpose), stays within 0.1 day and `dtMaxC`, and at least dtMin.
struct StepRequest {
    double& dtOpt;  // in and out
    double dtMin;   // day
    std::uint64_t iterations;
    double nextPrint;  // day
    double t;          // the soil's own time
    double dtMaxC;     // Courant limit; 1e30 where it does not bind
    double wall;       // how far the framework lets the soil compute for t + dtOpt
};

/// The step before the wall time: true in `wallIgnored` when the wall time is not after t (within
/// 1e-5 day), which the caller warns about. Steps end on a multiple of 0.1 day where one lies
/// inside, else divide the way to the next print time (or 0.1 day) into equal parts.
double soilTimeStep(const StepRequest& r, bool& wallIgnored);

/// The end the step aims at before the wall time is asked: t + dtOpt cut at the next print time.
/// Updates dtOpt.
double stepTarget(double& dtOpt, double dtMin, std::uint64_t iterations, double nextPrint, double t,
                  double dtMaxC);

}  // namespace ostrel::soil
