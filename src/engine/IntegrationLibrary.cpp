// The integration methods: each call of integrate() advances a history by one step.
//
// The rate methods integrate what the model function returns as a rate per day. The solvers take
// it as the value itself at the end of the step; they have no rates and handle variables only.
// While a step runs, the owner answers requests for its own value after its newest entry from
// the step's predictor; the methods steer those answers through the predictor's s2 (p2), t2 and
// mode, which is how the intermediate states of Heun's and the Runge-Kutta method reach the
// model functions.

#include <cmath>
#include <string>

#include "engine/BaseClasses.h"
#include "engine/IntegrationBase.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelTimeDriven.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// The correction hook may ask for this many recomputations of a step in a row.
constexpr int correctionLimit = 11;
/// The convergence loops evaluate at most this often.
constexpr int convergenceLimit = 10;
constexpr double rateTolerance = 1e-5;   // relative
constexpr double valueTolerance = 1e-3;  // relative
/// Stands in for an iterate of exactly 0 in the relative change of the value solver.
constexpr double zeroValueDivisor = 1e-4;

StateRate& newer(SimplePredictor& p, const History<StateRate>&) { return p.s1; }
MovingCoordinate& newer(SimplePredictor& p, const History<MovingCoordinate>&) { return p.p1; }
StateRate& extrapolated(SimplePredictor& p, const History<StateRate>&) { return p.s2; }
MovingCoordinate& extrapolated(SimplePredictor& p, const History<MovingCoordinate>&) {
    return p.p2;
}

double speedOf(const History<StateRate>&) { return 0; }
double speedOf(const History<MovingCoordinate>& history) {
    if (!(IntegrationBase::defaultSpatialIntegrationLength() > 0)) return 0;
    return history.newest().rate.length();
}

void checkStored(const StateRate&, OstrelTimeDriven&, Time) {}
void checkStored(const MovingCoordinate& entry, OstrelTimeDriven& owner, Time t) {
    refuseNaNPosition(owner, t, entry.state);
}

/// How the newest entry takes the estimate flags of the entry as formed at the end of a step.
enum class Flags { set, raise };

/// One step of a method: the frame that every method shares. Made at the start of the step, it
/// chooses the step and creates the predictor; it deletes the predictor when it goes.
template <class Entry>
class Step {
public:
    using Rate = typename Entry::Value;

