#pragma once

#include <deque>

#include "tools/Coordinates.h"
#include "tools/Units.h"

namespace ostrel {

/// A polyline through its points in order (cm).
using Spline = std::deque<Coordinate>;

double vectorlength(const Coordinate& a, const Coordinate& b);
double vectorlength(const Coordinate& v);
double vectorlength(double a);
double vectorlength(double a, double b);
/// Not an estimate, whatever s is.
State vectorlength(const State& s);
State vectorlength(const State& a, const State& b);

/// The distance of p from the line through a and b. f places the foot of the perpendicular at
/// a + f (b - a): 0 at a, 1 at b, and not clamped. If a equals b, f is 0.
double distance(const Coordinate& a, const Coordinate& b, const Coordinate& p, double& f);
/// The same for the line through the origin along d.
double distance(const Coordinate& d, const Coordinate& p, double& f);

/// Whether p lies on the segment from a to b (within 1e-8 cm of detour); da and db are its
/// distances from a and b.
bool onLine(const Coordinate& a, const Coordinate& b, const Coordinate& p, State& da, State& db);

/// Where the line from p1 through p2 leaves the sphere, as t in p1 + t (p2 - p1): the forward
/// intersection of a line that starts inside. An error if the line misses the sphere or meets it
/// twice ahead.
double intersectLineWithSphere(const Coordinate& p1, const Coordinate& p2, const Coordinate& centre,
                               double radius);

State splinelength(const Spline& spline);

/// Whether p lies on the spline; `before` and `after` are the lengths of the spline up to and from
/// p, `index` the last segment that holds p, da and db the distances of p from its ends.
bool onSpline(const Spline& spline, const Coordinate& p, State& before, State& after, int& index,
              State& da, State& db);

/// The point `distance` from base toward `toward`.
Coordinate positionAllong(const Coordinate& base, const Coordinate& toward, const State& distance);

/// The point that lies `distance` further along the spline than p3, which must lie on it.
Coordinate moveDownSpline(const Spline& spline, const Coordinate& p3, double distance);

/// Scales v to length 1; the zero vector stays as it is.
void normalizeVector(Coordinate& v);
/// out = v scaled to length 1; the zero vector is an error.
void normalizeVector(const Coordinate& v, Coordinate& out);

/// A random whole number from 1 to n (0 only if rand() gives 0).
int randomInt(int n);

/// Turns an angle in "degrees" or "radians" into radians.
void convertToRadians(double& angle, const Unit& unit);

/// The cosine and sine of an angle.
struct Turn {
    double cos = 1;
    double sin = 0;
};
/// The turn by an angle in "degrees" or "radians".
Turn turnBy(double angle, const Unit& unit);

/// v turned right-handedly about axis by angle, scaled to length 1.
Coordinate rotateAroundVector(const Coordinate& v, const Coordinate& axis, double angle,
                              const Unit& unit);
/// The same for v and axis of length 1 already, by a turn worked out once: the very arithmetic
/// of rotateAroundVector, which calls it, so that a vector turned either way is the same to the
/// last bit.
Coordinate turnUnitVector(const Coordinate& v, const Coordinate& axis, Turn turn);

/// The cross product a x b; if that is zero, a random vector stands in for a until it is not.
Coordinate perpendicular(const Coordinate& a, const Coordinate& b);

/// Not available: always an error.
double angleInRad(const Coordinate& a, const Coordinate& b);

}  // namespace ostrel
