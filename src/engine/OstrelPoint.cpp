/*
 * Answers where a moving point is and how fast it moves, by extending a stored history of
 * positions and velocities on demand. A request that arrives while the point is being evaluated
 * gets a stored or predicted value, since integrating again would recurse; any other request first
 * integrates the history up to the time asked for. The position questions getTime and getTangent
 * go the opposite way, from a place to the segment of the history on which it projects. They need
 * the whole path, so they switch off garbage collection, and they do not integrate: they see just
 * what is stored so far.
 */
#include "engine/OstrelPoint.h"

#include <cmath>

#include "engine/Database.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// A path projection nearer than this (cm) ends the search.
constexpr double onPath = 1e-4;
/// A position farther than this (cm) from every stored one is not near the path.
constexpr double nearPath = 10;

double dot(const Coordinate& a, const Coordinate& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// The distance from p to the line through a and b, and the foot parameter f of the
/// perpendicular (0 at a, 1 at b, not clamped). With a equal to b, f = 0 and the distance to a.
double distanceToLine(const Coordinate& a, const Coordinate& b, const Coordinate& p, double& f) {
    const Coordinate w = p - a;
    const Coordinate d = b - a;
    // Two equal ends give no direction, and the division below would be 0 / 0.
    if (d.x == 0 && d.y == 0 && d.z == 0) {
        f = 0;
        return w.length();
    }
    // For a = (0,0,0), b = (10,0,0) and p = (4,3,0): f = 40 / 100 = 0.4, and the distance is the
    // length of (4,3,0) - (4,0,0), which is 3.
    f = dot(w, d) / dot(d, d);
    return (w - d * State(f)).length();
}

}  // namespace

// One bad component is enough. A NaN fails every comparison, so once stored it would not stop
// project; the segments beside it would just never match.
void refuseNaNPosition(const OstrelBase& point, Time t, const Coordinate& position) {
    if (std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z)) {
        msg::error("OstrelPoint: the position of " + point.getPath() + " at time " +
                   convertToString(t) + " is not a number");
    }
}

OstrelPoint::OstrelPoint(Name name, OstrelBase* parent, std::string_view function,
                         std::string_view integrationFunction, Time startTime, Time endTime)
    : OstrelTimeDriven(name, parent, function, UnitRegistry::getUnit(Name("cm")), startTime,
                       endTime) {
    setIntegrationFunction(integrationFunction);
    // The history stays empty until the reader or a generator gives the start or the rows.
    Database::broadcast(this);
}

OstrelPoint::OstrelPoint(OstrelBase* parent, Time t, const OstrelPoint& source)
    : OstrelTimeDriven(parent, t, source) {
    // The copy begins at t with the first entry of the source, not its newest: a source that moved
    // from z = 0 to z = 8 gives a copy at z = 0. The history of a copy is therefore never empty at
    // the start.
    history_.insert(t, source.history_.empty() ? MovingCoordinate{} : source.history_[0]);
    setIntegrationFunction(source.getIntegrationFunction());
    Database::broadcast(this);
}

OstrelBase* OstrelPoint::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelPoint(parent, t, *this);
}

void OstrelPoint::startWhereTheParentIs() {
    // A point that was given neither a start nor rows starts at its parent's position, at rest
    // for all it knows.
    if (history_.empty()) history_.insert(getStartTime(), MovingCoordinate{});
}

// Called after the value has been computed, in both get and getRate, so that a multiplier ends the
// request instead of being silently left out of the answer.
void OstrelPoint::refuseMultiplier() const {
    if (multiplier()) {
        msg::error("OstrelPoint: not clear way to use the multiplier for " + getPath());
    }
}

Coordinate OstrelPoint::positionWhileBusy(Time t) {
    // Times inside the history, or less than the tolerance past its end, need no prediction.
    if (t - history_.newestTime() < timeTolerance) {
        const Coordinate position = interpolate(t, history_).state;
        if (position.estimate) addToPredictorList(this);
        return position;
    }
    // velocityWhenIdle sets -1 while it computes the first velocity. A model function that asks
    // for the position then gets the place where the point stands, with its flag as stored.
    if (evaluationState_ == -1) return history_.newest().state;
    Coordinate position;
    if (!integrationMethod().hasStep()) {
        // Asked while its model function is being made, before any step: the newest position.
        position = history_.newest().state;
        position.estimate = true;
        addToPredictorList(this);
    } else {
        addToPredictorList(this);
        integrationMethod().predict(t, position);
    }
    return position;
}

