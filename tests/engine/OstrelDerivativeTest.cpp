/*
 * Puts OstrelDerivative through its caching, scaling, rates, time search, refusals and copying.
 * Small functions are registered under names, and each derivative picks one by the name it is
 * given. Several of them raise a shared counter, so a test can tell a stored answer from a
 * computed one by the count even where the values agree. The fixture sets the counter back before
 * each test and hangs the objects below the origin of a test tree.
 */
#include "engine/OstrelDerivative.h"

#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// How often the test functions were asked; set to 0 by each test.
int calls = 0;

/// 2t, 10 - t for an object named "falling"; positions (2, 4, 6) t; the integer count of calls
/// and the text "abc".
class Line final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override {
        ++calls;
        out = owner_->getName() == "falling" ? 10 - t : 2 * t;
    }
    void calculate(Time t, Coordinate& out) override {
        ++calls;
        // The fourth argument is the position's estimate flag, so an object named "estimated"
        // hands out flagged positions and any other name gives unflagged ones.
        out = Coordinate(2 * t, 4 * t, 6 * t, owner_->getName() == "estimated");
    }
    // The answer is the raised counter itself, so a second computation would give a different
    // integer and show up in the value.
    void calculate(Time, int& out) override { out = ++calls; }
    void calculate(Time, std::string& out) override {
        ++calls;
        out = "abc";
    }
    std::string getName() const override { return "testLine"; }
};

/// t squared.
class Square final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override { out = t * t; }
    std::string getName() const override { return "testSquare"; }
};

/// 1, resting on an estimate that it hands out itself.
class Estimated final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& out) override {
        ++calls;
        // Names the owner as an estimate that the value rests on. This is what makes the double
        // below be computed twice for the same time.
        OstrelBase::addToPredictorList(owner_);
        out = 1;
    }
    void calculate(Time, int& out) override {
        OstrelBase::addToPredictorList(owner_);
        out = ++calls;
    }
    std::string getName() const override { return "testEstimated"; }
};

/// Its own value at the same time, plus 1.
class Itself final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    // Asks the same object for the same time before the first answer exists, so the request can
    // never finish by itself.
    void calculate(Time t, double& out) override { out = owner_->valueAt(t) + 1; }
    std::string getName() const override { return "testItself"; }
};

// These names must match the function strings that the tests pass to derivative().
const AutoRegister registered{{"testLine", newInstantiation<Line>},
                              {"testSquare", newInstantiation<Square>},
                              {"testEstimated", newInstantiation<Estimated>},
                              {"testItself", newInstantiation<Itself>}};

class DerivativeTest : public TreeTest {
protected:
    DerivativeTest() { calls = 0; }

    template <class T = double>
    OstrelDerivative<T>* derivative(const char* name, const char* function,
                                    OstrelBase* parent = nullptr) {
        // The value type defaults to double, a null parent means origin(), and the start time is
        // 0.
        return new OstrelDerivative<T>(name, parent ? parent : origin(), function, "na", 0);
    }
};

TEST_F(DerivativeTest, RepeatedRequestWithinToleranceIsAnsweredFromTheCache) {
    auto* d = derivative("d", "testLine");
    EXPECT_EQ(d->valueAt(3), 6);
    // The exact value here would be 6.00001, so getting 6 shows that the answer for time 3 was
    // reused. A distance of 0.0001 is too far and computes anew.
    EXPECT_EQ(d->valueAt(3.000005), 6);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(d->valueAt(3.0001), 6.0002);
    EXPECT_EQ(calls, 2);
}

TEST_F(DerivativeTest, FirstRequestAtMinusOneIsComputed) {
    auto* d = derivative("d", "testLine");
    // Guards against -1 serving as a mark for an empty cache: the first request must still run the
    // function, 2 * -1 = -2.
    EXPECT_EQ(d->valueAt(-1), -2);
    EXPECT_EQ(calls, 1);
}

TEST_F(DerivativeTest, ValueRestingOnAnEstimateIsNotCachedButIntegersAre) {
    auto* d = derivative("d", "testEstimated");
    d->valueAt(2);
    d->valueAt(2);
    EXPECT_EQ(calls, 2);
    auto* i = derivative<int>("i", "testEstimated");
    int first = 0;
    i->get(2, first);
    int second = 0;
    i->get(2, second);
    // Both requests give 3, the count after the two double requests. Without the cache the second
    // would give 4.
    EXPECT_EQ(first, second);
    EXPECT_EQ(calls, 3);
}

