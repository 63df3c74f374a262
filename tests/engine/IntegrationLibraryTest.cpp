#include <cmath>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// y' = -y/2, read from the owner itself: y = y0 exp(-t/2).
class HalfDecay final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& rate) override { rate = -owner_->valueAt(t) / 2; }
};

/// y' = 2t: y = t^2.
class TwiceTime final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& rate) override { rate = 2 * t; }
};

/// For the solvers: the value t^2 itself.
class SquareOfTime final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& value) override { value = t * t; }
};

/// For the solvers: y = (y + t^2) / 2, whose fixed point is t^2.
class HalfwayToSquare final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& value) override { value = (owner_->valueAt(t) + t * t) / 2; }
};

/// Counts its calls and remembers the owner's values that it saw.
std::vector<double> seen;
int calls = 0;
int corrections = 0;

/// dy/dt = y, noting each value of y it is given.
class OwnValue final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& rate) override {
        rate = owner_->valueAt(t);
        seen.push_back(rate);
    }
};

/// A constant rate 3, counting its calls; its correction asks again `repeat` times per step (at
/// every call when `repeat` is negative) and, when `setRate`, stores 5 as the step's start rate.
template <int repeat, bool setRate = false>
class Corrected final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override {
        ++calls;
        rate = 3;
    }
    bool postIntegrationCorrection(History<StateRate>& history) override {
        if (repeat >= 0 && step_ == history.size()) {
            if (count_ >= repeat) return false;
        } else {
            step_ = history.size();
            count_ = 0;
        }
        ++corrections;
        ++count_;
        if (setRate) {
            StateRate start = history[history.size() - 2];
            start.rate = State(5);
            history.set(history.size() - 2, start);
        }
        return true;
    }

private:
    std::size_t step_ = 0;
    int count_ = 0;
};

/// Counts its calls; rate 0.
class ZeroRate final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override {
        ++calls;
        rate = 0;
    }
};

/// Values 1 and 2 by turns, counting its calls.
class Alternating final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& value) override { value = ++calls % 2 == 0 ? 2 : 1; }
};

/// Asks for its owner's own rate.
class OwnRate final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& value) override { value = owner_->rateAt(t); }
};

/// x' = -y and y' = x for the two variables "x" and "y" side by side: x = cos t, y = sin t.
class Rotation final : public DerivativeBase {
public:
    explicit Rotation(OstrelDynamic* owner)
        : DerivativeBase(owner),
          other_(owner->getParent()->getChildren().get(Name(owner->getName() == "x" ? "y" : "x"),
                                                       UnitRegistry::noUnit())),
          sign_(owner->getName() == "x" ? -1 : 1) {}
    void calculate(Time t, double& rate) override { rate = sign_ * other_.valueAt(t); }

private:
    OstrelBase& other_;
    const double sign_;
};

const AutoRegister registered{{"test.halfDecay", newInstantiation<HalfDecay>},
                              {"test.twiceTime", newInstantiation<TwiceTime>},
                              {"test.squareOfTime", newInstantiation<SquareOfTime>},
                              {"test.halfwayToSquare", newInstantiation<HalfwayToSquare>},
                              {"test.ownValue", newInstantiation<OwnValue>},
                              {"test.correctedAlways", newInstantiation<Corrected<-1>>},
                              {"test.correctedOnce", newInstantiation<Corrected<1>>},
                              {"test.rateChanged", newInstantiation<Corrected<1, true>>},
                              {"test.zeroRate", newInstantiation<ZeroRate>},
                              {"test.alternating", newInstantiation<Alternating>},
                              {"test.ownRate", newInstantiation<OwnRate>},
                              {"test.rotation", newInstantiation<Rotation>}};

class IntegrationLibrary : public TreeTest {
protected:
    IntegrationLibrary() {
        seen.clear();
        calls = 0;
        corrections = 0;
    }

    /// A variable stepping by dt, starting at `initial`.
    OstrelVariable& variable(const char* name, const char* function, const char* method,
                             double initial = 0, Time dt = 0.1) {
        auto* v =
            new OstrelVariable(Name(name), origin(), function, method, UnitRegistry::noUnit(), 0);
        v->minTimeStep() = v->maxTimeStep() = v->preferedTimeStep() = dt;
        v->setInitialValue(State(initial));
        return *v;
    }
};

