#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/Sink.h"
#include "FunctionLibrary/SoilModule/Zududer/Solver.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"
#include "tools/Messages.h"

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

struct Column {
    double rain = 0, evaporation = 0, headLevel = -100, slope = 1, Ks = 10, interval = 1;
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
        number(atmosphere, "precipitation", c.rain, "cm/day");
        number(atmosphere, "evaporation", c.evaporation, "cm/day");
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
        number(nitrate, "concentration", 1);
        number(nitrate, "saturatedDiffusionCoefficient", 0.1);
        number(nitrate, "longitudinalDispersivity", 1);
        number(nitrate, "transverseDispersivity", 0.1);
        number(nitrate, "adsorptionCoefficient", 0);
        auto* organic = plain(soil, "organic");
        number(organic, "initialRelativeMineralisationRate", 0);
        number(organic, "carbonContent", 0);
        number(organic, "CNratio", 10);
        number(organic, "speedOfAging", 0.5);
        number(organic, "assimilationEfficiencyMicrobes", 0.2);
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
    std::vector<double> a(p.rows * zududer::RowPattern::rowCapacity, 0.0), a1;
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
        BadBox{{1, -10, -1, false}, {-1, 0, 1, false}, {1, 1, 1, false}, "lies beyond"},
        BadBox{{-100, -100, -100, false},
               {100, 0, 100, false},
               {1, 1, 1, false},
               "Array dimension exceeded maximum"}));

}  // namespace
}  // namespace ostrel
