#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"
#include "FunctionLibrary/SoilModule/Zududer/Outputs.h"
#include "FunctionLibrary/SoilModule/Zududer/Sink.h"
#include "FunctionLibrary/SoilModule/Zududer/Solver.h"
#include "FunctionLibrary/SoilModule/Zududer/WaterPorts.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"
#include "tools/Messages.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

/// h = level - slope height: at rest with slope 1, draining at unit gradient with 0.
class RestingHead final : public OstrelBase {
public:
    RestingHead(OstrelBase* parent, double level, double slope)
        : OstrelBase(Name("initialHydraulicHead"), parent, Unit("cm"), 0),
          level_(level),
          slope_(slope) {}
    using OstrelBase::get;
    void get(Time, const Coordinate& p, double& out) override { out = level_ - slope_ * p.y; }

private:
    double level_, slope_;
};

/// A cumulative uptake that grows at a fixed rate from time 0.
class Cumulative final : public OstrelBase {
public:
    Cumulative(Name name, OstrelBase* parent, double rate)
        : OstrelBase(name, parent, Unit("na"), 0), rate_(rate) {}
    using OstrelBase::get;
    void get(Time t, double& out) override { out = rate_ * t; }

private:
    double rate_;
};

/// A cumulative uptake that grows at a fixed rate from its own start time.
class CumulativeFrom final : public OstrelBase {
public:
    CumulativeFrom(Name name, OstrelBase* parent, double rate, Time start)
        : OstrelBase(name, parent, Unit("na"), start), rate_(rate), start_(start) {}
    using OstrelBase::get;
    void get(Time t, double& out) override { out = rate_ * std::max(0.0, t - start_); }

private:
    double rate_;
    Time start_;
};

/// A rate (cm/day) that holds `before` until `switchAt` and `after` from then on.
class SteppedRate final : public OstrelBase {
public:
    SteppedRate(Name name, OstrelBase* parent, double before, double after, double switchAt)
        : OstrelBase(name, parent, Unit("cm/day"), 0),
          before_(before),
          after_(after),
          switchAt_(switchAt) {}
    using OstrelBase::get;
    void get(Time t, double& out) override { out = t < switchAt_ ? before_ : after_; }

private:
    double before_, after_, switchAt_;
};

struct Column {
    double rain = 0, evaporation = 0, headLevel = -100, slope = 1, Ks = 10, interval = 1;
    double concentration = 1, rainConcentration = -1;               // umol/ml; -1 for none
    double mineralisationRate = 0, carbon = 0, assimilation = 0.2;  // 1/year, g/g, -
    double rainUntil = INFINITY;  // day: when set, no rain from then on
    Coordinate minCorner{-1, -10, -1, false}, maxCorner{1, 0, 1, false}, resolution{1, 1, 1, false};
};