struct ClosedForm {
    const char* method;
    const char* function;
    double initial;
    double (*exact)(double t, double dt);
    /// The global error at t = 2 is below bound * dt^order; 0: exact up to rounding.
    int order;
    double bound;
};

double decay(double t, double) { return std::exp(-t / 2); }
double square(double t, double) { return t * t; }
// Euler sums of 2t over steps of dt: at the start or at the end of each step.
double squareLeftSum(double t, double dt) { return t * t - t * dt; }
double squareRightSum(double t, double dt) { return t * t + t * dt; }

// For y' = -y/2 the bounds are t |lambda|^(p+1) with t = 2 and lambda = -1/2, at least twice the
// leading error term of each method. Heun's and the Runge-Kutta method start each step from the
// rate last evaluated in the step before, at the predicted rather than the final state; that
// costs the Runge-Kutta method one order (its k1 is off by O(dt^3)).
const ClosedForm closedForms[] = {
    {"ForwardEuler", "test.halfDecay", 1, decay, 1, 2 * 0.25},
    {"BackwardEuler", "test.halfDecay", 1, decay, 1, 2 * 0.25},
    {"explicitConvergence", "test.halfDecay", 1, decay, 1, 2 * 0.25},
    {"Heuns", "test.halfDecay", 1, decay, 2, 2 * 0.125},
    {"RungeKutta4", "test.halfDecay", 1, decay, 3, 2 * 0.0625},
    {"default", "test.halfDecay", 1, decay, 3, 2 * 0.0625},
    {"ForwardEuler", "test.twiceTime", 0, squareLeftSum, 0, 0},
    {"BackwardEuler", "test.twiceTime", 0, squareRightSum, 0, 0},
    {"explicitConvergence", "test.twiceTime", 0, squareRightSum, 0, 0},
    {"Heuns", "test.twiceTime", 0, square, 0, 0},
    {"RungeKutta4", "test.twiceTime", 0, square, 0, 0},
    {"singleStepSolver", "test.squareOfTime", 0, square, 0, 0},
    {"iterativeSolver", "test.squareOfTime", 0, square, 0, 0},
    {"convergenceSolver", "test.squareOfTime", 0, square, 0, 0},
};

TEST_F(IntegrationLibrary, MethodsMeetClosedFormsToTheirOrder) {
    constexpr Time end = 2;
    for (const ClosedForm& c : closedForms) {
        SCOPED_TRACE(std::string(c.method) + " " + c.function);
        double errors[2];
        for (int halving = 0; halving < 2; ++halving) {
            const Time dt = 0.1 / (1 << halving);
            const std::string name = std::string(c.method) + c.function + std::to_string(halving);
            OstrelVariable& y = variable(name.c_str(), c.function, c.method, c.initial, dt);
            errors[halving] = y.valueAt(end) - c.exact(end, dt);
            EXPECT_EQ(y.getTable().size(), static_cast<std::size_t>(std::lround(end / dt)) + 1);
            if (c.bound == 0)
                EXPECT_NEAR(errors[halving], 0, 1e-12);
            else
                EXPECT_LT(std::abs(errors[halving]), c.bound * std::pow(dt, c.order));
        }
        if (c.bound > 0) {
            const double order = std::log2(errors[0] / errors[1]);
            EXPECT_NEAR(order, c.order, 0.25);
        }
    }
}

TEST_F(IntegrationLibrary, ConvergenceSolverFindsTheFixedPoint) {
    OstrelVariable& y = variable("y", "test.halfwayToSquare", "convergenceSolver");
    for (const Time t : {0.5, 1.0, 2.0}) EXPECT_NEAR(y.valueAt(t), t * t, 1e-3 * t * t) << t;
}

