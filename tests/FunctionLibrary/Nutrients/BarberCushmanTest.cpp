// The Barber-Cushman models against an independent solution of the same radial problem, by mass
// balance, and at the edges of their set-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "FunctionLibrary/Nutrients/BarberCushman.h"
#include "FunctionLibrary/Nutrients/ExplicitStep.h"
#include "FunctionLibrary/Nutrients/ImplicitStep.h"
#include "NutrientFixture.h"
#include "engine/Database.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

using namespace barberCushman;
constexpr double pi = std::numbers::pi;

/// The radial problem, solved by conservative finite volumes on a fine grid with small explicit
/// steps: b dc/dt = 1/r d/dr (r De b dc/dr + r0 vw c), uptake Imax (c - Cmin)/(c - Cmin + Km) at
/// r0, no flux through r1. Returns the cumulative uptake per cm of root at each time.
struct RadialProblem {
    double r0, r1, de, b, vw, imax, km, cmin, ci;

    std::vector<double> uptakeAt(const std::vector<double>& times) const {
        const int m = 150;
        const double h = (r1 - r0) / m;
        std::vector<double> c(m + 1, ci), volume(m + 1), flow(m);
        for (int i = 0; i <= m; ++i) {
            const double r = r0 + i * h;
            const double inner = std::max(r - h / 2, r0);
            const double outer = std::min(r + h / 2, r1);
            volume[i] = pi * (outer * outer - inner * inner);
        }
        const double dt = 0.2 * h * h / de;
        double t = 0;
        double taken = 0;
        std::vector<double> result;
        for (double end : times) {
            while (t < end - 1e-12) {
                const double step = std::min(dt, end - t);
                for (int i = 0; i < m; ++i) {
                    const double face = r0 + (i + 0.5) * h;
                    flow[i] =
                        2 * pi *
                        (face * de * b * (c[i + 1] - c[i]) / h + r0 * vw * (c[i] + c[i + 1]) / 2);
                }
                const double above = std::max(c[0] - cmin, 0.0);
                const double u = 2 * pi * r0 * imax * above / (above + km);
                c[0] += step * (flow[0] - u) / (b * volume[0]);
                for (int i = 1; i < m; ++i)
                    c[i] += step * (flow[i] - flow[i - 1]) / (b * volume[i]);
                c[m] += step * (0 - flow[m - 1]) / (b * volume[m]);
                taken += step * u;
                t += step;
            }
            result.push_back(taken);
        }
        return result;
    }
};

struct ModelCase {
    const char* function;
    const char* method;
    double waterRate;  // cm3/cm/day
};

class BarberCushmanTest : public NutrientTree, public testing::WithParamInterface<ModelCase> {};

TEST_P(BarberCushmanTest, CumulativeUptakeFollowsAFineGridSolution) {
    const ModelCase& p = GetParam();
    // A thick root, so that the grid's spacing is 0.3 r0 and its ghost node at the surface takes
    // all but 2 % of the booked uptake from the soil.
    Soil s;
    s.gap = 0.3;
    const Root r;
    soil(s, r);
    const double r0 = 0.05;
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0), 0, 2 * r0);
    waterUptake(n, p.waterRate);
    OstrelVariable* u = uptake(n, p.function, p.method);
    // Steps short enough for the explicit model to stay stable and for the first day's steep
    // depletion to be resolved.
    u->minTimeStep() = 0.001;
    u->maxTimeStep() = 0.05;
    u->preferedTimeStep() = 0.05;
    const RadialProblem problem{r0,     r0 + s.gap, s.diffusion, s.buffer,       p.waterRate / r0,
                                r.imax, r.km,       r.cmin,      s.concentration};
    const std::vector<double> times{0.5, 1, 2, 4};
    const std::vector<double> expected = problem.uptakeAt(times);
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(u->valueAt(times[i]), expected[i], 0.04 * expected[i])
            << p.function << " " << p.method << " at " << times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModelsAndMassFlow, BarberCushmanTest,
    testing::Values(
        ModelCase{"barber_cushman_1981_nutrient_uptake", "Heuns", 0},
        ModelCase{"barber_cushman_1981_nutrient_uptake", "Heuns", 0.01},
        ModelCase{"barber_cushman_1981_nutrient_uptake", "RungeKutta4", 0.01},
        ModelCase{"barber_cushman_1981_nutrient_uptake_explicit", "BarberCushmanSolver", 0},
        ModelCase{"barber_cushman_1981_nutrient_uptake_explicit", "BarberCushmanSolver", 0.01}));

