/*
 * Measures, projects and turns points and vectors in space, and finds and walks positions on
 * polylines. The spline code is layered: moveDownSpline locates its start with onSpline, which
 * tests the segments with onLine, and then places the result with positionAllong. Rotation
 * normalizes copies of its inputs and hands them to turnUnitVector with a cosine and sine from
 * turnBy. Impossible input ends in msg::error, and the code after such a call counts on it not
 * returning. The only state kept between calls is that of std::rand(), from which randomInt and at
 * times perpendicular draw.
 */
#include "tools/VectorMath.h"

#include <cmath>
#include <cstdlib>

#include "tools/MathLibrary.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

double dot(const Coordinate& a, const Coordinate& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Coordinate cross(const Coordinate& a, const Coordinate& b) {
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y,
            a.estimate || b.estimate};
}

bool isZero(const Coordinate& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// This bounds the detour over p, not its distance from the line. A point h beside the middle of a
// segment of length L adds about 2 h^2 / L, so with L = 1 a point 5e-5 off adds 5e-9 and still
// counts as on the line.
constexpr double onLineTolerance = 1e-8;  // cm
constexpr double randMax = 2147483647.0;

}  // namespace

double vectorlength(const Coordinate& a, const Coordinate& b) { return (a - b).length(); }

double vectorlength(const Coordinate& v) { return v.length(); }

double vectorlength(double a) { return std::abs(a); }

double vectorlength(double a, double b) { return a > b ? a - b : b - a; }

State vectorlength(const State& s) { return {std::abs(s.value), false}; }

State vectorlength(const State& a, const State& b) {
    return {vectorlength(a.value, b.value), a.estimate || b.estimate};
}

double distance(const Coordinate& a, const Coordinate& b, const Coordinate& p, double& f) {
    return distance(b - a, p - a, f);
}

double distance(const Coordinate& d, const Coordinate& p, double& f) {
    // Without a direction the division below would be 0 / 0; the distance is then that from the
    // origin.
    if (isZero(d)) {
        f = 0;
        return p.length();
    }
    // With d = (2, 0, 0) and p = (1, 3, 0), f = 2 / 4 = 0.5, the foot is (1, 0, 0) and the
    // distance 3.
    f = dot(p, d) / dot(d, d);
    return (p - d * f).length();
}

bool onLine(const Coordinate& a, const Coordinate& b, const Coordinate& p, State& da, State& db) {
    da = vectorlength(a, p);
    db = vectorlength(b, p);
    return da.value + db.value - vectorlength(a, b) < onLineTolerance;
}

double intersectLineWithSphere(const Coordinate& p1, const Coordinate& p2, const Coordinate& centre,
                               double radius) {
    const Coordinate d = p2 - p1;
    const double a = dot(d, d);
    const double b = 2 * dot(d, p1 - centre);
    // This is |p1 - centre|^2 - radius^2 multiplied out. It is negative when p1 is inside the
    // sphere, which gives the roots opposite signs: one intersection ahead and one behind.
    const double c = dot(centre, centre) + dot(p1, p1) - 2 * dot(centre, p1) - radius * radius;
    double t1 = 0;
    double t2 = 0;
    if (quadraticFormula(a, b, c, t1, t2) != 0) {
        msg::error("intersectLineWithSphere: line does not intersect");
    }
    if (t1 > 0 && t2 > 0 && t1 != t2) {
        msg::error("intersectLineWithSphere: conceptual error - check code");
    }
    // From the centre of a sphere of radius 2 with p2 at distance 1, a = 1, b = 0 and c = -4; the
    // roots are 2 and -2, and 2 is returned. If neither root is positive, the result is t2, which
    // is then zero or negative.
    return t1 > 0 ? t1 : t2;
}

State splinelength(const Spline& spline) {
    double length = 0;
    for (std::size_t i = 1; i < spline.size(); ++i)
        length += vectorlength(spline[i - 1], spline[i]);
    return {length, false};
}

// When p is not found, index, da and db keep the caller's values. A spline of one point sets only
// the index, to 0, and matches by equality without a tolerance.
bool onSpline(const Spline& spline, const Coordinate& p, State& before, State& after, int& index,
              State& da, State& db) {
    before = after = State(0, false);
    if (spline.empty()) msg::error("onSpline: Spline contains no data");
    if (spline.size() == 1) {
        if (!(spline.front() == p)) return false;
        index = 0;
        return true;
    }
    bool found = false;
    // No stop at the first hit, because an inner point belongs to two segments. With points at x =
    // 0, 1 and 3 and p at 1, the first segment adds 1 to before and 0 to after, the second 0 and
    // 2; index ends as 1.
    for (std::size_t i = 0; i + 1 < spline.size(); ++i) {
        State toStart;
        State toEnd;
        if (onLine(spline[i], spline[i + 1], p, toStart, toEnd)) {
            before += toStart;
            after += toEnd;
            da = toStart;
            db = toEnd;
            index = static_cast<int>(i);
            found = true;
        } else {
            (found ? after : before) += vectorlength(spline[i], spline[i + 1]);
        }
    }
    return found;
}

