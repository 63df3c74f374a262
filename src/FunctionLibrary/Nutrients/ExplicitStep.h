#pragma once

// The numerics of the explicit Barber-Cushman model: the semi-discrete system of compartments
// (diffusion, mass flow, the root surface's flux condition, root hairs and a closed outer
// boundary) and one embedded Cash-Karp 5(4) step of it. They read nothing of the model tree.

#include <cstddef>
#include <span>
#include <vector>

#include "FunctionLibrary/Nutrients/BarberCushman.h"

namespace ostrel::barberCushman {

/// The factor under the logarithm of the hair constant in the explicit model: sqrt(e).
constexpr double explicitLnFactor = 1.6487212707;

/// The frozen right-hand side of one step and its work arrays, shared by all segments.
struct ExplicitSystem {
    std::size_t n = 0;
    double dr = 0, de = 0, b = 0, vw = 0, imax = 0, km = 0, cmin = 0, r0 = 0;
    /// The largest advection speed (cm/day), for the CFL test.
    double wmax = 0;
    /// Stencils for the inner neighbour, the compartment, the outer one and the next outward.
    std::vector<double> west, middle, east, far;
    /// Hair surface per soil volume (1/cm) and the hairs' constant.
    std::vector<double> hairSurface, hairConstant;
    std::vector<double> radius;
    /// Stage work.
    std::vector<double> k1, k2, k3, k4, k5, k6, stage, z4, z5, sink;
};

/// The system shared by all segments, resized to hold n compartments.
ExplicitSystem& explicitSystem(std::size_t n);

/// Fills the stencils of the step, giving the Peclet and downwind warnings.
void buildSystem(const Cylinder& cylinder, const StepInputs& in, std::size_t n,
                 ExplicitSystem& system);

/// dy/dt for the profile y.
void rightHandSide(ExplicitSystem& system, std::span<const double> y, std::span<double> dy);

/// One Cash-Karp step of h from y: the fifth-order solution into z5; returns the relative error
/// estimate |z5 - z4| / |z5|.
double cashKarpStep(ExplicitSystem& system, double h, std::span<const double> y,
                    std::span<double> z5);

/// The first step of a segment, from the size of y and of its rate of change.
double startStep(ExplicitSystem& system, std::span<const double> y, double tmax);

/// The uptake per cm of root per day of the profile y.
double explicitRate(const Cylinder& cylinder, const ExplicitSystem& system, const StepInputs& in,
                    std::span<const double> y);

/// The Euclidean norm; 0 for an empty array.
double l2Norm(std::span<const double> x);

}  // namespace ostrel::barberCushman