Coordinate OstrelPoint::positionWhenIdle(Time t) {
    // Must come before integrate_, which needs an entry to start from.
    startWhereTheParentIs();
    integrate_(t, history_);
    if (history_.newestTime() + timeTolerance > t) return interpolate(t, history_).state;
    // Held back by the wall time: continue the line through the two newest positions.
    Coordinate position = history_.newest().state;
    const std::size_t n = history_.size();
    // With one or two entries the newest position is returned unchanged. With more, z = 4 at day 2
    // and z = 6 at day 3 give z = 7 for t = 3.5.
    if (n > 2) {
        linearInterpolation(history_.time(n - 2), history_.time(n - 1), t, history_[n - 2].state,
                            history_[n - 1].state, position, false);
    }
    position.estimate = true;
    addToPredictorList(this);
    return position;
}

void OstrelPoint::get(Time t, Coordinate& out) {
    out = evaluationState_ != 0 ? positionWhileBusy(t) : positionWhenIdle(t);
    refuseMultiplier();
}

Coordinate OstrelPoint::velocityWhileBusy(Time t) {
    if (t - history_.newestTime() < timeTolerance) {
        const Coordinate velocity = interpolate(t, history_).rate;
        if (velocity.estimate) addToPredictorList(this);
        return velocity;
    }
    // Unlike the position, the velocity has no usable stored value in this state: it is the very
    // result being computed, so asking for it here would need itself.
    if (evaluationState_ == -1) msg::error("OstrelPoint::getRate: eternal loop detected.");
    Coordinate velocity;
    if (!integrationMethod().hasStep()) {
        velocity = history_.newest().rate;
        velocity.estimate = true;
        addToPredictorList(this);
    } else {
        addToPredictorList(this);
        integrationMethod().predictRate(t, velocity);
    }
    return velocity;
}

Coordinate OstrelPoint::velocityWhenIdle(Time t) {
    startWhereTheParentIs();
    integrate_(t, history_);
    const std::size_t n = history_.size();
    // A single entry whose rate is still an estimate means that integrate_ added nothing and that
    // no firm velocity has been stored yet.
    if (n == 1 && history_.newest().rate.estimate) {
        // No step could be taken: compute the first velocity where the point stands.
        DerivativeBase& function = rateCalculator();
        Coordinate velocity;
        {
            const CallingOrderEntry entry(this);
            // From here until the reset, nested requests take the busy paths: get returns the
            // standing position and getRate reports the loop. Left at -1, the point would never
            // integrate again.
            evaluationState_ = -1;
            function.calculate(t, velocity);
            evaluationState_ = 0;
            keepEstimate(velocity.estimate);
        }
        // Only the rate of the entry changes. If the new velocity is itself an estimate, the next
        // request comes through this branch again and recomputes it.
        MovingCoordinate first = history_.newest();
        first.rate = velocity;
        history_.setNewest(first);
        return velocity;
    }
    if (history_.newestTime() + timeTolerance > t) {
        Coordinate velocity = interpolate(t, history_).rate;
        // Inside the last interval the result counts as firm although the newest rate may be an
        // estimate, provided that the rate at the start and the position at the end are firm. The
        // test n > 1 comes first because n - 2 would wrap around for a single entry.
        if (velocity.estimate && n > 1 && t > history_.time(n - 2) &&
            !history_[n - 2].rate.estimate && !history_[n - 1].state.estimate) {
            velocity.estimate = false;
        }
        return velocity;
    }
    // Held back before t: the newest velocity is kept as it is, not extrapolated as the position
    // is.
    Coordinate velocity = history_.newest().rate;
    velocity.estimate = true;
    addToPredictorList(this);
    return velocity;
}

void OstrelPoint::getRate(Time t, Coordinate& out) {
    out = evaluationState_ != 0 ? velocityWhileBusy(t) : velocityWhenIdle(t);
    refuseMultiplier();
}

void OstrelPoint::getAbsolute(Time t, Coordinate& out) {
    get(t, out);
    // Without a parent the relative position is already the absolute one. A parent at z = -5 and a
    // relative z = -2 give z = -7.
    if (OstrelBase* parent = getParent()) {
        const Coordinate base = parent->absolutePositionAt(t);
        out = out + base;
    }
}

void OstrelPoint::getBase(Time t, Coordinate& out) {
    // The coordinates start again from zero, but the estimate flag that the caller passed in is
    // carried over.
    out = Coordinate(0, 0, 0, out.estimate);
    if (OstrelBase* parent = getParent()) {
        const Coordinate base = parent->absolutePositionAt(t);
        out = out + base;
    }
}