TEST_F(IntegrationLibrary, RungeKuttaSeesThePredictedIntermediateStates) {
    OstrelVariable& y = variable("y", "test.ownValue", "default", 1);
    const double value = y.valueAt(0.1);
    // k1 = 1 at the start; then the predictions 1 + 0.05 k1, 1 + 0.05 k2 and 1 + 0.1 k3.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0], 1);
    EXPECT_DOUBLE_EQ(seen[1], 1.05);
    EXPECT_DOUBLE_EQ(seen[2], 1.0525);
    EXPECT_DOUBLE_EQ(seen[3], 1.10525);
    EXPECT_DOUBLE_EQ(value, 1 + 0.1 * (1 + (1.05 + 1.0525) * 2 + 1.10525) / 6);
    EXPECT_DOUBLE_EQ(y.rateAt(0.1), 1.10525);
    EXPECT_EQ(y.getIntegrationFunction(), "RungeKutta4");
}

TEST_F(IntegrationLibrary, ForwardEulerStoresAPredictedRate) {
    OstrelVariable& y = variable("y", "test.correctedOnce", "Euler");
    y.valueAt(0.1);
    const StateRate stored = y.getTable()[1];
    EXPECT_EQ(y.getIntegrationFunction(), "ForwardEuler");
    // The rate 3 from the start, and the hook's one recomputation from the same rate.
    EXPECT_DOUBLE_EQ(stored.state.value, 0.3);
    EXPECT_FALSE(stored.state.estimate);
    EXPECT_TRUE(stored.rate.estimate);
}

TEST_F(IntegrationLibrary, CorrectionHookRebuildsTheStepFromTheStartRate) {
    OstrelVariable& always = variable("always", "test.correctedAlways", "Heuns");
    always.valueAt(0.3);
    EXPECT_EQ(corrections, 3 * 11);
    EXPECT_EQ(warningCount("postIntegrationCorrection: needing more than 10 iterations"), 3);

    corrections = 0;
    OstrelVariable& once = variable("once", "test.correctedOnce", "Heuns");
    EXPECT_DOUBLE_EQ(once.valueAt(0.3), 0.9);
    EXPECT_EQ(corrections, 3);
    EXPECT_EQ(warningCount("postIntegrationCorrection"), 3);

    // The hook stores 5 as the rate at the start of each step: y grows by 5 dt a step.
    OstrelVariable& changed = variable("changed", "test.rateChanged", "RungeKutta4");
    EXPECT_NEAR(changed.valueAt(0.3), 1.5, 1e-12);
}

