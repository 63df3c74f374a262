/*
 * Answers requests for an integrated quantity and its rate out of a table of computed rows,
 * extending that table by integration when a request lies beyond it. A request that arrives while
 * the object is itself being evaluated must not start another integration, so it is answered from
 * stored rows or a prediction. Answers that are guesses carry an estimate flag, and nearly all of
 * them also enter the object in the predictor list. The table holds unscaled numbers; the
 * multiplier is applied only as a result leaves.
 */
#include "engine/OstrelVariable.h"

#include <cmath>

#include "tools/Interpolation.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// getTime() stops when its bracket is this narrow (day).
constexpr Time narrowBracket = 3 * timeTolerance;

}  // namespace

OstrelVariable::OstrelVariable(Name name, OstrelBase* parent, std::string_view function,
                               std::string_view integrationFunction, const Unit& unit,
                               Time startTime, Time endTime)
    : OstrelTimeDriven(name, parent, function, unit, startTime, endTime) {
    setIntegrationFunction(integrationFunction);
    // The newest row is read elsewhere without a test for an empty table, so one row has to exist
    // from the start.
    history_.insert(startTime, StateRate{});
}

OstrelVariable::OstrelVariable(OstrelBase* parent, Time t, const OstrelVariable& source)
    : OstrelTimeDriven(parent, t, source) {
    // Only the oldest row of the source is taken over, and it is entered under the new start time
    // t.
    history_.insert(t, source.history_[0]);
    setIntegrationFunction(source.getIntegrationFunction());
}

OstrelBase* OstrelVariable::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelVariable(parent, t, *this);
}

State OstrelVariable::valueWhileBusy(Time t) {
    State s;
    // A time less than timeTolerance past the newest row still counts as covered by the table.
    if (history_.newestTime() + timeTolerance > t) {
        s = interpolate(t, history_).state;
        if (s.estimate) addToPredictorList(this);
    } else if (evaluationState_ == -1) {
        // During the first rate computation the stored value is returned with its own estimate
        // flag, and nothing is added to the predictor list here.
        s = history_.newest().state;
    } else if (!integrationMethod().hasStep()) {
        // Asked while its model function is being made, before any step: the newest value.
        s = history_.newest().state;
        s.estimate = true;
        addToPredictorList(this);
    } else {
        addToPredictorList(this);
        integrationMethod().predict(t, s);
    }
    // A warning for this one name whenever it is asked while busy: kept on purpose.
    static const Name warnedName("carbonAvailableForGrowth");
    if (name() == warnedName) msg::warning("predictingstate");
    return s;
}

State OstrelVariable::valueWhenIdle(Time t) {
    integrate_(t, history_);
    if (history_.newestTime() + timeTolerance > t) return interpolate(t, history_).state;
    // Held back by the wall time: continue the line through the two newest values.
    State s = history_.newest().state;
    // With one or two rows the newest value is simply held. With more, values 2 at day 1 and 1 at
    // day 2 give -1 at day 4; that changes sign, so 0 is returned instead.
    const std::size_t n = history_.size();
    if (n > 2) {
        const State older = history_[n - 2].state;
        const State newer = history_[n - 1].state;
        linearInterpolation(history_.time(n - 2), history_.time(n - 1), t, older, newer, s);
        if (older.value * newer.value > 0 && s.value * newer.value < 0) s.value = 0;
    }
    s.estimate = true;
    addToPredictorList(this);
    return s;
}

State OstrelVariable::scaled(Time t, State value) {
    // The factor is evaluated at the same t, and only the number is scaled: the estimate flag of
    // the factor is not carried over.
    if (OstrelBase* factor = multiplier()) value.value *= factor->valueAt(t);
    return value;
}

void OstrelVariable::get(Time t, double& out) {
    const State s = evaluationState_ != 0 ? valueWhileBusy(t) : valueWhenIdle(t);
    out = scaled(t, s).value;
}

State OstrelVariable::rateWhileBusy(Time t) {
    State r;
    if (t - history_.newestTime() < timeTolerance) {
        r = interpolate(t, history_).rate;
        if (r.estimate) addToPredictorList(this);
    } else if (evaluationState_ == -1) {
        msg::warning("OstrelVariable::getRate: estimating initial rate for " + getName() +
                         ". This maybe a poor estimate",
                     1);
        // No rate exists yet at this point, so zero is handed out, marked as an estimate.
        r = State(0, true);
        addToPredictorList(this);
    } else if (!integrationMethod().hasStep()) {
        r = history_.newest().rate;
        r.estimate = true;
        addToPredictorList(this);
    } else {
        addToPredictorList(this);
        integrationMethod().predictRate(t, r);
    }
    return r;
}

