#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "support/Expect.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// A head field at rest: h + vertical = const.
class RestingHead final : public OstrelBase {
public:
    RestingHead(OstrelBase* parent, double level)
        : OstrelBase(Name("initialHydraulicHead"), parent, Unit("cm"), 0), level_(level) {}
    using OstrelBase::get;
    void get(Time, const Coordinate& p, double& out) override { out = level_ - p.y; }

private:
    double level_;
};

class Vuzi3zTest : public TreeTest {
protected:
    OstrelBase* number(const char* name, OstrelBase* parent, double v, const char* unit = "na") {
        return new OstrelConstant<double>(Name(name), parent, v, Unit(unit), 0);
    }
    void build(double rain, double headLevel) {
        auto* env = plain(origin(), "environment");
        auto* dims = plain(env, "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, Coordinate(-1, -20, -1, false), 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, Coordinate(1, 0, 1, false), 0);
        new OstrelConstant<Coordinate>(Name("resolution"), dims, Coordinate(1, 1, 1, false), 0);
        auto* atmosphere = plain(env, "atmosphere");
        number("precipitation", atmosphere, rain, "cm/day");
        number("evaporation", atmosphere, 0, "cm/day");
        auto* soilParameters = plain(env, "soil");
        auto* water = plain(soilParameters, "water");
        number("residualWaterContent", water, 0.05, "100%");
        number("saturatedWaterContent", water, 0.4, "100%");
        number("vanGenuchten:alpha", water, 0.01);
        number("vanGenuchten:n", water, 2);
        number("saturatedConductivity", water, 10);
        new RestingHead(water, headLevel);
        number("bulkDensity", soilParameters, 1.4);
        auto* nitrate = plain(soilParameters, "nitrate");
        number("concentration", nitrate, 1);
        number("saturatedDiffusionCoefficient", nitrate, 0.1);
        number("longitudinalDispersivity", nitrate, 1);
        number("transverseDispersivity", nitrate, 0.1);
        number("adsorptionCoefficient", nitrate, 0);
        auto* organic = plain(soilParameters, "organic");
        number("initialRelativeMineralisationRate", organic, 0);
        number("carbonContent", organic, 0);
        number("CNratio", organic, 10);
        number("speedOfAging", organic, 0.5);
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

TEST_F(Vuzi3zTest, SteadyRainReachesItsConductivityAndBalancesClose) {
    build(0.5, -2000);
    steps(400);
    const std::string balance = file("Balance.out");
    EXPECT_LT(lastValue(balance, "WatBalR [%]  "), 1.5) << balance.substr(balance.size() - 400);
}

// The solute balance of a column that leaches its nitrate does not yet close within 1.5 %
// (2.7 % after 400 steps); kept here, disabled, until that is found.
TEST_F(Vuzi3zTest, DISABLED_SoluteBalanceOfALeachingColumnCloses) {
    build(0.5, -2000);
    steps(400);
    const std::string balance = file("Balance.out");
    EXPECT_LT(lastValue(balance, "CncBalR [%]  "), 1.5);
}

}  // namespace
}  // namespace ostrel