/// A cylinder set up by hand, for the numerics alone.
Cylinder handCylinder(std::size_t nodes) {
    Cylinder c;
    c.r0 = 0.02;
    c.dr = 0.018;
    c.n = nodes;
    c.r1 = c.r0 + static_cast<double>(nodes - 1) * c.dr;
    c.circumference = 2 * pi * c.r0;
    c.b = 5;
    c.ci = 0.01;
    c.cmin = 0.0002;
    return c;
}

StepInputs handInputs(bool hairs) {
    StepInputs in;
    in.imax = 0.05;
    in.km = 0.005;
    in.vw = 0;
    in.de = 0.01;
    in.hairs = hairs;
    in.hairLength = 0.07;
    in.hairDiameter = 0.001;
    in.hairsPerCm = 300;
    return in;
}

/// The solute per cm of root that the difference scheme conserves (umol/cm): node i weighs
/// 2 pi r_i dr, the end nodes pi r dr at the inner midpoint r of their half cells. Without mass
/// flow the scheme's exchanges between nodes cancel exactly under these weights.
double content(const Cylinder& c, const std::vector<double>& conc) {
    double sum = 0;
    const std::size_t last = conc.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const double r = c.r0 + static_cast<double>(i) * c.dr;
        double weight = 2 * pi * r * c.dr;
        if (i == 0) weight = pi * (r + c.dr / 2) * c.dr;
        if (i == last) weight = pi * (r - c.dr / 2) * c.dr;
        sum += c.b * conc[i] * weight;
    }
    return sum;
}

/// The scheme books the root surface's uptake from the surface node, but its ghost node takes
/// only (1 - (dr / 2 r0)^2) of it from the soil; the hairs' uptake it takes whole. So the soil
/// may lose less than is booked, by at most that share, never more.
void expectBalance(const Cylinder& c, double lost, double booked, const char* what) {
    const double share = c.dr / (2 * c.r0);
    EXPECT_LE(lost, booked * 1.001) << what;
    EXPECT_GE(lost, booked * (1 - share * share) * 0.999) << what;
}

// What the cylinder loses over a day against what the trapezoidal rule books from the rates at
// the ends of the steps (the Crank-Nicolson scheme's own balance).
TEST(BarberCushmanBalance, ImplicitCylinderLosesWhatItBooksWithHairs) {
    const Cylinder c = handCylinder(29);
    for (bool hairs : {false, true}) {
        const StepInputs in = handInputs(hairs);
        std::vector<double> radii(c.n), conc(c.n, c.ci), next(c.n);
        for (std::size_t i = 0; i < c.n; ++i) radii[i] = c.r0 + static_cast<double>(i) * c.dr;
        const double before = content(c, conc);
        double booked = 0;
        double rate = implicitRate(c, in, radii, conc);
        for (int k = 0; k < 100; ++k) {
            crankNicolsonStep(c, in, c.n, 0.01, radii, conc, next);
            const double newRate = implicitRate(c, in, radii, next);
            booked += 0.005 * (rate + newRate);
            rate = newRate;
            conc = next;
        }
        expectBalance(c, before - content(c, conc), booked, hairs ? "implicit, hairs" : "implicit");
    }
}

