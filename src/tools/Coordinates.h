#pragma once

#include <cmath>
#include <iosfwd>

#include "tools/Messages.h"
#include "tools/StateRate.h"

namespace ostrel {

struct MovingCoordinate;

/// A position (cm) or a direction. y points up and the soil surface is y = 0. The estimate flag
/// spreads through arithmetic as that of a State does, and plays no part in comparisons.
struct Coordinate {
    double x = 0;
    double y = 0;
    double z = 0;
    bool estimate = false;

    Coordinate() = default;
    Coordinate(double cx, double cy, double cz, bool isEstimate = false)
        : x(cx), y(cy), z(cz), estimate(isEstimate) {}
    explicit Coordinate(const MovingCoordinate& entry);

    // Component by component.
    Coordinate operator+(const Coordinate& o) const { return with(o, x + o.x, y + o.y, z + o.z); }
    Coordinate operator-(const Coordinate& o) const { return with(o, x - o.x, y - o.y, z - o.z); }
    Coordinate operator*(const Coordinate& o) const { return with(o, x * o.x, y * o.y, z * o.z); }
    Coordinate operator/(const Coordinate& o) const { return with(o, x / o.x, y / o.y, z / o.z); }
    Coordinate& operator+=(const Coordinate& o) { return *this = *this + o; }
    Coordinate& operator-=(const Coordinate& o) { return *this = *this - o; }

    // The same number for each component.
    Coordinate operator+(State s) const { return *this + repeated(s); }
    Coordinate operator-(State s) const { return *this - repeated(s); }
    Coordinate operator*(State s) const { return *this * repeated(s); }
    Coordinate operator/(State s) const {
        if (s.value == 0) msg::error("Coordinate::operator/ : can't divide through zero");
        return *this / repeated(s);
    }
    Coordinate& operator*=(State s) { return *this = *this * s; }
    /// Unlike operator/, this does not test for zero.
    Coordinate& operator/=(State s) { return *this = *this / repeated(s); }

    /// The squared distance.
    State operator^(const Coordinate& o) const {
        const Coordinate difference = *this - o;
        return {difference.squareSum(), difference.estimate};
    }

    bool operator==(const Coordinate& o) const { return x == o.x && y == o.y && z == o.z; }
    /// Ordered by y, then x, then z.
    bool operator<(const Coordinate& o) const { return precedes(o, z < o.z); }
    bool operator<=(const Coordinate& o) const { return precedes(o, z <= o.z); }
    bool operator>(const Coordinate& o) const { return o < *this; }
    bool operator>=(const Coordinate& o) const { return o <= *this; }

    /// Whether any component is not a number. Such a position fits no ordering: callers that
    /// store or index positions refuse it.
    bool hasNaN() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }

    double sum() const { return x + y + z; }
    double squareSum() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(squareSum()); }

    /// Scales to length 1; the zero vector stays as it is.
    void normalize() {
        if (const double size = length(); size != 0) *this /= size;
    }
    void setLength(State size) {
        normalize();
        *this *= size;
    }

    void split(State& sx, State& sy, State& sz) const {
        sx = {x, estimate};
        sy = {y, estimate};
        sz = {z, estimate};
    }
    void join(State sx, State sy, State sz) {
        *this = {sx.value, sy.value, sz.value, sx.estimate || sy.estimate || sz.estimate};
    }

private:
    static Coordinate repeated(State s) { return {s.value, s.value, s.value, s.estimate}; }
    Coordinate with(const Coordinate& other, double nx, double ny, double nz) const {
        return {nx, ny, nz, estimate || other.estimate};
    }
    bool precedes(const Coordinate& o, bool byZ) const {
        if (y < o.y || o.y < y) return y < o.y;
        if (x < o.x || o.x < x) return x < o.x;
        return byZ;
    }
};

/// A position (cm) and its velocity (cm/day): one entry in the history of a point.
struct MovingCoordinate {
    using Value = Coordinate;

    Coordinate state;
    Coordinate rate{0, 0, 0, true};  // not computed yet

    MovingCoordinate() = default;
    explicit MovingCoordinate(const Coordinate& position) : state(position) {}
    MovingCoordinate(double x, double y, double z) : state(x, y, z) {}
    MovingCoordinate(const Coordinate& position, const Coordinate& velocity)
        : state(position), rate(velocity) {}

    bool operator==(const MovingCoordinate&) const = default;

    MovingCoordinate operator+(const MovingCoordinate& o) const {
        return {state + o.state, rate + o.rate};
    }
    MovingCoordinate operator-(const MovingCoordinate& o) const {
        return {state - o.state, rate - o.rate};
    }
    MovingCoordinate& operator+=(const MovingCoordinate& o) { return *this = *this + o; }
    MovingCoordinate& operator-=(const MovingCoordinate& o) { return *this = *this - o; }
    MovingCoordinate operator*(State s) const { return {state * s, rate * s}; }
    /// Only the position is divided; the velocity is dropped.
    Coordinate operator/(State s) const { return Coordinate(state) /= s; }

    State length() const { return {state.length(), state.estimate}; }

    /// One entry for each axis. The rates take the flag of the position, on purpose.
    void split(StateRate& sx, StateRate& sy, StateRate& sz) const {
        state.split(sx.state, sy.state, sz.state);
        Coordinate(rate.x, rate.y, rate.z, state.estimate).split(sx.rate, sy.rate, sz.rate);
    }
    void join(const StateRate& sx, const StateRate& sy, const StateRate& sz) {
        state.join(sx.state, sy.state, sz.state);
        rate.join(sx.rate, sy.rate, sz.rate);
    }
};

inline Coordinate::Coordinate(const MovingCoordinate& entry) : Coordinate(entry.state) {}

// As text: x, y and z separated by tabs; a MovingCoordinate adds its rate, and each of its six
// numbers is followed by a tab. The readers take three numbers, or six for the position and the
// rate, and leave the flags as they were.
std::ostream& operator<<(std::ostream& out, const Coordinate& coordinate);
std::ostream& operator<<(std::ostream& out, const MovingCoordinate& entry);
std::istream& operator>>(std::istream& in, Coordinate& coordinate);
std::istream& operator>>(std::istream& in, MovingCoordinate& entry);

}  // namespace ostrel
