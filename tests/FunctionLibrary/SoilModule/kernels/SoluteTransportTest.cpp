#include "FunctionLibrary/SoilModule/kernels/SoluteTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

/// The factor of the edge from a to b worked out for that edge alone.
double factorOnItsOwn(const soil::SoilGrid& g, const soil::TransportCoefficients& c, std::size_t a,
                      std::size_t b) {
    bool mirrors = false;
    return soil::edgeFactor(g, c, a, b, mirrors);
}

// Most edges of the grid are listed in both directions, and one direction takes the negative of
// the other's factor. Every factor must still be the one its own edge gives, to the bit (the sign
// of a zero included): on flows that give all kinds of factor, with components that are exactly
// 0, nodes at rest, dispersion too small to count and flows that are not numbers.
TEST(UpstreamFactors, EveryEdgeGetsTheFactorOfItsOwnDirection) {
    soil::GridLayout layout;
    layout.nx = 4;
    layout.ny = 3;
    layout.nz = 5;
    layout.dz = 2;
    const soil::SoilGrid g(layout);
    const std::size_t n = g.numNodes;
    soil::TransportCoefficients c(n);
    std::uint64_t state = 12345;
    auto draw = [&] {  // in [-1, 1)
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) / 4503599627370496.0 - 1;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int kind = static_cast<int>(i % 7);
        c.Vx[i] = kind == 1 ? 0 : draw();
        c.Vy[i] = kind == 2 ? 0 : 0.1 * draw();
        c.Vz[i] = kind == 3 ? 0 : -1 + 0.5 * draw();
        if (kind == 4) c.Vx[i] = c.Vy[i] = c.Vz[i] = 0;
        const double scale = kind == 5 ? 1e-33 : kind == 6 ? 5 : 0.05;
        c.Dxx[i] = scale * (1 + draw());
        c.Dyy[i] = scale * (1 + draw());
        c.Dzz[i] = scale * (1 + draw());
        c.Dxy[i] = scale * 0.1 * draw();
        c.Dxz[i] = scale * 0.1 * draw();
        c.Dyz[i] = kind == 0 ? 0 : scale * 0.1 * draw();
    }
    c.Vx[n / 2] = NAN;
    c.Dxx[n / 3] = NAN;

    soil::upstreamFactors(g, c);
    // Each edge keeps one factor for each way, however many tetrahedra share it.
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const auto& p : g.tetraNodes)
        for (const auto& e : soil::upstreamEdges)
            edges.insert(
                std::minmax(p[static_cast<std::size_t>(e[0])], p[static_cast<std::size_t>(e[1])]));
    EXPECT_EQ(c.edgeFactors.size(), 2 * edges.size());
    ASSERT_GT(std::count_if(c.firstListed.begin(), c.firstListed.end(),
                            [](std::uint32_t k) {
                                return (k & soil::TransportCoefficients::listedBothWays) != 0;
                            }),
              0);
    int zero = 0, whole = 0, between = 0, notANumber = 0;
    for (std::size_t t = 0; t < g.numTetra(); ++t)
        for (std::size_t e = 0; e < soil::upstreamEdges.size(); ++e) {
            const auto a = g.tetraNodes[t][soil::upstreamEdges[e][0]];
            const auto b = g.tetraNodes[t][soil::upstreamEdges[e][1]];
            const double expected = factorOnItsOwn(g, c, a, b);
            const double got = c.upstream(t, e);
            if (std::isnan(expected))
                ++notANumber;
            else if (expected == 0)
                ++zero;
            else if (std::abs(expected) == 1)
                ++whole;
            else
                ++between;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                << "tetrahedron " << t << ", edge " << e << ": " << got << " for " << expected;
        }
    // The flows above give every kind of factor.
    EXPECT_GT(zero, 0);
    EXPECT_GT(whole, 0);
    EXPECT_GT(between, 0);
    EXPECT_GT(notANumber, 0);
}

}  // namespace
}  // namespace ostrel