    Step(OstrelTimeDriven& owner, IntegrationBase& method, PredictorSlot& predictor,
         History<Entry>& history, DerivativeBase& function)
        : owner_(owner), predictor_(predictor), history_(history), function_(function) {
        t1 = history.newestTime();
        method.timeStep(t1, t2, dt, speedOf(history));
        predictor_.emplace(history, dt);
    }
    ~Step() { predictor_.reset(); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    SimplePredictor& predictor() { return *predictor_; }
    Entry& newest() { return newer(*predictor_, history_); }
    Entry& atEnd() { return extrapolated(*predictor_, history_); }

    /// The newest stored rate; computed where it stands when it is only an estimate.
    Rate firstRate() {
        if (newest().rate.estimate) {
            const Rate rate = evaluate(t1);
            newest().rate = rate;
            Entry stored = history_.newest();
            stored.rate = rate;
            history_.setNewest(stored);
        }
        return newest().rate;
    }

    /// The model function's result at t, an estimate when it rests on a prediction.
    Rate evaluate(Time t) {
        Rate result{};
        evaluateInto(t, result);
        return result;
    }
    void evaluateInto(Time t, State& result) {
        function_.calculate(t, result.value);
        owner_.keepEstimate(result.estimate);
    }
    void evaluateInto(Time t, Coordinate& result) {
        function_.calculate(t, result);
        owner_.keepEstimate(result.estimate);
    }

    void store(const Entry& entry) {
        checkStored(entry, owner_, t2);
        history_.insert(t2, entry);
    }

    /// While the model function says it changed the stored rates, the new state is rebuilt from
    /// the rate now stored at t1.
    void correct() {
        for (int recomputed = 0; function_.postIntegrationCorrection(history_);) {
            Entry entry = history_.newest();
            entry.state = newest().state + history_[history_.newestIndex() - 1].rate * State(dt);
            checkStored(entry, owner_, t2);
            history_.setNewest(entry);
            if (++recomputed == correctionLimit) {
                msg::warning(
                    "postIntegrationCorrection: needing more than 10 iterations, continuing with "
                    "imprecise results for " +
                    owner_.getName());
                break;
            }
        }
    }

    void scratchEstimate() {
        bool scratch = false;
        owner_.keepEstimate(scratch);
    }

    /// The flags of the newest entry become those of the entry as formed.
    void setFlags(const Entry& formed) {
        Entry entry = history_.newest();
        entry.state.estimate = formed.state.estimate;
        entry.rate.estimate = formed.rate.estimate;
        history_.setNewest(entry);
    }
    /// The flags of the newest entry are raised where those of the entry as formed are.
    void raiseFlags(const Entry& formed) {
        Entry entry = history_.newest();
        entry.state.estimate = entry.state.estimate || formed.state.estimate;
        entry.rate.estimate = entry.rate.estimate || formed.rate.estimate;
        history_.setNewest(entry);
    }

    /// Objects locked on the owner learn whether the new entry rests on a prediction.
    void finalEvaluation(const Entry& formed) {
        if (formed.state.estimate || owner_.numberOfDependents() == 0) return;
        evaluate(t2);
    }

    /// The end of a rate method's step: the entry is stored and corrected, the flags follow the
    /// entry as formed, and the objects locked on the owner are told.
    void finish(const Entry& formed, Flags flags) {
        store(formed);
        correct();
        scratchEstimate();
        if (flags == Flags::set) {
            setFlags(formed);
        } else {
            raiseFlags(formed);
        }
        finalEvaluation(formed);
    }

    Time t1 = 0;
    Time t2 = 0;
    Time dt = 0;

private:
    OstrelTimeDriven& owner_;
    PredictorSlot& predictor_;
    History<Entry>& history_;
    DerivativeBase& function_;
};

/// Rescales a slope to the mean speed of the evaluations, so that a turning point keeps its
/// speed.
Coordinate atSpeed(Coordinate slope, State speed) {
    slope.setLength(speed);
    return slope;
}

State lengthOf(const Coordinate& c) { return {c.length(), c.estimate}; }

/// Explicit Euler: y2 = y1 + r1 dt. The rate stored at t2 is only extrapolated, so the next step
/// computes its own.
class ForwardEuler final : public IntegrationBase {
public:
    ~ForwardEuler() override {
        // The statistics are kept for a check that no step fills in yet.
        if (steps_ <= minimumSteps) return;
        if (largest_ < 100 * smallest_) {
            msg::warning("ForwardEuler: results may not be accurate for " + name_);
        }
        if (largest_ > 1e8 * smallest_) {
            msg::warning("ForwardEuler: you could probably use a lager (minimum) time step for " +
                         name_);
        }
    }
    std::string getName() const override { return "ForwardEuler"; }

    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        name_ = owner_->getName();
        integrateEither(history, function);
    }
    void integrate(History<MovingCoordinate>& history, DerivativeBase& function) override {
        integrateEither(history, function);
    }

private:
    static constexpr unsigned minimumSteps = 20;

    template <class Entry>
    void integrateEither(History<Entry>& history, DerivativeBase& function) {
        Step<Entry> step(*owner_, *this, predictor_, history, function);
        const auto r1 = step.firstRate();
        Entry formed = step.newest();
        formed.state = step.newest().state + r1 * State(step.dt);
        predictRate(step.t2, formed.rate);
        step.finish(formed, Flags::set);
    }

    std::string name_;
    unsigned steps_ = 0;
    double smallest_ = 0;
    double largest_ = 0;
};

/// Implicit Euler with a predicted end state: y2 = y1 + r2 dt, r2 evaluated at t2 while the
/// owner's value there is predicted as y1 + (t2 - t1) r1.
class BackwardEuler final : public IntegrationBase {
public:
    std::string getName() const override { return "BackwardEuler"; }

    using IntegrationBase::integrate;

    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        step.firstRate();
        const State r2 = step.evaluate(step.t2);
        const StateRate formed{step.newest().state + r2 * State(step.dt), r2};
        step.finish(formed, Flags::set);
    }
};

/// Heun's method: the mean of the rates at both ends of the step, the end rate evaluated at the
/// Euler prediction. The end rate is stored and starts the next step.
class Heuns final : public IntegrationBase {
public:
    std::string getName() const override { return "Heuns"; }

    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        const State r1 = step.firstRate();
        const State r2 = endRate(step);
        const StateRate formed{step.newest().state + ((r1 + r2) * State(step.dt)) / State(2), r2};
        step.finish(formed, Flags::raise);
    }

    void integrate(History<MovingCoordinate>& history, DerivativeBase& function) override {
        Step<MovingCoordinate> step(*owner_, *this, predictor_, history, function);
        const Coordinate u1 = step.firstRate();
        const Coordinate u2 = endRate(step);
        const State speed = (lengthOf(u1) + lengthOf(u2)) / State(2);
        const Coordinate slope = atSpeed((u1 + u2) * State(step.dt) / State(2), speed);
        const MovingCoordinate formed{step.newest().state + slope * State(step.dt), u2};
        step.finish(formed, Flags::raise);
    }

