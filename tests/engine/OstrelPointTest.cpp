/*
 * Checks OstrelPoint, which follows a velocity function through time and stores the path in a
 * table. The functions are registered by name and have motions whose exact path is known, so
 * results can be compared with numbers worked out by hand. Asking for a position is what makes a
 * point integrate and fill its table; questions about the path, garbage collection and answers
 * beyond the wall time then work on the stored rows. Initial values are normally set before the
 * first request, since a later change draws a warning.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "engine/BaseClasses.h"
#include "engine/Framework.h"
#include "engine/OstrelPoint.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// A fixed velocity (cm/day).
template <int x, int y, int z>
class Constant final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    // Template arguments are whole numbers here, and halving them allows velocities such as 0.5.
    void calculate(Time, Coordinate& velocity) override { velocity = Coordinate(x, y, z) / 2.0; }
};
using Slanted = Constant<2, -4, 1>;  // (1, -2, 0.5)
using Down = Constant<0, -2, 0>;     // (0, -1, 0)
using Still = Constant<0, 0, 0>;

/// Turning about the z axis at one radian a day: u = (-y, x, 0) from the point's own position.
class Circle final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, Coordinate& velocity) override {
        const Coordinate p = owner_->positionAt(t);
        // Hands on the flag of the position it used, so a velocity derived from an estimate is
        // marked as one too.
        velocity = Coordinate(-p.y, p.x, 0, p.estimate);
    }
};

/// (1, 0, 0) at the start, (0, 1, 0) afterwards.
class Turn final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, Coordinate& velocity) override {
        // The small limit stands in for a comparison with 0. In a step from 0 to 0.2 the first
        // velocity is along x and the one at the end is along y.
        velocity = t < 1e-9 ? Coordinate(1, 0, 0) : Coordinate(0, 1, 0);
    }
};

// Moves along x until day 0.15 and gives a velocity that is not a number from then on, so that a
// point goes wrong only after some good steps.
class NotANumber final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, Coordinate& velocity) override {
        velocity = t < 0.15 ? Coordinate(1, 0, 0) : Coordinate(std::nan(""), 0, 0);
    }
};

/// Asks for its own point's position and velocity while it is being made.
Coordinate seenPosition;
// Kept outside the class because the constructor that fills them runs deep inside a request, where
// the test cannot reach the object.
Coordinate seenVelocity;
class CuriousConstructor final : public DerivativeBase {
public:
    // Asks the owner back while the owner is still waiting for this very object, so the point must
    // answer without having a velocity function.
    explicit CuriousConstructor(OstrelDynamic* owner) : DerivativeBase(owner) {
        seenPosition = owner->positionAt(1);
        owner->getRate(1, seenVelocity);
    }
    void calculate(Time, Coordinate& velocity) override { velocity = Coordinate(1, 0, 0); }
};

const AutoRegister registered{{"test.slanted", newInstantiation<Slanted>},
                              {"test.down", newInstantiation<Down>},
                              {"test.still", newInstantiation<Still>},
                              {"test.circle", newInstantiation<Circle>},
                              {"test.turn", newInstantiation<Turn>},
                              {"test.notANumber", newInstantiation<NotANumber>},
                              {"test.curious", newInstantiation<CuriousConstructor>}};

class Point : public TreeTest {
protected:
    OstrelPoint& point(const char* name, const char* function, const char* method,
                       OstrelBase* parent = nullptr) {
        return *new OstrelPoint(Name(name), parent ? parent : origin(), function, method, 0);
    }
    void steps(OstrelPoint& p, Time dt) {
        // With the three limits equal, the speed has no say and each step is exactly dt long.
        p.minTimeStep() = p.maxTimeStep() = p.preferedTimeStep() = dt;
    }
    /// A point at (0,0,0), (0,-1,0), (0,-2,0), ... at days 0, 1, 2, ...
    OstrelPoint& stairs(const char* name, Time days) {
        OstrelPoint& p = point(name, "test.down", "ForwardEuler");
        steps(p, 1);
        // The request fills the table; without it there would be no path to question.
        p.positionAt(days);
        return p;
    }
};

TEST_F(Point, ConstantVelocityIsFollowedExactlyRelativeToTheParent) {
    auto* anchor = new Anchor(Name("anchor"), origin(), Coordinate(10, 20, 30));
    // With a constant velocity each method is exact, so the tolerance covers just rounding.
    for (const char* method : {"ForwardEuler", "Heuns", "RungeKutta4"}) {
        SCOPED_TRACE(method);
        OstrelPoint& p = point(method, "test.slanted", method, anchor);
        // Must come before the first request, or the point would start where its parent is.
        p.setInitialValue(MovingCoordinate(3, 4, 5));
        const Coordinate expected(3 + 1.4, 4 - 2.8, 5 + 0.7);
        EXPECT_TRUE(near(p.positionAt(1.4), expected, 1e-12));
        EXPECT_TRUE(near(p.absolutePositionAt(1.4), expected + Coordinate(10, 20, 30), 1e-12));
        Coordinate base;
        p.getBase(1.4, base);
        // The base is the anchor's position, the difference between the absolute and the relative
        // answer.
        EXPECT_TRUE(near(base, Coordinate(10, 20, 30)));
        Coordinate velocity;
        p.getRate(0.7, velocity);
        EXPECT_TRUE(near(velocity, Coordinate(1, -2, 0.5), 1e-12));
        // A point is its own reference, not its parent.
        EXPECT_EQ(p.getReference(), &p);
    }
}

TEST_F(Point, CircularMotionConvergesToTheCircle) {
    for (const char* method : {"Heuns", "RungeKutta4"}) {
        SCOPED_TRACE(method);
        double errors[2];
        for (int halving = 0; halving < 2; ++halving) {
            // Steps of 0.1 day, then 0.05.
            const Time dt = 0.1 / (1 << halving);
            const std::string name = method + std::to_string(halving);
            OstrelPoint& p = point(name.c_str(), "test.circle", method);
            steps(p, dt);
            p.setInitialValue(MovingCoordinate(1, 0, 0));
            // Half a turn at one radian a day, from (1, 0, 0) to (-1, 0, 0).
            const Time end = std::numbers::pi;
            const Coordinate at = p.positionAt(end);
            errors[halving] = (at - Coordinate(std::cos(end), std::sin(end), 0)).length();
            // Second order at least: the bound is t |omega|^3 dt^2.
            EXPECT_LT(errors[halving], end * dt * dt);
        }
        // At second order, halving the step divides the error by about 4, while a first-order
        // method would give about 2. The limit 3.4 leaves some room.
        EXPECT_GT(errors[0] / errors[1], 3.4);
    }
}

TEST_F(Point, HeunsKeepsTheMeanSpeedWhenTurning) {
    OstrelPoint& p = point("p", "test.turn", "Heuns");
    // About 0.141 along each axis; moving with the mean vector would give 0.1.
    const double side = 0.2 / std::sqrt(2.0);
    // One step of 0.2 day along (1, 1, 0) / sqrt(2) at speed 1, not the mean vector's 0.707.
    EXPECT_TRUE(near(p.positionAt(0.2), Coordinate(side, side, 0), 1e-12));
}

TEST_F(Point, SpeedSetsTheStepAndTheLimitsClampIt) {
    for (const double maximum : {0.2, 1.0}) {
        OstrelPoint& p = point(maximum < 0.5 ? "slow" : "fast", "test.slanted", "ForwardEuler");
        p.maxTimeStep() = maximum;
        // 2 cm/day and the spatial integration length of 1 cm: half a day.
        p.setInitialValue(MovingCoordinate(Coordinate(0, 0, 0), Coordinate(0, 2, 0)));
        p.positionAt(1);
        // The first row after the start shows the length of the first step: 0.2 where the maximum
        // cuts it, otherwise 0.5. It follows from the initial speed 2; the function's own speed,
        // about 2.29, would give 0.436.
        EXPECT_DOUBLE_EQ(p.getTable().time(1), std::min(0.5, maximum));
    }
}

TEST_F(Point, PathQuestions) {
    OstrelPoint& p = stairs("p", 2);
    ASSERT_EQ(p.getTable().size(), 3u);
    Time t = -1;
    p.getTime(Coordinate(0, -1.5, 0), t, 0, 0);
    EXPECT_DOUBLE_EQ(t, 1.5);
    // The point lies beside the path. It is projected onto the segment from day 0 to day 1, and
    // the sideways 0.5 does not count.
    p.getTime(Coordinate(0.5, -0.5, 0), t, 0, 0);
    EXPECT_DOUBLE_EQ(t, 0.5);
    // One cm past the end is refused here, while getTangent below still answers half a cm past it.
    EXPECT_ERROR(p.getTime(Coordinate(0, -3, 0), t, 0, 0),
                 "OstrelPoint::getTime: Projection of point lays wide (>10cm) outside the current "
                 "simulated path");

    Coordinate tangent, base;
    p.getTangent(Coordinate(0.2, -1.5, 0), tangent, base);
    EXPECT_TRUE(near(tangent, Coordinate(0, -1, 0)));
    EXPECT_TRUE(near(base, Coordinate(0, -1.5, 0)));
    p.getTangent(Coordinate(0, -2.5, 0), tangent, base);
    EXPECT_TRUE(near(tangent, Coordinate(0, -1, 0)));
    EXPECT_TRUE(near(base, Coordinate(0, -2, 0)));
    // The first call fell on the path and gave no warning; the second, past the end, took the last
    // segment's direction and the end point.
    EXPECT_EQ(warningCount("OstrelPoint::getTangent: Projection of point lays outside"), 1);
    EXPECT_ERROR(p.getTangent(Coordinate(0, -20, 0), tangent, base),
                 "OstrelPoint::getTangent: Projection of point lays wide (>10cm)");
}

TEST_F(Point, PathOfAPointAtRestHasNoSegment) {
    OstrelPoint& p = point("p", "test.still", "ForwardEuler");
    steps(p, 1);
    p.setInitialValue(MovingCoordinate(1, 2, 3));
    p.positionAt(5);
    // Of the equal entries, the first and the two newest are kept.
    ASSERT_EQ(p.getTable().size(), 3u);
    EXPECT_EQ(p.getTable().time(0), 0);
    // The rows left are days 0, 4 and 5.
    EXPECT_EQ(p.getTable().time(1), 4);
    Time t = -1;
    // The path has no length, so there is nothing to project onto, even for the resting position
    // itself.
    EXPECT_ERROR(p.getTime(Coordinate(1, 2, 3), t, 0, 0), "lays wide (>10cm)");
    // Starts away from zero so that the zero direction below proves the call wrote it.
    Coordinate tangent(1, 1, 1), base;
    p.getTangent(Coordinate(1, 2, 4), tangent, base);
    EXPECT_TRUE(near(tangent, Coordinate(0, 0, 0)));
    // The resting position serves as the base, and a question 1 cm away from it gets a warning
    // instead of an error.
    EXPECT_TRUE(near(base, Coordinate(1, 2, 3)));
    EXPECT_EQ(warningCount("Projection of point lays outside the current simulated path"), 1);
}

TEST_F(Point, GarbageCollectionKeepsWhatInterpolationNeeds) {
    struct Case {
        Time t;
        Time oldestKept;
    };
    // Entries at 0, 1, ..., 10 and a maximum step of 0.2: nothing before 10 - 5 * 0.2 is needed.
    const Case cases[] = {{10, 9}, {5, 5}, {4.5, 4}, {0, 0}};
    // Gives each point its own name under the shared origin.
    int i = 0;
    for (const Case& c : cases) {
        OstrelPoint& p = stairs(("p" + std::to_string(i++)).c_str(), 10);
        // Lowered after the path is made, so the rows stay a day apart and just the margin for
        // collection shrinks.
        p.maxTimeStep() = 0.2;
        // The limit is the smaller of t and 9, and the newest row at or before it stays. For 4.5
        // that is day 4, since day 4.5 lies between rows 4 and 5.
        p.collectGarbage(c.t);
        EXPECT_DOUBLE_EQ(p.getTable().time(0), c.oldestKept) << c.t;
        EXPECT_TRUE(near(p.positionAt(c.oldestKept), Coordinate(0, -c.oldestKept, 0)));
    }
    OstrelPoint& asked = stairs("asked", 10);
    Time t = 0;
    asked.getTime(Coordinate(0, -5, 0), t, 0, 0);
    asked.collectGarbage(10);
    // After a getTime request nothing is dropped, because such a question may go back to any part
    // of the path; the rows for days 0 to 10 are still there.
    EXPECT_EQ(asked.getTable().size(), 11u);
}

TEST(History, DiscardingKeepsTheNewestSureEntry) {
    History<MovingCoordinate> history;
    for (int day = 0; day <= 10; ++day) {
        MovingCoordinate entry(0, -day, 0);
        // Days 0 to 2 are sure and days 3 to 10 are estimates.
        entry.state.estimate = day > 2;
        history.insert(day, entry);
    }
    // The limit alone would keep days 9 and 10. No sure row would be left then, so discarding
    // stops at day 2 and keeps days 2 to 10.
    discardBefore(history, 9);
    EXPECT_EQ(history.time(0), 2);
    EXPECT_EQ(history.size(), 9u);
}

TEST_F(Point, AnswersBeyondTheWallTime) {
    OstrelPoint& p = point("p", "test.slanted", "ForwardEuler");
    steps(p, 0.2);
    // Room for one step of 0.2, so the table holds days 0 and 0.2.
    framework().generatorWallTime = 0.2;
    // Two entries: the newest position.
    Coordinate at = p.positionAt(0.5);
    EXPECT_TRUE(at.estimate);
    EXPECT_TRUE(near(at, Coordinate(0.2, -0.4, 0.1), 1e-12));
    // Three: the line through the two newest.
    framework().generatorWallTime = 0.4;
    at = p.positionAt(0.7);
    EXPECT_TRUE(at.estimate);
    // The velocity is constant, so the line through days 0.2 and 0.4 meets the true position at
    // 0.7, yet the answer is still marked as an estimate.
    EXPECT_TRUE(near(at, Coordinate(0.7, -1.4, 0.35), 1e-12));
    framework().generatorWallTime = -1;
    at = p.positionAt(0.7);
    // With no generator running the point integrates on. The earlier estimate for the same time
    // must not have been kept as the answer.
    EXPECT_FALSE(at.estimate);
}

TEST_F(Point, LifecycleAndInitialValues) {
    OstrelPoint& p = point("p", "test.slanted", "Heuns");
    // The step is already set before anything has been integrated.
    EXPECT_DOUBLE_EQ(p.lastTimeStep(), 0.2);
    // Without an initial value it starts where its parent is.
    EXPECT_TRUE(near(p.positionAt(0), Coordinate(0, 0, 0)));
    EXPECT_TRUE(near(p.positionAt(1), Coordinate(1, -2, 0.5), 1e-12));
    EXPECT_DOUBLE_EQ(p.lastTimeStep(), 0.2);

    p.setInitialValue(MovingCoordinate(Coordinate(7, 8, 9), Coordinate(1, 1, 1)));
    EXPECT_EQ(warningCount("Changing the initial position of 'p' which has already moved"), 1);
    // Flagged as an estimate, which is refused as a start.
    Coordinate estimate(1, 1, 1, true);
    EXPECT_ERROR(p.setInitialValue(MovingCoordinate(estimate)),
                 "OstrelPoint::setInitialPosition: refusing to use estimate for initial position");

    auto* elsewhere = new Anchor(Name("elsewhere"), origin(), Coordinate(0, 0, 0));
    auto* copy = static_cast<OstrelPoint*>(p.createAcopy(elsewhere, 3));
    // The copy takes the initial value and not the path: a single row at its own start time 3,
    // with both position and velocity.
    ASSERT_EQ(copy->getTable().size(), 1u);
    EXPECT_EQ(copy->getTable().time(0), 3);
    EXPECT_EQ(copy->getTable()[0], MovingCoordinate(Coordinate(7, 8, 9), Coordinate(1, 1, 1)));
    EXPECT_EQ(copy->getIntegrationFunction(), "Heuns");
    EXPECT_EQ(copy->getType(), "OstrelPoint");
}

TEST_F(Point, RowsEnteredWithoutAStartAreTheWholePath) {
    // Made as the reader makes a point, before its body is read: nothing stored yet.
    OstrelPoint& p = point("rows", "test.down", "ForwardEuler");
    Time t = 0;
    // The question must not add a start of its own, or the rows below would follow a row at time
    // 0.
    EXPECT_ERROR(p.getTime(Coordinate(0, 0, 0), t, 0, 10), "OstrelPoint::getTime: Table is empty");
    // Rows of the body, the first a day after the start time.
    const Coordinate down(0, -1, 0, true);
    p.table().insert(1, MovingCoordinate(Coordinate(0, -1, 0), down));
    // The velocities are flagged as estimates while the positions are sure.
    p.table().insert(2, MovingCoordinate(Coordinate(0, -2, 0), down));
    ASSERT_EQ(p.getTable().size(), 2u);
    EXPECT_EQ(p.getTable().time(0), 1);
    // Halfway between the rows for days 1 and 2.
    p.getTime(Coordinate(0, -1.5, 0), t, 0, 10);
    EXPECT_DOUBLE_EQ(t, 1.5);
    // Above the first row lies no path: a start at the parent would have made one.
    EXPECT_ERROR(p.getTime(Coordinate(0, -0.5, 0), t, 0, 10),
                 "OstrelPoint::getTime: Projection of point lays wide (>10cm) outside the "
                 "current simulated path");
}

TEST_F(Point, RefusesMultipliersAndPositionsThatAreNotNumbers) {
    OstrelPoint& scaled = point("scaled", "test.slanted", "default");
    // A child of this name is enough for the refusal, even one without a value. It shows when a
    // position is asked for, not when the child is added.
    new OstrelBase(Name("multiplier"), &scaled, UnitRegistry::noUnit(), 0);
    EXPECT_ERROR(scaled.positionAt(0),
                 "OstrelPoint: not clear way to use the multiplier for /origin/scaled");

    OstrelPoint& broken = point("broken", "test.notANumber", "ForwardEuler");
    steps(broken, 0.1);
    // The velocities at 0 and 0.1 are good and the one at 0.2 is not, so the step that begins
    // there spoils the position at 0.3 first.
    EXPECT_ERROR(broken.positionAt(1),
                 "OstrelPoint: the position of /origin/broken at time 0.3 "
                 "is not a number");
    OstrelPoint& start = point("start", "test.slanted", "ForwardEuler");
    // The start is checked as it is set, before any integration.
    EXPECT_ERROR(start.setInitialValue(MovingCoordinate(std::nan(""), 0, 0)), "is not a number");
}

TEST_F(Point, ModelFunctionMadeDuringTheFirstIntegrationSeesTheStart) {
    OstrelPoint& p = point("p", "test.curious", "RungeKutta4");
    p.setInitialValue(MovingCoordinate(Coordinate(4, 5, 6), Coordinate(0, 0, 0)));
    // The first request makes the velocity function, whose constructor asks back at once. The
    // initial value has to be in place by then.
    p.positionAt(0.2);
    // Asked for day 1, the point can give only its start, and marks it as an estimate.
    EXPECT_TRUE(near(seenPosition, Coordinate(4, 5, 6)));
    EXPECT_TRUE(seenPosition.estimate);
    EXPECT_TRUE(seenVelocity.estimate);
}

}  // namespace
}  // namespace ostrel
