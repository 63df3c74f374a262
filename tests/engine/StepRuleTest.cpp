/*
 * Checks the step rule that integration methods inherit: how long a step gets, which steps are
 * refused, and what is predicted inside a step. The method is registered by name, the fixture
 * makes a variable that asks for that name, and the tests then call the variable's method
 * directly.
 */
#include <gtest/gtest.h>

#include "engine/Database.h"
#include "engine/IntegrationBase.h"
#include "engine/OstrelVariable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// Exposes the shared step rule and predictions; takes no steps itself.
class StepRule final : public IntegrationBase {
public:
    std::string getName() const override { return "stepRule"; }
    // Must come before the predictions, which start from the newest entry of the history.
    void startStep(History<StateRate>& history, Time dt) { predictor_.emplace(history, dt); }
};

// Registered during static initialisation, so the name is known before a fixture asks for it.
const AutoRegister registered{{"stepRule", newInstantiation<StepRule>}};

class StepRuleTest : public TreeTest {
protected:
    StepRuleTest() {
        variable_ = new OstrelVariable(Name("v"), origin(), "doNothing", "stepRule", Unit("na"), 0);
        // The cast is unchecked: it holds only while the variable is made with the name
        // "stepRule".
        rule_ = static_cast<StepRule*>(&variable_->integrationMethod());
        DerivativeBase unused(variable_);
        rule_->initiate(variable_, unused);
    }
    void limits(Time preferred, Time minimum, Time maximum) {
        variable_->preferedTimeStep() = preferred;
        variable_->minTimeStep() = minimum;
        variable_->maxTimeStep() = maximum;
    }
    OstrelVariable* variable_;
    StepRule* rule_;
};

TEST_F(StepRuleTest, StepsEndOnTheGridOrDivideIt) {
    struct Case {
        Time t, preferred, minimum, maximum;
        double speed;
        Time next, dt;
    };
    // From 0.05 a full step of 0.2 would end at 0.25; it is cut to 0.15 and ends at 0.2. From 0.13
    // with all limits at 0.05 the step keeps its length and ends at 0.18. At speed 40 a step of
    // 0.025 covers 40 * 0.025 = 1.
    const Case cases[] = {
        {0, 0.2, 0.1, 0.2, 0, 0.2, 0.2},         {0.05, 0.2, 0.1, 0.2, 0, 0.2, 0.15},
        {0.13, 0.05, 0.05, 0.05, 0, 0.18, 0.05}, {0.13, 0.03, 0.01, 0.03, 0, 0.155, 0.025},
        {0, 0.2, 0.01, 0.2, 40, 0.025, 0.025},  // one spatial integration length of 1 cm
    };
    for (const Case& c : cases) {
        limits(c.preferred, c.minimum, c.maximum);
        Time next = 0;
        Time dt = 0;
        rule_->timeStep(c.t, next, dt, c.speed);
        EXPECT_NEAR(next, c.next, 1e-12) << c.t << " " << c.preferred;
        EXPECT_NEAR(dt, c.dt, 1e-12) << c.t << " " << c.preferred;
    }
}

TEST_F(StepRuleTest, StepsThatCannotAdvanceAreErrors) {
    Time next = 0;
    Time dt = 0;
    limits(0.2, 0, 0);
    EXPECT_ERROR(rule_->timeStep(0, next, dt, 0), "must be positive");
    limits(0.2, 0.1, 0.2);
    // Doubles near 1e20 lie thousands apart, so adding 0.2 gives the same time again.
    EXPECT_ERROR(rule_->timeStep(1e20, next, dt, 0), "does not advance");
    // Two times closer than 1e-5 day are one: shorter steps cannot move the clock.
    limits(1e-300, 1e-300, 1e-300);
    EXPECT_ERROR(rule_->timeStep(0, next, dt, 0), "below the time tolerance of 1e-05 day");
    // The maximum wins over a larger preferred step and a larger minimum, so 9e-6 is what gets
    // refused.
    limits(0.2, 0.1, 9e-6);
    EXPECT_ERROR(rule_->timeStep(0, next, dt, 0), "below the time tolerance");
    // The tolerance itself is still a valid step.
    limits(1e-5, 1e-5, 1e-5);
    rule_->timeStep(0, next, dt, 0);
    EXPECT_NEAR(dt, 1e-5, 1e-15);
}

TEST_F(StepRuleTest, PredictedRatesDoNotCrossZero) {
    History<StateRate> history;
    history.insert(0, {State(0), State(2)});
    history.insert(1, {State(2), State(1)});
    rule_->startStep(history, 2);
    State rate;
    // The rate falls from 2 to 1 within a day, so day 3 would give 1 - 2 = -1; it stops at 0 and
    // is marked as an estimate. Day 1.5 gives 1 - 0.5 = 0.5.
    rule_->predictRate(3, rate);
    EXPECT_EQ(rate.value, 0);
    EXPECT_TRUE(rate.estimate);
    rule_->predictRate(1.5, rate);
    EXPECT_DOUBLE_EQ(rate.value, 0.5);
    State value;
    // 2 + 0.5 * 1 = 2.5.
    rule_->predict(1.5, value);
    EXPECT_DOUBLE_EQ(value.value, 2.5) << "the newest value continued with the newest rate";
    Time start = 0;
    Time end = 0;
    // The step runs from the newest time, 1, over the dt of 2 given above.
    rule_->getTimeStepInfo(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
}

TEST_F(StepRuleTest, TheSpatialLengthIsReadOnceInCentimetres) {
    EXPECT_EQ(IntegrationBase::defaultSpatialIntegrationLength(), 1);
}

}  // namespace
}  // namespace ostrel