class ZududerTest : public TreeTest {
protected:
    void build(const Column& c) {
        auto* env = plain(origin(), "environment");
        auto* dims = plain(env, "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, c.minCorner, 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, c.maxCorner, 0);
        new OstrelConstant<Coordinate>(Name("resolution"), dims, c.resolution, 0);
        auto* atmosphere = plain(env, "atmosphere");
        if (std::isfinite(c.rainUntil))
            new SteppedRate(Name("precipitation"), atmosphere, c.rain, 0, c.rainUntil);
        else
            number(atmosphere, "precipitation", c.rain, "cm/day");
        number(atmosphere, "evaporation", c.evaporation, "cm/day");
        if (c.rainConcentration >= 0) {
            // The start-up and the per-step updates read it from two sections.
            number(atmosphere, "concentrationInPrecipitation", c.rainConcentration, "umol/ml");
            number(plain(origin(), "atmosphere"), "concentrationInPrecipitation",
                   c.rainConcentration, "umol/ml");
        }
        auto* soil = plain(env, "soil");
        auto* water = plain(soil, "water");
        number(water, "residualWaterContent", 0.05, "100%");
        number(water, "saturatedWaterContent", 0.4, "100%");
        number(water, "vanGenuchten:alpha", 0.01);
        number(water, "vanGenuchten:n", 2);
        number(water, "saturatedConductivity", c.Ks);
        new RestingHead(water, c.headLevel, c.slope);
        number(soil, "bulkDensity", 1.4);
        auto* nitrate = plain(soil, "nitrate");
        number(nitrate, "concentration", c.concentration);
        number(nitrate, "saturatedDiffusionCoefficient", 0.1);
        number(nitrate, "longitudinalDispersivity", 1);
        number(nitrate, "transverseDispersivity", 0.1);
        number(nitrate, "adsorptionCoefficient", 0);
        auto* organic = plain(soil, "organic");
        number(organic, "initialRelativeMineralisationRate", c.mineralisationRate);
        number(organic, "carbonContent", c.carbon);
        number(organic, "CNratio", 10);
        number(organic, "speedOfAging", 0.5);
        number(organic, "assimilationEfficiencyMicrobes", c.assimilation);
        number(organic, "CNRatioMicrobes", 8);
        number(organic, "timeOffset", 100);
        auto* controls = origin()->getChildren().existing(Name("simulationControls"));
        text(plain(controls, "VUZI3Z"), "nutrientToSimulate", "nitrate");
        auto* output = plain(controls, "outputParameters");
        auto* defaults = plain(output, "defaults");
        number(defaults, "timeInterval", c.interval);
        number(defaults, "startTime", 0);
        flag(plain(output, "VTU"), "run", false);
        top_ = plain(origin(), "soil");
        owner_ = new OstrelExternal(Name("Zududer"), top_, "Zududer", Unit("na"), 0, 0);
    }
    Zududer& model() { return *ZududerSimulator; }
    /// A root node at a plant-model position taking water and nitrate at fixed rates.
    void rootNode(const Coordinate& p, double water, double nitrate) {
        auto* node = new Anchor(Name("dataPoint00001"), origin(), p);
        new Cumulative(Name("rootSegmentWaterUptake"), node, water);
        auto* label = plain(node, "nitrate");
        new Cumulative(Name("rootSegmentNutrientUptake"), label, nitrate);
        Database::broadcast(node);
    }
    /// The times of the records of Balance.out.
    static std::vector<double> balanceTimes() {
        std::istringstream in(file("Balance.out"));
        std::vector<double> times;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            double t = 0;
            int region = 0;
            std::string rest;
            if (words >> t >> region && region == 1 && !(words >> rest)) times.push_back(t);
        }
        return times;
    }
    void runTo(double t) {
        double v = 0;
        owner_->get(t, v);
    }
    static std::string file(const char* name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static double last(const std::string& text, const std::string& label) {
        const auto at = text.rfind(label);
        return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
    }
    ScratchDirectory scratch_;
    OstrelBase* top_ = nullptr;
    OstrelExternal* owner_ = nullptr;
};

/// Mualem-van Genuchten conductivity, alpha 0.01/cm, n 2.
double mualem(double h, double Ks) {
    const double m = 0.5;
    const double se = std::pow(1 + std::pow(-0.01 * h, 2), -m);
    return Ks * std::sqrt(se) * std::pow(1 - std::pow(1 - std::pow(se, 1 / m), m), 2);
}

TEST_F(ZududerTest, AColumnDrainingAtItsConductivityStaysAsItIs) {
    // A uniform head under rain equal to its conductivity: a unit gradient from top to bottom.
    Column c;
    c.slope = 0;
    c.rain = mualem(-100, 10);
    build(c);
    runTo(2);
    const auto& w = model().layer()->water.w;
    for (std::size_t n = 0; n < w.hNew.size(); ++n) EXPECT_NEAR(w.hNew[n], -100, 0.5);
    const std::string balance = file("Balance.out");
    EXPECT_LT(last(balance, " WatBalR [%]    "), 1.0) << balance;
    EXPECT_NEAR(model().soilTime(), 2, 1e-9);
}

TEST_F(ZududerTest, SteadyRainSettlesWhereConductivityEqualsIt) {
    Column c;
    c.rain = 0.5;
    c.headLevel = -150;
    build(c);
    runTo(20);
    double lo = -1000, hi = -0.01;
    for (int i = 0; i < 100; ++i) (mualem(0.5 * (lo + hi), 10) > 0.5 ? hi : lo) = 0.5 * (lo + hi);
    const double expected = 0.5 * (lo + hi);
    const auto& w = model().layer()->water.w;
    EXPECT_NEAR(w.hNew[w.hNew.size() / 2], expected, 0.02 * std::abs(expected));
    const std::string balance = file("Balance.out");
    EXPECT_LT(last(balance, " WatBalR [%]    "), 1.0) << balance.substr(balance.size() - 500);
}

TEST_F(ZududerTest, RootUptakeIsTheSoilsSink) {
    build({});
    // A root node in the middle of the column taking 0.02 cm3 water and 0.01 umol a day.
    auto* node = new Anchor(Name("dataPoint00001"), origin(), Coordinate(0.3, -4.2, 0.1, false));
    new Cumulative(Name("rootSegmentWaterUptake"), node, 0.02);
    auto* label = plain(node, "nitrate");
    new Cumulative(Name("rootSegmentNutrientUptake"), label, 0.01);
    Database::broadcast(node);
    runTo(3);
    const auto* l = model().layer();
    EXPECT_EQ(model().registeredNodes(), 1u);
    EXPECT_NEAR(l->balance.cumqvr, 0.02 * 3, 1e-9);
    EXPECT_NEAR(l->solute.cumchr, 0.01 * 3, 1e-6);
}

TEST_F(ZududerTest, ANodeRegisteredAfterItsBirthGivesTheSoilAllItTook) {
    build({});
    runTo(2);
    // Made at day 1 but announced only after the soil has passed day 2, as a node is that its
    // root's generator could make only once the tip's estimated positions were recomputed.
    auto* node = new Anchor(Name("dataPoint00001"), origin(), Coordinate(0.3, -4.2, 0.1, false));
    new CumulativeFrom(Name("rootSegmentWaterUptake"), node, 0.02, 1);
    auto* label = plain(node, "nitrate");
    new CumulativeFrom(Name("rootSegmentNutrientUptake"), label, 0.01, 1);
    Database::broadcast(node);
    runTo(3);
    const auto* l = model().layer();
    EXPECT_EQ(model().registeredNodes(), 1u);
    // Conservation: what the root took from day 1 to day 3 left the soil.
    EXPECT_NEAR(l->balance.cumqvr, 0.02 * 2, 1e-9);
    EXPECT_NEAR(l->solute.cumchr, 0.01 * 2, 1e-6);
}

TEST_F(ZududerTest, ANodeReadsTheSoilFromItsBirthOn) {
    // The first node of a root, born at day 1.05 after the soil has passed day 1, with its
    // root-surface tables; they start empty and are filled as the plant model fills them. Its
    // tables are read only after the soil is at day 3. The column holds h = -100 - y (a tiny
    // conductivity keeps it there) and 1 umol/ml everywhere, so the soil at the node has -95.8 cm
    // and 1 umol/ml from its birth on: neither the head of a root's first node before the soil
    // has written (-10000 cm) nor the concentration 0 that a first node's table starts with a
    // day after its birth.
    Column c;
    c.Ks = 1e-6;
    build(c);
    runTo(1);
    const Coordinate at(0.3, -4.2, 0.1, false);
    const Time born = 1.05;
    auto* nodes = plain(plain(origin(), "root"), "dataPoints");
    auto* node = new Anchor(Name("dataPoint00000"), nodes, at);
    const auto table = [&](OstrelBase* parent, const char* name, const char* unit) {
        return new OstrelTable<double>(Name(name), parent, "getValuesFromSoilModel", Unit(unit),
                                       born, 0, "time", Unit("day"));
    };
    auto* head = table(node, "hydraulicHeadAtRootSurface", "cm");
    table(node, "volumetricWaterContentAtTheRootSurface", "cm3/cm3");
    new CumulativeFrom(Name("rootSegmentWaterUptake"), node, 0, born);
    auto* label = plain(node, "nitrate");
    auto* conc = table(label, "nutrientConcentrationAtTheRootSurface", "umol/cm3");
    new CumulativeFrom(Name("rootSegmentNutrientUptake"), label, 0, born);
    Database::broadcast(node);
    runTo(3);
    // The soil nodes matched to the node lie within sqrt(0.51 * 3) = 1.24 cm of it, so their
    // weighted mean of h = -100 - y lies within 1.24 cm of the node's own.
    EXPECT_NEAR(head->valueAt(born), -100 - at.y, 1.24);
    for (Time t : {born, 1.5, born + 1, 2.5}) EXPECT_NEAR(conc->valueAt(t), 1, 1e-3) << t;
}

TEST_F(ZududerTest, MineralisationFollowsTheAgeingDecayOfOrganicCarbon) {
    // Without microbial assimilation the nitrogen released is the decomposed carbon over the C/N
    // ratio, and with the moisture factor 1 (suction 0.33 to 0.85 m) the carbon left is
    // C0 exp(-k ((t0 + t)^(1-m) - t0^(1-m))) in years, whatever the steps. A tiny conductivity
    // keeps the heads where they start.
    Column c;
    c.headLevel = -60;
    c.Ks = 1e-6;
    c.mineralisationRate = 0.5;
    c.carbon = 0.01;
    c.assimilation = 0;
    build(c);
    runTo(4);
    const double carbon0 = 0.01 * 1e6 * 1.4, nitrogen0 = carbon0 / 10;  // per cm3
    const double t0 = 100.0 / 365, t = t0 + model().soilTime() / 365, m = 0.5;
    const double released =
        nitrogen0 * (1 - std::exp(-0.5 * (std::pow(t, 1 - m) - std::pow(t0, 1 - m))));
    const auto* l = model().layer();
    const auto nodes = static_cast<double>(l->grid.mesh.numNodes);
    EXPECT_NEAR(-l->sinks.cummineralisation, nodes * released, 1e-9 * nodes * released);
    EXPECT_GT(released, 1);  // the test measures something
}

TEST_F(ZududerTest, TheSymmetricWaterPathTakesTheSameStep) {
    // The second path assembles the upper triangle and solves with conjugate gradients; from the
    // same state it must reach the same heads within the Picard and solver tolerances.
    Column c;
    c.rain = 0.8;
    c.headLevel = -150;
    build(c);
    runTo(0.5);
    const auto* l = model().layer();
    auto state = [&](zududer::Boundary& b) {
        b.precipitation = l->boundary.precipitation;
        b.evaporation = l->boundary.evaporation;
        b.environmentEvaporation = l->boundary.environmentEvaporation;
        b.saturated = l->boundary.saturated;
        b.residual = l->boundary.residual;
        b.rtop = l->boundary.rtop;
        b.hcrita = l->boundary.hcrita;
    };
    zududer::Grid g1 = l->grid, g2 = l->grid;
    zududer::Water w1 = l->water, w2 = l->water;
    zududer::Clock c1 = l->clock, c2 = l->clock;
    zududer::Boundary b1, b2;
    state(b1);
    state(b2);
    c1.dt = c2.dt = 0.05;
    c1.t = c2.t = c1.time + c1.dt;
    zududer::watflow(g1, w1, b1, c1, l->sinks, nullptr);
    SparseSymmetricMatrix SSM(2);
    const char* startUpForm = "set_atmosphere: using evaporation from environment section.";
    const auto before = msg::getWarnings().at(startUpForm);
    zududer::new_watflow(1, g2, w2, SSM, b2, c2, l->sinks);
    // It updates the boundary the start-up way: the start-up warning, and no trace file.
    EXPECT_GT(msg::getWarnings().at(startUpForm), before);
    EXPECT_FALSE(b2.trace);
    ASSERT_EQ(w1.w.hNew.size(), w2.w.hNew.size());
    double moved = 0;
    for (std::size_t n = 0; n < w1.w.hNew.size(); ++n) {
        EXPECT_NEAR(w2.w.hNew[n], w1.w.hNew[n], 0.05) << n;
        moved = std::max(moved, std::abs(w1.w.hNew[n] - l->water.w.hNew[n]));
    }
    EXPECT_GT(moved, 0.5);  // the step changed the heads by more than the tolerance
    zududer::new_watflow(0, g2, w2, SSM, b2, c2, l->sinks);
    EXPECT_THROW(zududer::new_watflow(3, g2, w2, SSM, b2, c2, l->sinks), MyException);
}

// A front of solute enters a column in steady downward flow: rain of 0.5 cm/day carrying
// 1 umol/ml on a column whose head is everywhere the one where K(h) is the rain, so the water
// moves at q / theta everywhere. The profile follows the closed form of the one-dimensional
// advection-dispersion equation for a semi-infinite column with a flux inlet
// (q c0 = q c - theta D dc/dz), D = DL v + the diffusion through the pores.
TEST_F(ZududerTest, SoluteFrontFollowsTheAdvectionDispersionClosedForm) {
    const double q = 0.5, Ks = 10;
    double lo = -1000, hi = -0.01;
    for (int i = 0; i < 100; ++i) (mualem(0.5 * (lo + hi), Ks) > q ? hi : lo) = 0.5 * (lo + hi);
    const double h = 0.5 * (lo + hi);
    const double theta = 0.05 + 0.35 * std::pow(1 + std::pow(0.01 * -h, 2), -0.5);
    Column c;
    c.rain = q;
    c.Ks = Ks;
    c.headLevel = h;
    c.slope = 0;
    c.concentration = 0;
    c.rainConcentration = 1;
    c.minCorner = Coordinate(-1, -30, -1, false);
    build(c);
    runTo(6);
    const double t = model().soilTime(), v = q / theta, Dw = 0.1, DL = 1;
    const double tau = std::pow(theta, 7.0 / 3) / (0.4 * 0.4);
    const double D = DL * v + tau * Dw;
    const auto closedForm = [&](double x) {
        const double s = 2 * std::sqrt(D * t);
        return 0.5 * std::erfc((x - v * t) / s) +
               std::sqrt(v * v * t / (std::numbers::pi * D)) *
                   std::exp(-(x - v * t) * (x - v * t) / (4 * D * t)) -
               0.5 * (1 + v * x / D + v * v * t / D) * std::exp(v * x / D) *
                   std::erfc((x + v * t) / s);
    };
    const auto* l = model().layer();
    const auto& z = l->grid.mesh.z;
    double worst = 0;
    int compared = 0;
    for (std::size_t n = 0; n < z.size(); ++n) {
        if (z[n] < -15) continue;  // the free-draining bottom is no semi-infinite column
        worst = std::max(worst, std::abs(l->solute.conc[n] - closedForm(-z[n])));
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LT(worst, 0.02);
}

// Rain of 0.5 cm/day carrying 1 umol/ml, the concentration given below the top-level
// "atmosphere", below "environment/atmosphere", or nowhere: from either section the rain brings
// 0.5 umol per cm2 and day through the surface, from the first step on; without it nothing, and
// the model is told so.
class ZududerRainSolute : public ZududerTest, public testing::WithParamInterface<const char*> {};

TEST_P(ZududerRainSolute, ComesFromEitherSection) {
    const std::string section = GetParam();
    Column c;
    c.rain = 0.5;
    c.concentration = 0;
    build(c);
    if (section == "atmosphere")
        number(plain(origin(), "atmosphere"), "concentrationInPrecipitation", 1, "umol/ml");
    if (section == "environment")
        number(origin()
                   ->getChildren()
                   .existing(Name("environment"))
                   ->getChildren()
                   .existing(Name("atmosphere")),
               "concentrationInPrecipitation", 1, "umol/ml");
    runTo(1);
    const auto* l = model().layer();
    const double expected = section.empty() ? 0 : 0.5 * l->grid.mesh.area * model().soilTime();
    EXPECT_NEAR(-l->balance.chemS[3], expected, 1e-6 * l->grid.mesh.area);
    const char* told =
        "Zududer: rain falls, but neither atmosphere nor environment/atmosphere holds a "
        "concentrationInPrecipitation: the rain brings no solute";
    EXPECT_EQ(msg::getWarnings().count(told) > 0, section.empty());
}

INSTANTIATE_TEST_SUITE_P(Sections, ZududerRainSolute,
                         testing::Values("atmosphere", "environment", ""));

TEST_F(ZududerTest, TheBandedSoluteStepSolvesTheSameSystem) {
    // A root takes nitrate at one place, so the profile is no longer uniform; then one step by
    // both forms from the same state.
    build({});
    rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, 0.05);
    runTo(1);
    const auto* l = model().layer();
    zududer::Solute s1 = l->solute, s2 = l->solute;
    std::vector<double> matrix;
    zududer::solute_transport(l->grid, l->water, l->boundary, l->sinks, s1, 0.05, matrix);
    zududer::solute(1, l->grid, l->water, l->boundary, l->sinks, s2, 0.05);
    double spread = 0;
    for (std::size_t n = 0; n < s1.conc.size(); ++n) {
        EXPECT_NEAR(s2.conc[n], s1.conc[n], 1e-4) << n;
        spread = std::max(spread, std::abs(s1.conc[n] - s1.conc[0]));
    }
    EXPECT_GT(spread, 1e-3);
    EXPECT_DOUBLE_EQ(s2.cumchr - l->solute.cumchr, s1.cumchr - l->solute.cumchr);
}

TEST_F(ZududerTest, TheTextFieldFileHoldsEveryNodeAndVoxel) {
    build({});
    runTo(0.2);
    const auto* l = model().layer();
    {
        VtkCollection collection("hydro.pvd", {});
        zududer::outvtk(*l, 0.2, collection);
        collection.close();
        EXPECT_NE(collection.text().find("hydro000.200.vtu"), std::string::npos);
    }
    const std::string text = file("hydro000.200.vtu");
    ASSERT_FALSE(text.empty());
    const auto& m = l->grid.mesh;
    // 4 x 4 x 12 nodes: 3 x 3 x 11 voxels.
    EXPECT_EQ(m.numNodes, 192u);
    EXPECT_NE(text.find("NumberOfPoints=\"192\" NumberOfCells=\"99\""), std::string::npos);
    const auto values = [&](const std::string& name) {
        const auto at = text.find("Name=\"" + name + "\"");
        std::istringstream in(text.substr(text.find('\n', at) + 1));
        std::vector<double> out;
        for (double v = 0; out.size() < 2000 && in >> v;) out.push_back(v);
        return out;
    };
    std::size_t order = 0;
    for (const char* name : {"hydraulic_head", "concentration", "theta", "caSink", "wSink", "Q",
                             "FK", "Ks", "SoilTemperature", "potMask"}) {
        const auto at = text.find(std::string("Name=\"") + name + "\"");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, order) << name;
        order = at;
        EXPECT_EQ(values(name).size(), 192u) << name;
    }
    // Four significant digits: half a unit of the last within 5e-4 of the value.
    const auto h = values("hydraulic_head"), fk = values("FK");
    for (std::size_t n = 0; n < 192; ++n) {
        const double head = l->water.w.hNew[n], K = mualem(head, 10);
        EXPECT_NEAR(h[n], head, 5e-4 * std::abs(head)) << n;
        EXPECT_NEAR(fk[n], K, 5e-4 * K) << n;
    }
    for (double v : values("SoilTemperature")) EXPECT_EQ(v, -55);
    const auto types = values("types");
    ASSERT_EQ(types.size(), 99u);
    for (double v : types) EXPECT_EQ(v, 11);
    // The first voxel: nodes 0, 1, 4, 5 of the top layer and 16, 17, 20, 21 below.
    const auto corners = values("connectivity");
    ASSERT_GE(corners.size(), 8u);
    EXPECT_EQ(std::vector<double>(corners.begin(), corners.begin() + 8),
              (std::vector<double>{0, 1, 4, 5, 16, 17, 20, 21}));
}

