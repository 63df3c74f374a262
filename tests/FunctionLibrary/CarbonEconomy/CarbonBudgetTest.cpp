/*
 * Checks the plant's carbon budget: the carbon ratio, income from photosynthesis and seed, the
 * carbon left for growth, the seed and storage pools, and the balance that compares them all. Most
 * tests set Given inputs and call the model function directly through rateOf(), which leaves
 * integration out of the result; the seed tests also integrate over days. Balance extends the
 * fixture with a complete set of cumulative amounts that add up, and its tests disturb a few of
 * them at a time. Dry weight and carbon are both in grams, so the carbon ratio has to be applied
 * wherever one is compared with the other.
 */
#include <cmath>
#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "support/Expect.h"
#include "tools/Messages.h"

namespace ostrel::carbon {
namespace {

class CarbonBudget : public PlantTest {
protected:
    /// The rate that the object's model function gives at t, computed afresh.
    static double rateOf(OstrelDynamic& object, Time t) {
        double rate = 0;
        functionOf(object).calculate(t, rate);
        return rate;
    }
};

TEST_F(CarbonBudget, CarbonRatioComesFromTheResourcesOrIs042) {
    msg::verboseThreshHold() = 10;  // as with -v: the default is told at level 1
    auto& ratio = derivative(plant_, "carbonToDryWeightRatio", "carbonToDryWeightRatio", "100%");
    EXPECT_DOUBLE_EQ(ratio.valueAt(3), 0.42);
    EXPECT_EQ(warningCount("CinDryWeight: CtoDryWeightRatio parameter not found in the resource "
                           "section of plant bean. Using default of 0.42."),
              1);
    // Added after the default was used, and read through a new object, so that the two cases do
    // not mix.
    number(resources_, "CtoDryWeightRatio", 0.45, "100%");
    auto& given = derivative(plant_, "ratio2", "carbonToDryWeightRatio", "100%");
    EXPECT_DOUBLE_EQ(given.valueAt(0), 0.45);
    auto& inGrams = derivative(plant_, "ratio3", "carbonToDryWeightRatio", "g");
    EXPECT_ERROR(inGrams.valueAt(0), "OstrelBase::checkUnit");
}

TEST_F(CarbonBudget, IncomeIsPhotosynthesisPlusReleasedSeedCarbon) {
    Given& photosynthesis = given(shoot_, "photosynthesis", "g", 0, 0);
    Given& reserves = given(plant_, "reserves", "g", 1, -0.5);
    given(plant_, "carbonToDryWeightRatio", "100%", 0.42);
    // The fixture has already planted at day 0, so that entry must go before another with the same
    // name is added.
    delete plant_->getChildren().existing("plantingTime");
    number(plant_, "plantingTime", 2, "day");
    OstrelVariable& income = variable(plant_, "plantCarbonIncome", "plantCarbonIncomeRate", "g");
    // Just before planting the income is 0 although the seed is already losing weight. From day 2
    // on, the 0.5 g/day released counts as 0.5 * 0.42 = 0.21 g C.
    EXPECT_DOUBLE_EQ(rateOf(income, 1.9), 0);
    EXPECT_DOUBLE_EQ(rateOf(income, 2), 0.21);
    photosynthesis.rate = 0.1;
    // 0.1 - 0.5 * 0.42 = -0.11 g C/day, which is an error rather than an income of 0.
    reserves.rate = 0.5;  // a growing reserve takes more than photosynthesis gives
    EXPECT_ERROR(rateOf(income, 3), "PlantCarbonIncomeRate: rate<0");
}

TEST_F(CarbonBudget, AvailableCarbonIsIncomeLessCostsAndStorageNeverNegative) {
    given(plant_, "plantCarbonIncome", "g", 0, 1);
    // Neither respiration nor costs exist yet, so the income passes through whole and each gap is
    // told once.
    OstrelVariable& bare = variable(plant_, "bare", "carbonAvailableForGrowth", "g");
    EXPECT_DOUBLE_EQ(rateOf(bare, 0), 1);
    EXPECT_EQ(warningCount("CarbonAvailableForGrowth: Respiration is not simulated"), 1);
    EXPECT_EQ(warningCount("CarbonAvailableForGrowth: plantCarbonCost(OfExudates) not found. "
                           "Not including the costs. "),
              1);

    Given& respiration = given(plant_, "plantRespiration", "g", 0, 0.2);
    given(plant_, "rootCarbonCosts", "g", 0, 0.1);
    given(plant_, "rootCarbonCostOfExudates", "g", 0, 5);  // ignored beside rootCarbonCosts
    Given& store = given(plant_, "carbonReserves", "g", 0, -0.3);
    // A second object, made once the costs are in the tree. Counting the exudates' 5 g/day as well
    // would push the result down to 0, so the expected 1 shows that they are left out.
    OstrelVariable& available = variable(plant_, "available", "carbonAvailableForGrowth", "g");
    EXPECT_DOUBLE_EQ(rateOf(available, 0), 1 - (0.2 + 0.1 - 0.3));  // the store is drawn
    // 1 - (2 + 0.1) = -1.1 is cut to 0. The first day is exempt from the warning, and t = 1 still
    // belongs to it.
    store.rate = 0;
    respiration.rate = 2;
    const char* warning = "CarbonAvailableForGrowth:  negative values";
    EXPECT_DOUBLE_EQ(rateOf(available, 1), 0);  // one day after the start: silently
    EXPECT_EQ(warningCount(warning), 0);
    EXPECT_DOUBLE_EQ(rateOf(available, 1.01), 0);
    EXPECT_EQ(warningCount(warning), 1);
}

TEST_F(CarbonBudget, SeedReserveDecaysExponentially) {
    number(resources_, "seedSize", 0.5, "g");
    number(resources_, "reserveAllocationRate", 0.3, "1/day");
    OstrelVariable& seed = variable(plant_, "reserves", "reserves", "g", "RungeKutta4");
    // All three step limits are fixed at 0.1 day so that the error of the integration stays below
    // the tolerance of 1e-7.
    seed.minTimeStep() = seed.maxTimeStep() = seed.preferedTimeStep() = 0.1;
    // At day 20 the store still holds 0.5 * exp(-6) = 0.00124 g, far above the 1e-5 g at which the
    // decay is cut short, so the exponential holds for all four times.
    for (const Time t : {0.0, 1.0, 5.0, 20.0}) {
        EXPECT_NEAR(seed.valueAt(t), 0.5 * std::exp(-0.3 * t), 1e-7) << t;
    }
    // Below 1e-5 g the remainder goes in one longest step; then the store stays empty.
    EXPECT_LT(seed.valueAt(45), 1e-5);
    const double late = seed.valueAt(45.2);
    EXPECT_NEAR(late, 0, 1e-12);
    EXPECT_DOUBLE_EQ(seed.minTimeStep(), seed.maxTimeStep());
}

TEST_F(CarbonBudget, SinkBasedSeedReserveFeedsTheUnmetDemandUntilItExpires) {
    number(resources_, "seedSize", 1, "g");
    Given& sink = given(plant_, "plantPotentialCarbonSinkForGrowth", "g", 0, 0.21);
    Given& photosynthesis = given(shoot_, "photosynthesis", "g", 0, 0);
    given(plant_, "carbonToDryWeightRatio", "100%", 0.42);
    OstrelVariable& seed = variable(plant_, "reserves", "reservesSinkBased", "g");
    // Computing a rate has a side effect on the object: its longest step goes from 0.2 to 1 day.
    // This line must therefore come before the first rateOf().
    EXPECT_DOUBLE_EQ(seed.maxTimeStep(), 0.2);
    EXPECT_DOUBLE_EQ(rateOf(seed, 0), -0.5);  // demand 0.21 g C = 0.5 g dry weight
    EXPECT_DOUBLE_EQ(seed.maxTimeStep(), 1);
    photosynthesis.rate = 0.3;  // photosynthesis covers the demand
    EXPECT_DOUBLE_EQ(rateOf(seed, 0), 0);
    photosynthesis.rate = 0;
    // 10 / 0.42 is about 23.8 g/day, but the seed holds 1 g, so the release is limited to 1 g/day.
    sink.rate = 10;  // more than is left
    EXPECT_DOUBLE_EQ(rateOf(seed, 0), -1);
    sink.rate = 0.21;
    photosynthesis.rate = 1;                // the seed is kept until it expires
    // Expiry stops the release but does not empty the store: the value remains 1 g.
    EXPECT_DOUBLE_EQ(seed.valueAt(14), 1);  // expired after day 12 with all of the seed left
    EXPECT_EQ(warningCount("ReservesSinkBased: Expiring seed reserves at 12 d.a.g. with 100% of "
                           "the initial 1g left."),
              1);
    EXPECT_DOUBLE_EQ(rateOf(seed, 5), 0);  // for good
}

TEST_F(CarbonBudget, CarbonStoreTakesTheSurplusAndGivesAtMostHalfADay) {
    Given& income = given(plant_, "plantCarbonIncome", "g", 0, 1);
    given(plant_, "plantPotentialCarbonSinkForGrowth", "g", 0, 0.6);
    OstrelVariable& store = variable(plant_, "carbonReserves", "carbonReserves", "g");
    // Income less demand: 1 - 0.6 = 0.4 g/day goes into the store.
    EXPECT_DOUBLE_EQ(rateOf(store, 0), 0.4);
    store.setInitialValue(State(2));
    // -2.4 - 0.6 = -3 g/day is wanted, but only half the store may leave per day: 2 / 2 = 1. An
    // empty store gives nothing, so its rate is 0 and it cannot go negative.
    income.rate = -2.4;  // a deficit of 3 g/day from a store of 2 g
    EXPECT_DOUBLE_EQ(rateOf(store, 0), -1);
    store.setInitialValue(State(0));
    EXPECT_DOUBLE_EQ(rateOf(store, 0), 0);

    // The function needs an object that integrates its own store; a derivative has none and is
    // refused by type.
    auto& derived = derivative(plant_, "notAStore", "carbonReserves", "g");
    EXPECT_ERROR(derived.valueAt(0), "/origin/plants/bean_1/notAStore is a OstrelDerivative");
}

/// A plant whose cumulative amounts the test sets: income 10 g C, all of it accounted for.
class Balance : public CarbonBudget {
protected:
    // The amounts agree at each level: 10 = 8 + 2 for income, 8 = 2 + 6 for allocation, and at a
    // carbon ratio of 0.5 the dry weights 4 + 12 = 16 hold 2 + 6 = 8 g C. A test that changes one
    // amount must change those that depend on it, or it triggers a further message.
    Balance()
        : income_(given(plant_, "plantCarbonIncome", "g", 10)),
          available_(given(plant_, "carbonAvailableForGrowth", "g", 8)),
          respiration_(given(plant_, "plantRespiration", "g", 2)),
          plantDryWeight_(given(plant_, "plantDryWeight", "g", 16)),
          toRoots_(given(plant_, "carbonAllocation2Roots", "g", 2)),
          rootDryWeight_(given(plant_, "rootDryWeight", "g", 4)),
          rootLength_(given(plant_, "rootLength", "cm", 100)),
          rootGrowth_(given(plant_, "rootLongitudinalGrowth", "cm", 100)),
          toShoot_(given(plant_, "carbonAllocation2Shoot", "g", 6)),
          shootDryWeight_(given(plant_, "shootDryWeight", "g", 12)),
          rootShare_(given(plant_, "relativeCarbonAllocation2Roots", "100%", 0.25)),
          shootShare_(given(plant_, "relativeCarbonAllocation2Shoot", "100%", 0.75)),
          balance_(derivative(plant_, "plantCarbonBalance", "plantCarbonBalance", "g")) {
        given(plant_, "carbonToDryWeightRatio", "100%", 0.5);
    }

