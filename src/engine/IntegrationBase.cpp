/*
 * Supplies what integration methods build on: the choice of the next time step, the extrapolation
 * beyond the newest stored entry, and the lending of the predictor objects that hold it. A
 * predictor is filled from the two newest entries of a history and a step length; while it is
 * held, predict() and predictRate() answer from it and flag their results as estimates. The
 * predictor pool and the spatial length are shared by the whole process, whereas the limits on a
 * step come from the owner, so initiate() has to run before timeStep().
 */
#include "engine/IntegrationBase.h"

#include <cmath>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelTimeDriven.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// Copies the two newest entries, clearing a stale estimate flag on the older rate: it rests on
/// a value that has since been integrated.
template <class Value>
void takeNewest(History<Value>& history, Time& t0, Time& t1, Value& v0, Value& v1,
                const char* fixWarning) {
    // The history must hold at least one entry, since the newest index is size minus one.
    const std::size_t newest = history.newestIndex();
    v1 = history[newest];
    t1 = history.time(newest);
    if (history.size() > 1) {
        v0 = history[newest - 1];
        t0 = history.time(newest - 1);
        if (v0.rate.estimate && !v1.state.estimate) {
            msg::warning(fixWarning);
            v0.rate.estimate = false;
            // Entries are read by value, so the cleared flag has to be written back for the
            // history to keep it.
            Value older = history[newest - 1];
            older.rate.estimate = false;
            history.set(newest - 1, older);
        }
    } else {
        // With a single entry both ends coincide; predictRate() recognises this by t0 == t1.
        v0 = v1;
        t0 = t1;
    }
}

/// Predictors of finished steps, ready for the next.
struct PredictorPool {
    std::vector<std::unique_ptr<SimplePredictor>> spare;
    // Owns the predictors in use; slots hold plain pointers, which stay valid when this vector
    // moves its elements.
    std::vector<std::unique_ptr<SimplePredictor>> lent;
};

ProcessState<PredictorPool> pool;

}  // namespace

// A new predictor is made only when no spare is left, so the pool grows to the largest number lent
// at once. The one handed out still holds the values of its last use.
SimplePredictor* PredictorSlot::take() {
    PredictorPool& predictors = *pool;
    if (predictors.spare.empty()) {
        predictors.spare.push_back(std::make_unique<SimplePredictor>());
        predictors.lent.reserve(predictors.lent.size() + 1);
    }
    predictors.lent.push_back(std::move(predictors.spare.back()));
    predictors.spare.pop_back();
    return predictors.lent.back().get();
}