TEST_F(ZududerTest, TheSecondGridSetUpSpansTheClassBasedMesh) {
    // Box -1..1 across and 0..-10 deep at 1 cm: 1 cm more on each side and below gives 5 x 5
    // nodes across and 12 layers; without a pot the mask is -1, with one named it is round.
    build({});
    zududer::Grid g;
    zududer::Water w;
    zududer::Solute s;
    zududer::node_in(g, w, s);
    const auto& m = g.mesh;
    ASSERT_EQ(m.numNodes, 5u * 5u * 12u);
    EXPECT_DOUBLE_EQ(*std::min_element(m.x.begin(), m.x.end()), -2);
    EXPECT_DOUBLE_EQ(*std::max_element(m.x.begin(), m.x.end()), 2);
    EXPECT_DOUBLE_EQ(*std::max_element(m.y.begin(), m.y.end()), 2);
    EXPECT_DOUBLE_EQ(*std::min_element(m.z.begin(), m.z.end()), -11);
    EXPECT_DOUBLE_EQ(*std::max_element(m.z.begin(), m.z.end()), 0);
    // The resting head h = -100 - height at every node, read at its model position.
    for (std::size_t n = 0; n < m.numNodes; ++n) EXPECT_DOUBLE_EQ(w.w.hNew[n], -100 - m.z[n]);
    EXPECT_EQ(std::count(g.potmask.begin(), g.potmask.end(), -1), 300);
    auto* dims = origin()
                     ->getChildren()
                     .existing(Name("environment"))
                     ->getChildren()
                     .existing(Name("dimensions"));
    flag(dims, "roundPot", false);  // only its existence counts here
    zududer::node_in(g, w, s);
    // Radius 2 + 0.5: the four columns at the corners (x, y = +-2) lie outside.
    EXPECT_EQ(std::count(g.potmask.begin(), g.potmask.end(), 1), 4 * 12);
    text(dims, "rootMatchingMode", "nearest");
    try {
        zududer::node_in(g, w, s);
        FAIL() << "no error";
    } catch (const MyException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Zududer::NodInf: unknown string for environment/dimensions/rootMatchingMode ");
    }
}