TEST_F(IntegrationLibrary, RateIterationStopsWhenTheRateHolds) {
    OstrelVariable& y = variable("y", "test.correctedOnce", "explicitConvergence");
    y.valueAt(0.1);
    // The first rate, then two evaluations: the first differs from the unknown rate at the end.
    EXPECT_EQ(calls, 3);
    y.valueAt(0.2);
    // The end rate, extrapolated from two equal rates, holds at once.
    EXPECT_EQ(calls, 4);

    calls = 0;
    OstrelVariable& zero = variable("zero", "test.zeroRate", "explicitConvergence");
    zero.valueAt(0.1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(warningCount("ConvergenceSolver"), 0);
}

TEST_F(IntegrationLibrary, ValueIterationGivesUpAfterTenEvaluations) {
    OstrelVariable& y = variable("y", "test.alternating", "convergenceSolver");
    y.valueAt(0.1);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(warningCount("ConvergenceSolver: needing more than 10 iterations, continuing with "
                           "less precise results for y"),
              1);
}

TEST_F(IntegrationLibrary, MethodsRefuseWhatTheyCannotDo) {
    struct Case {
        const char* method;
        bool point;
        const char* function;
        const char* error;
    };
    const Case cases[] = {
        {"BackwardEuler", true, "test.twiceTime",
         "IntegrationBase:: integrate (OstrelPoint) is not implemented, please provide "
         "implementation for BackwardEuler or use different integration method for /origin/p0"},
        {"explicitConvergence", true, "test.twiceTime", "integrate (OstrelPoint) is not"},
        {"HeunsII", true, "test.twiceTime", "integrate (OstrelPoint) is not"},
        {"iterativeSolver", true, "test.twiceTime",
         "BaseSolver:: base class, please implement integrate (OstrelPoint) for the derived "
         "class"},
        {"HeunsII", false, "test.twiceTime",
         "HeunsII: heunsII is used but is known to cause oscillations. Use a different method "
         "for /origin/v4"},
        {"iterativeSolver", false, "test.ownRate",
         "BaseSolver::predictRate: Rates are not calculated by the solvers. Use different method "
         "for /origin/v5"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        if (c.point) {
            auto* p =
                new OstrelPoint(Name("p" + std::to_string(i++)), origin(), c.function, c.method, 0);
            EXPECT_ERROR(p->positionAt(1), c.error);
        } else {
            OstrelVariable& v = variable(("v" + std::to_string(i++)).c_str(), c.function, c.method);
            EXPECT_ERROR(v.valueAt(1), c.error);
        }
    }
}

// Tests may register methods of their own, so only these names are checked.
TEST_F(IntegrationLibrary, RegisteredNamesMakeTheirClasses) {
    const std::pair<const char*, const char*> expected[] = {
        {"default", "RungeKutta4"},
        {"Euler", "ForwardEuler"},
        {"ForwardEuler", "ForwardEuler"},
        {"BackwardEuler", "BackwardEuler"},
        {"Heuns", "Heuns"},
        {"HeunsII", "HeunsII"},
        {"RungeKutta4", "RungeKutta4"},
        {"explicitConvergence", "explicitConvergence"},
        {"iterativeSolver", "iterativeSolver"},
        {"convergenceSolver", "convergenceSolver"},
        {"singleStepSolver", "singleStepSolver"}};
    const auto& registry = BaseClassesMap::getIntegrationClasses();
    for (const auto& [name, made] : expected) {
        const auto found = registry.find(name);
        ASSERT_NE(found, registry.end()) << name;
        EXPECT_EQ(found->second()->getName(), made) << name;
    }
}

// Two variables that each ask the other: x' = -y, y' = x. Each step of the one that is asked
// first sees the other only through predictions; the other's entries then rest on them and are
// computed again when it is asked itself.
TEST_F(IntegrationLibrary, VariablesThatDependOnEachOther) {
    double errors[2];
    for (int halving = 0; halving < 2; ++halving) {
        const Time dt = 0.1 / (1 << halving);
        auto* holder = new OstrelBase(Name("pair" + std::to_string(halving)), origin(),
                                      UnitRegistry::noUnit(), 0);
        auto* x = new OstrelVariable(Name("x"), holder, "test.rotation", "default",
                                     UnitRegistry::noUnit(), 0);
        auto* y = new OstrelVariable(Name("y"), holder, "test.rotation", "default",
                                     UnitRegistry::noUnit(), 0);
        for (OstrelVariable* v : {x, y}) {
            v->minTimeStep() = v->maxTimeStep() = v->preferedTimeStep() = dt;
        }
        x->setInitialValue(State(1));

        const double xEnd = x->valueAt(2);
        bool restsOnPredictions = false;
        for (std::size_t i = 0; i < y->getTable().size(); ++i) {
            restsOnPredictions = restsOnPredictions || y->getTable()[i].state.estimate;
        }
        EXPECT_TRUE(restsOnPredictions);
        const double yEnd = y->valueAt(2);
        for (std::size_t i = 0; i < y->getTable().size(); ++i) {
            EXPECT_FALSE(y->getTable()[i].state.estimate) << y->getTable().time(i);
        }
        for (std::size_t i = 0; i < x->getTable().size(); ++i) {
            EXPECT_FALSE(x->getTable()[i].state.estimate) << x->getTable().time(i);
        }
        EXPECT_TRUE(framework().callingOrder.empty());
        // The pair turns on the unit circle by one radian a day, to second order: the bound is
        // t |lambda|^3 dt^2 with t = 2.
        const double error = std::hypot(xEnd - std::cos(2.0), yEnd - std::sin(2.0));
        EXPECT_LT(error, 2 * dt * dt);
        errors[halving] = error;
    }
    EXPECT_GT(errors[0] / errors[1], 3.4);
}

}  // namespace
}  // namespace ostrel