private:
    template <class Entry>
    static typename Entry::Value endRate(Step<Entry>& step) {
        const auto r2 = step.evaluate(step.t2);
        step.atEnd().rate = r2;
        step.predictor().t2 = step.t2;
        return r2;
    }
};

/// Known to make results oscillate; refused.
class HeunsII final : public IntegrationBase {
public:
    std::string getName() const override { return "HeunsII"; }

    using IntegrationBase::integrate;

    void integrate(History<StateRate>&, DerivativeBase&) override {
        msg::error(
            "HeunsII: heunsII is used but is known to cause oscillations. Use a different method "
            "for " +
            owner_->getPath());
    }
};

/// The classical fourth-order Runge-Kutta method. The first slope is the rate stored at t1,
/// which is the previous step's last slope (evaluated at a predicted, not the final, state):
/// kept on purpose.
class RungeKutta4 final : public IntegrationBase {
public:
    std::string getName() const override { return "RungeKutta4"; }

    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        SimplePredictor& p = step.predictor();
        const Time half = step.t1 + 0.5 * step.dt;
        const State k1 = step.firstRate();
        const State k2 = step.evaluate(half);
        p.s2.rate = k2;
        p.mode = 2;
        const State k3 = step.evaluate(half);
        p.s2.rate = k3;
        const State k4 = step.evaluate(step.t2);
        p.s2.rate = k4;
        p.t2 = step.t2;
        const State slope = (k1 + (k2 + k3) * State(2) + k4) / State(6);
        const StateRate formed{step.newest().state + slope * State(step.dt), k4};
        step.finish(formed, Flags::raise);
    }

    void integrate(History<MovingCoordinate>& history, DerivativeBase& function) override {
        Step<MovingCoordinate> step(*owner_, *this, predictor_, history, function);
        SimplePredictor& p = step.predictor();
        const Time half = step.t1 + 0.5 * step.dt;
        const Coordinate k1 = step.firstRate();
        const Coordinate k2 = step.evaluate(half);
        p.p2.rate = k2;
        // The running step is reported to end half way until the last slope is known.
        p.t2 = half;
        p.mode = 2;
        const Coordinate k3 = step.evaluate(half);
        p.p2.rate = k3;
        const Coordinate k4 = step.evaluate(step.t2);
        p.p2.rate = k4;
        p.t2 = step.t2;
        const State speed =
            (lengthOf(k1) + State(2) * (lengthOf(k2) + lengthOf(k3)) + lengthOf(k4)) / State(6);
        const Coordinate slope = atSpeed((k1 + (k2 + k3) * State(2) + k4) / State(6), speed);
        const MovingCoordinate formed{step.newest().state + slope * State(step.dt), k4};
        step.finish(formed, Flags::raise);
    }
};

/// Implicit Euler whose end rate is iterated: r = f(t2, y1 + r dt) until r changes by at most
/// a relative 1e-5.
class ConvergenceSolverRates final : public IntegrationBase {
public:
    std::string getName() const override { return "explicitConvergence"; }

    using IntegrationBase::integrate;

    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        step.firstRate();
        SimplePredictor& p = step.predictor();
        StateRate formed = p.s2;
        int evaluations = 0;
        while (evaluations < convergenceLimit) {
            ++evaluations;
            formed.rate.estimate = false;
            function.calculate(step.t2, formed.rate.value);
            const double r = formed.rate.value;
            const double change = r == 0 ? 0 : std::abs((r - p.s2.rate.value) / r);
            owner_->keepEstimate(formed.rate.estimate);
            formed.state = p.s1.state + formed.rate * State(step.dt);
            p.s2.rate.value = r;
            p.mode = 2;
            if (change <= rateTolerance) break;
        }
        if (evaluations == convergenceLimit) warnConvergence(owner_->getName());
        step.store(formed);
        step.correct();
        step.setFlags(formed);
        step.finalEvaluation(formed);
        step.scratchEstimate();
    }

    static void warnConvergence(const std::string& name) {
        // Appended in turn: a literal put before a temporary text made GCC 12 warn of a copy
        // out of bounds that cannot happen, in the build optimised by a profile.
        std::string text = "ConvergenceSolver: needing more than ";
        text += convertToString(convergenceLimit);
        text += " iterations, continuing with less precise results for ";
        text += name;
        msg::warning(text);
    }
};

