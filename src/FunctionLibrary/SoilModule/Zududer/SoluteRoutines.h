#pragma once

#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"

namespace ostrel::zududer {

// The routines of one time level of the solute step, by the names the layer gives them; each is
// the shared kernel of the same name's work, and the solute step calls them in this order.

/// Darcy velocity at every node (cm/day): -K times the mean over the node's tetrahedra of the
/// gradient of h + z.
void veloc(const Grid& g, const std::vector<double>& h, const std::vector<double>& K,
           soil::TransportCoefficients& c);
/// The dispersion tensor times the water content (cm2/day), with diffusion and, when set, the
/// artificial longitudinal dispersion.
void disper(const std::vector<double>& theta, const std::vector<double>& thetaS,
            const soil::SoluteSoil& soil, double dt, const soil::TransportSettings& s,
            soil::TransportCoefficients& c);
/// The level's largest element Peclet and Courant numbers, their largest product and the
/// longest step the Courant criterion allows, each started afresh (0, 0, 0 and 1e30).
void pecour(const Grid& g, const std::vector<double>& theta, const soil::SoluteSoil& soil,
            double dt, const soil::TransportSettings& s, soil::TransportCoefficients& c);
/// The upstream weight of every tetrahedron edge.
void wefact(const Grid& g, soil::TransportCoefficients& c);

/// What the boundary nodes add to the solute system: per boundary entry, its right-hand side
/// and diagonal share and its solute flux qc (umol/day), from the water fluxes the water step
/// solved with and the start concentrations.
struct SoluteBoundaryTerms {
    std::vector<double> rhs, diagonal;
};
void c_bound(const Grid& g, const Water& water, const Boundary& b, Solute& s,
             SoluteBoundaryTerms& out);

}  // namespace ostrel::zududer
