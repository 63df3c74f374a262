#include "engine/OstrelVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Framework.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// y' = 2t + 3, so y = t^2 + 3t from y(0) = 0.
class Ramp final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& rate) override { rate = 2 * t + 3; }
    std::string getName() const override { return "variableTest.ramp"; }
};

/// y' = 2, or -2 for an object named "falling".
class Steady final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override { rate = owner_->getName() == "falling" ? -2 : 2; }
    std::string getName() const override { return "variableTest.steady"; }
};

/// The value of the owner's parent: a multiplier made of it leads back to its variable.
class ParentValue final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override { out = owner_->getParent()->valueAt(t); }
    std::string getName() const override { return "variableTest.parentValue"; }
};

/// Asks its own object for a value and a rate ahead of the start while it is being made, before
/// the object has taken any step; then the rate 1.
struct Seen {
    double value = -1;
    double rate = -1;
    bool listed = false;
} seen;

class Curious final : public DerivativeBase {
public:
    explicit Curious(OstrelDynamic* owner) : DerivativeBase(owner) {
        seen.value = owner->valueAt(0.5);
        seen.rate = owner->rateAt(0.5);
        seen.listed = OstrelBase::predictorOrder().contains(owner);
    }
    void calculate(Time, double& rate) override { rate = 1; }
    std::string getName() const override { return "variableTest.curious"; }
};

const AutoRegister registered{{"variableTest.ramp", newInstantiation<Ramp>},
                              {"variableTest.steady", newInstantiation<Steady>},
                              {"variableTest.parentValue", newInstantiation<ParentValue>},
                              {"variableTest.curious", newInstantiation<Curious>}};

class Variable : public TreeTest {
protected:
    OstrelVariable& variable(const char* name, const char* function, OstrelBase* parent = nullptr) {
        return *new OstrelVariable(Name(name), parent ? parent : origin(), function, "default",
                                   Unit("na"), 0);
    }
    static bool isListed(OstrelBase* object) {
        return OstrelBase::predictorOrder().contains(object);
    }
};

TEST_F(Variable, IntegratesTheRateOnDemand) {
    OstrelVariable& v = variable("v", "variableTest.ramp");
    EXPECT_EQ(v.valueAt(0), 0);
    EXPECT_EQ(v.getTable().size(), 1u) << "nothing to integrate at the start";
    // Runge-Kutta is Simpson's rule here, exact for a linear rate.
    EXPECT_NEAR(v.valueAt(1), 4, 1e-12);
    EXPECT_NEAR(v.valueAt(2), 10, 1e-12);
    EXPECT_NEAR(v.rateAt(1.5), 6, 1e-12);
    for (std::size_t i = 0; i < v.getTable().size(); ++i) {
        EXPECT_FALSE(v.getTable()[i].state.estimate) << v.getTable().time(i);
    }
}

// Held back at 0.6 (a generator generating for that time), the variable continues the line
// through its two newest values, but not across zero.
TEST_F(Variable, AnswersBeyondTheWallTimeContinueTheLine) {
    struct Case {
        bool third;
        double at04, at06, expected;
    };
    const Case cases[] = {
        {true, 2, 3, 5}, {true, 3, 1, 0}, {true, -3, -1, 0}, {true, -1, 2, 8}, {false, 0, 3, 3}};
    int n = 0;
    for (const Case& c : cases) {
        OstrelVariable& v = variable(("v" + std::to_string(n++)).c_str(), "variableTest.steady");
        if (c.third) v.table().insert(0.4, StateRate{State(c.at04), State(0)});
        v.table().insert(0.6, StateRate{State(c.at06), State(0)});
        framework().generatorWallTime = 0.6;
        EXPECT_DOUBLE_EQ(v.valueAt(1.0), c.expected) << c.at04 << " " << c.at06;
        EXPECT_TRUE(isListed(&v)) << "an estimate is recorded";
        EXPECT_EQ(v.getTable().newestTime(), 0.6);
        framework().generatorWallTime = -1;
    }
}

TEST_F(Variable, MultiplierScalesValuesAndRates) {
    OstrelVariable& v = variable("v", "variableTest.steady");
    number(&v, "multiplier", 0.5);
    EXPECT_DOUBLE_EQ(v.valueAt(1), 1);
    EXPECT_DOUBLE_EQ(v.rateAt(1), 1);
}

TEST_F(Variable, MultiplierThatLeadsBackIsAnErrorNotACrash) {
    OstrelVariable& v = variable("loop", "variableTest.steady");
    new OstrelDerivative<double>("multiplier", &v, "variableTest.parentValue", "na", 0);
    EXPECT_ERROR(v.valueAt(1), "/origin/loop");
}

TEST_F(Variable, ModelFunctionMadeBeforeTheFirstStepSeesTheNewestEntry) {
    seen = Seen{};
    OstrelVariable& v = variable("v", "variableTest.curious");
    v.setInitialValue(State(4));
    EXPECT_DOUBLE_EQ(v.valueAt(1), 5);
    EXPECT_EQ(seen.value, 4);
    EXPECT_EQ(seen.rate, 0);
    EXPECT_TRUE(seen.listed) << "what it was told is an estimate";
}

