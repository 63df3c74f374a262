/*
 * Answers requests for a value by running the model function at the time asked for and scaling the
 * result by the multiplier. The timed get overloads without a position go through valueAt_, which
 * holds one cached pair of time and value. The two searches built on top, rateAt_ and findTime,
 * sample the object through the same get, so they share that cache and overwrite it as they go.
 * Requests for a kind of value that T is not are passed on to OstrelDynamic.
 */
#include "engine/OstrelDerivative.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "engine/OstrelTimeDriven.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The rate is the slope over this interval, around t where the wall time allows (day).
constexpr Time rateInterval = 0.1;

// These overloads let findTime measure a gap between numbers and between positions with the same
// code; for a position it is the straight length between the two points.
double distance(double a, double b) { return std::abs(a - b); }
double distance(const Coordinate& a, const Coordinate& b) { return (a - b).length(); }

// The line that the time search writes before it fails.
void write(std::ostream& out, double value) { out << value; }
void write(std::ostream& out, const Coordinate& value) {
    out << value.x << '\t' << value.y << '\t' << value.z;
}

/// Where the line through the two ends reaches the target.
Time timeOnLine(double a, double b, double target, Time tA, Time tB) {
    // The roles are turned round here: the values are the abscissa and the times the ordinate.
    // With value 6 at time 2 and value 10 at time 0, a target of 8 lies at time 1.
    double tm = 0;
    linearInterpolation(a, b, target, tA, tB, tm);
    return tm;
}
Time timeOnLine(const Coordinate& a, const Coordinate& b, const Coordinate& target, Time tA,
                Time tB) {
    double tm = 0;
    linearInterpolation(a, b, target, tA, tB, tm);
    return tm;
}

}  // namespace

template <class T, bool I>
OstrelDerivative<T, I>::OstrelDerivative(Name name, OstrelBase* parent, std::string_view function,
                                         const Unit& unit, Time startTime, Time endTime)
    : OstrelDynamic(name, parent, function, unit, startTime, endTime) {}

// The cache is not taken from the source, so the copy starts with nothing kept and computes its
// first answer itself. The base copies the number of the model function, not the function object.
template <class T, bool I>
OstrelDerivative<T, I>::OstrelDerivative(OstrelBase* parent, Time t, const OstrelDerivative& source)
    : OstrelDynamic(parent, t, source) {}

template <class T, bool I>
OstrelBase* OstrelDerivative<T, I>::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelDerivative(parent, t, *this);
}

// Inlined into the requests, which do nothing else: nearly every request of a run passes here.
template <class T, bool I>
template <class Value>
[[gnu::always_inline]] inline Value OstrelDerivative<T, I>::valueAt_(Time t) {
    // The condition depends on Value, so it is checked only if some call instantiates this member
    // for bool; the class itself can still be instantiated for bool.
    static_assert(!std::is_same_v<Value, bool>, "a truth value has no model function of its own");
    guardStack();
    // While lastTime_ is NaN the comparison is false and the value is computed. Otherwise a
    // request within timeTolerance of the kept time gets the kept value, not one for exactly t.
    if (std::abs(lastTime_ - t) < timeTolerance) return lastValue_;
    // Counted before rateCalculator(), because making the function may already ask other objects
    // and so add to the count.
    const std::size_t predictions = getPredictorSize();
    // Must come before multiplier(): the child is looked up when the function is made, so on a
    // first request the other order would miss the factor.
    DerivativeBase& function = rateCalculator();
    Value value{};
    function.calculate(t, value);
    if constexpr (I) {
        if (OstrelBase* factor = multiplier()) {
            const double scale = factor->valueAt(t);
            if constexpr (isPosition) {
                value *= State(scale);
            } else {
                value *= scale;
            }
        }
        // A value that rests on another object's estimate is computed again next time.
        if (getPredictorSize() > predictions) return value;
    }
    // Time and value are stored together and only after the computation has finished, with the
    // multiplier already in the value. An early return above leaves the older pair in place, which
    // still belongs together.
    lastTime_ = t;
    lastValue_ = value;
    return value;
}