void PredictorSlot::reset() {
    if (!predictor_) return;
    PredictorPool& predictors = *pool;
    // Steps end in the reverse order of their start, so this is nearly always the last one.
    for (std::size_t i = predictors.lent.size(); i-- > 0;) {
        if (predictors.lent[i].get() != predictor_) continue;
        predictors.spare.push_back(std::move(predictors.lent[i]));
        predictors.lent.erase(predictors.lent.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Makes a second reset harmless.
    predictor_ = nullptr;
}

// With two entries, the line through them is extended to t2. For states 10 and 12 and rates 2 and
// 3 at times 0 and 1, dt = 1 gives rate 4 and state 14 + (4 - 3) / 2 = 14.5. With one entry, s2
// stays equal to s1.
SimplePredictor::SimplePredictor(History<StateRate>& history, Time dt) {
    takeNewest(history, t0, t1, s0, s1, "SimplePredictor:: fixing estimate in s0");
    t2 = t1 + dt;
    s2 = s1;
    if (history.size() > 1) {
        linearInterpolation(t0, t1, t2, s0.rate, s1.rate, s2.rate);
        linearInterpolation(t0, t1, t2, s0.state, s1.state, s2.state);
        // Half the difference of the rates, not multiplied by the step: kept on purpose.
        s2.state += (s2.rate - s1.rate) / 2.0;
    }
}

// As for variables, but the extrapolated position gets no correction from the rates.
SimplePredictor::SimplePredictor(History<MovingCoordinate>& history, Time dt) {
    takeNewest(history, t0, t1, p0, p1, "SimplePredictor:: fixing estimate in p0");
    t2 = t1 + dt;
    p2 = p1;
    if (history.size() > 1) {
        linearInterpolation(t0, t1, t2, p0.rate, p1.rate, p2.rate, true);
        linearInterpolation(t0, t1, t2, p0.state, p1.state, p2.state, false);
    }
}

// Goes in a straight line from the newest stored state, never from s2. In mode 1 with state 10,
// rate 3 and t1 = 1, a request for t = 1.5 gives 11.5; other modes use the extrapolated rate at t2
// instead.
void IntegrationBase::predict(Time t, State& out) {
    const SimplePredictor& p = *predictor_;
    const State rate = p.mode == 1 ? p.s1.rate : p.s2.rate;
    out = p.s1.state + rate * State(t - p.t1);
    out.estimate = true;
}

void IntegrationBase::predict(Time t, Coordinate& out) {
    const SimplePredictor& p = *predictor_;
    const Coordinate& rate = p.mode == 1 ? p.p1.rate : p.p2.rate;
    out = p.p1.state + rate * State(t - p.t1);
    out.estimate = true;
}

// Mode 1 extends the line through the two stored rates; other modes interpolate between the newest
// rate and the extrapolated one at t2.
void IntegrationBase::predictRate(Time t, State& out) {
    const SimplePredictor& p = *predictor_;
    if (p.mode != 1) {
        linearInterpolation(p.t1, p.t2, t, p.s1.rate, p.s2.rate, out);
    } else if (p.t0 == p.t1) {
        // One entry gives no interval to draw a line through, so its rate is held constant.
        out = p.s1.rate;
    } else {
        linearInterpolation(p.t0, p.t1, t, p.s0.rate, p.s1.rate, out);
        keepSign(p.s0.rate.value, p.s1.rate.value, out);
    }
    out.estimate = true;
}

void IntegrationBase::predictRate(Time t, Coordinate& out) {
    const SimplePredictor& p = *predictor_;
    if (p.mode != 1) {
        linearInterpolation(p.t1, p.t2, t, p.p1.rate, p.p2.rate, out, true);
    } else if (p.t0 == p.t1) {
        out = p.p1.rate;
    } else {
        linearInterpolation(p.t0, p.t1, t, p.p0.rate, p.p1.rate, out, true);
    }
    out.estimate = true;
}

void IntegrationBase::integrate(History<MovingCoordinate>&, DerivativeBase&) {
    msg::error(
        "IntegrationBase:: integrate (OstrelPoint) is not implemented, please provide "
        "implementation for " +
        getName() + " or use different integration method for " + owner_->getPath());
}

void IntegrationBase::integrate(History<StateRate>&, DerivativeBase&) {
    msg::error(
        "IntegrationBase:: integrate (OstrelVariable) is not implemented, please provide "
        "implementation for " +
        getName() + " or use different integration method for " + owner_->getPath());
}

void IntegrationBase::getTimeStepInfo(Time& start, Time& end) const {
    if (predictor_) {
        start = predictor_->t1;
        end = predictor_->t2;
    } else {
        // Both times are -1 when no predictor is held.
        start = -1;
        end = -1;
    }
}

void IntegrationBase::timeStep(Time t, Time& next, Time& dt, double speed) {
    dt = owner_->preferedTimeStep();
    // A positive speed replaces the preferred step by the time taken to cover the spatial length:
    // length 1 at speed 4 gives 0.25.
    if (speed > 0) dt = defaultSpatialIntegrationLength() / speed;
    dt = std::max(dt, owner_->minTimeStep());
    // Applied last, so the maximum wins if the two limits contradict each other.
    dt = std::min(dt, owner_->maxTimeStep());
    requireUsableStep(dt);
    next = t + dt;
    // Ends the step on the last grid point it reaches. On a grid of 0.1, t = 1.03 with dt = 0.25
    // reaches 1.28 and is cut back to 1.2. The tolerance keeps a sum that rounding left just short
    // of a grid point from losing a whole grid step.
    const Time gridPoint = std::floor((next + timeTolerance) / timeGrid) * timeGrid;
    if (gridPoint - t > timeTolerance) {
        next = gridPoint;
        dt = gridPoint - t;
    } else {
        // No grid point lies ahead within the step, so the grid interval is divided into equal
        // parts no longer than dt: 0.03 becomes 0.1 / 4 = 0.025, and four such steps meet the grid
        // again.
        dt = timeGrid / std::ceil(timeGrid / dt);
        next = t + dt;
    }
    next = OstrelTimeDriven::getWallTime(next);
    // The call above may have changed next, so dt is taken from it again.
    dt = next - t;
    if (!(next > t)) {
        msg::error("IntegrationBase::timeStep: a step of " + owner_->getPath() + " from time " +
                   convertToString(t) +
                   " does not advance; the time is too large for the step to be resolved");
    }
}

void IntegrationBase::requireUsableStep(Time dt) const {
    // Written as a negation so that NaN is refused too.
    if (!(dt > 0)) {
        msg::error("IntegrationBase::timeStep: the time step of " + owner_->getPath() + " is " +
                   convertToString(dt) + " day; minTimeStep and maxTimeStep must be positive");
    }
    // Steps this short would each store a time that counts as the one before: the clock would
    // creep on while the history grows without bound.
    if (dt < timeTolerance) {
        msg::error("IntegrationBase::timeStep: the time step of " + owner_->getPath() + " is " +
                   convertToString(dt) + " day, below the time tolerance of " +
                   convertToString(timeTolerance) +
                   " day; minTimeStep and maxTimeStep must be at least that");
    }
}

void IntegrationBase::timeSteppingModule(Time&) {
    msg::error(
        "IntegrateBase::timeSteppingModule: timeSteppingModule not implemented for this "
        "integration method (" +
        getName() +
        "). Make sure preferedTimeStep>minTimeStep or use different integration method for " +
        owner_->getPath());
}

void IntegrationBase::initiate(OstrelTimeDriven* owner, DerivativeBase&) {
    // The first owner is kept; later calls do nothing.
    if (owner_) return;
    owner_ = owner;
    defaultSpatialIntegrationLength();
}

double IntegrationBase::defaultSpatialIntegrationLength() {
    // A reference into the shared state, so the assignments below store the result for all
    // integrations until that state is reset.
    double& length = framework().defaultSpatialIntegrationLength;
    if (length >= 0) return length;
    OstrelBase* const origin = originObject();
    if (!origin) msg::error("IntegrationBase: there is no model tree");
    OstrelBase& controls = origin->getChildren().get(Name("simulationControls"), anyTime);
    OstrelBase& parameters = controls.getChildren().get(Name("integrationParameters"), anyTime);
    if (OstrelBase* setting =
            parameters.getChildren().existing(Name("defaultSpatialIntegrationLength"))) {
        const Unit unit = setting->getUnit();
        if (!(unit.order == UnitRegistry::getUnit(Name("cm")).order)) {
            msg::error(
                "HeunsII: Unit for IntegrationParameters->defaultSpatialIntegrationLength must be "
                "of order length i.e. use cm or mm etc");
        }
        double value = 0;
        setting->get(value);
        // The ratio of the factors converts to cm: 5 mm becomes 0.5.
        length = value * unit.factor / UnitRegistry::getUnit(Name("cm")).factor;
    }
    // Covers both a missing setting, which leaves -1, and one that is zero or negative.
    if (length <= 0) length = 1;
    msg::warning("IntegrationBase:: setting defaultSpatialIntegrationLength to " +
                     convertToString(length) + ".",
                 1);
    return length;
}

}  // namespace ostrel