// Only the position is computed; the numbers in out.rate stay as the caller passed them.
void OstrelPoint::getAbsolute(Time t, MovingCoordinate& out) {
    get(t, out.state);
    if (OstrelBase* parent = getParent()) {
        const Coordinate base = parent->absolutePositionAt(t);
        out.state = out.state + base;
        // A position without a velocity was added.
        out.rate.estimate = true;
    }
}

OstrelPoint::Projection OstrelPoint::project(const Coordinate& position) {
    // Entries dropped later would leave gaps in the path for the following questions.
    garbageCollectionOff();
    if (history_.empty()) msg::error("OstrelPoint::getTime: Table is empty");
    Projection best;
    double nearest = 1e31;
    for (std::size_t i = 1; i < history_.size(); ++i) {
        const Coordinate a = history_[i - 1].state;
        const Coordinate b = history_[i].state;
        // Neighbours at the same place span no segment to project on.
        if (a == b) continue;
        double f = 0;
        const double d = distanceToLine(a, b, position, f);
        // The foot must lie between the two entries. The negated test also rejects a NaN distance,
        // and at equal distances the earlier segment stays.
        if (f < 0 || f > 1 || !(d < nearest)) continue;
        nearest = d;
        best = {i, f};
        // On a path that passes the same place twice, the first passage wins.
        if (d < onPath) break;
    }
    return best;
}

void OstrelPoint::getTime(const Coordinate& position, Time& t, Time, Time) {
    const Projection found = project(position);
    // One entry has no segment, so its time is the answer whatever the position.
    if (history_.size() == 1) {
        t = history_.time(0);
        return;
    }
    if (found.segmentEnd == 0) {
        msg::error(
            "OstrelPoint::getTime: Projection of point lays wide (>10cm) outside the current "
            "simulated path");
    }
    const Time ta = history_.time(found.segmentEnd - 1);
    const Time tb = history_.time(found.segmentEnd);
    // Time runs evenly along a segment: from day 2 to day 4 with foot 0.25 the answer is day 2.5.
    t = ta + found.foot * (tb - ta);
}

void OstrelPoint::getTangent(const Coordinate& position, Coordinate& tangent, Coordinate& base) {
    const Projection found = project(position);
    // A point that has not moved has no direction; base is left untouched.
    if (history_.size() == 1) {
        tangent *= State(0);
        return;
    }
    if (found.segmentEnd != 0) {
        const Coordinate a = history_[found.segmentEnd - 1].state;
        const Coordinate b = history_[found.segmentEnd].state;
        // The tangent keeps the length of the segment and is not normalised, which is why the foot
        // parameter can scale it directly.
        tangent = b - a;
        base = a + tangent * State(found.foot);
        return;
    }
    // No segment took the position, as happens beyond the ends of the path or on the outer side of
    // a bend. The nearest stored entry stands in, if it is near enough.
    std::size_t nearestIndex = 0;
    double nearest = (history_[0].state - position).length();
    for (std::size_t i = 1; i < history_.size(); ++i) {
        const double d = (history_[i].state - position).length();
        if (d < nearest) {
            nearest = d;
            nearestIndex = i;
        }
    }
    if (nearest > nearPath) {
        msg::error(
            "OstrelPoint::getTangent: Projection of point lays wide (>10cm) outside the current "
            "simulated path");
    }
    msg::warning(
        "OstrelPoint::getTangent: Projection of point lays outside the current simulated path");
    const Coordinate b = history_[nearestIndex].state;
    // The direction is that of the segment arriving at the entry. The first entry has none, so a
    // equals b and the tangent is zero.
    const Coordinate a = nearestIndex > 0 ? history_[nearestIndex - 1].state : b;
    tangent = b - a;
    base = b;
}

void OstrelPoint::setInitialValue(const MovingCoordinate& value) {
    if (value.state.estimate) {
        msg::error(
            "OstrelPoint::setInitialPosition: refusing to use estimate for initial position");
    }
    refuseNaNPosition(*this, getStartTime(), value.state);
    // This only warns: the start is still entered below, and later positions are not recomputed
    // here.
    if (history_.size() > 1) {
        msg::warning("OstrelPoint::setInitialPosition: Changing the initial position of '" +
                     getName() + "' which has already moved to other positions.");
    }
    history_.insert(getStartTime(), value);
}

Time OstrelPoint::lastTimeStep() {
    const std::size_t n = history_.size();
    // A step needs two entries; those at 1.0 and 1.25 give 0.25.
    if (n < 2) return preferedTimeStep();
    return history_.time(n - 1) - history_.time(n - 2);
}

void OstrelPoint::collectGarbage(Time t) { collectGarbage_(t, history_); }

}  // namespace ostrel