// The classical Runge-Kutta method asks the model at the midpoint twice: once stepping there,
// once at the same time. The step books (k1 + 2 k2 + 2 k3 + k4) / 6; the repeated answer k3 must
// carry the hairs' share as k2 does, or the soil loses more than is booked.
TEST(BarberCushmanBalance, ImplicitCylinderUnderRungeKuttaBooksWhatItLoses) {
    const Cylinder c = handCylinder(29);
    const StepInputs in = handInputs(true);
    std::vector<double> radii(c.n), conc(c.n, c.ci), next(c.n);
    for (std::size_t i = 0; i < c.n; ++i) radii[i] = c.r0 + static_cast<double>(i) * c.dr;
    const double before = content(c, conc);
    double booked = 0;
    double k1 = implicitRate(c, in, radii, conc);
    const double dt = 0.1;
    for (int k = 0; k < 10; ++k) {
        crankNicolsonStep(c, in, c.n, dt / 2, radii, conc, next);
        conc = next;
        const double k2 = implicitRate(c, in, radii, conc);
        const double k3 = k2;  // the same time again: the stored profile's full rate
        crankNicolsonStep(c, in, c.n, dt / 2, radii, conc, next);
        conc = next;
        const double k4 = implicitRate(c, in, radii, conc);
        booked += dt * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
        k1 = k4;
    }
    expectBalance(c, before - content(c, conc), booked, "implicit, hairs, Runge-Kutta");
}

TEST(BarberCushmanBalance, ExplicitCylinderLosesWhatItBooksWithHairs) {
    Cylinder c = handCylinder(28);
    for (bool hairs : {false, true}) {
        const StepInputs in = handInputs(hairs);
        ExplicitSystem& s = explicitSystem(c.n);
        buildSystem(c, in, c.n, s);
        std::vector<double> y(c.n, c.ci), z(c.n);
        // Compartment i holds the shell around r_i; the closed outer boundary lies at r_{N-1}.
        const double before = content(c, y);
        double booked = 0;
        double rate = explicitRate(c, s, in, y);
        for (int k = 0; k < 2000; ++k) {
            cashKarpStep(s, 0.0005, y, z);
            const double newRate = explicitRate(c, s, in, z);
            booked += 0.00025 * (rate + newRate);
            rate = newRate;
            y = z;
        }
        expectBalance(c, before - content(c, y), booked, hairs ? "explicit, hairs" : "explicit");
    }
}

// At the midpoint of a Runge-Kutta step the model is asked twice at the same time; the second
// answer must book the hairs' share too.
class BarberCushmanTree : public NutrientTree {};

TEST_F(BarberCushmanTree, ARepeatedEvaluationAnswersTheSameRateWithHairs) {
    soil(Soil{}, Root{});
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0));
    hairs(n, 0.07, 0.001, 300);
    OstrelVariable* u = uptake(n, "barber_cushman_1981_nutrient_uptake", "Heuns");
    DerivativeBase& model = u->rateCalculator();
    double stepped = 0;
    double repeated = 0;
    model.calculate(0.5, stepped);
    model.calculate(0.5, repeated);
    EXPECT_DOUBLE_EQ(repeated, stepped);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

class BarberCushmanEdges : public NutrientTree {
protected:
    OstrelVariable* uptakeOn(const Soil& s, const Root& r, const char* nutrient = "phosphorus") {
        soil(s, r, nutrient);
        OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0));
        return uptake(n, "barber_cushman_1981_nutrient_uptake", "Heuns", "umol/cm", nutrient);
    }
    double zoneAt(OstrelVariable* u, Time t) {
        return u->getParent()
            ->getChildren()
            .get(Name("radiusDepletionZone"), Unit("na"))
            .valueAt(t);
    }
};