TEST(ZududerSink, MatchesOnlyNodesOfItsOwnRow) {
    // Two nodes along x: a column index past the row's end must not reach into the next row.
    const std::vector<double> x{0, 1, 0, 1, 0, 1, 0, 1};
    const std::vector<double> y{0, 0, 1, 1, 0, 0, 1, 1};
    const std::vector<double> z{0, 0, 0, 0, -1, -1, -1, -1};
    zududer::Sink sink(2, 2, 2, x, y, z);
    std::vector<long> nodes;
    std::vector<double> weights;
    double sum = 0;
    sink.matchNodes(Coordinate(1, 0, 0, false), nodes, weights, sum);
    std::vector<long> sorted = nodes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // On node 1 (x 1, y 0, top): itself at 1e8; nodes 0, 3 and 5 at distance 1.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_NEAR(sum, 1e8 + 3, 1e-6);
}

TEST(ZududerSolver, AStartThatSolvesIsKept) {
    soil::GridLayout layout;
    layout.firstCellCode = 1;
    const soil::SoilGrid grid(layout);
    zududer::RowPattern p;
    zududer::iadmake(grid, p);
    // The identity: x = b is the solution at the start.
    std::vector<double> a(p.values(), 0.0), a1;
    for (std::size_t i = 0; i < p.rows; ++i) a[p.at(i, p.iadd[i])] = 1;
    std::vector<double> b(p.rows, 2.0), x = b;
    zududer::ilu(p, a, a1);
    zududer::Orthomin w;
    zududer::orthomin(p, a, x, b, a1, w, nullptr);
    for (double v : x) EXPECT_EQ(v, 2.0);
    // A Laplacian-like system against its known solution.
    for (std::size_t i = 0; i < p.rows; ++i)
        for (std::size_t k = 0; k < p.iadn[i]; ++k)
            a[p.at(i, k)] = p.iad[p.at(i, k)] == i ? 10.0 : -1.0;
    std::vector<double> solution(p.rows), rhs;
    for (std::size_t i = 0; i < p.rows; ++i) solution[i] = static_cast<double>(i) - 3;
    zududer::matm2(p, a, solution, rhs);
    std::fill(x.begin(), x.end(), 0.0);
    zududer::ilu(p, a, a1);
    w.ecnvrg = w.rcnvrg = w.acnvrg = 1e-12;
    zududer::orthomin(p, a, x, rhs, a1, w, nullptr);
    for (std::size_t i = 0; i < p.rows; ++i) EXPECT_NEAR(x[i], solution[i], 1e-9);
}

