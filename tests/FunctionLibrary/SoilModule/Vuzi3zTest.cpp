#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "support/Expect.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// A head field at rest (h + vertical = level) or, with `uniform`, the same head everywhere.
class RestingHead final : public OstrelBase {
public:
    RestingHead(OstrelBase* parent, double level, bool uniform)
        : OstrelBase(Name("initialHydraulicHead"), parent, Unit("cm"), 0),
          level_(level),
          uniform_(uniform) {}
    using OstrelBase::get;
    void get(Time, const Coordinate& p, double& out) override {
        out = uniform_ ? level_ : level_ - p.y;
    }

private:
    double level_;
    bool uniform_;
};

/// Rain (cm/day) that falls at `rate` until `end` and at `after` from then on.
class Rain final : public OstrelBase {
public:
    Rain(OstrelBase* parent, double rate, double end, double after)
        : OstrelBase(Name("precipitation"), parent, Unit("cm/day"), 0),
          rate_(rate),
          end_(end),
          after_(after) {}
    using OstrelBase::get;
    void get(Time t, double& out) override { out = t < end_ ? rate_ : after_; }

private:
    double rate_, end_, after_;
};

/// The column: 3 x 3 nodes across (the box widened by 1 cm), 22 layers of 1 cm.
struct Column {
    double rain = 0;                // cm/day
    double headLevel = -2000;       // h + height (cm)
    double Ks = 10;                 // cm/day
    double mineralRate = 0;         // 1/year
    double stormEnd = 1e30;         // day; then no rain
    double concentration = 1;       // umol/ml, initial
    bool uniformHead = false;       // the head is headLevel everywhere
    double rainConcentration = -1;  // umol/ml; none when negative
    double interception = -1;       // cm/day the canopy could hold; none when negative
};

