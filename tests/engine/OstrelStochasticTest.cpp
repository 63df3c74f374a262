/*
 * Checks the random members of the tree by drawing from them many times and comparing mean,
 * variance and correlation with the known figures of each distribution. The fixture seeds the
 * engine for each test and keeps the simulation controls, where a number of samples per answer can
 * be placed. An answer is the average of that many draws, held within the member's bounds and,
 * with a cache, kept for a whole step of time. Settings and bounds are put in place before the
 * first draw.
 */
#include "engine/OstrelStochastic.h"

#include <cmath>
#include <set>
#include <vector>

#include "engine/Database.h"
#include "engine/RandomEngine.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

using NormalNumber = OstrelStochastic<double, stochastic::Normal>;
using WholeNumber = OstrelStochastic<int, stochastic::UniformInteger>;

/// Means and variances of many draws. With a fixed seed the figures do not change from run to
/// run; the margins are several standard errors wide all the same.
struct Moments {
    double mean = 0;
    double variance = 0;
};

// Calls draw n times and keeps two running sums, so no values are stored. n must be above 0, as
// both results divide by it.
template <class Draw>
Moments momentsOf(int n, Draw draw) {
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double x = draw();
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    // The variance is the mean of the squares minus the square of the mean: for 2 and 4 that is 20
    // / 2 - 9 = 1.
    return {mean, squares / n - mean * mean};
}

class StochasticTest : public TreeTest {
protected:
    StochasticTest() {
        controls = origin()->getChildren().existing(Name("simulationControls"));
        seedRandomEngine(20240611);
    }
    void samplesPerAnswer(int n) {
        // The tests call this before they make the member that is to read it.
        new OstrelConstant<int>("OstrelStochastic::numberOfSamples", controls, n, "na", 0);
    }
    template <class Member>
    Member* make(double first, double second, const char* name = "s") {
        // What the two numbers mean depends on the distribution: mean and standard deviation for
        // the normal one, the two ends for the uniform ones.
        return new Member(name, origin(), first, second, "na", 0, 0);
    }

    OstrelBase* controls;
};

// Enough for tight margins: with a standard deviation of 2 the standard error of the mean is about
// 0.014.
constexpr int draws = 20000;

TEST_F(StochasticTest, ScalarDistributionsHaveTheirMoments) {
    struct Case {
        OstrelBase* object;
        double mean;
        double variance;
    };
    // The mean of a lognormal variable is exp(mu + sigma * sigma / 2), here exp(0 + 0.25 / 2).
    const double logMean = std::exp(0.125);
    // The other figures follow from the usual formulas: width squared over 12 for the uniform
    // case, (6 * 6 - 1) / 12 for the dice, and gamma functions for the Weibull case with shape 2.
    const std::vector<Case> cases = {
        {make<NormalNumber>(5, 2, "normal"), 5, 4},
        {make<OstrelStochastic<double, stochastic::Lognormal>>(0, 0.5, "lognormal"), logMean,
         (std::exp(0.25) - 1) * std::exp(0.25)},
        {make<OstrelStochastic<double, stochastic::UniformReal>>(2, 4, "uniform"), 3, 4 / 12.0},
        {make<OstrelStochastic<double, stochastic::Weibull>>(2, 1, "weibull"), std::tgamma(1.5),
         1 - std::tgamma(1.5) * std::tgamma(1.5)},
        {make<WholeNumber>(1, 6, "dice"), 3.5, 35 / 12.0},
    };
    for (const Case& c : cases) {
        const Moments m = momentsOf(draws, [&] { return c.object->valueAt(1); });
        // The standard error shrinks with the root of the number of draws, so the margin fits each
        // distribution's own spread.
        const double error = std::sqrt(c.variance / draws);
        EXPECT_NEAR(m.mean, c.mean, 6 * error) << c.object->getName();
        EXPECT_NEAR(m.variance, c.variance, 0.1 * c.variance) << c.object->getName();
    }
}

TEST_F(StochasticTest, AnswersAverageTheConfiguredNumberOfSamples) {
    samplesPerAnswer(4);
    auto* normal = make<NormalNumber>(0, 2);
    const Moments m = momentsOf(draws, [&] { return normal->valueAt(1); });
    EXPECT_NEAR(m.variance, 1, 0.1);  // 4 / 4

    auto* point = make<OstrelStochastic<Coordinate, stochastic::Normal>>(0, 2, "point");
    // One axis is enough to show that positions are averaged as well: four samples bring the
    // variance from 4 down to 1.
    const Moments y = momentsOf(draws, [&] { return point->positionAt(1).y; });
    EXPECT_NEAR(y.variance, 1, 0.1);
}

