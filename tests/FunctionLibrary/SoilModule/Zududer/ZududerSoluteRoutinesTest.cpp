#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"

namespace ostrel {
namespace {

using namespace zududer;

/// A box of 3 x 3 x 4 nodes, 1 cm apart across and 2 cm down, split as the layer splits it.
Grid box() {
    soil::GridLayout layout;
    layout.nx = 3;
    layout.ny = 3;
    layout.nz = 4;
    layout.dz = 2;
    layout.cutCornerWeight = 0.75;
    layout.otherCornerWeight = 1.0 / 12;
    Grid g;
    g.mesh = soil::SoilGrid(layout);
    return g;
}

TEST(ZududerSoluteRoutines, VelocitiesAreDarcysLawWithGravity) {
    const Grid g = box();
    const std::size_t n = g.mesh.numNodes;
    soil::TransportCoefficients c(n);
    std::vector<double> h(n), K(n, 2.5);
    // At rest: h + z the same everywhere, so no flow at any node.
    for (std::size_t i = 0; i < n; ++i) h[i] = -40 - g.mesh.z[i];
    veloc(g, h, K, c);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(c.Vx[i], 0, 1e-12);
        EXPECT_NEAR(c.Vy[i], 0, 1e-12);
        EXPECT_NEAR(c.Vz[i], 0, 1e-12);
    }
    // A uniform head drains at unit gradient: q = -K downward.
    std::fill(h.begin(), h.end(), -40.0);
    veloc(g, h, K, c);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(c.Vx[i], 0, 1e-12);
        EXPECT_NEAR(c.Vy[i], 0, 1e-12);
        EXPECT_NEAR(c.Vz[i], -2.5, 1e-12);
    }
}

TEST(ZududerSoluteRoutines, DispersionIsDiffusionPlusDispersivityAlongTheFlow) {
    const std::size_t n = 2;
    soil::TransportCoefficients c(n);
    soil::SoluteSoil soil(n);
    soil::TransportSettings settings;
    settings.artificialDispersion = false;
    for (std::size_t i = 0; i < n; ++i) {
        soil.Dw[i] = 1.6;
        soil.DL[i] = 2;
        soil.DT[i] = 0.2;
    }
    const std::vector<double> theta(n, 0.3), thetaS(n, 0.4);
    c.Vx = {0, -3};  // node 0 at rest, node 1 flowing along -x
    disper(theta, thetaS, soil, 0.1, settings, c);
    // Millington-Quirk: tortuosity theta^(7/3) / thetaS^2, times theta Dw.
    const double Dd = std::pow(0.3, 7.0 / 3.0) / 0.16 * 0.3 * 1.6;
    EXPECT_DOUBLE_EQ(c.Dxx[0], Dd);
    EXPECT_DOUBLE_EQ(c.Dyy[0], Dd);
    EXPECT_DOUBLE_EQ(c.Dzz[0], Dd);
    EXPECT_EQ(c.Dxy[0], 0);
    EXPECT_NEAR(c.Dxx[1], 2 * 3 + Dd, 1e-12);
    EXPECT_NEAR(c.Dyy[1], 0.2 * 3 + Dd, 1e-12);
    EXPECT_NEAR(c.Dzz[1], 0.2 * 3 + Dd, 1e-12);
    EXPECT_EQ(c.Dxy[1], 0);
    EXPECT_EQ(c.Dxz[1], 0);
    // With the artificial dispersion, DL is raised to dt |v| / theta / PeCr - Dd / |v|.
    settings.artificialDispersion = true;
    disper(theta, thetaS, soil, 100, settings, c);
    const double DL = 100 * 3 / 0.3 / 5 - Dd / 3;
    EXPECT_NEAR(c.Dxx[1], DL * 3 + Dd, 1e-9);
}

TEST(ZududerSoluteRoutines, StabilityNumbersStartAfreshAtEveryLevel) {
    const Grid g = box();
    const std::size_t n = g.mesh.numNodes;
    soil::TransportCoefficients c(n);
    soil::SoluteSoil soil(n);
    const std::vector<double> theta(n, 0.3);
    c.peclet = c.courant = c.peCrMax = 7;
    c.dtMaxC = 0.5;
    pecour(g, theta, soil, 0.1, {}, c);  // no flow anywhere
    EXPECT_EQ(c.peclet, 0);
    EXPECT_EQ(c.courant, 0);
    EXPECT_EQ(c.peCrMax, 0);
    EXPECT_EQ(c.dtMaxC, 1e30);
    // Downward flow of 0.6 cm/day at theta 0.3: a pore velocity of 2 cm/day over 2-cm layers;
    // with the upstream weighting on, the Courant limit is one layer per step: 1 day.
    std::fill(c.Vz.begin(), c.Vz.end(), -0.6);
    std::fill(c.Dzz.begin(), c.Dzz.end(), 0.1);
    pecour(g, theta, soil, 0.1, {}, c);
    EXPECT_NEAR(c.courant, 0.1 * 2 / 2, 1e-12);
    EXPECT_NEAR(c.dtMaxC, 1.0, 1e-12);
}

TEST(ZududerSoluteRoutines, UpstreamWeightsFollowTheFlowAlongEachEdge) {
    const Grid g = box();
    const auto& m = g.mesh;
    soil::TransportCoefficients c(m.numNodes);
    std::fill(c.Vz.begin(), c.Vz.end(), -1.0);  // downward, hardly any dispersion
    std::fill(c.Dzz.begin(), c.Dzz.end(), 1e-9);
    wefact(g, c);
    for (std::size_t t = 0; t < m.numTetra(); ++t)
        for (std::size_t e = 0; e < 6; ++e) {
            const double from = m.z[m.tetraNodes[t][soil::upstreamEdges[e][0]]];
            const double to = m.z[m.tetraNodes[t][soil::upstreamEdges[e][1]]];
            // Along the flow +1, against it -1, across it (a level edge) 0.
            const double expected = to < from ? 1 : to > from ? -1 : 0;
            EXPECT_EQ(c.upstream(t, e), expected) << t << " " << e;
        }
}

TEST(ZududerSoluteRoutines, BoundaryFluxesCarryTheInflowsOrTheSoilsConcentration) {
    const Grid g = box();
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    Water water;
    water.w = soil::WaterState(n);
    water.w.kode = m.initialCodes();
    water.solvedQ.assign(n, 0.0);
    Boundary b;
    b.cprec = 0.5;
    Solute s;
    s.conc.assign(n, 2.0);
    s.qc.assign(n, 0.0);
    const std::size_t top = m.boundaryNodes.front(), bottom = m.boundaryNodes.back();
    water.solvedQ[top] = 3;      // rain into the soil, cm3/day
    water.solvedQ[bottom] = -4;  // drainage out of it
    SoluteBoundaryTerms terms;
    c_bound(g, water, b, s, terms);
    EXPECT_DOUBLE_EQ(s.qc[top], 3 * 0.5);
    EXPECT_DOUBLE_EQ(s.qc[bottom], -4 * 2.0);
    EXPECT_EQ(terms.diagonal.back(), 0);
    // The inflow enters half at the new concentration (the diagonal), half at the old.
    EXPECT_DOUBLE_EQ(terms.diagonal.front(), -0.5 * 3);
    EXPECT_DOUBLE_EQ(terms.rhs.front(), -3 * (0.5 - 0.5 * 2.0));
}

}  // namespace
}  // namespace ostrel