// Early on only the surface is depleted; with no uptake at all nothing is, and the zone is the
// root itself, without the warning meant for cylinders depleted throughout.
TEST_F(BarberCushmanEdges, AnUndepletedProfileReportsTheRootRadius) {
    Root r;
    r.imax = 1e-7;  // so little uptake that no node falls below 95 % of Ci
    OstrelVariable* u = uptakeOn(Soil{}, r);
    u->valueAt(1);
    EXPECT_DOUBLE_EQ(zoneAt(u, 1), 0.02);
    EXPECT_EQ(warningCount("competition effective"), 0);
}

TEST_F(BarberCushmanEdges, ACylinderDepletedThroughoutReportsItsOuterNode) {
    Soil s;
    s.gap = 0.1;  // dr = gap / 20 raised to 0.3 r0 = 0.006, so 17 cells
    Root r;
    r.imax = 5;
    OstrelVariable* u = uptakeOn(s, r);
    u->valueAt(3);
    EXPECT_NEAR(zoneAt(u, 3), 0.02 + 17 * 0.006, 1e-12);
    EXPECT_GT(warningCount("BarberCushman: competition effective."), 0);
}

TEST_F(BarberCushmanEdges, NitrateNeedsACylinderOfSomeWidth) {
    Soil s;
    s.gap = 0;
    OstrelVariable* u = uptakeOn(s, Root{}, "nitrate");
    EXPECT_ERROR(u->valueAt(1), "has no width");
}

TEST_F(BarberCushmanEdges, AnEvaluationBeforeTheProfileIsAnError) {
    OstrelVariable* u = uptakeOn(Soil{}, Root{});
    DerivativeBase& model = u->rateCalculator();
    double rate = 0;
    model.calculate(1, rate);
    EXPECT_ERROR(model.calculate(0.5, rate), "Barber_Cushman: dt<0, wrong integration method?");
}

TEST_F(BarberCushmanEdges, NothingToTakeUpBooksNothing) {
    Root r;
    r.cmin = 0.02;  // above Ci
    OstrelVariable* u = uptakeOn(Soil{}, r);
    EXPECT_DOUBLE_EQ(u->valueAt(2), 0);
    EXPECT_DOUBLE_EQ(zoneAt(u, 2), 0);
}

// An object integrated around the explicit model makes the model's inputs estimates while it
// steps. The model's entries must not become estimates themselves: estimates are erased and
// stepped again, from a profile that has already moved on.
TEST_F(BarberCushmanEdges, TheExplicitModelBooksOnceWhenAskedFromAnotherStep) {
    soil(Soil{}, Root{});
    number(origin(), "still", 0);
    auto segment = [&](const char* name, const char* waterReads) {
        OstrelBase* n = node(name, Coordinate(0, -1, 0));
        auto* water = new OstrelVariable(Name("rootWaterUptake"), container(n, "phosphorus"),
                                         "testReadsAnother", "Heuns", Unit("cm3/cm"), 0);
        number(water, "rate", 0.01);
        text(water, "reads", waterReads);
        OstrelVariable* u =
            uptake(n, "barber_cushman_1981_nutrient_uptake_explicit", "BarberCushmanSolver");
        u->minTimeStep() = 0.001;
        return u;
    };
    OstrelVariable* alone = segment("dataPoint00000", "still");
    OstrelVariable* nested = segment("dataPoint00001", "outer");
    auto* outer =
        new OstrelVariable(Name("outer"), origin(), "testReadsAnother", "Heuns", Unit("na"), 0);
    number(outer, "rate", 0);
    text(outer, "reads",
         "bean_1/plantPosition/primaryRoot/dataPoints/dataPoint00001/phosphorus/"
         "rootSegmentNutrientUptake");
    outer->valueAt(4);
    const double expected = alone->valueAt(4);
    EXPECT_NEAR(nested->valueAt(4), expected, 0.01 * expected);
}

