/*
 * Interpolates linearly between two known points for plain numbers, flagged values, values with
 * rates, and coordinates. Coordinates are split into axes, which go through the scalar overloads,
 * and may then be rescaled to an interpolated length. An empty range gives a warning and the
 * average. Except in the overload that works by distance, x is not clamped, so a value outside the
 * range extrapolates.
 */
#include "tools/Interpolation.h"

namespace ostrel {
namespace {

void warnNoRange() {
    msg::warning(
        "linearInterpolation: No range for interpolation x1==x2, returning the average of y1 "
        "and y2 ");
}

/// The line's rule, written once for every value type; the operands are combined in this order.
template <class X, class Y>
Y alongLine(const X& x1, const X& x2, const X& x, const Y& y1, const Y& y2) {
    // With x from 2 to 4 and y from 10 to 20, x = 2.5 gives 10 + 10 * 0.5 / 2 = 12.5.
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

// Not marked as an estimate, so that setLength() leaves the result's flag as the axes set it.
State lengthOf(const Coordinate& c) { return {c.length(), false}; }

}  // namespace

void linearInterpolation(double x1, double x2, double x, double y1, double y2, double& y) {
    if (x1 == x2) {
        warnNoRange();
        y = (y1 + y2) / 2;
        return;
    }
    y = alongLine(x1, x2, x, y1, y2);
}

void linearInterpolation(const State& x1, const State& x2, const State& x, const State& y1,
                         const State& y2, State& y) {
    if (x1.value == x2.value) {
        warnNoRange();
        y = (y1 + y2) / 2.0;
        return;
    }
    y = alongLine(x1, x2, x, y1, y2);
}

void linearInterpolation(double x1, double x2, double x, const State& y1, const State& y2,
                         State& y) {
    if (x1 == x2) {
        warnNoRange();
        y = (y1 + y2) / 2.0;
        return;
    }
    y = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

void linearInterpolation(double x1, double x2, double x, const StateRate& y1, const StateRate& y2,
                         StateRate& y) {
    if (x1 == x2) {
        warnNoRange();
        y = (y1 + y2) / 2.0;
        return;
    }
    y = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

void linearInterpolation(const State& x1, const State& x2, const State& x, double y1, double y2,
                         double& y) {
    linearInterpolation(x1.value, x2.value, x.value, y1, y2, y);
}

void linearInterpolation(double x1, double x2, double x, const MovingCoordinate& y1,
                         const MovingCoordinate& y2, MovingCoordinate& y) {
    StateRate a[3];
    StateRate b[3];
    StateRate c[3];
    y1.split(a[0], a[1], a[2]);
    y2.split(b[0], b[1], b[2]);
    for (int axis = 0; axis < 3; ++axis) linearInterpolation(x1, x2, x, a[axis], b[axis], c[axis]);
    y.join(c[0], c[1], c[2]);

    // Halfway between (1, 0, 0) and (0, 1, 0) the axes give a length of about 0.71, which becomes
    // 1. Only the position is rescaled, not the rate.
    State length;
    linearInterpolation(x1, x2, x, lengthOf(y1.state), lengthOf(y2.state), length);
    y.state.setLength(length);
}

void linearInterpolation(double x1, double x2, double x, const Coordinate& y1, const Coordinate& y2,
                         Coordinate& y, bool correctLength) {
    State a[3];
    State b[3];
    State c[3];
    y1.split(a[0], a[1], a[2]);
    y2.split(b[0], b[1], b[2]);
    for (int axis = 0; axis < 3; ++axis) linearInterpolation(x1, x2, x, a[axis], b[axis], c[axis]);
    y.join(c[0], c[1], c[2]);
    if (!correctLength) return;

    // y1 and y2 are read again after y is written, so y must be a separate object. A zero y stays
    // zero.
    State length;
    linearInterpolation(x1, x2, x, lengthOf(y1), lengthOf(y2), length);
    y.setLength(length);
}

void linearInterpolation(const Coordinate& p1, const Coordinate& p2, const Coordinate& p, double y1,
                         double y2, double& y) {
    const double a = (p1 - p).length();
    // b is the sum of both distances, so a / b stays within 0 to 1 even for p off the line:
    // distances 3 and 1 with y from 10 to 20 give 3 * 10 / 4 + 10 = 17.5.
    const double b = a + (p2 - p).length();
    if (b == 0) {
        warnNoRange();
        y = (y1 + y2) * 0.5;
        return;
    }
    y = a * (y2 - y1) / b + y1;
}

}  // namespace ostrel