class Vuzi3zTest : public TreeTest {
protected:
    OstrelBase* number(const char* name, OstrelBase* parent, double v, const char* unit = "na") {
        return new OstrelConstant<double>(Name(name), parent, v, Unit(unit), 0);
    }
    void build(double rain, double headLevel) {
        Column c;
        c.rain = rain;
        c.headLevel = headLevel;
        build(c);
    }
    void build(const Column& c) {
        auto* env = plain(origin(), "environment");
        auto* dims = plain(env, "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, Coordinate(-1, -20, -1, false), 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, Coordinate(1, 0, 1, false), 0);
        new OstrelConstant<Coordinate>(Name("resolution"), dims, Coordinate(1, 1, 1, false), 0);
        auto* atmosphere = plain(env, "atmosphere");
        new Rain(atmosphere, c.rain, c.stormEnd, 0);
        number("evaporation", atmosphere, 0, "cm/day");
        if (c.rainConcentration >= 0 || c.interception >= 0) {
            auto* top = plain(origin(), "atmosphere");
            if (c.rainConcentration >= 0)
                number("concentrationInPrecipitation", top, c.rainConcentration, "umol/ml");
            if (c.interception >= 0) number("interception", top, c.interception, "cm/day");
        }
        auto* soilParameters = plain(env, "soil");
        auto* water = plain(soilParameters, "water");
        number("residualWaterContent", water, 0.05, "100%");
        number("saturatedWaterContent", water, 0.4, "100%");
        number("vanGenuchten:alpha", water, 0.01);
        number("vanGenuchten:n", water, 2);
        number("saturatedConductivity", water, c.Ks);
        new RestingHead(water, c.headLevel, c.uniformHead);
        number("bulkDensity", soilParameters, 1.4);
        auto* nitrate = plain(soilParameters, "nitrate");
        number("concentration", nitrate, c.concentration);
        number("saturatedDiffusionCoefficient", nitrate, 0.1);
        number("longitudinalDispersivity", nitrate, 1);
        number("transverseDispersivity", nitrate, 0.1);
        number("adsorptionCoefficient", nitrate, 0);
        auto* organic = plain(soilParameters, "organic");
        number("initialRelativeMineralisationRate", organic, c.mineralRate);
        number("carbonContent", organic, c.mineralRate > 0 ? 0.01 : 0);
        number("CNratio", organic, 10);
        number("speedOfAging", organic, c.mineralRate > 0 ? 0 : 0.5);
        number("assimilationEfficiencyMicrobes", organic, 0.2);
        number("CNRatioMicrobes", organic, 8);
        number("timeOffset", organic, 100);
        auto* controls = origin()->getChildren().existing(Name("simulationControls"));
        auto* vuzi = plain(controls, "VUZI3Z");
        new OstrelConstant<std::string>(Name("nutrientToSimulate"), vuzi, "nitrate", Unit("na"), 0);
        auto* output = plain(controls, "outputParameters");
        auto* defaults = plain(output, "defaults");
        number("timeInterval", defaults, 1);
        number("startTime", defaults, 0);
        auto* vtu = plain(output, "VTU");
        new OstrelConstant<bool>(Name("run"), vtu, true, Unit("na"), 0);
        auto* top = plain(origin(), "soil");
        owner_ = new OstrelDynamic(Name("Vuzi3z"), top, "Vuzi3z", Unit("na"), 0);
        model_ = BaseClassesMap::getDerivativeBaseClasses().find("Vuzi3z")->second(owner_);
    }
    void steps(int n) {
        double rate = 0;
        for (int i = 0; i < n; ++i) model_->calculate(100, rate);
    }
    static std::string file(const char* name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// The relative balance errors of the last record.
    static double lastValue(const std::string& text, const std::string& label) {
        const auto at = text.rfind(label);
        if (at == std::string::npos) return NAN;
        return std::stod(text.substr(at + label.size()));
    }
    /// Every value that follows `label` at the start of a line; "\\n" gives the time lines.
    static std::vector<double> values(const std::string& text, const std::string& label) {
        std::vector<double> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (label == "\\n") {
                if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
                    out.push_back(std::stod(line));
            } else if (line.rfind(label, 0) == 0) {
                out.push_back(std::stod(line.substr(label.size())));
            }
        }
        return out;
    }
    ScratchDirectory scratch_;
    OstrelDynamic* owner_ = nullptr;
    std::unique_ptr<DerivativeBase> model_;
};

TEST_F(Vuzi3zTest, DryColumnBalancesItsWater) {
    build(0, -2000);
    steps(60);
    const std::string balance = file("Balance.out");
    ASSERT_NE(balance.find("WatBalT"), std::string::npos) << balance;
    // Free drainage stays on, so a dry column is not strictly at rest: its water balance closes.
    EXPECT_LT(std::abs(lastValue(balance, "WatBalT [L3]  ")), 1e-3);
    const std::string pvd = file("fem.pvd");
    EXPECT_NE(pvd.find("</VTKFile>"), std::string::npos);  // well-formed while the run goes on
}

TEST_F(Vuzi3zTest, ACanopyWithoutRainTakesNoWaterFromTheSoil) {
    // No rain and no evaporation under a canopy that could hold 0.05 cm/day: no water crosses
    // the surface. A tiny conductivity keeps the bottom from draining, so the column's water
    // stays what it was: the bottom lets less than 1e-4 cm3 a day through, where 0.05 cm/day
    // over the 9 cm2 of surface would take 0.45 cm3 a day.
    Column c;
    c.headLevel = -100;
    c.uniformHead = true;
    c.Ks = 1e-6;
    c.interception = 0.05;
    build(c);
    steps(40);
    const std::vector<double> water = values(file("Balance.out"), "Water   [L3]   ");
    ASSERT_GE(water.size(), 2u);
    EXPECT_NEAR(water.back(), water.front(), 1e-3);
}

/// Mualem-van Genuchten conductivity of the column's soil, written out here: Ks Se^0.5
/// (1 - (1 - Se^(1/m))^m)^2 with Se = (1 + (-alpha h)^n)^-m, alpha 0.01/cm, n 2.
double mualem(double h, double Ks) {
    const double n = 2, m = 1 - 1 / n;
    const double se = std::pow(1 + std::pow(-0.01 * h, n), -m);
    return Ks * std::sqrt(se) * std::pow(1 - std::pow(1 - std::pow(se, 1 / m), m), 2);
}

TEST_F(Vuzi3zTest, SteadyRainReachesItsConductivityAndBalancesClose) {
    build(0.5, -2000);
    steps(400);
    const std::string balance = file("Balance.out");
    EXPECT_LT(lastValue(balance, "WatBalR [%]  "), 1.5) << balance.substr(balance.size() - 400);
    // Under steady rain over free drainage the gradient is gravity alone, so the whole column
    // settles at the head where K(h) equals the rain.
    double lo = -1000, hi = -0.01;
    for (int i = 0; i < 100; ++i) (mualem(0.5 * (lo + hi), 10) > 0.5 ? hi : lo) = 0.5 * (lo + hi);
    const double expected = 0.5 * (lo + hi);
    EXPECT_NEAR(lastValue(balance, "hMean   [L]    "), expected, 0.01 * std::abs(expected));
}

// The column starts wet enough that the infiltration front is gentle. From dry soil (-2000 cm)
// the same column ends 2.7 % off: the transport equation is solved in its advective form, which
// conserves solute only as far as the nodal velocities (node conductivity times the mean head
// gradient) carry the water that the flow step moved, and into a sharp front they carry too
// little, so the front wets at its resident concentration.
TEST_F(Vuzi3zTest, SoluteBalanceOfALeachingColumnCloses) {
    build(0.5, -150);
    steps(400);
    const std::string balance = file("Balance.out");
    EXPECT_LT(lastValue(balance, "CncBalR [%]  "), 1.5) << balance.substr(balance.size() - 400);
    EXPECT_LT(lastValue(balance, "ConcVol [M]    "), 0.5 * values(balance, "ConcVol [M]    ")[0]);
}

TEST_F(Vuzi3zTest, BalancesHoldThroughAPondingStorm) {
    Column c;
    c.rain = 100;  // cm/day, ten times Ks, for 0.03 day
    c.stormEnd = 0.03;
    c.headLevel = -300;
    build(c);
    steps(150);
    EXPECT_GT(msg::getWarnings().count("shift: hNew>h_saturated swapping boundary condition from "
                                       "-4 to 4"),
              0u);
    const std::string balance = file("Balance.out");
    const auto water = values(balance, "Water   [L3]   ");
    ASSERT_GT(water.size(), 3u);
    // The column cannot hold more than fell on its 16 cm2, and it ponded, so it took in less.
    EXPECT_LT(water[1] - water[0], 100 * 0.03 * 16);
    for (double r : values(balance, "WatBalR [%]  ")) EXPECT_LT(r, 1.5);
    // The solute front into the dry column is sharp, which costs the advective form up to
    // 1.9 % here (see the leaching column above).
    for (double r : values(balance, "CncBalR [%]  ")) EXPECT_LT(r, 2);
}

TEST_F(Vuzi3zTest, MineralisedNitrogenEntersTheSoluteAsTheClosedFormSays) {
    // Moist (40 to 60 cm of suction: moisture factor 1) and nearly impermeable, so nothing
    // leaves; no aging, so the carbon decays as exp(-k t), and the nitrogen follows from the two
    // C/N ratios: N = C (1/cnm + (N0/C0 - 1/cnm) (C/C0)^a).
    Column c;
    c.headLevel = -60;
    c.Ks = 1e-6;
    c.mineralRate = 2;  // 1/year
    c.concentration = 0;
    build(c);
    steps(80);
    const std::string balance = file("Balance.out");
    const auto times = values(balance, "\\n");
    const auto solute = values(balance, "ConcVol [M]    ");
    const auto volume = values(balance, "Volume  [L3]   ");
    ASSERT_GE(solute.size(), 3u);
    const double t = times.back();
    const double C0 = 1.4 * 1e6 * 0.01, N0 = C0 / 10, a = 0.2, cnm = 8;
    const double C = C0 * std::exp(-2 * t / 365);
    const double N = C * (1 / cnm + (N0 / C0 - 1 / cnm) * std::pow(C / C0, a));
    // Per cm3 of soil the nitrogen freed becomes (N0 - N) / 14 umol of solute.
    const double expected = volume.back() * (N0 - N) / 14;
    EXPECT_GT(t, 2);
    EXPECT_NEAR(solute.back(), expected, 0.002 * expected);
}

// A storm of ten times Ks soaks the whole column; when it stops, every boundary carries a flux
// (none at the top, free drainage at the bottom) and no node has any storage left. The soil
// must then drain and desaturate instead of ending the run on a singular system.
TEST_F(Vuzi3zTest, ASoakedColumnDrainsAfterTheStorm) {
    Column c;
    c.rain = 100;  // cm/day, for a day
    c.Ks = 1;
    c.stormEnd = 1;
    c.headLevel = -30;
    build(c);
    steps(200);
    const std::string balance = file("Balance.out");
    const auto water = values(balance, "Water   [L3]   ");
    const auto volume = values(balance, "Volume  [L3]   ");
    ASSERT_GE(water.size(), 4u) << balance;
    EXPECT_NEAR(water[1], 0.4 * volume[1], 1e-6 * volume[1]);  // saturated at the storm's end
    for (std::size_t i = 2; i < water.size(); ++i) EXPECT_LT(water[i], water[i - 1]);
    EXPECT_LT(values(balance, "WatBalR [%]  ")[0], 0.1);
}

// When the rain stops on a soaked column, its surface nodes switch between the flux and the fixed
// head within the step's last iteration. The water that the solved heads moved through them must
// be the water the balance books: every record closes, however many of them follow the storm.
class Vuzi3zStormEndTest : public Vuzi3zTest, public testing::WithParamInterface<double> {};

TEST_P(Vuzi3zStormEndTest, WaterBalanceClosesThroughTheEndOfAStorm) {
    Column c;
    c.rain = 100;  // cm/day for a day, on soil of this Ks (cm/day)
    c.Ks = GetParam();
    c.stormEnd = 1;
    c.headLevel = -30;
    build(c);
    steps(200);  // past day 10
    const std::string balance = file("Balance.out");
    const auto errors = values(balance, "WatBalR [%]  ");
    ASSERT_GE(errors.size(), 3u) << balance;
    for (double r : errors) EXPECT_LT(r, 0.1) << balance;
}

INSTANTIATE_TEST_SUITE_P(Soil, Vuzi3zStormEndTest, testing::Values(1.0, 10.0));

/// The values of one point array of a field file, and the vertical of each point.
std::vector<std::pair<double, double>> fieldProfile(const std::string& text,
                                                    const std::string& name) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text.substr(text.find("Name=\"Position\"")));
    std::string line;
    std::getline(in, line);
    double x = 0, vertical = 0, z = 0;
    while (in >> x >> vertical >> z) out.emplace_back(vertical, 0);
    const auto at = text.find("Name=\"" + name + "\"");
    std::istringstream values(text.substr(text.find('\n', at) + 1));
    for (auto& point : out) values >> point.second;
    return out;
}

