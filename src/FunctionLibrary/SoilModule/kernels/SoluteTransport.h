#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

namespace ostrel::soil {

/// Soil parameters of the solute, per node: bulk density (g/cm3), diffusion coefficient in free
/// water (cm2/day), longitudinal and transverse dispersivity (cm), adsorption Kd (cm3/g).
struct SoluteSoil {
    explicit SoluteSoil(std::size_t n = 0) : rho(n), Dw(n), DL(n), DT(n), Kd(n) {}
    std::vector<double> rho, Dw, DL, DT, Kd;
};

/// Settings of the transport scheme.
struct TransportSettings {
    bool upstreamWeighting = true;
    bool artificialDispersion = true;
    double epsi = 0.5;  // time weighting: Crank-Nicolson
    double PeCr = 5.0;  // largest admissible Peclet times Courant number
};

/// What the assembly needs of one time level: Darcy velocities (cm/day), the dispersion tensor
/// times the water content (cm2/day), six upstream factors per tetrahedron, and the running
/// stability extremes of the whole run.
struct TransportCoefficients {
    explicit TransportCoefficients(std::size_t nodes = 0);
    std::vector<double> Vx, Vy, Vz, Dxx, Dyy, Dzz, Dxy, Dxz, Dyz;
    /// The node fields above, which each time level works out afresh: a caller may give their
    /// room back between its steps and size them again before the next.
    void sizeNodeFields(std::size_t nodes);
    void releaseNodeFields();
    double peclet = 0, courant = 0, peCrMax = 0, dtMaxC = 1e30;
    // Neighbouring tetrahedra share edges: upstreamFactors works each edge's factor out once
    // for each way it runs and hands it to every tetrahedron edge that runs that way. Edges are
    // numbered in the order in which the tetrahedra first list them; edge u's factor the way it
    // is first listed is edgeFactors[2 u], the other way edgeFactors[2 u + 1], and edgeOf gives
    // each tetrahedron edge its place in edgeFactors. Made on the first call.
    std::vector<std::array<std::uint32_t, 6>> edgeOf;
    std::vector<double> edgeFactors;
    /// Per edge: the tetrahedron edge 6 t + e that lists it first, plus listedBothWays when some
    /// tetrahedron lists it the other way too.
    std::vector<std::uint32_t> firstListed;
    static constexpr std::uint32_t listedBothWays = 1u << 31;

    /// The upstream factor of edge e (as in upstreamEdges) of tetrahedron t, read from its edge:
    /// a copy for each tetrahedron would hold every factor about six times over.
    double upstream(std::size_t t, std::size_t e) const { return edgeFactors[edgeOf[t][e]]; }
};

/// The six edges (from corner, to corner) of a tetrahedron that carry an upstream factor.
inline constexpr std::array<std::array<int, 2>, 6> upstreamEdges{
    {{0, 1}, {2, 0}, {3, 0}, {1, 2}, {3, 1}, {2, 3}}};

/// V = -K (mean over the node's tetrahedra of grad h + the unit vertical vector).
void velocities(const SoilGrid& grid, const std::vector<double>& h, const std::vector<double>& K,
                TransportCoefficients& c);
/// Dispersion with molecular diffusion (Millington-Quirk tortuosity) and, when set, the
/// artificial longitudinal dispersion that keeps Peclet times Courant at PeCr.
void dispersion(const std::vector<double>& theta, const std::vector<double>& thetaS,
                const SoluteSoil& soil, double dt, const TransportSettings& s,
                TransportCoefficients& c);
/// Updates the running grid Peclet and Courant numbers and the largest stable step.
void stability(const SoilGrid& grid, const std::vector<double>& theta, const SoluteSoil& soil,
               double dt, const TransportSettings& s, TransportCoefficients& c);
/// The optimal upstream factor of the edge from node a to node b, from its Peclet number.
/// `mirrors` tells whether the edge from b to a has exactly the factor's negative: every step of
/// the way from b to a is the negative of the step from a to b, rounding included, and tanh is
/// odd. That fails only where the flux is not a number, where the factor is 0 (whose negative
/// would be -0) or is not a number.
double edgeFactor(const SoilGrid& grid, const TransportCoefficients& c, std::size_t a,
                  std::size_t b, bool& mirrors);
/// One optimal upstream factor per tetrahedron edge, from the edge Peclet number.
void upstreamFactors(const SoilGrid& grid, TransportCoefficients& c);

/// One time level of the solute system, per node and tetrahedron.
struct SoluteLevel {
    const std::vector<double>* h;
    const std::vector<double>* K;
    const std::vector<double>* theta;
    const std::vector<double>* sink;       // umol/cm3/day, positive removes solute
    const std::vector<double>* waterSink;  // 1/day, may be null
    bool last;                             // the implicit level
};

/// Running reaction sums (umol): zero-order, first-order and sink.
struct ReactionSums {
    double zeroOrder = 0, firstOrder = 0, sink = 0;
};

/// Assembles one level: at the last level add(tetrahedron, j1, j2, value) receives epsi times
/// each element entry and DS collects the lumped storage; at an earlier level the entries times
/// the start concentration leave the right-hand side. F collects the zero-order load.
template <class Add>
void assembleSoluteLevel(const SoilGrid& grid, const SoluteLevel& level, const SoluteSoil& soil,
                         const TransportCoefficients& c, const TransportSettings& s, double nLevel,
                         const std::vector<double>& conc, std::vector<double>& rhs,
                         std::vector<double>& F, std::vector<double>& DS, Add&& add);

/// Sums the reactions of one level over the step: (sink)_E V dt / nLevel and so on.
void addReactions(const SoilGrid& grid, const SoluteLevel& level, const std::vector<double>& conc,
                  double dt, double nLevel, ReactionSums& sums);

/// The boundary treatment of one node with code k, water flux q (cm3/day, into the soil) and
/// start concentration c; inflowing water brings cIn. Returns the solute flux Qc (umol/day) and
/// sets what goes to the right-hand side and the diagonal.
struct SoluteBoundary {
    double qc = 0, rhs = 0, diagonal = 0;
};
SoluteBoundary soluteBoundary(int k, double q, double c, double cTop, double cBottom, double epsi);

}  // namespace ostrel::soil

// The body of the assembleSoluteLevel template, which every caller needs: included on purpose.
#include "FunctionLibrary/SoilModule/kernels/SoluteAssembly.h"