// A profile that stays 0 everywhere has no relative error: an error, not a loop that shrinks
// the step.
TEST_F(BarberCushmanEdges, AnErrorEstimateThatIsNotANumberIsAnError) {
    Soil s;
    s.concentration = 0;
    Root r;
    r.imax = 0;
    r.cmin = -0.001;  // so that there is something to take up
    soil(s, r);
    OstrelBase* n = node("dataPoint00000", Coordinate(0, -1, 0));
    waterUptake(n, 0);
    OstrelVariable* u =
        uptake(n, "barber_cushman_1981_nutrient_uptake_explicit", "BarberCushmanSolver");
    EXPECT_ERROR(u->valueAt(1),
                 "BarberCushmanSolver: the error estimate of a step is not a number");
}

// Where roots are dense, a new segment starts from the soil that nodes of other roots within
// 1 cm have left: Ci - (their uptake) / (pi 1 cm^3) / b. Nodes of its own root do not count,
// and two new neighbours that ask each other while they are set up do not loop.
TEST_F(BarberCushmanEdges, DenseRootsStartFromTheSoilTheirNeighboursLeft) {
    const Soil s;
    const Root r;
    soil(s, r);
    // A second root of the plant, beside the primary root.
    OstrelBase* seed = &plant_->getChildren().get(Name("plantPosition"), Unit("na"));
    OstrelBase* basal = new Anchor(Name("basalRoot"), seed, Coordinate(0, 0, 0));
    text(basal, "rootType", "primaryRoot");
    OstrelBase* basalPoints = plain(basal, "dataPoints");
    number(container(plain(basal, "growthpoint"), "phosphorus"), "rootSegmentNutrientUptake", 0,
           "umol/cm");
    auto basalNode = [&](const char* name, const Coordinate& at, Time start) {
        OstrelBase* n = new Anchor(Name(name), basalPoints, at);
        n->setStartTime(start);
        new OstrelConstant<double>(Name("rootDiameter"), n, 0.04, Unit("cm"), start);
        return n;
    };
    auto dense = [&](OstrelBase* n) {
        // Limits r1 to 0.25 cm.
        new OstrelConstant<double>(Name("spatialRootDensity"), n, 16, Unit("cm/cm3"),
                                   n->getStartTime());
        Database::storePosition(n);
        return uptake(n, "barber_cushman_1981_nutrient_uptake", "Heuns");
    };
    // The model is made as a run makes it, by a request for the owner's value; then the rate of
    // the profile it starts from.
    auto firstRate = [](OstrelVariable* u, Time t) {
        u->valueAt(t);
        double rate = 0;
        u->rateCalculator().calculate(t, rate);
        return rate;
    };
    auto influx = [&](double ci) {
        return 2 * std::numbers::pi * 0.02 * r.imax * (ci - r.cmin) / (ci - r.cmin + r.km);
    };
    // Two neighbours of different roots born together: setting up one sets up the other, which
    // asks the first back; both read an uptake of 0 at birth.
    OstrelVariable* primary = dense(node("dataPoint00000", Coordinate(0, -1, 0)));
    OstrelVariable* first = dense(basalNode("dataPoint00000", Coordinate(0.3, -1, 0), 0));
    EXPECT_DOUBLE_EQ(firstRate(first, 0), influx(s.concentration));
    // A node of the same root, however much it took up, does not count.
    OstrelBase* same = basalNode("dataPoint00001", Coordinate(0.2, -1, 0), 0);
    number(container(same, "phosphorus"), "rootSegmentNutrientUptake", 5, "umol/cm");
    Database::storePosition(same);
    const double neighbour = primary->valueAt(2);
    ASSERT_GT(neighbour, 0);
    OstrelVariable* late = dense(basalNode("dataPoint00002", Coordinate(0.3, -1.2, 0), 2));
    const double ci = s.concentration - neighbour / std::numbers::pi / s.buffer;
    EXPECT_NEAR(firstRate(late, 2), influx(ci), 1e-12);
}

}  // namespace
}  // namespace ostrel
