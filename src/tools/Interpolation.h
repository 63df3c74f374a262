#pragma once

#include <iterator>

#include "tools/Coordinates.h"
#include "tools/Messages.h"
#include "tools/StateRate.h"

namespace ostrel {

// The straight line through (x1, y1) and (x2, y2) at x: y1 + (y2 - y1) * (x - x1) / (x2 - x1).
// Nothing is clamped. When x1 equals x2 there is no line: a warning, and the mean of y1 and y2.
// State arguments carry their flags into the result as State arithmetic does.

void linearInterpolation(double x1, double x2, double x, double y1, double y2, double& y);
void linearInterpolation(const State& x1, const State& x2, const State& x, const State& y1,
                         const State& y2, State& y);
/// The flag of the result comes from y1 and y2 only.
void linearInterpolation(double x1, double x2, double x, const State& y1, const State& y2,
                         State& y);
/// The value and the rate each on their own line.
void linearInterpolation(double x1, double x2, double x, const StateRate& y1, const StateRate& y2,
                         StateRate& y);
/// The flags of the abscissae are ignored.
void linearInterpolation(const State& x1, const State& x2, const State& x, double y1, double y2,
                         double& y);
/// Axis by axis, and then the position is given the length interpolated between the lengths of
/// the two positions, so that a point that turns keeps to the arc. The rate is not corrected.
void linearInterpolation(double x1, double x2, double x, const MovingCoordinate& y1,
                         const MovingCoordinate& y2, MovingCoordinate& y);
/// Axis by axis; with `correctLength` the result is given the interpolated length as well.
void linearInterpolation(double x1, double x2, double x, const Coordinate& y1, const Coordinate& y2,
                         Coordinate& y, bool correctLength);
/// By distance: y1 at p1, y2 at p2, and at p the share a / (a + b) of the way from y1 to y2, where
/// a and b are the distances of p from p1 and p2. p need not lie between them.
void linearInterpolation(const Coordinate& p1, const Coordinate& p2, const Coordinate& p, double y1,
                         double y2, double& y);

/// Keys within this of a requested key answer for it (days, for histories).
inline constexpr double interpolationTolerance = 1e-5;

/// The value of an ordered table (a map from double to a value type) at `x`, interpolated between
/// the two neighbouring keys. It never extrapolates: beyond either end it is an error.
template <class Table>
typename Table::mapped_type interpolate(double x, const Table& table) {
    if (table.empty()) msg::error("interpolate: there is no data in the table.");
    const auto after = table.lower_bound(x);
    if (after == table.end()) {
        const auto last = std::prev(after);
        if (x - last->first < interpolationTolerance) return last->second;
        msg::error("interpolate: extrapolation requested beyond table");
    }
    if (after->first - x < interpolationTolerance) return after->second;
    if (after == table.begin()) msg::error("interpolate: extrapolation requested before table ");
    const auto before = std::prev(after);
    typename Table::mapped_type y{};
    linearInterpolation(before->first, after->first, x, before->second, after->second, y);
    return y;
}

}  // namespace ostrel