State OstrelVariable::rateWhenIdle(Time t) {
    integrate_(t, history_);
    // A single row with an estimated rate means that no step has been completed. Integrating one
    // timeGrid further may supply a firm rate.
    if (history_.size() == 1 && history_.newest().rate.estimate) {
        integrate_(t + timeGrid, history_);
        if (history_.size() == 1 && history_.newest().rate.estimate) {
            // No step can be taken: compute the first rate where it stands.
            DerivativeBase& function = rateCalculator();
            State r;
            {
                const CallingOrderEntry entry(this);
                // The state -1 makes requests that come back to this object during calculate()
                // take the busy branches, instead of entering this function again. It returns to 0
                // once the rate and its flag are known.
                evaluationState_ = -1;
                double rate = 0;
                function.calculate(t, rate);
                r.value = rate;
                keepEstimate(r.estimate);
                evaluationState_ = 0;
            }
            StateRate first = history_.newest();
            first.rate = r;
            // Stored in the row, so that a firm rate is not computed again at the next request.
            history_.setNewest(first);
            return r;
        }
    }
    if (t <= history_.newestTime() + timeTolerance) {
        State r = interpolate(t, history_).rate;
        const std::size_t n = history_.size();
        // The newest row may still have a provisional rate, which marks everything interpolated
        // towards it. With rows at days 3 and 4, a firm rate at 3 and a firm state at 4, the rate
        // at 3.5 is therefore passed on as firm.
        if (r.estimate && n > 1 && t > history_.time(n - 2) && !history_[n - 2].rate.estimate &&
            !history_[n - 1].state.estimate) {
            r.estimate = false;
        }
        return r;
    }
    State r = history_.newest().rate;
    r.estimate = true;
    addToPredictorList(this);
    return r;
}

void OstrelVariable::getRate(Time t, double& out) {
    const State r = evaluationState_ != 0 ? rateWhileBusy(t) : rateWhenIdle(t);
    out = scaled(t, r).value;
}

std::size_t OstrelVariable::startEntry() {
    std::size_t i = history_.lowerBound(getStartTime());
    if (i == history_.size() || history_.time(i) != getStartTime()) {
        history_.insert(getStartTime(), StateRate{});
        i = history_.lowerBound(getStartTime());
    }
    return i;
}

void OstrelVariable::setInitialValue(const State& value) {
    if (value.estimate) msg::error("Initial value should not be an estimate");
    if (history_.size() >= 2) {
        msg::warning(
            "OstrelVariable::setInitialValue: ignoring initial value setting, as the table "
            "already contains data");
        return;
    }
    // The rate is reset to an estimated zero, so a rate given through setInitialRate() must be set
    // after the value.
    history_.set(startEntry(), StateRate{value, State(0, true)});
}

void OstrelVariable::setInitialRate(const State& rate) {
    const std::size_t i = startEntry();
    StateRate entry = history_[i];
    entry.rate = rate;
    history_.set(i, entry);
    if (history_.size() != 1) {
        msg::error(
            "OstrelVariable::setInitialValue: Can't change the initial value after simulation "
            "has already started");
    }
}

Time OstrelVariable::lastTimeStep() {
    const std::size_t n = history_.size();
    if (n <= 1) return preferedTimeStep();
    return history_.time(n - 1) - history_.time(n - 2);
}

void OstrelVariable::collectGarbage(Time t) { collectGarbage_(t, history_); }

void OstrelVariable::getTime(double y, Time& time, Time lo, Time hi) {
    // The search may go back as far as the start time, so it needs the early rows that collection
    // can remove.
    if (garbageCollectionIsOn()) {
        msg::error(
            "OstrelVariable::getTime: historical data needed but garbage collection is on. "
            "Please turn it off for " +
            getName());
    }
    if (!evaluateTime(lo)) lo = getStartTime();
    if (!evaluateTime(time)) {
        msg::error("OstrelVariable::getTime: seed outside time boundaries of object");
    }
    if (!evaluateTime(hi)) hi = time;
    const double ya = valueAt(lo);
    const double yb = valueAt(hi);
    Time tL = lo, tH = hi;
    double yL = ya, yH = yb;
    if (ya <= yb) {
        if (yL > y) {
            tL = getStartTime();
            yL = valueAt(tL);
            if (yL > y) msg::error("OstrelVariable::getTime: value below minimum.");
        }
    } else {
        // tL and tH are named for the lower and higher value, not for earlier and later. A curve
        // falling from 10 at day 2 to 4 at day 6 gives tL = 6 and tH = 2, and a target of 7 is
        // first tried at day 4.
        tL = hi;
        yL = yb;
        tH = lo;
        yH = ya;
        if (y > yH) {
            tH = getStartTime();
            yH = valueAt(tH);
        }
    }
    const auto lineTime = [&] {
        // Equal end values give no slope to invert, so the middle is taken.
        if (yL == yH) return (tL + tH) / 2;
        double tx = 0;
        linearInterpolation(yL, yH, y, tL, tH, tx);
        return tx;
    };
    Time tx = lineTime();
    while (true) {
        if (y > yH || y < yL) {
            msg::error("OstrelVariable::getTime: target is out of bounds for " + getPath());
        }
        if (std::abs(tH - tL) <= narrowBracket) {
            time = (tL + tH) / 2;
            return;
        }
        const double yx = valueAt(tx);
        // A value outside those at the two ends shows that the curve turns within the bracket.
        if (yx > yH || yx < yL) {
            msg::error("OstrelVariable::getTime: more than one solution for " + getPath());
        }
        // Turns the remaining miss in value into a time, using the mean slope of the bracket: 4
        // days wide over 6 units, a miss of 0.06 is 0.04 day.
        const double d = (tH - tL) * (y - yx) / (yH - yL);
        if (std::abs(d) <= timeTolerance) {
            time = tx;
            return;
        }
        // The end on the same side of the target is replaced, which keeps y between yL and yH.
        if (yx > y) {
            tH = tx;
            yH = yx;
        } else {
            tL = tx;
            yL = yx;
        }
        tx = lineTime();
        // Should the computed time fall outside the bracket, halving it still makes progress.
        if (tx < std::min(tL, tH) || tx > std::max(tL, tH)) tx = (tL + tH) / 2;
    }
}

}  // namespace ostrel