// An incomplete factorisation without fill-in reproduces the matrix on its pattern: (L U)(i, j)
// = a(i, j) wherever row i holds column j, here for a matrix that is not symmetric.
TEST(ZududerSolver, TheFactorReproducesTheMatrixOnItsPattern) {
    soil::GridLayout layout;
    layout.firstCellCode = 1;
    layout.nx = 4;
    layout.ny = 3;
    layout.nz = 3;
    const soil::SoilGrid grid(layout);
    zududer::RowPattern p;
    zududer::iadmake(grid, p);
    std::vector<double> a(p.values(), 0.0), a1;
    for (std::size_t i = 0; i < p.rows; ++i)
        for (std::size_t k = 0; k < p.iadn[i]; ++k) {
            const std::size_t j = p.iad[p.at(i, k)];
            a[p.at(i, k)] = i == j ? 30.0 + static_cast<double>(i % 5)
                                   : -1.0 - 0.1 * static_cast<double>((3 * i + j) % 7);
        }
    zududer::ilu(p, a, a1);
    // L(i, c) before the diagonal and the pivot 1 / a1 on it; U(i, c) after it, 1 on it.
    const auto entry = [&](std::size_t i, std::size_t j) -> const double* {
        for (std::size_t k = 0; k < p.iadn[i]; ++k)
            if (p.iad[p.at(i, k)] == j) return &a1[p.at(i, k)];
        return nullptr;
    };
    const auto L = [&](std::size_t i, std::size_t m) {
        const double* v = entry(i, m);
        return !v ? 0.0 : m == i ? 1 / *v : *v;
    };
    const auto U = [&](std::size_t m, std::size_t j) {
        const double* v = entry(m, j);
        return m == j ? 1.0 : v && j > m ? *v : 0.0;
    };
    for (std::size_t i = 0; i < p.rows; ++i)
        for (std::size_t k = 0; k < p.iadn[i]; ++k) {
            const std::size_t j = p.iad[p.at(i, k)];
            double product = 0;
            for (std::size_t m = 0; m <= std::min(i, j); ++m) product += L(i, m) * U(m, j);
            EXPECT_NEAR(product, a[p.at(i, k)], 1e-12) << i << " " << j;
        }
}

TEST(ZududerSolver, AFailedSolveReportsInRunInfoAndAFullRecord) {
    ScratchDirectory scratch;
    soil::GridLayout layout;
    layout.firstCellCode = 1;
    const soil::SoilGrid grid(layout);
    zududer::RowPattern p;
    zududer::iadmake(grid, p);
    std::vector<double> a(p.values(), 0.0), a1;
    for (std::size_t i = 0; i < p.rows; ++i) a[p.at(i, p.iadd[i])] = 1;
    std::vector<double> b(p.rows, 2.0), x(p.rows, 0.0);
    zududer::ilu(p, a, a1);
    zududer::Orthomin w;
    w.maxit = 0;  // fails before any iteration, with the start residual 2 everywhere
    std::string text;
    {
        OutputFile runInfo("Run_Inf.out");
        try {
            zududer::orthomin(p, a, x, b, a1, w, &runInfo);
            ADD_FAILURE() << "no error";
        } catch (const MyException& e) {
            text = e.what();
        }
        runInfo.close();
    }
    const std::string head =
        "Zududer::orthomin: too many iterations MAXIT =     0 RESMAX =   0.2000E+01 XRATIO = ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.size(), 300u);
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(readTextFile("Run_Inf.out").substr(0, 104),
              "\n\n\n     ORTHOMIN TERMINATES -- TOO MANY ITERATIONS\n        MAXIT  =     0\n"
              "        RESMAX =   0.2000E+01\n");
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

struct BadBox {
    Coordinate minCorner, maxCorner, resolution;
    const char* text;
};

class ZududerBadBoxTest : public ZududerTest, public testing::WithParamInterface<BadBox> {};

TEST_P(ZududerBadBoxTest, IsARunEndingError) {
    Column c;
    c.minCorner = GetParam().minCorner;
    c.maxCorner = GetParam().maxCorner;
    c.resolution = GetParam().resolution;
    build(c);
    try {
        runTo(1);
        FAIL() << "no error";
    } catch (const MyException& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().text), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ZududerBadBoxTest,
    testing::Values(
        BadBox{{-1, -10, -1, false}, {1, 0, 1, false}, {0, 1, 1, false}, "must be positive"},
        BadBox{{-1, -10, -1, false}, {1, 0, 1, false}, {1, -1, 1, false}, "must be positive"},
        BadBox{{-1, -10, -1, false},
               {1, 0, 1, false},
               {1e308, 1e308, 1e308, false},
               "too coarse to compute with"},
        BadBox{{1, -10, -1, false}, {-1, 0, 1, false}, {1, 1, 1, false}, "lies beyond"},
        BadBox{{-100, -100, -100, false},
               {100, 0, 100, false},
               {1, 1, 1, false},
               "Array dimension exceeded maximum"}));

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

TEST_F(ZududerTest, TheMatchingModeIsCheckedBeforeTheNodeCount) {
    Column c;
    c.minCorner = {-100, -100, -100, false};
    c.maxCorner = {100, 0, 100, false};
    build(c);
    OstrelBase* env = origin()->getChildren().existing(Name("environment"));
    text(env->getChildren().existing(Name("dimensions")), "rootMatchingMode", "nearest node");
    try {
        runTo(1);
        FAIL() << "no error";
    } catch (const MyException& e) {
        EXPECT_NE(
            std::string(e.what()).find("Zududer::NodInf: unknown string for "
                                       "environment/dimensions/rootMatchingMode nearest node"),
            std::string::npos)
            << e.what();
    }
}

TEST_F(ZududerTest, TheStepRuleItselfWarnsOfAWallTimeItIgnores) {
    // A preferred step below the 1e-5 day tolerance: the framework's wall time, here the step's
    // own target, does not lie after the soil's time. The start-up's first step uses this rule too.
    zududer::Clock c;
    c.time = 0;
    c.dtopt = c.dtmin = 1e-6;
    c.tprint = 1;
    bool ignored = false;
    const double dt = zududer::getsoiltimestep(c, 5, ignored);
    EXPECT_TRUE(ignored);
    EXPECT_GT(dt, 0);
    EXPECT_EQ(msg::getWarnings().count(
                  "Zududer::getSoilTimeStep:: wall time before lastTime, this is bad - ignoring "
                  "wall time."),
              1u);
}

TEST_F(ZududerTest, PrintsAtEveryPrintTimeWhenStepsAreCut) {
    // Heavy rain on dry soil: the water step shortens its steps, yet every print time is kept.
    Column c;
    c.rain = 20;
    c.Ks = 50;
    c.headLevel = -3000;
    c.slope = 0;
    c.interval = 0.25;
    build(c);
    runTo(1.5);
    const std::vector<double> times = balanceTimes();
    ASSERT_EQ(times.size(), 7u) << file("Balance.out");
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.25 * i, 1e-4);
}