TEST_F(DerivativeTest, MultiplierScalesNumbersAndPositionsOnly) {
    auto* d = derivative("d", "testLine");
    number(d, "multiplier", 0.5);
    // 2 * 4 = 8, scaled by 0.5 to 4. The request with a place must be scaled in the same way.
    EXPECT_EQ(d->valueAt(4), 4);
    double atPlace = 0;
    d->get(4, Coordinate(1, 1, 1), atPlace);
    EXPECT_EQ(atPlace, 4);

    // The name makes the function set the flag, which has to survive the scaling of (2, 4, 6) to
    // (1, 2, 3).
    auto* p = derivative<Coordinate>("estimated", "testLine");
    number(p, "multiplier", 0.5);
    const Coordinate position = p->positionAt(1);
    EXPECT_TRUE(near(position, {1, 2, 3}));
    EXPECT_TRUE(position.estimate);  // the position's own flag

    auto* i = derivative<int>("i", "testLine");
    number(i, "multiplier", 0.5);
    int whole = 0;
    i->get(1, whole);
    EXPECT_EQ(whole, calls);  // the count itself, unscaled
    auto* s = derivative<std::string>("s", "testLine");
    number(s, "multiplier", 0.5);
    EXPECT_EQ(s->textAt(1), "abc");
    EXPECT_EQ(s->getType(), "OstrelDerivative<string>");
}

TEST_F(DerivativeTest, RateUsesTheIntervalThatTheWallTimeAllows) {
    struct Case {
        Time wall;  // -1: no generator running
        double rate;
    };
    // t squared from 0: slope over [0, 0.1], [0, 0.06], [0, 0.01].
    for (const Case c : {Case{-1, 0.1}, Case{0.06, 0.06}, Case{0, 0.01}}) {
        // A new object for each case, so that no value stored under another wall time can take
        // part.
        auto* d = derivative("d", "testSquare");
        framework().generatorWallTime = c.wall;
        // The slope of t squared over [0, h] is h * h / h = h, so the expected rate is also the
        // width of the interval used.
        EXPECT_NEAR(d->rateAt(0.01), c.rate, 1e-12) << "wall time " << c.wall;
        // Takes the wall time off the case's value, so that the velocity below is not asked for
        // under the last case.
        framework().generatorWallTime = -2;
        delete d;
    }
    auto* p = derivative<Coordinate>("p", "testLine");
    Coordinate velocity;
    p->getRate(5, velocity);
    // The positions are linear in time, so the slope is (2, 4, 6) whatever the interval.
    EXPECT_TRUE(near(velocity, {2, 4, 6}, 1e-9));
}

TEST_F(DerivativeTest, TimeSearchFindsTheTargetFromEitherDirection) {
    auto* d = derivative("d", "testLine");
    Time t = 1;
    // t goes in as the seed and comes out as the result. The ends give 0 and 20 and the seed gives
    // 2; as the function is a straight line, the next guess already lands on 4.
    d->getTime(8.0, t, 0, 10);
    EXPECT_NEAR(t, 4, 1e-5);
    EXPECT_EQ(calls, 4);  // both ends, the seed and the answer

    auto* falling = derivative("falling", "testLine");
    t = 20;  // outside the bounds: starts from the middle
    // Here the values fall from 10 to 0 over the bounds, so the search must not count on larger
    // values lying later: 10 - 7.5 = 2.5.
    falling->getTime(2.5, t, 0, 10);
    EXPECT_NEAR(t, 7.5, 1e-5);

    auto* p = derivative<Coordinate>("p", "testLine");
    t = 1;
    p->getTime(Coordinate(6, 12, 18), t, 0, 10);
    EXPECT_NEAR(t, 3, 1e-5);

    t = 1;
    // Between 0 and 10 the function covers 0 to 20, so 30 is never reached.
    EXPECT_ERROR(d->getTime(30.0, t, 0, 10),
                 "OstrelDerivative::getTime: target is out of bounds for d");
    // The object starts at 5. The seed 1 lies within the search bounds but before the object
    // exists.
    auto* late = new OstrelDerivative<double>("late", origin(), "testLine", "na", 5, 0);
    t = 1;
    EXPECT_ERROR(late->getTime(12.0, t, 0, 10), "seed outside time boundaries of object");
}

TEST_F(DerivativeTest, TruthValueAndSelfReferenceAreErrors) {
    auto* b = derivative<bool>("b", "testLine");
    EXPECT_ERROR(b->valueAt(1), "double requested");
    EXPECT_EQ(b->getType(), "OstrelDerivative<bool>");
    auto* self = derivative("self", "testItself");
    // The message has to carry the path of the object that asks itself.
    EXPECT_ERROR(self->valueAt(1), "/origin/self");
}

TEST_F(DerivativeTest, CopyHasAnEmptyCacheAndItsOwnFunction) {
    auto* d = derivative("d", "testLine");
    d->valueAt(3);
    OstrelBase* copy = d->createAcopy(plain(origin(), "elsewhere"), 1);
    EXPECT_EQ(copy->valueAt(3), 6);
    // One call for the original and one for the copy. A copied cache would have left the count at
    // 1.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(copy->getStartTime(), 1);
}

}  // namespace
}  // namespace ostrel
