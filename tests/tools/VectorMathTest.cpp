/*
 * Checks the geometry helpers with inputs whose results can be worked out by hand: lengths,
 * distances, positions on lines and splines, rotations and perpendiculars. Several helpers return
 * extra results through reference arguments, which the tests reuse from call to call, so each
 * check reads the values left by the call just before it. Degenerate input such as coinciding
 * points, zero vectors and splines of one point is covered beside the normal cases, since some
 * helpers answer it and others raise an error.
 */
#include "tools/VectorMath.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using VectorMath = FreshProcess;

// Zero for perpendicular vectors, which is how the result of perpendicular is judged below.
double dot(const Coordinate& a, const Coordinate& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST_F(VectorMath, Lengths) {
    // The difference is (1, 2, 2), and sqrt(1 + 4 + 4) = 3.
    EXPECT_EQ(vectorlength(Coordinate(1, 1, 1), Coordinate(2, 3, 3)), 3);
    EXPECT_EQ(vectorlength(Coordinate(0, 3, 4)), 5);
    EXPECT_EQ(vectorlength(-2.5), 2.5);
    EXPECT_EQ(vectorlength(1.0, 4.0), 3);
    EXPECT_EQ(vectorlength(4.0, 1.0), 3);
    EXPECT_EQ(vectorlength(State(-2, true)), State(2, false));
    EXPECT_EQ(vectorlength(State(1, false), State(4, true)), State(3, true));
}

TEST_F(VectorMath, DistanceFromALine) {
    double f = -1;
    // The closest point on the line is (0, 1, 0), halfway between the two line points, so f is
    // 0.5.
    EXPECT_DOUBLE_EQ(distance({0, 0, 0}, {0, 2, 0}, {1, 1, 0}, f), 1);
    EXPECT_DOUBLE_EQ(f, 0.5);
    // The line has no ends here: a point past the second one still has distance 0, and f grows
    // beyond 1.
    EXPECT_DOUBLE_EQ(distance({0, 0, 0}, {0, 2, 0}, {0, 3, 0}, f), 0);
    EXPECT_DOUBLE_EQ(f, 1.5);
    // Equal points define no line, so the result is the distance to that point, sqrt(9 + 16) = 5,
    // with f set to 0.
    EXPECT_DOUBLE_EQ(distance({1, 1, 1}, {1, 1, 1}, {1, 4, 5}, f), 5);
    EXPECT_EQ(f, 0);
    // Without a base point the line starts at the origin and runs along the first argument.
    EXPECT_DOUBLE_EQ(distance({0, 0, 2}, {3, 0, 0}, f), 3);
    EXPECT_DOUBLE_EQ(f, 0);
    EXPECT_DOUBLE_EQ(distance({0, 0, 0}, {3, 4, 0}, f), 5);
    EXPECT_EQ(f, 0);
}

TEST_F(VectorMath, OnLine) {
    State da;
    State db;
    EXPECT_TRUE(onLine({0, 0, 0}, {1, 0, 0}, {0.5, 0, 0}, da, db));
    EXPECT_EQ(da, State(0.5, false));
    EXPECT_EQ(db, State(0.5, false));
    // Being 1e-3 off the line is already too far, so the tolerance is smaller than that.
    EXPECT_FALSE(onLine({0, 0, 0}, {1, 0, 0}, {0.5, 1e-3, 0}, da, db));
    // Unlike distance, onLine respects the ends: a point past the end is rejected, while the end
    // point itself is accepted.
    EXPECT_FALSE(onLine({0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}, da, db));
    EXPECT_TRUE(onLine({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, da, db));
}

TEST_F(VectorMath, LineAndSphere) {
    EXPECT_DOUBLE_EQ(intersectLineWithSphere({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2), 2);
    // The sphere spans x = 2 to 6. Going from x = 3 towards 4, the surface is met at 6, which is 3
    // away.
    EXPECT_DOUBLE_EQ(intersectLineWithSphere({3, 0, 0}, {4, 0, 0}, {4, 0, 0}, 2), 3);
    // The start lies outside the sphere and both hits, at x = 4 and 6, are ahead of it. That is an
    // error even though the line does intersect.
    EXPECT_ERROR(intersectLineWithSphere({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1),
                 "intersectLineWithSphere: conceptual error - check code");
    EXPECT_ERROR(intersectLineWithSphere({0, 0, 0}, {1, 0, 0}, {0, 5, 0}, 1),
                 "intersectLineWithSphere: line does not intersect");
}

// Two segments of lengths 1 and 2 running down the y axis, which makes every position along the
// spline easy to check.
Spline threePoints() { return {{0, 0, 0}, {0, -1, 0}, {0, -3, 0}}; }

TEST_F(VectorMath, Splines) {
    EXPECT_EQ(splinelength(threePoints()), State(3, false));
    EXPECT_EQ(splinelength({{1, 1, 1}}), State(0, false));

    State before;
    State after;
    State da;
    State db;
    int index = -1;
    // The point is 2 from the start and 1 from the tip, while da and db measure only to the ends
    // of its own segment, from y = -1 to -3.
    EXPECT_TRUE(onSpline(threePoints(), {0, -2, 0}, before, after, index, da, db));
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(before.value, 2);
    EXPECT_DOUBLE_EQ(after.value, 1);
    EXPECT_DOUBLE_EQ(da.value, 1);
    EXPECT_DOUBLE_EQ(db.value, 1);
    EXPECT_TRUE(onSpline(threePoints(), {0, -1, 0}, before, after, index, da, db));
    EXPECT_EQ(index, 1) << "a shared point belongs to the later segment";
    EXPECT_DOUBLE_EQ(before.value, 1);
    EXPECT_DOUBLE_EQ(after.value, 2);
    EXPECT_FALSE(onSpline(threePoints(), {1, -1, 0}, before, after, index, da, db));
    // A spline of one point has no segment, so only that point itself counts as being on it.
    EXPECT_TRUE(onSpline({{1, 2, 3}}, {1, 2, 3}, before, after, index, da, db));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(onSpline({{1, 2, 3}}, {1, 2, 3.5}, before, after, index, da, db));
    EXPECT_ERROR(onSpline({}, {0, 0, 0}, before, after, index, da, db),
                 "onSpline: Spline contains no data");
}

TEST_F(VectorMath, MovingAlongSplines) {
    // The second argument only sets the direction: the distance of 3 is counted from the base and
    // may pass that point.
    EXPECT_TRUE(near(positionAllong({0, 0, 0}, {0, 0, 2}, State(3)), {0, 0, 3}));
    EXPECT_TRUE(positionAllong({0, 0, 0}, {0, 0, 2}, State(3, true)).estimate);
    EXPECT_ERROR(positionAllong({1, 1, 1}, {1, 1, 1}, State(1)),
                 "positionAllong: base and direction have equal coordinates");

    // Of the 1.5 to go, 0.5 reaches the point at y = -1, and the remaining 1 is spent on the next
    // segment, ending at y = -2.
    EXPECT_TRUE(near(moveDownSpline(threePoints(), {0, -0.5, 0}, 1.5), {0, -2, 0}));
    EXPECT_TRUE(near(moveDownSpline(threePoints(), {0, -0.5, 0}, 0.25), {0, -0.75, 0}));
    // Moving exactly the remaining length is allowed and ends on the tip.
    EXPECT_TRUE(near(moveDownSpline(threePoints(), {0, -0.5, 0}, 2.5), {0, -3, 0}));
    EXPECT_TRUE(near(moveDownSpline(threePoints(), {0, -3, 0}, 0), {0, -3, 0}));
    EXPECT_EQ(errorOf([] {
                  moveDownSpline(threePoints(), {0, -0.5, 0}, 3);
              }),
              "moveDownSpline: spline is not long enough to move 3 cm down from point p3. Length "
              "p3-tip of the spline is 2.5 cm.");
    EXPECT_ERROR(moveDownSpline(threePoints(), {1, 0, 0}, 1),
                 "moveDownSpline: starting coordinate does not lay on spline");
    // A spline of one point: no distance to go, and the point is the answer.
    EXPECT_TRUE(near(moveDownSpline({{1, 2, 3}}, {1, 2, 3}, 0), {1, 2, 3}));
    EXPECT_ERROR(moveDownSpline({{1, 2, 3}}, {1, 2, 3}, 1), "spline is not long enough");
}

TEST_F(VectorMath, Normalising) {
    // The version that works in place leaves a zero vector as it is, whereas the one with a
    // separate output raises an error for it.
    Coordinate v(0, 0, 0, true);
    normalizeVector(v);
    EXPECT_TRUE(near(v, {0, 0, 0}));
    // The length is 5, so the parts become -4/5 and 3/5, and the estimate flag survives.
    Coordinate w(0, -4, 3, true);
    normalizeVector(w);
    EXPECT_TRUE(near(w, {0, -0.8, 0.6}));
    EXPECT_TRUE(w.estimate);
    Coordinate out;
    normalizeVector(Coordinate(2, 0, 0), out);
    EXPECT_TRUE(near(out, {1, 0, 0}));
    EXPECT_ERROR(normalizeVector(Coordinate(0, 0, 0), out),
                 "normalizeVector: Can not normalize vector with zero length");
}

TEST_F(VectorMath, RandomIntCoversOneToN) {
    // A fixed seed makes the draws repeatable. With 2000 draws, missing one of six equally likely
    // values is practically impossible.
    std::srand(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(randomInt(6));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < 200; ++i) {
        const int big = randomInt(1000000);
        EXPECT_GE(big, 1);
        EXPECT_LE(big, 1000000);
    }
}

TEST_F(VectorMath, Rotation) {
    EXPECT_TRUE(
        near(rotateAroundVector({1, 0, 0}, {0, 0, 1}, 90, Unit("degrees")), {0, 1, 0}, 1e-12));
    // The result has length 1 although the vector has length 2, and the length of the axis does
    // not matter either. The small tolerance absorbs rounding in the sine and cosine.
    EXPECT_TRUE(near(rotateAroundVector({2, 0, 0}, {0, 0, 5}, std::numbers::pi, Unit("radians")),
                     {-1, 0, 0}, 1e-12));
    EXPECT_TRUE(
        near(rotateAroundVector({0, 3, 0}, {1, 0, 0}, 90, Unit("degrees")), {0, 0, 1}, 1e-12));
    const Coordinate turned =
        rotateAroundVector(Coordinate(1, 2, 3, true), {1, 1, 0}, 1, Unit("radians"));
    // The estimate flag of the input is not passed on to the rotated vector.
    EXPECT_FALSE(turned.estimate);
    EXPECT_NEAR(turned.length(), 1, 1e-12);
    EXPECT_ERROR(rotateAroundVector({1, 0, 0}, {0, 0, 1}, 1, Unit("cm")),
                 "rotateVector: Alpha has an unknown unit: 'cm'.");

    double angle = 180;
    // Converts in place, so the variable itself is overwritten.
    convertToRadians(angle, Unit("degrees"));
    EXPECT_DOUBLE_EQ(angle, std::numbers::pi);
}

TEST_F(VectorMath, Perpendicular) {
    EXPECT_TRUE(near(perpendicular({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
    std::srand(3);
    // Parallel vectors have no unique perpendicular, so only its properties are checked: not zero,
    // and at a right angle to the input.
    const Coordinate p = perpendicular({1, 0, 0}, {2, 0, 0});
    EXPECT_GT(p.length(), 0);
    EXPECT_EQ(dot(p, {1, 0, 0}), 0);
    // Two zero vectors still give a usable direction, one along the y axis.
    const Coordinate q = perpendicular({0, 0, 0}, {0, 0, 0});
    EXPECT_GT(q.length(), 0);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.z, 0);
    EXPECT_ERROR(angleInRad({1, 0, 0}, {0, 1, 0}), "angleRad: not implemented yet");
}

}  // namespace
}  // namespace ostrel