TEST_F(ZududerTest, APrintIntervalOfZeroIsAnError) {
    Column c;
    c.interval = 0;
    build(c);
    EXPECT_THROW(runTo(1), MyException);
}

TEST_F(ZududerTest, EvaporationFollowsTheScaledPotentialRate) {
    // A column at rest (h = -100 - height) losing 0.05 cm/day at the top for a short while.
    Column c;
    c.evaporation = 0.05;
    build(c);
    runTo(0.05);
    const auto& m = model().layer()->grid.mesh;
    // Closed form at the surface: theta(-100), then the cosine scaling between the air-dry
    // content 0.05 + 0.1 * 0.35 and the field capacity 0.9 * 0.4, squared.
    const double theta = 0.05 + 0.35 / std::sqrt(2.0);
    const double airDry = 0.085, fieldCapacity = 0.36;
    const double ramp = 0.5 - 0.5 * std::cos(M_PI * (theta - airDry) / (fieldCapacity - airDry));
    const double s = ramp * ramp;
    // The last step may end past the time asked for: the soil's own time counts.
    const double expected = m.area * s * 0.05 * model().soilTime();
    // Outflow at the surface counts positive, as the surface flux rTop = E - P does.
    EXPECT_NEAR(model().layer()->balance.cumq[3], expected, 0.01 * expected);
}

// The column above, losing 0.05 cm/day, under a canopy that could hold 0.089 cm/day: with no
// rain, or less rain than that, nothing reaches the soil, and it evaporates as it would without
// rain and canopy, at start-up as in every step.
class ZududerUnderACanopy : public ZududerTest, public testing::WithParamInterface<double> {};

TEST_P(ZududerUnderACanopy, HoldsBackNoMoreRainThanFalls) {
    Column c;
    c.evaporation = 0.05;
    c.rain = GetParam();
    build(c);
    number(plain(origin(), "atmosphere"), "interception", 0.089, "cm/day");
    const double theta = 0.05 + 0.35 / std::sqrt(2.0);
    const double ramp = 0.5 - 0.5 * std::cos(M_PI * (theta - 0.085) / (0.36 - 0.085));
    runTo(0);  // the start-up boundary alone
    const auto& m = model().layer()->grid.mesh;
    double outflow = 0;  // cm3/day
    for (std::size_t n = 0; n < m.nodesPerLayer; ++n) outflow -= model().layer()->water.w.Q[n];
    EXPECT_NEAR(outflow, m.area * ramp * ramp * 0.05, 1e-3 * m.area * 0.05);
    runTo(0.05);
    const double expected = m.area * ramp * ramp * 0.05 * model().soilTime();
    EXPECT_NEAR(model().layer()->balance.cumq[3], expected, 0.01 * expected);
}

INSTANTIATE_TEST_SUITE_P(NoRainOrLittle, ZududerUnderACanopy, testing::Values(0.0, 0.01));

TEST_F(ZududerTest, PondedSurfaceTakesOnlyWhatTheSoilConducts) {
    // 50 cm/day of rain on soil with Ks 1 cm/day: the surface ponds at h = 0 and the column
    // fills; at steady state it drains at unit gradient, so it takes in Ks per unit area.
    Column c;
    c.rain = 50;
    c.Ks = 1;
    c.headLevel = -20;
    c.slope = 0;
    build(c);
    runTo(30);
    const auto* l = model().layer();
    const auto& m = l->grid.mesh;
    const auto& w = l->water.w;
    double inflow = 0;
    for (std::size_t n = 0; n < m.nodesPerLayer; ++n) {
        EXPECT_NEAR(w.hNew[n], 0, 0.2) << n;
        inflow += w.Q[n];
    }
    EXPECT_NEAR(inflow, 1.0 * m.area, 0.05 * m.area);
    EXPECT_LT(last(file("Balance.out"), " WatBalR [%]    "), 1.0);
}

TEST_F(ZududerTest, AStormThatPondsAndStopsKeepsTheWaterBalanceClosed) {
    // A storm far above what the soil conducts, then a dry spell with evaporation: the surface
    // ponds in the middle of a step and is released again when the rain stops. Water is conserved,
    // so the water balance closes at every print time (printed as a percentage).
    Column c;
    c.Ks = 2;
    c.headLevel = -150;
    c.slope = 0;
    c.interval = 0.25;
    c.evaporation = 0.3;
    c.rain = 30;
    c.rainUntil = 0.6;
    build(c);
    runTo(3);
    const std::string balance = file("Balance.out");
    std::size_t found = 0;
    for (const std::string label : {" WatBalR [%]    "}) {
        for (auto at = balance.find(label); at != std::string::npos;
             at = balance.find(label, at + 1)) {
            ++found;
            EXPECT_LT(std::abs(std::stod(balance.substr(at + label.size()))), 1.0)
                << label << " record " << found;
        }
    }
    EXPECT_EQ(found, 12u);
}