/// The base of the solvers: their model function gives the value at the end of the step.
/// Values inside the step lie on the line from the newest value to the current iterate.
class BaseSolver : public IntegrationBase {
public:
    std::string getName() const override { return "baseSolver"; }

    void predict(Time t, State& out) override {
        const SimplePredictor& p = *predictor_;
        linearInterpolation(p.t1, p.t2, t, p.s1.state, p.s2.state, out);
        keepSign(p.s0.state.value, p.s1.state.value, out);
        out.estimate = true;
    }
    void predict(Time t, Coordinate& out) override {
        const SimplePredictor& p = *predictor_;
        linearInterpolation(p.t1, p.t2, t, p.p1.state, p.p2.state, out, false);
        out.estimate = true;
    }
    void predictRate(Time, State&) override { failOnRate(); }
    void predictRate(Time, Coordinate&) override { failOnRate(); }

    void integrate(History<StateRate>&, DerivativeBase&) override {
        msg::error(
            "BaseSolver:: base class, please implement integrate (OstrelVariable) for the "
            "derived class");
    }
    void integrate(History<MovingCoordinate>&, DerivativeBase&) override {
        msg::error(
            "BaseSolver:: base class, please implement integrate (OstrelPoint) for the derived "
            "class");
    }

private:
    [[noreturn]] void failOnRate() const {
        msg::error(
            "BaseSolver::predictRate: Rates are not calculated by the solvers. Use different "
            "method for " +
            owner_->getPath());
    }
};

/// One evaluation, taken as the value at the end of the step.
class SingleStepSolver final : public BaseSolver {
public:
    std::string getName() const override { return "singleStepSolver"; }

    using BaseSolver::integrate;
    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        StateRate formed;
        step.evaluateInto(step.t2, formed.state);
        formed.rate = State(0);
        step.store(formed);
    }
};

/// One evaluation, during which the owner's own value is the iterate being written and no
/// dependency locks are taken.
class IterativeSolver final : public BaseSolver {
public:
    std::string getName() const override { return "iterativeSolver"; }

    void predict(Time, State& out) override {
        out = predictor_->s2.state;
        out.estimate = true;
    }
    using BaseSolver::predict;

    using BaseSolver::integrate;
    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        StateRate& end = step.predictor().s2;
        OstrelTimeDriven::ignoreLocks(true);
        function.calculate(step.t2, end.state.value);
        OstrelTimeDriven::ignoreLocks(false);
        owner_->keepEstimate(end.state.estimate);
        end.rate = State(0);
        step.store(end);
    }
};

/// Fixed-point iteration of the value at the end of the step, until it changes by at most a
/// relative 0.001.
class ConvergenceSolver final : public BaseSolver {
public:
    std::string getName() const override { return "convergenceSolver"; }

    using BaseSolver::integrate;
    void integrate(History<StateRate>& history, DerivativeBase& function) override {
        Step<StateRate> step(*owner_, *this, predictor_, history, function);
        SimplePredictor& p = step.predictor();
        StateRate formed = p.s2;
        int evaluations = 0;
        while (evaluations < convergenceLimit) {
            ++evaluations;
            function.calculate(step.t2, formed.state.value);
            const double v = formed.state.value;
            const double change =
                std::abs((v - p.s2.state.value) / (v == 0 ? zeroValueDivisor : v));
            p.s2.state.value = v;
            owner_->keepEstimate(formed.state.estimate);
            if (change <= valueTolerance) break;
        }
        if (evaluations == convergenceLimit) {
            ConvergenceSolverRates::warnConvergence(owner_->getName());
        }
        formed.rate = State(0);
        step.store(formed);
        step.finalEvaluation(formed);
    }
};

const AutoRegister registered{
    {"default", newInstantiation<RungeKutta4>},
    {"Euler", newInstantiation<ForwardEuler>},
    {"ForwardEuler", newInstantiation<ForwardEuler>},
    {"BackwardEuler", newInstantiation<BackwardEuler>},
    {"Heuns", newInstantiation<Heuns>},
    {"HeunsII", newInstantiation<HeunsII>},
    {"RungeKutta4", newInstantiation<RungeKutta4>},
    {"explicitConvergence", newInstantiation<ConvergenceSolverRates>},
    {"iterativeSolver", newInstantiation<IterativeSolver>},
    {"convergenceSolver", newInstantiation<ConvergenceSolver>},
    {"singleStepSolver", newInstantiation<SingleStepSolver>},
};

}  // namespace
}  // namespace ostrel
