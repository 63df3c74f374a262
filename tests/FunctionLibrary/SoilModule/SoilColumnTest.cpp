/*
 * Checks the soil kernels directly, without the class-based soil model, against counts by hand,
 * closed formulas and one another. The grid supplies volumes and corner nodes, the hydraulic
 * curves turn heads into water contents and conductivities, and the water-flow test joins both
 * with the matrix solver in a full time-stepping loop. In that loop the state must be consistent
 * before the first step, and in each iteration the material values come first, then the matrix,
 * then the storage terms and the solution. The domain checks and the step rule are tried at the
 * edges of what they accept.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "FunctionLibrary/SoilModule/kernels/Mineralisation.h"
#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "FunctionLibrary/SoilModule/kernels/StepRule.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "math/PcgSolve.h"
#include "support/Expect.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

// Grid geometry against counting by hand.
TEST(SoilGrid, VolumesWidthsAndBandwidthOfBothLayouts) {
    // One corner weight is given and the other three share the rest, so the four sum to 1: 0.625
    // leaves 0.125 each. Whatever the split, the quarter volumes must still add up to the box.
    for (double cut : {0.625, 0.75}) {
        soil::GridLayout g;
        g.nx = 5;
        g.ny = 6;
        g.nz = 7;
        g.dx = 0.5;
        g.dy = 2;
        g.dz = 1.5;
        g.cutCornerWeight = cut;
        g.otherCornerWeight = (1 - cut) / 3;
        const soil::SoilGrid grid(g);
        double total = 0, quarter = 0;
        for (std::size_t n = 0; n < grid.numNodes; ++n) {
            total += grid.nodeVolume[n];
            quarter += grid.quarterVolume[n];
        }
        // Seven nodes span only six cells, so the box is 2 x 10 x 9 = 180.
        const double box = 4 * 0.5 * 5 * 2 * 6 * 1.5;
        EXPECT_NEAR(total, box, 1e-9);
        EXPECT_NEAR(quarter, box, 1e-9);
        double widths = 0;
        // The widths of one layer's nodes share out the horizontal area, 2 x 10 = 20.
        for (std::size_t m = 0; m < grid.nodesPerLayer; ++m) widths += grid.width[m];
        EXPECT_NEAR(widths, grid.area, 1e-12);
        EXPECT_NEAR(grid.area, 2.0 * 10, 1e-12);
        // Opposite corners of a cell differ by one layer, one row and one node in the numbering:
        // 30 + 5 + 1 = 36.
        EXPECT_EQ(grid.bandwidth, 5u * 6 + 5 + 1);
        // Neighbouring cells are split into tetrahedra in two different ways, and the code tells
        // which.
        EXPECT_EQ(grid.cellCode(0), 2);
        EXPECT_EQ(grid.cellCode(1), 1);
        // Every tetrahedron has positive orientation: det of its edges is 6 V.
        for (std::size_t t = 0; t < grid.numTetra(); ++t) {
            const auto& p = grid.tetraNodes[t];
            // The edges run from corner 0 to corner m, in one coordinate at a time.
            auto d = [&](int m, const std::vector<double>& c) { return c[p[m]] - c[p[0]]; };
            const double det =
                d(3, grid.x) * (d(1, grid.y) * d(2, grid.z) - d(2, grid.y) * d(1, grid.z)) +
                d(3, grid.y) * (d(1, grid.z) * d(2, grid.x) - d(2, grid.z) * d(1, grid.x)) +
                d(3, grid.z) * (d(1, grid.x) * d(2, grid.y) - d(2, grid.x) * d(1, grid.y));
            // The determinant is compared with its sign, so corners listed in the wrong order
            // would show as -6 V and not pass.
            ASSERT_NEAR(det, 6 * grid.shape(t).volume, 1e-9) << t;
        }
    }
}

TEST(SoilHydraulics, PlainVanGenuchtenCurves) {
    const soil::VanGenuchtenParameters p{0.05, 0.4, 0.4, 0.4, 0.01, 2, 10, 10};
    EXPECT_DOUBLE_EQ(soil::waterContent(0, p), 0.4);
    EXPECT_EQ(soil::capacity(0, p), 0);
    EXPECT_DOUBLE_EQ(soil::conductivity(0, p), 10);
    // With alpha = 0.01 and n = 2, a head of -100 makes (alpha |h|)^n equal to 1, so the effective
    // saturation is 2^-0.5 = 0.707 and the water content 0.05 + 0.35 x 0.707 = 0.297.
    EXPECT_NEAR(soil::waterContent(-100, p), 0.05 + 0.35 / std::sqrt(2.0), 1e-12);
    // Mualem: K = Ks Se^0.5 (1 - (1 - Se^(1/m))^m)^2 with m = 1/2.
    const double se = 1 / std::sqrt(2.0);
    // Here 1 - Se² is 0.5, so the bracket is (1 - 0.707)² = 0.0858; times sqrt(0.707) and 10 this
    // gives about 0.721.
    EXPECT_NEAR(soil::conductivity(-100, p),
                10 * std::sqrt(se) * std::pow(1 - std::sqrt(1 - se * se), 2), 1e-6);
    // The head returned for full saturation is a little below zero, not zero itself.
    const double hs = soil::headAtSaturation(1, p);
    EXPECT_LT(hs, 0);
    EXPECT_GT(hs, -1e-3);
}

// The capacity and water content worked out together are those worked out apart, to the bit:
// above the air-entry head, near it, in the range of a field soil, very dry, below the lowest
// head the curve admits, and at a head that is not a number.
TEST(SoilHydraulics, StorageIsCapacityAndWaterContentAtOnce) {
    const soil::VanGenuchtenParameters loam{0.05, 0.43, 0.43, 0.43, 0.02, 1.6, 25, 25};
    const soil::VanGenuchtenParameters clay{0.1, 0.5, 0.5, 0.5, 0.008, 1.09, 1, 1};
    for (const auto& p : {loam, clay}) {
        const soil::VanGenuchtenCurve curve(p);
        const double heads[] = {5.0,
                                0.0,
                                curve.hs,
                                -1e-6,
                                -3.0,
                                -150.0,
                                -1.5e4,
                                -1e250,
                                -1e308,
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
        for (const double h : heads) {
            const soil::Storage s = soil::storage(h, curve);
            // The bits are compared because a NaN never equals itself, so an ordinary comparison
            // would fail for the last head even when both ways agree. It also tells 0 from -0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.capacity),
                      std::bit_cast<std::uint64_t>(soil::capacity(h, p)))
                << h;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.waterContent),
                      std::bit_cast<std::uint64_t>(soil::waterContent(h, p)))
                << h;
        }
    }
}

TEST(SoilHydraulics, ParametersOutsideTheCurvesDomainAreRefused) {
    const struct {
        double residual, saturated, alpha, n;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {0, 1, 0.01, 2, nullptr},
        {0.05, 0.4, 1e-6, 1.0001, nullptr},
        {-1, 0.4, 0.01, 2, "0 <= residualWaterContent < saturatedWaterContent <= 1"},
        {0.05, -1e300, 0.01, 2, "0 <= residualWaterContent < saturatedWaterContent <= 1"},
        {0.4, 0.4, 0.01, 2, "0 <= residualWaterContent < saturatedWaterContent <= 1"},
        {0.05, 1.2, 0.01, 2, "0 <= residualWaterContent < saturatedWaterContent <= 1"},
        {NAN, 0.4, 0.01, 2, "0 <= residualWaterContent < saturatedWaterContent <= 1"},
        {0.05, 0.4, 0, 2, "vanGenuchten:alpha > 0, not 0"},
        {0.05, 0.4, 0.01, 1, "vanGenuchten:n > 1, not 1"},
    };
    // The accepted rows sit at the edge of the domain, such as water contents of exactly 0 and 1
    // or an n just above 1. A NaN must be refused too, though every ordered comparison with it is
    // false.
    for (const auto& c : cases) {
        const std::string error = errorOf([&] {
            // Each list starts with a valid soil and holds the case second, so the check has to
            // look beyond the first entry.
            soil::checkVanGenuchten({0.05, c.residual}, {0.4, c.saturated}, {0.01, c.alpha},
                                    {2, c.n});
        });
        if (!c.error) {
            EXPECT_EQ(error, "(no error)");
        } else {
            EXPECT_THAT(error, testing::StartsWith("Soil: environment/soil/water needs "));
            EXPECT_THAT(error, testing::HasSubstr(c.error));
        }
    }
}

TEST(SoilHydraulics, ANegativeConductivityIsRefused) {
    // Zero is allowed: a layer may be impermeable.
    EXPECT_EQ(errorOf([] { soil::checkConductivity({10, 0, 1e-8}); }), "(no error)");
    // There is no tolerance below zero, so even -1e-300 is refused, and so is a NaN.
    for (const double k : {-1.0, -1e-300, double(NAN)}) {
        EXPECT_THAT(errorOf([&] {
                        soil::checkConductivity({10, k});
                    }),
                    testing::HasSubstr("needs saturatedConductivity >= 0, not "));
    }
}

TEST(SoilMineralisation, MatchesTheClosedFormOfDecay) {
    // With m = 0 the carbon decays as exp(-k t); nitrogen follows from the two C/N ratios.
    soil::MineralisationState s;
    s.k = {2.0};
    // The list of active nodes is derived from k, so k has to be filled in first.
    s.active = soil::activeNodes(s.k);
    s.Corg = {1000};
    s.Norg = {100};
    s.m = {0};
    s.moisture = {0};
    s.a = 0.2;
    s.cnm = 8;
    std::vector<double> rate(1), h{-50};  // suction 0.5 m: factor 1
    double n = 100;
    // The 365 steps of length 1 together use up the k of 2, leaving 1000 exp(-2), about 135.3, of
    // the carbon. The rates are summed along the way, and the sum must account for the whole
    // change of the nitrogen pool.
    for (int i = 0; i < 365; ++i) {
        soil::mineralise(s, 1, 1, h, rate);
        n += rate[0];
    }
    const double cLeft = 1000 * std::exp(-2.0);
    EXPECT_NEAR(s.Corg[0], cLeft, 1e-6);
    EXPECT_NEAR(s.Norg[0], n, 1e-9);
    // Without microbial assimilation nitrogen leaves at the organic C/N ratio: N0 exp(-k t).
    soil::MineralisationState plain = s;
    // The copy comes from a state that has already run, so its pools and its clock are put back to
    // the start; k, the active nodes and the other settings carry over.
    plain.Corg = {1000};
    plain.Norg = {100};
    plain.tCum = plain.tPrev = 0;
    plain.a = 0;
    for (int i = 0; i < 365; ++i) soil::mineralise(plain, 1, 1, h, rate);
    // With a = 0 the nitrogen keeps its ratio of 1 to 10 to the carbon and falls to 100 exp(-2),
    // about 13.5.
    EXPECT_NEAR(plain.Norg[0], 100 * std::exp(-2.0), 1e-9);
    // The rate is the change of the organic pool, so a loss is negative.
    EXPECT_LT(rate[0], 0);
    EXPECT_EQ(soil::moistureFactor(-85), 1);
    // At a head of 0 the factor is zero, so mineralisation stops in saturated soil.
    EXPECT_EQ(soil::moistureFactor(0), 0);
}

// The class-based model always drains its bottom freely, so a resting column there loses the
// water that K(h) at the bottom lets through. With every boundary closed the water-flow kernels
// must hold a hydrostatic column exactly: gravity balances the head gradient in every tetrahedron.
TEST(SoilWaterFlow, AClosedColumnAtRestStaysAtRest) {
    soil::GridLayout g;
    g.nx = 3;
    g.ny = 4;
    g.nz = 12;
    g.dz = 2;
    const soil::SoilGrid grid(g);
    const std::size_t n = grid.numNodes;
    soil::WaterState w(n);
    const soil::VanGenuchtenParameters p{0.05, 0.4, 0.4, 0.4, 0.01, 2, 10, 10};
    for (std::size_t i = 0; i < n; ++i) {
        w.setSoil(i, p);
        w.hNew[i] = w.hOld[i] = w.hTemp[i] = -300 - grid.z[i];  // h + z the same everywhere
        w.hSat[i] = soil::headAtSaturation(1, p);
        w.thSat[i] = 0.4;
        w.thRes[i] = 0.05;
        // Contents and conductivities are worked out from the same heads, old and new alike, so
        // the first step starts without a spurious change of storage.
        w.thOld[i] = w.thNew[i] = soil::waterContent(w.hNew[i], p);
        w.con[i] = w.conO[i] = soil::conductivity(w.hNew[i], p);
    }
    const std::vector<double> start = w.hNew;
    std::vector<double> r(n), storage(n);
    std::valarray<double> h(n), product(n), b(n), x(n);
    for (int step = 0; step < 20; ++step) {
        soil::startWaterStep(w, 0.1, 0.1, step == 0);
        // The conductivity depends on the head being solved for, so each step repeats evaluation,
        // assembly and solution with the latest head.
        for (int iteration = 0; iteration < 3; ++iteration) {
            soil::evaluateMaterial(w, false);
            // Assembly adds to what is there, so every iteration needs an empty matrix and a
            // cleared right-hand side.
            SparseSymmetricMatrix A(n);
            std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
            soil::assembleConductance(grid, w.con.data(), w.rhs.data(),
                                      [&](std::size_t t, std::size_t pair, double v) {
                                          const auto& nodes = grid.tetraNodes[t];
                                          // The symmetric matrix holds one triangle, so each pair
                                          // is entered with the smaller node number as its row.
                                          A.add(std::min(nodes[soil::cornerPairs[pair][0]],
                                                         nodes[soil::cornerPairs[pair][1]]),
                                                std::max(nodes[soil::cornerPairs[pair][0]],
                                                         nodes[soil::cornerPairs[pair][1]]),
                                                v);
                                      });
            for (std::size_t i = 0; i < n; ++i) h[i] = w.hNew[i];
            // The product with the current heads is taken while the matrix holds conductances
            // only; the storage terms go onto the diagonal after it.
            A.vectorMultiply(h, product);
            for (std::size_t i = 0; i < n; ++i) r[i] = product[i];
            soil::finishWaterSystem(w, grid.quarterVolume, r, 0.1, storage);
            for (std::size_t i = 0; i < n; ++i) {
                A.add(i, i, storage[i]);
                b[i] = w.rhs[i];
                // The solver starts from the current heads, which for a column at rest are already
                // the solution.
                x[i] = w.hNew[i];
            }
            Pcg::solve(A, b, x, 1e-20, n, Solvertype::SymmetricGaussSeidel);
            for (std::size_t i = 0; i < n; ++i) {
                // The previous iterate is kept before it is overwritten.
                w.hTemp[i] = w.hNew[i];
                w.hNew[i] = x[i];
            }
        }
    }
    // The largest change at any node after 20 steps of 0.1; a sum could hide errors of opposite
    // sign.
    double drift = 0;
    for (std::size_t i = 0; i < n; ++i) drift = std::max(drift, std::abs(w.hNew[i] - start[i]));
    EXPECT_LT(drift, 1e-6);
}

TEST(SoilStepRule, CasesOfTheRule) {
    struct Case {
        double dtOpt, t, nextPrint, wall;
        std::uint64_t iterations;
        double dt;
        bool ignored;
    };
    // From 0.93 a step of 0.1 would pass the print time 1.0, so it is cut to 0.07. With a wall
    // 0.03 ahead the result is 0.025 in both cases, which is 0.05 (the way to the print time)
    // halved once and 0.1 halved twice. A wall only 1e-7 ahead is reported as ignored, and the
    // step stays at 0.1.
    const Case cases[] = {
        {0.001, 0, 1, 100, 5, 0.001, false},     {0.1, 0.93, 1.0, 100, 5, 0.07, false},
        {0.1, 0.2, 0.25, 0.23, 5, 0.025, false}, {0.1, 0, 1, 0.03, 5, 0.025, false},
        {0.1, 0.5, 1, 0.5 + 1e-7, 5, 0.1, true},  // a wall a rounding error after t is not after t
    };
    for (const Case& c : cases) {
        double dtOpt = c.dtOpt;
        bool ignored = false;
        const double dt = soil::soilTimeStep(
            {dtOpt, 0.0002, c.iterations, c.nextPrint, c.t, 1e30, c.wall}, ignored);
        EXPECT_NEAR(dt, c.dt, 1e-12) << c.t;
        EXPECT_EQ(ignored, c.ignored) << c.t;
    }
}

}  // namespace
}  // namespace ostrel