TEST_F(ZududerTest, BalancesOfAnEvaporatingBoxCloseOnWhatTheSolversStore) {
    // Evaporation from a box 5 nodes across: the water and solute solvers lump a quarter of each
    // tetrahedron at its corners, which alternate in size across the layer, so the surface dries
    // unevenly. A balance that weighed the nodes otherwise would book a loss the solvers never
    // made; weighed alike, both close at every print time.
    Column c;
    c.minCorner = Coordinate(-2, -6, -2, false);
    c.maxCorner = Coordinate(2, 0, 2, false);
    c.headLevel = -80;
    c.slope = 0;
    c.evaporation = 0.5;
    c.concentration = 2;
    c.interval = 0.1;
    build(c);
    runTo(1);
    const std::string balance = file("Balance.out");
    std::size_t found = 0;
    for (const auto& [label, limit] :
         {std::pair<std::string, double>{" WatBalR [%]    ", 0.2}, {"  CncBalR [%]     ", 1.0}}) {
        for (auto at = balance.find(label); at != std::string::npos;
             at = balance.find(label, at + 1)) {
            ++found;
            EXPECT_LT(std::abs(std::stod(balance.substr(at + label.size()))), limit)
                << label << " record " << found;
        }
    }
    EXPECT_EQ(found, 20u);
}

TEST_F(ZududerTest, PlainRoutinesWorkOnTheRunningCouplingsState) {
    EXPECT_THROW(zududer::runningLayer(), MyException);  // nothing runs yet
    EXPECT_THROW(zududer::set_ssm_entry(1, 1, 1.0), MyException);
    build({});
    runTo(0.01);
    EXPECT_EQ(&zududer::runningLayer(), model().layer());
    // An entry and its mirror are one entry of the coupling's own symmetric matrix.
    zududer::set_ssm_entry(5, 2, 1.5);
    zududer::set_ssm_entry(2, 5, 2.5);
    ASSERT_GE(model().ssm().size(), 6u);
    for (std::int64_t i = 0; i < 6; ++i) zududer::set_ssm_entry(i, i, 1.0);
    std::valarray<double> e(0.0, model().ssm().size()), y(e.size());
    e[5] = 1;
    model().ssm().vectorMultiply(e, y);
    EXPECT_DOUBLE_EQ(y[2], 2.5);
    // The water step of the second path leaves the layer alone outside mode 1.
    const std::vector<double> heads = model().layer()->water.w.hNew;
    zududer::new_watflow(0);
    zududer::new_watflow(2);
    EXPECT_EQ(model().layer()->water.w.hNew, heads);
    EXPECT_THROW(zududer::new_watflow(3), MyException);
}

TEST_F(ZududerTest, SoluteSinkWithoutSoluteFallsBackOnTheWeights) {
    build({});
    rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, 0.01);
    runTo(0.01);
    const auto& m = model().layer()->grid.mesh;
    const std::size_t n = m.numNodes;
    struct Case {
        double matched;  // concentration of every matched node but the heaviest
        double heaviest;
    };
    for (const Case& k : {Case{0, 0}, Case{-1, 0}, Case{-1, -2}, Case{-1, 3}}) {
        std::vector<double> conc(n, k.matched), sink(n, 7.0);
        // The heaviest weight goes to the node nearest to the root: soil (0.5, 0.5, -4).
        std::size_t nearest = 0;
        double best = 1e30;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = std::hypot(m.x[i] - 0.3, m.y[i] - 0.1, m.z[i] + 4.2);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        conc[nearest] = k.heaviest;
        model().setSoluteSink(1, 2, conc, m.nodeVolume, sink);
        double taken = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(std::isfinite(sink[i]));
            EXPECT_GE(sink[i], 0);
            taken += sink[i] * m.nodeVolume[i];
        }
        EXPECT_NEAR(taken, 0.01, 1e-12);
        if (k.heaviest > 0) {
            EXPECT_NEAR(sink[nearest] * m.nodeVolume[nearest], 0.01, 1e-12);
        }
    }
}

TEST_F(ZududerTest, EachNodeSpreadsItsUptakeByItsOwnMatches) {
    build({});
    // Registered in this order: a node outside the grid first, matched to nothing and so with an
    // index but no weight, then three inside, the last in a corner of the grid, where its block
    // of soil nodes is cut on three sides. Each inside node must draw on its own soil nodes by
    // its own weights, whatever the nodes before it kept.
    struct Root {
        const char* name;
        Coordinate p;
        double water;  // cm3/day
    };
    const std::vector<Root> roots = {{"dataPoint00001", Coordinate(5, -2, 0, false), 0.04},
                                     {"dataPoint00002", Coordinate(0.3, -4.2, 0.1, false), 0.02},
                                     {"dataPoint00003", Coordinate(-0.5, -2.6, 0.4, false), 0.03},
                                     {"dataPoint00004", Coordinate(1.4, -0.1, -1.4, false), 0.01}};
    for (const Root& r : roots) {
        auto* node = new Anchor(Name(r.name), origin(), r.p);
        new Cumulative(Name("rootSegmentWaterUptake"), node, r.water);
        auto* label = plain(node, "nitrate");
        new Cumulative(Name("rootSegmentNutrientUptake"), label, 0.0);
        Database::broadcast(node);
    }
    runTo(0.01);
    ASSERT_EQ(model().registeredNodes(), roots.size());
    const auto& m = model().layer()->grid.mesh;
    const std::size_t n = m.numNodes;
    // By brute force over every soil node: weights 1/d^3 within sqrt(0.51) cell diagonals
    // (cells of 1 cm), the grid's axes being the plant's x, z and vertical y.
    std::vector<double> expected(n, 0);
    for (std::size_t r = 1; r < roots.size(); ++r) {
        const Coordinate& p = roots[r].p;
        std::vector<double> w(n, 0);
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double d2 =
                std::pow(p.x - m.x[k], 2) + std::pow(p.z - m.y[k], 2) + std::pow(p.y - m.z[k], 2);
            if (d2 >= 0.51 * 3) continue;
            w[k] = std::pow(d2, -1.5);
            sum += w[k];
        }
        ASSERT_GT(sum, 0);
        for (std::size_t k = 0; k < n; ++k) expected[k] += roots[r].water * w[k] / sum;
    }
    std::vector<double> sink(n, -1);
    model().setWaterSink(1, 2, m.nodeVolume, sink);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(sink[k] * m.nodeVolume[k], expected[k], 1e-15) << k;
    }
}

TEST_F(ZududerTest, ValuesThatAreNotNumbersEndTheRun) {
    {
        build({});
        rootNode(Coordinate(0.3, -4.2, 0.1, false), NAN, 0.01);
        try {
            runTo(0.5);
            FAIL() << "no error";
        } catch (const MyException& e) {
            EXPECT_NE(std::string(e.what()).find("not a number"), std::string::npos) << e.what();
        }
    }
}