// Each axis of a position is a draw of its own: for the lognormal member, ln x, ln y and ln z
// are each normal with the given mu and sigma, and the axes do not move together.
TEST_F(StochasticTest, PositionsDrawEachAxisOnItsOwn) {
    auto* point = make<OstrelStochastic<Coordinate, stochastic::Lognormal>>(0.5, 0.4, "point");
    EXPECT_EQ(point->getType(), "OstrelStochastic<Coordinate>");
    std::vector<Coordinate> drawn(draws);
    // No cache is in use, so each request draws a new position.
    for (Coordinate& c : drawn) point->get(c);
    const auto logs = [&](double Coordinate::*axis) {
        // The lambda owns its index and moves it on at each call, so the moments are taken over
        // the stored positions and the three axes come from the same draws.
        return momentsOf(draws, [&, i = 0]() mutable { return std::log(drawn[i++].*axis); });
    };
    const double error = std::sqrt(0.16 / draws);
    for (double Coordinate::*axis : {&Coordinate::x, &Coordinate::y, &Coordinate::z}) {
        const Moments m = logs(axis);
        EXPECT_NEAR(m.mean, 0.5, 6 * error);
        EXPECT_NEAR(m.variance, 0.16, 0.016);
    }
    // The correlation of ln x and ln y, whose standard error is 1 / sqrt(draws).
    double product = 0;
    // Uses the given mean 0.5 of the logarithms, not the measured one.
    for (const Coordinate& c : drawn) product += (std::log(c.x) - 0.5) * (std::log(c.y) - 0.5);
    // Dividing by sigma squared, 0.16, turns the covariance into a correlation. One draw shared by
    // the axes would give about 1; the margin is about 0.042.
    EXPECT_NEAR(product / draws / 0.16, 0, 6 / std::sqrt(double(draws)));
}

TEST_F(StochasticTest, SampleCountBelowOneIsAnError) {
    samplesPerAnswer(0);
    auto* normal = make<NormalNumber>(0, 1);
    // The count is checked when the member draws, not when it is made.
    EXPECT_ERROR(normal->valueAt(1),
                 "/origin/simulationControls/OstrelStochastic::numberOfSamples must be at least 1");
}

TEST_F(StochasticTest, IntegerEndsOutsideThirtyTwoBitsAreErrors) {
    // The largest 32-bit integer is 2147483647. The ends arrive as doubles, so the range can be
    // checked before they are converted.
    EXPECT_ERROR(make<WholeNumber>(0, 3e9), "lie outside the range of 32-bit integers");
    EXPECT_ERROR(make<WholeNumber>(-3e9, 0), "lie outside the range of 32-bit integers");
    // The one child is the simulation controls: a member whose constructor fails must not stay in
    // the tree.
    EXPECT_EQ(origin()->getChildren().size(), 1u);  // nothing left behind
}

TEST_F(StochasticTest, BoundsClampEachAnswer) {
    auto* normal = make<NormalNumber>(0, 1);
    normal->minimum() = 0;
    int zeros = 0;
    for (int i = 0; i < 1000; ++i) {
        const double x = normal->valueAt(1);
        EXPECT_GE(x, 0);
        // About half the draws are negative, and the bound turns each of them into exactly 0
        // instead of drawing again.
        zeros += x == 0;
    }
    EXPECT_NEAR(zeros, 500, 100);

    // Ranges from -1 to 2, so about a third of the values end on each bound and a third stay in
    // between.
    auto* point = make<OstrelStochastic<Coordinate, stochastic::UniformReal>>(-1, 2, "point");
    point->minimum() = 0;
    point->maximum() = 1;
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        Coordinate c(0, 0, 0, true);
        point->get(1, c);
        EXPECT_TRUE(c.estimate);  // left as passed
        for (const double axis : {c.x, c.y, c.z}) {
            EXPECT_GE(axis, 0);
            EXPECT_LE(axis, 1);
            seen.insert(axis);
        }
    }
    // Both bounds must turn up as exact values, and the many others show that values between them
    // pass unchanged.
    EXPECT_TRUE(seen.count(0) && seen.count(1));
    EXPECT_GT(seen.size(), 100u);
    Coordinate c;
    EXPECT_ERROR(point->getAbsolute(1, c), "OstrelStochastic<Coordinate>: getAbsolute called");
    EXPECT_EQ(point->getType(), "OstrelStochastic<Coordinate>");
}