    double check(Time t) { return rateOf(balance_, t); }

    Given& income_;
    Given& available_;
    Given& respiration_;
    Given& plantDryWeight_;
    Given& toRoots_;
    Given& rootDryWeight_;
    Given& rootLength_;
    Given& rootGrowth_;
    Given& toShoot_;
    Given& shootDryWeight_;
    Given& rootShare_;
    Given& shootShare_;
    OstrelDerivative<double>& balance_;
};

TEST_F(Balance, ABudgetThatAddsUpGivesNoWarning) {
    EXPECT_DOUBLE_EQ(check(5), 0);
    EXPECT_EQ(warningCount(), 0);
    // Errors are given as a percentage of the income, so an income of 0 needs its own way out: the
    // result is 0 even though the other amounts no longer match.
    income_.value = 0;
    EXPECT_DOUBLE_EQ(check(5), 0);
}

TEST_F(Balance, CarbonMissingFromTheRootsIsReportedWithItsTerms) {
    // 0.075 g C of the roots' 2 g is not in their dry weight: 0.75 % of the income.
    rootDryWeight_.value = 3.85;
    // Lowered by the same 0.15 g as the roots, so that the total error equals the root error. 0.15
    // * 0.5 = 0.075 g C, and 0.075 / 10 = 0.75 %.
    plantDryWeight_.value = 15.85;
    EXPECT_NEAR(check(12.5), 0.075, 1e-12);
    EXPECT_EQ(warningCount("PlantCarbonBalance: balance error at +12.50 days: error (%) "
                           "tot=+0.7500 root=+0.7500 alloc=+0.0000 for bean_1"),
              1);
    // The whole error lies in the roots and their length is off by 20 %: say so as well.
    rootLength_.value = 120;
    check(13);
    EXPECT_EQ(warningCount("Carbon balance is off due to an inaccuracy in root length. Compare "
                           "rootLength with rootLongitudinalGrowth for bean_1"),
              1);
}

TEST_F(Balance, InconsistentAllocationAbandonsTheCheck) {
    rootDryWeight_.value = 3;  // would be a balance error
    // The tolerance for both sums lies between 0.4 and 0.6. Shares of 0.3 + 0.3 and amounts of 2 +
    // 6.4 against 8 still pass, so the balance error of the roots is reported.
    rootShare_.value = 0.3;
    shootShare_.value = 0.3;  // off by 0.4: passes
    toShoot_.value = 6.4;     // off by 0.4 g: passes
    check(1);
    EXPECT_EQ(warningCount("balance error at +1.00 days"), 1);
    rootShare_.value = 0.2;
    shootShare_.value = 0.2;  // off by 0.6
    check(2);
    EXPECT_EQ(warningCount("PlantCarbonBalance: ignoring balance since relative carbon "
                           "allocation does not add up to 1 for bean_1"),
              1);
    // The shares are put right first, so that only the amounts, 2 + 6.6 against 8, can stop the
    // check.
    rootShare_.value = 0.25;
    shootShare_.value = 0.75;
    toShoot_.value = 6.6;  // off by 0.6 g
    check(3);
    EXPECT_EQ(warningCount("PlantCarbonBalance: ignoring balance since carbon allocation does "
                           "not add up to 100% for bean_1"),
              1);
    // Still the one from day 1: the abandoned checks at days 2 and 3 added none.
    EXPECT_EQ(warningCount("balance error"), 1);
    // Income less respiration is 8, so 0.1 g is missing. toShoot_ is still 6.6, so this message
    // comes even though the allocation does not add up.
    available_.value = 7.9;  // 1 % of the income short
    check(4);
    EXPECT_EQ(warningCount("carbonAvailableForGrowth!=plantCarbonIncome-plantRepiration-"
                           "exudates-storage for bean_1"),
              1);
}

}  // namespace
}  // namespace ostrel::carbon