template <class T, bool I>
void OstrelDerivative<T, I>::get(Time t, double& out) {
    // The explicit instantiations below build this override for each T, so the branch must be
    // chosen at compile time: a plain if would also compile valueAt_ for kinds that cannot be
    // assigned to out.
    if constexpr (isNumber) {
        out = valueAt_(t);
    } else {
        OstrelDynamic::get(t, out);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::get(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        out = valueAt_(t);
    } else {
        OstrelDynamic::get(t, out);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::get(Time t, int& out) {
    if constexpr (std::is_same_v<T, int>) {
        out = valueAt_(t);
    } else {
        OstrelDynamic::get(t, out);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::get(Time t, std::string& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = valueAt_(t);
    } else {
        OstrelDynamic::get(t, out);
    }
}

// Bypasses the cache in both directions, since lastTime_ says nothing of the place: a kept answer
// could belong to another position. The multiplier is asked at the same time and position as the
// function.
template <class T, bool I>
void OstrelDerivative<T, I>::get(Time t, const Coordinate& position, double& out) {
    if constexpr (I) {
        guardStack();
        DerivativeBase& function = rateCalculator();
        function.calculate(t, position, out);
        if (OstrelBase* factor = multiplier()) {
            double scale = 0;
            factor->get(t, position, scale);
            out *= scale;
        }
    } else {
        OstrelDynamic::get(t, position, out);
    }
}

template <class T, bool I>
template <class Value>
Value OstrelDerivative<T, I>::rateAt_(Time t) {
    // Normally centred: t = 5 gives 4.95 to 5.05. Near the start the interval is shifted, not
    // shortened: with start 0 and t = 0.02 it runs from 0 to 0.1.
    const Time t1 = std::max(getStartTime(), t - rateInterval / 2);
    Time t2 = t1 + rateInterval;
    const Time wall = OstrelTimeDriven::getWallTime(t2);
    // Keeps the later sample from passing the wall time where possible. For t = 5 a wall of 5.01
    // gives 4.95 to 5.01, and a wall of 4.9 gives 4.95 to 5. If t is not after t1 either, as at
    // the start time, the full interval stays, because t2 must remain above t1 for the division
    // below.
    if (wall < t2) {
        if (wall > t1) {
            t2 = wall;
        } else if (t > t1) {
            t2 = t;
        }
    }
    Value a{};
    get(t1, a);
    Value b{};
    get(t2, b);
    if constexpr (isPosition) {
        return (b - a) / State(t2 - t1);
    } else {
        return (b - a) / (t2 - t1);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::getRate(Time t, double& out) {
    if constexpr (isNumber) {
        out = rateAt_(t);
    } else {
        OstrelDynamic::getRate(t, out);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::getRate(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        out = rateAt_(t);
    } else {
        OstrelDynamic::getRate(t, out);
    }
}

// Narrows a bracket around the target by repeated linear interpolation. On entry time is the seed,
// on return the answer. The values must run in one direction between the bounds, rising or
// falling; a sample outside the bracket's values ends in an error.
template <class T, bool I>
template <class Value>
void OstrelDerivative<T, I>::findTime(const Value& target, Time& time, Time lower, Time upper) {
    // Bounds that cannot be evaluated are replaced, the lower by the start time and the upper by
    // the seed. The seed has no substitute, so it must be valid, and it is checked before the
    // upper bound may borrow it.
    if (!evaluateTime(lower)) lower = getStartTime();
    if (!evaluateTime(time)) {
        msg::error("OstrelDerivative::getTime: seed outside time boundaries of object");
    }
    if (!evaluateTime(upper)) upper = time;
    if (time < std::min(lower, upper) || time > std::max(lower, upper)) {
        time = (lower + upper) / 2;
    }
    // A holds the lower value, B the upper one.
    Time tA = lower;
    Value a{};
    get(tA, a);
    Time tB = upper;
    Value b{};
    get(tB, b);
    // Orders the ends by value, so that falling functions need no code of their own; tA may then
    // be later than tB. Falling from 10 at time 0 to 2 at time 4 gives A = (4, 2) and B = (0, 10).
    if (a > b) {
        std::swap(tA, tB);
        std::swap(a, b);
    }
    Time tm = time;
    while (true) {
        if (target > b || target < a) {
            std::cout << '\n';
            write(std::cout, target);
            std::cout << ' ';
            write(std::cout, b);
            std::cout << ' ';
            write(std::cout, a);
            msg::error("OstrelDerivative::getTime: target is out of bounds for " + getName());
        }
        Value m{};
        get(tm, m);
        if (m > b || m < a) {
            msg::error("OstrelDerivative::getTime: more than one solution for " + getName());
        }
        const double span = distance(b, a);
        // Turns the remaining error in value into one in time by the mean slope of the bracket: 4
        // days wide, 2 off target and a span of 8 make 1 day. A zero span is tested first, as it
        // would divide by zero.
        if (span == 0 || std::abs(tB - tA) * distance(target, m) / span <= timeTolerance) {
            time = tm;
            return;
        }
        if (m < target) {
            tA = tm;
            a = m;
        } else {
            tB = tm;
            b = m;
        }
        tm = timeOnLine(a, b, target, tA, tB);
        // The bracket is kept even if the interpolated time falls outside it; halving then takes
        // the place of the line.
        if (tm < std::min(tA, tB) || tm > std::max(tA, tB)) tm = (tA + tB) / 2;
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::getTime(double target, Time& t, Time lower, Time upper) {
    if constexpr (isNumber) {
        findTime(target, t, lower, upper);
    } else {
        OstrelDynamic::getTime(target, t, lower, upper);
    }
}

template <class T, bool I>
void OstrelDerivative<T, I>::getTime(const Coordinate& target, Time& t, Time lower, Time upper) {
    if constexpr (isPosition) {
        findTime(target, t, lower, upper);
    } else {
        OstrelDynamic::getTime(target, t, lower, upper);
    }
}

// The member templates are defined in this file and the header declares these instantiations
// extern, so a further kind of value needs a line in both places.
template class OstrelDerivative<double>;
template class OstrelDerivative<int>;
template class OstrelDerivative<bool>;
template class OstrelDerivative<std::string>;
template class OstrelDerivative<Coordinate>;

}  // namespace ostrel
