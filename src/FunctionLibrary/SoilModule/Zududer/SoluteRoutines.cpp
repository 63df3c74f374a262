// One time level of the routine layer's solute step in its own names, over the shared kernels.
#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"

namespace ostrel::zududer {

void veloc(const Grid& g, const std::vector<double>& h, const std::vector<double>& K,
           soil::TransportCoefficients& c) {
    soil::velocities(g.mesh, h, K, c);
}

void disper(const std::vector<double>& theta, const std::vector<double>& thetaS,
            const soil::SoluteSoil& soil, double dt, const soil::TransportSettings& s,
            soil::TransportCoefficients& c) {
    soil::dispersion(theta, thetaS, soil, dt, s, c);
}

void pecour(const Grid& g, const std::vector<double>& theta, const soil::SoluteSoil& soil,
            double dt, const soil::TransportSettings& s, soil::TransportCoefficients& c) {
    // Each level reports its own extremes: the next step is bounded by the last level's.
    c.peclet = c.courant = c.peCrMax = 0;
    c.dtMaxC = 1e30;
    soil::stability(g.mesh, theta, soil, dt, s, c);
}

void wefact(const Grid& g, soil::TransportCoefficients& c) { soil::upstreamFactors(g.mesh, c); }

void c_bound(const Grid& g, const Water& water, const Boundary& b, Solute& s,
             SoluteBoundaryTerms& out) {
    const auto& m = g.mesh;
    const std::size_t count = m.boundaryNodes.size();
    out.rhs.assign(count, 0.0);
    out.diagonal.assign(count, 0.0);
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t node = m.boundaryNodes[e];
        const auto r = soil::soluteBoundary(water.w.kode[node], water.solvedQ[node], s.conc[node],
                                            b.cprec, b.crt, s.settings.epsi);
        out.rhs[e] = r.rhs;
        out.diagonal[e] = r.diagonal;
        s.qc[node] = r.qc;
    }
}

}  // namespace ostrel::zududer