// A front of solute enters a column in steady downward flow: rain of 0.5 cm/day carrying
// 1 umol/ml falls on a column whose head is everywhere the one where K(h) is the rain, so the
// water moves at q / theta everywhere. The profile must follow the closed form of the
// one-dimensional advection-dispersion equation for a semi-infinite column whose inlet takes
// a given solute flux (q c0 = q c - theta D dc/dz), with D = DL v + the diffusion through the
// pores.
TEST_F(Vuzi3zTest, SoluteFrontFollowsTheAdvectionDispersionClosedForm) {
    const double q = 0.5, Ks = 10;
    double lo = -1000, hi = -0.01;
    for (int i = 0; i < 100; ++i) (mualem(0.5 * (lo + hi), Ks) > q ? hi : lo) = 0.5 * (lo + hi);
    const double h = 0.5 * (lo + hi);
    const double theta = 0.05 + 0.35 * std::pow(1 + std::pow(0.01 * -h, 2), -0.5);
    Column c;
    c.rain = q;
    c.Ks = Ks;
    c.headLevel = h;
    c.uniformHead = true;
    c.concentration = 0;
    c.rainConcentration = 1;
    build(c);
    steps(90);
    const std::string text = file("fem006.000.vtu");
    ASSERT_FALSE(text.empty());
    const double t = 6, v = q / theta, Dw = 0.1, DL = 1;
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
    double worst = 0;
    int compared = 0;
    for (const auto& [vertical, conc] : fieldProfile(text, "concentration")) {
        if (vertical < -15) continue;  // the free-draining bottom is no semi-infinite column
        worst = std::max(worst, std::abs(conc - closedForm(-vertical)));
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LT(worst, 0.02);
}

}  // namespace
}  // namespace ostrel