TEST_F(ZududerTest, AWideGridKeepsEveryBoundaryNode) {
    // 200 x 200 x 10 nodes: 80000 boundary entries, more than a fixed list of 60000 would hold.
    Column c;
    c.minCorner = Coordinate(-99, -8, -99, false);
    c.maxCorner = Coordinate(99, 0, 99, false);
    c.rain = 0.1;
    build(c);
    runTo(0.001);
    const auto& m = model().layer()->grid.mesh;
    const auto& w = model().layer()->water.w;
    ASSERT_EQ(m.numNodes, 400000u);
    ASSERT_EQ(m.boundaryNodes.size(), 80000u);
    double top = 0;
    for (std::size_t n = 0; n < m.nodesPerLayer; ++n) top += w.Q[n];
    EXPECT_NEAR(top, 0.1 * 199 * 199, 1e-6 * 0.1 * 199 * 199);
    EXPECT_EQ(w.kode[m.numNodes - 1], -3);
}

TEST(ZududerGrid, ATetrahedronTurnedInsideOutIsARunEndingError) {
    // Layers that rise instead of descend turn every tetrahedron over.
    soil::GridLayout layout;
    layout.firstCellCode = 1;
    layout.dz = -1;
    zududer::Grid g;
    g.mesh = soil::SoilGrid(layout);
    try {
        zududer::eleminquorvel(g);
        FAIL() << "no error";
    } catch (const MyException& e) {
        EXPECT_NE(std::string(e.what()).find(" Wrong orientation of nodes of element:       1, "
                                             "subelement:   1 !!!\n\n Determinant is smaller "
                                             "than zero !!!"),
                  std::string::npos)
            << e.what();
    }
}

TEST(ZududerGrid, CornersOfBothCodesAndTheClassBasedGridAgree) {
    soil::GridLayout layout;
    layout.nx = 3;
    layout.firstCellCode = 1;
    layout.cutCornerWeight = 0.75;
    layout.otherCornerWeight = 1.0 / 12.0;
    const soil::SoilGrid grid(layout);
    std::int32_t i = 0, j = 0, k = 0, l = 0;
    double wi = 0, wj = 0, wk = 0, wl = 0, f = 0;
    // Cell 0 has code 1: its central tetrahedron holds local corners 0, 3, 5, 6 at 1/4 each.
    for (std::int64_t s : {4, 7, -1}) {
        Zududer::calc_elem_corners(0, s, grid, i, j, k, l, wi, wj, wk, wl, f);
        EXPECT_EQ(std::set<std::int32_t>({i, j, k, l}), std::set<std::int32_t>({1, 5, 8, 10}));
        EXPECT_EQ(wi + wj + wk + wl, 1.0);
        EXPECT_DOUBLE_EQ(wi, 0.25);
        EXPECT_DOUBLE_EQ(f, 1.0 / 3);
    }
    // Cell 1 has code 2: a corner tetrahedron, one corner at 3/4, a sixth of the cell.
    Zududer::calc_elem_corners(1, 4, grid, i, j, k, l, wi, wj, wk, wl, f);
    EXPECT_DOUBLE_EQ(std::max({wi, wj, wk, wl}), 0.75);
    EXPECT_DOUBLE_EQ(f, 1.0 / 6);
    // Each tetrahedron's coefficients give six times its volume: sum of b times x over corners.
    std::array<double, 4> b{}, cc{}, d{};
    for (std::int64_t e = 0; e < 2; ++e)
        for (std::int64_t s = 0; s < 5; ++s) {
            Zududer::calc_elem_corners(e, s, grid, i, j, k, l, wi, wj, wk, wl, f);
            Zududer::calc_det(e, s, grid, b, cc, d);
            const std::array<std::int32_t, 4> corner{i, j, k, l};
            double sixV = 0;
            for (int q = 0; q < 4; ++q) sixV += b[q] * grid.x[corner[q] - 1];
            EXPECT_NEAR(sixV / 6, f, 1e-12) << e << " " << s;
        }
}

TEST(ZududerHydraulics, TwinsMatchTheClosedForms) {
    const soil::VanGenuchtenParameters p{0.05, 0.4, 0.4, 0.4, 0.01, 2, 10, 10};
    EXPECT_DOUBLE_EQ(Zududer::calc_fq(-100, p), 0.05 + 0.35 * std::pow(2.0, -0.5));
    EXPECT_NEAR(Zududer::calc_fk(0, p), 10, 1e-12);
    EXPECT_NEAR(Zududer::calc_fc(-100, p), 0.35 * 0.5 * 0.01 * 2 * std::pow(2.0, -1.5), 1e-12);
    EXPECT_NEAR(Zududer::calc_fq(Zududer::calc_fh(0.5, p), p), 0.05 + 0.35 * 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(Zududer::calc_Fqh(-300, -0.1687, -0.02674), 0.1687 * std::exp(-0.02674 * 300));
}

TEST(ZududerHydraulics, FarBelowAirEntryTheLayerKeepsTheFirstOrderMualemTerm) {
    // n = 1.1 and Qee = 0.02: Qee^(1/m) = 0.02^11 is so small that 1 - (1 - it)^m rounds to 0.
    // The layer then takes m Qee^(1/m) in its place; the coupling class's twin takes the floor.
    const double n = 1.1, m = 1 - 1 / n, alpha = 0.01, Ks = 1e5;
    const soil::VanGenuchtenParameters p{0.05, 0.4, 0.4, 0.4, alpha, n, Ks, Ks};
    const double qee = 0.02;
    const double h = -std::pow(std::pow(qee, -1 / m) - 1, 1 / n) / alpha;
    const double qeek = 0.999999999999999;
    const double ffqk = 1 - std::pow(1 - std::pow(qeek, 1 / m), m);
    const double first = m * std::pow(qee, 1 / m);
    const double expected = Ks * std::pow(first / ffqk, 2) * std::sqrt(qee / qeek);
    EXPECT_GT(expected, 1e-36);
    EXPECT_NEAR(zududer::fk(h, p), expected, 1e-6 * expected);
    EXPECT_EQ(Zududer::calc_fk(h, p), 1e-37);
    // setmatd gives the water step that conductivity.
    zududer::Water water;
    water.w = soil::WaterState(1);
    water.w.setSoil(0, p);
    water.w.hNew[0] = water.w.hTemp[0] = water.w.hOld[0] = h;
    zududer::setmatd(water, false);
    EXPECT_NEAR(water.w.con[0], expected, 1e-6 * expected);
    // A head that is not a number stands above the matching heads.
    EXPECT_EQ(zududer::fk(NAN, p), Ks);
}

}  // namespace
}  // namespace ostrel