// While a generator generates at the start time no step can be taken: the first rate is
// computed where the variable stands, and stored.
TEST_F(Variable, FirstRateUnderAWallTimeAtTheStart) {
    OstrelVariable& v = variable("v", "variableTest.ramp");
    framework().generatorWallTime = 0;
    EXPECT_DOUBLE_EQ(v.rateAt(0), 3);
    framework().generatorWallTime = -1;
    ASSERT_EQ(v.getTable().size(), 1u);
    EXPECT_DOUBLE_EQ(v.getTable()[0].rate.value, 3);
    EXPECT_FALSE(v.getTable()[0].rate.estimate);
}

TEST_F(Variable, GarbageCollectionKeepsWhatInterpolationAndIntegrationNeed) {
    OstrelVariable& v = variable("v", "variableTest.steady");
    v.valueAt(10);
    // The cut is min(5.1, 10, 10 - 5 * 0.2); the step ending at 5.0 stays for times from 5.1 on.
    v.collectGarbage(5.1);
    EXPECT_NEAR(v.getTable().time(0), 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(v.valueAt(5.1), 10.2);
    EXPECT_DOUBLE_EQ(v.valueAt(12), 24);

    // Entries from day 3 on rest on estimates: the sure one at day 2 must stay.
    OstrelVariable& w = variable("w", "variableTest.steady");
    for (int day = 1; day <= 10; ++day) {
        w.table().insert(day, StateRate{State(2 * day, day > 2), State(2)});
    }
    w.collectGarbage(10);
    EXPECT_EQ(w.getTable().time(0), 2);
    EXPECT_EQ(w.getTable().size(), 9u);

    OstrelVariable& kept = variable("kept", "variableTest.steady");
    kept.garbageCollectionOff();
    kept.valueAt(10);
    const std::size_t all = kept.getTable().size();
    kept.collectGarbage(10);
    EXPECT_EQ(kept.getTable().size(), all);
}

TEST_F(Variable, TimeSearchFindsTheTarget) {
    OstrelVariable& rising = variable("rising", "variableTest.ramp");
    Time t = 1;
    EXPECT_ERROR(rising.getTime(5.0, t, 0, 5), "garbage collection is on");
    rising.garbageCollectionOff();
    rising.getTime(5.0, t, 0, 5);
    // t^2 + 3t = 5; the search may miss the root by what straight lines between steps miss.
    EXPECT_NEAR(t, (std::sqrt(29.0) - 3) / 2, 1e-2);
    EXPECT_NEAR(rising.valueAt(t), 5, 1e-4);
    t = 1;
    EXPECT_ERROR(rising.getTime(50.0, t, 0, 5), "target is out of bounds for /origin/rising");

    OstrelVariable& falling = variable("falling", "variableTest.steady");
    falling.garbageCollectionOff();
    falling.setInitialValue(State(10));
    t = 1;
    falling.getTime(5.0, t, 0, 5);
    EXPECT_NEAR(t, 2.5, 1e-5);
}

TEST_F(Variable, InitialValues) {
    OstrelVariable& v = variable("v", "variableTest.steady");
    EXPECT_ERROR(v.setInitialValue(State(1, true)), "Initial value should not be an estimate");
    v.setInitialValue(State(7));
    EXPECT_DOUBLE_EQ(v.valueAt(1), 9);
    const std::size_t entries = v.getTable().size();
    const auto before = warningCount("ignoring initial value setting");
    v.setInitialValue(State(1));
    EXPECT_EQ(warningCount("ignoring initial value setting"), before + 1);
    EXPECT_EQ(v.getTable().size(), entries);
    EXPECT_DOUBLE_EQ(v.valueAt(1), 9);
}

// Without a model function the rows answer within their range (the model language's example
// "0 1 0.1  1 1.1 0.1"); beyond them a step would be needed, and that is the error.
TEST_F(Variable, ADoNothingVariableAnswersFromItsRows) {
    OstrelVariable& store = variable("store", "doNothing");
    store.table().insert(0, StateRate{State(1), State(0.1)});
    store.table().insert(1, StateRate{State(1.1), State(0.1)});
    EXPECT_DOUBLE_EQ(store.valueAt(0), 1);
    EXPECT_DOUBLE_EQ(store.valueAt(0.5), 1.05);
    EXPECT_DOUBLE_EQ(store.rateAt(0.5), 0.1);
    EXPECT_DOUBLE_EQ(store.valueAt(1), 1.1);
    EXPECT_ERROR(store.valueAt(1.5), "/origin/store is evaluated, but its function is");
}

TEST_F(Variable, WhatCannotBeIntegratedIsAnErrorNotACrashOrAHang) {
    OstrelVariable& idle = variable("idle", "doNothing");
    EXPECT_ERROR(idle.valueAt(1), "/origin/idle");

    OstrelVariable& stuck = variable("stuck", "variableTest.steady");
    stuck.minTimeStep() = stuck.maxTimeStep() = 0;
    EXPECT_ERROR(stuck.valueAt(1), "must be positive");

    auto* late = new OstrelVariable(Name("late"), origin(), "variableTest.steady", "default",
                                    Unit("na"), 1e20);
    EXPECT_ERROR(late->valueAt(1e20 + 1e6), "does not advance");
}

}  // namespace
}  // namespace ostrel
