#pragma once

// The numerics of the implicit Barber-Cushman model: one Crank-Nicolson step of the radial
// profile, solved by Newton iterations over a tridiagonal system, and the uptake rate of a
// profile. They read nothing of the model tree.

#include <cstddef>
#include <span>

#include "FunctionLibrary/Nutrients/BarberCushman.h"

namespace ostrel::barberCushman {

/// Newton iterations of a step, and the largest change of the last one.
struct NewtonResult {
    unsigned iterations = 0;
    double lastChange = 0;
};

/// One step of dt from `old` to `next` over the first n nodes at `radii`. The step's work arrays
/// are process-wide; call it only after all reads of the model tree.
NewtonResult crankNicolsonStep(const Cylinder& cylinder, const StepInputs& in, std::size_t n,
                               double dt, std::span<const double> radii,
                               std::span<const double> old, std::span<double> next);

/// The uptake per cm of root per day of the profile c: the root surface and, with hairs, the
/// hairs of the consecutive shells from node 0 that they reach.
double implicitRate(const Cylinder& cylinder, const StepInputs& in, std::span<const double> radii,
                    std::span<const double> c);

/// The factor under the logarithm of the hair constant in the implicit model.
constexpr double implicitLnFactor = 1.6487;

}  // namespace ostrel::barberCushman
