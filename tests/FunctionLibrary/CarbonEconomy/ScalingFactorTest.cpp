#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "support/Expect.h"
#include "tools/Messages.h"

namespace ostrel::carbon {
namespace {

/// Age 20 days unless a case says otherwise; no secondary sink and no seed left.
class ScalingFactor : public PlantTest {
protected:
    ScalingFactor()
        : potential_(given(plant_, "rootPotentialCarbonSinkForGrowth", "g", 0, 1)),
          allocated_(given(plant_, "carbonAllocation2Roots", "g", 0, 0.5)),
          reserves_(given(plant_, "reserves", "g", 0)) {}

    /// The factor of a fresh derivative of that name at the age.
    double factor(const char* name = "rootGrowthScalingFactor", Time age = 20) {
        auto* object = &derivative(plant_, name, "rootGrowthScalingFactor", "100%");
        double value = 0;
        const std::string error = errorOf([&] { value = object->valueAt(age); });
        delete object;
        if (error != "(no error)") msg::error(error);
        return value;
    }

    Given& potential_;
    Given& allocated_;
    Given& reserves_;
};

TEST_F(ScalingFactor, OneWhileTheRootsNeedNoLimit) {
    allocated_.rate = 0.1;
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor", 0.99), 1);  // first day
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor", 1.0), 0.1);
    potential_.rate = 0.2;
    allocated_.rate = 0.02;
    reserves_.value = 0.3;  // seed reserve (g) above the demand (g/day)
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor", 11.9), 1);
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor", 12), 0.1);
    reserves_.value = 0;
    potential_.rate = 1;
    allocated_.rate = 0.996;  // within 0.5 %
    EXPECT_DOUBLE_EQ(factor(), 1);
    allocated_.rate = 0.99;
    EXPECT_DOUBLE_EQ(factor(), 0.99);
}

TEST_F(ScalingFactor, MajorAxesAreServedFirstWhenCarbonIsShort) {
    given(plant_, "rootPotentialCarbonSinkForGrowth;majorAxis", "g", 0, 0.2);
    // k = 1 - 0.5 * 0.8 = 0.6: the axes get min(0.2, 0.6 * 0.5) = 0.2.
    EXPECT_DOUBLE_EQ(factor(), 0.375);
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor;majorAxis"), 1);
    allocated_.rate = 0.25;  // min(0.2, 0.15) = 0.15
    EXPECT_DOUBLE_EQ(factor(), 0.125);
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor;majorAxis"), 0.75);
    allocated_.rate = 2;  // surplus, shared by demand: the factor is 2 for both
    EXPECT_DOUBLE_EQ(factor(), 2);
    EXPECT_DOUBLE_EQ(factor("rootGrowthScalingFactor;majorAxis"), 2);
    EXPECT_EQ(warningCount("RootGrowthScalingFactor: result is greater than 1"), 2);
}

TEST_F(ScalingFactor, SecondaryGrowthTakesItsLimitedShareFirst) {
    potential_.rate = 2;
    allocated_.rate = 1;
    Given& secondary = given(plant_, "rootSecondaryPotentialCarbonSinkForGrowth", "g", 0, 0.4);
    EXPECT_DOUBLE_EQ(factor("secondaryRootGrowthScalingFactor"), 1);  // D = S = 0.4
    // The rest: (1 - 0.4) / (2 - 0.4).
    EXPECT_DOUBLE_EQ(factor(), 0.375);
    Given& limit = given(resources_, "maxCarbonAllocation2SecondaryGrowth", "100%", 0.25);
    EXPECT_DOUBLE_EQ(factor("secondaryRootGrowthScalingFactor"), 0.625);
    EXPECT_EQ(warningCount("RootGrowthScaling Factor: Not enough carbon for secondary growth"), 1);
    allocated_.rate = 0;
    secondary.rate = -1;  // not read without carbon
    EXPECT_DOUBLE_EQ(factor("secondaryRootGrowthScalingFactor"), 1);
    (void)limit;
}

TEST_F(ScalingFactor, NoDemandOrNegativeFactors) {
    potential_.rate = 0;
    allocated_.rate = 5e-7;
    EXPECT_DOUBLE_EQ(factor(), 1);
    allocated_.rate = 0.01;
    EXPECT_ERROR(factor(), "RootGrowthScalingFactor: carbon allocated but no potential growth");
    potential_.rate = 1;
    allocated_.rate = -0.5;
    EXPECT_ERROR(factor(), "RootGrowthScalingFactor: scale<0, negative growth");
    delete plant_->getChildren().existing("carbonAllocation2Roots");
    EXPECT_ERROR(factor("secondaryRootGrowthScalingFactor"), "Database::get");
}

TEST_F(ScalingFactor, AsAVariableItEndsEveryStepOnTheLatestFactor) {
    allocated_.rate = 0.7;
    OstrelVariable& scale =
        variable(plant_, "rootGrowthScalingFactor", "rootGrowthScalingFactor", "100%", "Heuns");
    EXPECT_DOUBLE_EQ(scale.valueAt(0), 1);
    EXPECT_DOUBLE_EQ(scale.valueAt(5), 0.7);
    const auto& history = scale.getTable();
    const std::size_t n = history.size();
    ASSERT_GE(n, 3u);
    const double y0 = history[n - 2].state.value;
    const double slope = (0.7 - y0) / (history.time(n - 1) - history.time(n - 2));
    EXPECT_DOUBLE_EQ(history[n - 2].rate.value, slope);
    // One correction and one confirming call per step: no warning of a hook that never settles.
    EXPECT_EQ(warningCount("postIntegrationCorrection"), 0);
    // During the first day the factor is 1 and the value stays there.
    EXPECT_DOUBLE_EQ(history[1].state.value, 1);
}

/// Carbon given to the roots at a rate that falls evenly: 0.9 g/day at day 1, 0.25 less a day.
class EvenlyFalling final : public OstrelBase {
public:
    EvenlyFalling(Name name, OstrelBase* parent) : OstrelBase(name, parent, Unit("g"), 0) {}
    std::string getType() const override { return "EvenlyFalling"; }
    using OstrelBase::getRate;
    void getRate(Time t, double& out) override { out = 0.9 - 0.25 * (t - 1); }
};

// The demand is 1 g/day, so after the first day the factor is the allocation itself. It changes
// by the same amount every step, so a step's slope is the one already stored: under the methods
// that do not step with the stored rate, the value must still end each step on the factor.
TEST_F(ScalingFactor, AsAVariableItEndsEveryStepOnAnEvenlyChangingFactor) {
    delete plant_->getChildren().existing("carbonAllocation2Roots");
    new EvenlyFalling(Name("carbonAllocation2Roots"), plant_);
    for (const char* method : {"Heuns", "RungeKutta4"}) {
        const std::string name = std::string("rootGrowthScalingFactor;") + method;
        OstrelVariable& scale = variable(plant_, name, "rootGrowthScalingFactor", "100%", method);
        for (int step = 5; step <= 15; ++step) {
            const Time t = 0.2 * step;
            EXPECT_NEAR(scale.valueAt(t), 0.9 - 0.25 * (t - 1), 1e-12) << method << " at " << t;
        }
    }
}

}  // namespace
}  // namespace ostrel::carbon