TEST_F(StochasticTest, CacheKeepsOneValueForEachStep) {
    auto* uncached = make<NormalNumber>(0, 1, "uncached");
    EXPECT_NE(uncached->valueAt(1), uncached->valueAt(1));
    double timeless = 0;
    uncached->get(timeless);
    EXPECT_NE(timeless, uncached->valueAt(1));

    auto* daily = make<NormalNumber>(0, 1, "daily");
    daily->useCache(1);
    const double first = daily->valueAt(0.3);
    // The next step begins slightly before the full day: 0.99998 still belongs to key 0, while
    // 0.99999 does not.
    EXPECT_EQ(daily->valueAt(0.99998), first);
    EXPECT_NE(daily->valueAt(0.99999), first);
    daily->get(timeless);
    // A request without a time gets the first stored value, although a later one has been stored
    // since.
    EXPECT_EQ(timeless, first);

    auto* once = make<NormalNumber>(0, 1, "once");
    // With this step the member keeps one value for good: times 3 and 300 give the same answer.
    once->useCache(0.000001);
    const double only = once->valueAt(3);
    EXPECT_EQ(once->valueAt(300), only);
    once->get(timeless);
    EXPECT_EQ(timeless, only);

    // The stored values stay when the step changes. Time 0.3 has key 0 under either step, so it
    // still finds the first one.
    daily->useCache(0.5);
    EXPECT_EQ(warningCount("changing step size for cache that is not empty"), 1);
    EXPECT_EQ(daily->valueAt(0.3), first);  // key 0 again
    EXPECT_EQ(daily->valueAt(0.6), daily->valueAt(0.6));
}

TEST_F(StochasticTest, CachedIntegersAreAveragedInWholeNumbers) {
    samplesPerAnswer(2);
    auto* plain = make<WholeNumber>(2, 3, "plain");
    auto* cached = make<WholeNumber>(2, 3, "cached");
    cached->useCache(1);
    int halves = 0;
    int twos = 0;
    for (int day = 0; day < 2000; ++day) {
        // Two draws from 2 and 3 give 2.5 in two of four cases. Uncached, the half survives in the
        // double.
        const double a = plain->valueAt(day);
        halves += a == 2.5;
        const double b = cached->valueAt(day);
        EXPECT_TRUE(b == 2 || b == 3);
        twos += b == 2;
    }
    EXPECT_NEAR(halves, 1000, 150);  // 2 + 3 or 3 + 2
    // The cache holds whole numbers, so 2.5 becomes 2 and joins the quarter of cases that are 2
    // anyway: three quarters of 2000.
    EXPECT_NEAR(twos, 1500, 150);    // 2.5 truncates to 2
}

TEST_F(StochasticTest, CopyKeepsBoundsAndStepButDrawsAnew) {
    // Raised before the first draw, so that the messages about the seed are counted below.
    msg::verboseThreshHold() = 2;
    auto* normal = make<NormalNumber>(0, 1);
    normal->minimum() = -3;
    normal->maximum() = 3;
    normal->useCache(1);
    const double original = normal->valueAt(0.5);
    auto* copy = static_cast<NormalNumber*>(normal->createAcopy(plain(origin(), "below"), 0));
    EXPECT_TRUE(copy->hasCache());
    EXPECT_EQ(copy->cacheStep(), 1);
    EXPECT_EQ(copy->minimum(), -3);
    EXPECT_EQ(copy->maximum(), 3);
    const double drawn = copy->valueAt(0.5);
    EXPECT_NE(drawn, original);
    // Times 0.5 and 0.7 share key 0, so the copy's own cache answers the second request.
    EXPECT_EQ(copy->valueAt(0.7), drawn);
    // One message for the original and one for the copy, each of which has drawn.
    EXPECT_EQ(warningCount("Using 20240611 as seed for random number generator "), 2);
}

TEST_F(StochasticTest, FirstDrawNeedsTheSimulationControls) {
    // Removes the object that the first draw looks up. Making the member still works; the error
    // comes with the request.
    delete controls;
    auto* normal = make<NormalNumber>(0, 1);
    EXPECT_ERROR(normal->valueAt(1), "Database::get: Object 'simulationControls'");
}

}  // namespace
}  // namespace ostrel