Coordinate positionAllong(const Coordinate& base, const Coordinate& toward, const State& distance) {
    if (base == toward) msg::error("positionAllong: base and direction have equal coordinates");
    // f is not clamped: a negative distance gives a point behind base, and one longer than the
    // segment a point beyond toward.
    const State f = distance / vectorlength(base, toward);
    return base + (toward - base) * f;
}

Coordinate moveDownSpline(const Spline& spline, const Coordinate& p3, double distance) {
    State before;
    State after;
    State da;
    State db;
    int k = 0;
    if (!onSpline(spline, p3, before, after, k, da, db)) {
        msg::error("moveDownSpline: starting coordinate does not lay on spline");
    }
    // A request up to 1e-8 cm past the tip is let through; the final step may then get a slightly
    // negative distance and land just beyond the tip.
    if (distance > after.value + onLineTolerance) {
        msg::error("moveDownSpline: spline is not long enough to move " +
                   convertToString(distance) +
                   " cm down from point p3. Length p3-tip of the spline is " +
                   convertToString(after.value) + " cm.");
    }
    // A spline of one point has no segment to walk: p3 is that point, and so is the answer.
    if (spline.size() == 1) return spline.front();

    // walked is the length from p3 to spline[j]. With points at x = 0, 1 and 3, p3 at 0.5 and a
    // distance of 1, it goes from 0.5 to 2.5 as j goes from 1 to 2; stepping back 1.5 from x = 3
    // gives 1.5.
    double walked = db.value;
    std::size_t j = static_cast<std::size_t>(k) + 1;
    while (walked < distance && j + 1 < spline.size()) {
        walked += vectorlength(spline[j + 1], spline[j]);
        ++j;
    }
    return positionAllong(spline[j], spline[j - 1], walked - distance);
}

void normalizeVector(Coordinate& v) {
    const double length = v.length();
    if (length != 0) v = v / State(length);
}

void normalizeVector(const Coordinate& v, Coordinate& out) {
    const double length = v.length();
    if (length == 0) msg::error("normalizeVector: Can not normalize vector with zero length");
    out = v / State(length);
}

// With n = 6, a draw of 1 gives ceil(2.8e-9) = 1 and a draw of 2147483647 gives 6.
int randomInt(int n) {
    // In double precision: rand() * n would overflow an int.
    return static_cast<int>(std::ceil(static_cast<double>(std::rand()) * n / randMax));
}

void convertToRadians(double& angle, const Unit& unit) {
    const std::string& name = unit.name.text();
    if (name == "degrees") {
        angle = 3.141592653589793 * angle / 180;
    } else if (name != "radians") {
        msg::error("rotateVector: Alpha has an unknown unit: '" + name + "'.");
    }
}

Turn turnBy(double angle, const Unit& unit) {
    convertToRadians(angle, unit);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c, s};
}

Coordinate rotateAroundVector(const Coordinate& v, const Coordinate& axis, double angle,
                              const Unit& unit) {
    Coordinate u = axis;
    Coordinate w = v;
    normalizeVector(u);
    normalizeVector(w);
    return turnUnitVector(w, u, turnBy(angle, unit));
}

Coordinate turnUnitVector(const Coordinate& v, const Coordinate& axis, Turn turn) {
    const double c = turn.cos;
    const double s = turn.sin;
    const double k = 1 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    // The rotation matrix about a unit axis, written out. For the axis (0, 0, 1) and a quarter
    // turn, c = 0, s = 1 and k = 1, so (1, 0, 0) becomes (0, 1, 0).
    Coordinate turned((x * x * k + c) * v.x + (x * y * k - z * s) * v.y + (x * z * k + y * s) * v.z,
                      (x * y * k + z * s) * v.x + (y * y * k + c) * v.y + (y * z * k - x * s) * v.z,
                      (x * z * k - y * s) * v.x + (y * z * k + x * s) * v.y + (z * z * k + c) * v.z,
                      false);
    // Takes out the rounding error in the length, so that a vector turned many times does not
    // slowly grow or shrink.
    normalizeVector(turned);
    return turned;
}

Coordinate perpendicular(const Coordinate& a, const Coordinate& b) {
    Coordinate first = a;
    Coordinate second = b;
    Coordinate product = cross(first, second);
    while (isZero(product)) {
        // Keeps a vector that is not zero, if there is one. Two such vectors with a zero product
        // are parallel, so either will do, and the result stays perpendicular to the input's
        // direction. If both inputs are zero, the second round crosses two random vectors.
        second = isZero(first) ? second : first;
        // Two statements fix the order of the draws; as arguments of one call they could be
        // evaluated in either order.
        const double rx = std::rand();
        const double rz = std::rand();
        first = Coordinate(rx, 0, rz);
        product = cross(first, second);
    }
    return product;
}

double angleInRad(const Coordinate&, const Coordinate&) {
    msg::error("angleRad: not implemented yet");
}

}  // namespace ostrel
