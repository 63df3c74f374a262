/*
 * Runs the carbon functions together over 40 days instead of one by one. Four small model
 * functions stand for the root side; they are registered under "test." names so that build() can
 * attach them like the built-in ones. build() wires the plant by name: seed and photosynthesis
 * feed the income, costs are taken off, the rest is shared out, and the leaf part feeds back into
 * photosynthesis. The tests then compare integrated totals with each other and with simple bounds,
 * not with stored results.
 */
#include <cmath>
#include <string>

#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"
#include "support/Expect.h"

namespace ostrel::carbon {
namespace {

/// Root elongation: 3 cm/day at the potential, scaled by the plant's factor.
class ScaledElongation final : public DerivativeBase {
public:
    // The sibling is looked up once and kept as a reference, so this object must not be used after
    // the plant has been rebuilt.
    explicit ScaledElongation(OstrelDynamic* owner)
        : DerivativeBase(owner),
          factor_(owner->getParent()->getChildren().get("rootGrowthScalingFactor", "100%")) {}
    void calculate(Time t, double& rate) override { rate = 3 * factor_.valueAt(t); }

private:
    OstrelBase& factor_;
};

/// Roots built from exactly the carbon they were given: rate = allocation / carbon ratio.
class RootsFromCarbon final : public DerivativeBase {
public:
    explicit RootsFromCarbon(OstrelDynamic* owner)
        : DerivativeBase(owner),
          carbon_(owner->getParent()->getChildren().get("carbonAllocation2Roots", "g")),
          ratio_(owner->getParent()->getChildren().get("carbonToDryWeightRatio", "100%")) {}
    // Divides the carbon flow by the carbon content. At the start the seed releases 0.2 * 0.25 =
    // 0.05 g/day, or 0.0225 g C; the roots' 40 % is 0.009 g C/day, which becomes 0.009 / 0.45 =
    // 0.02 g/day of root. Since no carbon is lost here, a balance error cannot come from this
    // function.
    void calculate(Time t, double& rate) override {
        const double carbon = carbon_.rateAt(t);
        const double ratio = ratio_.valueAt(t);
        rate = carbon / ratio;
    }

private:
    OstrelBase& carbon_;
    OstrelBase& ratio_;
};

/// The rate of the shoot's allocation as a value in g/day.
class ShootAllocationRate final : public DerivativeBase {
public:
    explicit ShootAllocationRate(OstrelDynamic* owner)
        : DerivativeBase(owner),
          carbon_(owner->getParent()->getChildren().get("carbonAllocation2Shoot", "g")) {}
    // Turns a rate into a value, so that a reader asking for the value of
    // carbonAllocation2ShootRate gets the current flow and not the cumulative amount.
    void calculate(Time t, double& rate) override { rate = carbon_.rateAt(t); }

private:
    OstrelBase& carbon_;
};

/// The value of the sibling "rootLongitudinalGrowth".
class SameLength final : public DerivativeBase {
public:
    explicit SameLength(OstrelDynamic* owner)
        : DerivativeBase(owner),
          length_(owner->getParent()->getChildren().get("rootLongitudinalGrowth", "cm")) {}
    // Keeps rootLength equal to the integrated growth, the two lengths that the balance check
    // compares.
    void calculate(Time t, double& length) override { length = length_.valueAt(t); }

private:
    OstrelBase& length_;
};

// Constructed at namespace scope, before the tests run, because build() refers to these functions
// by their strings only. Each class needs a constructor that takes the owner.
const AutoRegister registered{{"test.scaledElongation", newInstantiation<ScaledElongation>},
                              {"test.rootsFromCarbon", newInstantiation<RootsFromCarbon>},
                              {"test.shootAllocationRate", newInstantiation<ShootAllocationRate>},
                              {"test.sameLength", newInstantiation<SameLength>}};

/// A bean that lives on its seed until its leaves take over, with the whole carbon chain from
/// photosynthesis to the root growth scaling factor; only the roots are stand-ins.
class CarbonChain : public PlantTest {
protected:
    CarbonChain() { build(2e-4); }

    // Expects the bare tree left by buildPlant() and adds to it, so it may run only once per
    // buildPlant(). Nothing should be evaluated before it returns: the plant's functions name
    // shoot objects that are added last.
    void build(double irradiation) {
        number(resources_, "CtoDryWeightRatio", 0.45, "100%");
        number(resources_, "seedSize", 0.2, "g");
        number(resources_, "reserveAllocationRate", 0.25, "1/day");
        number(resources_, "carbonAllocation2RootsFactor", 0.4, "100%");
        number(resources_, "carbonAllocation2LeafsFactor", 0.7, "100%");
        number(shootParameters_, "specificLeafArea", 0.004, "g/cm2");
        number(shootParameters_, "areaPerPlant", 400, "cm2");
        number(shootParameters_, "extinctionCoefficient", 0.6);
        number(shootParameters_, "lightUseEfficiency", 2, "g/MJ");
        number(shootParameters_, "relativeRespirationRateLeafs", 0.01, "g/g/day");
        irradiation_ = number(plain(plain(origin(), "environment"), "atmosphere"), "irradiation",
                              irradiation, "MJ/cm2/day");

        derivative(plant_, "carbonToDryWeightRatio", "carbonToDryWeightRatio", "100%");
        variable(plant_, "reserves", "reserves", "g", "default");
        variable(plant_, "plantCarbonIncome", "plantCarbonIncomeRate", "g", "default");
        // As a variable, "sum" adds up the rates of its paths and integrates them; the dry weight
        // sums below are derivatives and add up values.
        auto& respiration = variable(plant_, "plantRespiration", "sum", "g", "default");
        text(&respiration, "paths", "plantPosition/shoot/leafRespiration");
        variable(plant_, "carbonAvailableForGrowth", "carbonAvailableForGrowth", "g", "default");
        derivative(plant_, "relativeCarbonAllocation2Roots",
                   "relativeCarbonAllocation2RootsFromInputFile", "100%");
        // Reads the same factor as the roots and gives the rest, 1 - 0.4 = 0.6, so the two shares
        // add up to 1 as the balance check requires.
        derivative(plant_, "relativeCarbonAllocation2Shoot",
                   "relativeCarbonAllocation2ShootFromInputFile", "100%");
        variable(plant_, "carbonAllocation2Roots", "carbonAllocation2Roots", "g", "default");
        variable(plant_, "carbonAllocation2Shoot", "carbonAllocation2Shoot", "g", "default");
        derivative(plant_, "carbonAllocation2ShootRate", "test.shootAllocationRate", "g/day");
        given(plant_, "rootPotentialCarbonSinkForGrowth", "g", 0, 0.05);
        derivative(plant_, "rootGrowthScalingFactor", "rootGrowthScalingFactor", "100%");
        rootLength_ =
            &variable(plant_, "rootLongitudinalGrowth", "test.scaledElongation", "cm", "default");
        derivative(plant_, "rootLength", "test.sameLength", "cm");
        variable(plant_, "rootDryWeight", "test.rootsFromCarbon", "g", "default");
        variable(shoot_, "shootDryWeight", "shootDryWeight", "g", "default");
        // Brings the shoot's weight up to the plant under the same name, where both the total
        // below and the balance check look for it.
        auto& shootTotal = derivative(plant_, "shootDryWeight", "sum", "g");
        text(&shootTotal, "paths", "plantPosition/shoot/shootDryWeight");
        auto& dryWeight = derivative(plant_, "plantDryWeight", "sum", "g");
        text(&dryWeight, "paths", "rootDryWeight;shootDryWeight");
        balance_ = &derivative(plant_, "plantCarbonBalance", "plantCarbonBalance", "g");

        variable(shoot_, "photosynthesis", "photosynthesisLintul", "g", "default");
        derivative(shoot_, "lightInterception", "lightInterception", "MJ/cm2/day");
        derivative(shoot_, "leafAreaIndex", "leafAreaIndex", "cm2/cm2");
        variable(shoot_, "leafArea", "leafArea", "cm2", "default");
        derivative(shoot_, "relativeCarbonAllocation2Leafs",
                   "relativeCarbonAllocation2LeafsFromInputFile", "100%");
        variable(shoot_, "carbonAllocation2Leafs", "carbonAllocation2Leafs", "g", "default");
        derivative(shoot_, "leafDryWeight", "leafDryWeight", "g");
        variable(shoot_, "leafRespiration", "leafRespirationRate", "g", "default");
    }

    double value(OstrelBase* parent, const char* name, Time t) {
        return parent->getChildren().get(Name(name), anyTime).valueAt(t);
    }

    OstrelConstant<double>* irradiation_ = nullptr;
    OstrelVariable* rootLength_ = nullptr;
    OstrelDerivative<double>* balance_ = nullptr;
};

TEST_F(CarbonChain, IncomeIsAccountedForAndTheBalanceCheckIsSilent) {
    // Asks for the balance on each day because the check only speaks when evaluated; the returned
    // values do not matter, the warnings are counted below.
    for (Time t = 1; t <= 40; t += 1) balance_->valueAt(t);
    const Time end = 40;
    const double income = value(plant_, "plantCarbonIncome", end);
    // Dry weight times 0.45 gives grams of carbon, the unit of income and respiration.
    const double growth = value(plant_, "plantDryWeight", end) * 0.45;
    const double respiration = value(plant_, "plantRespiration", end);
    // Without this, a respiration of 0 would let the next line pass with the costs untested.
    EXPECT_GT(respiration, 0);
    EXPECT_NEAR(growth + respiration, income, 0.005 * income);
    EXPECT_EQ(warningCount("PlantCarbonBalance"), 0);
    // The seed is spent and the leaves have taken over.
    EXPECT_LT(value(plant_, "reserves", end), 0.2 * std::exp(-0.25 * 30));
    // 0.2 g of seed holds 0.09 g C, so the leaves must have fixed more carbon than the seed ever
    // supplied.
    EXPECT_GT(value(shoot_, "photosynthesis", end), 0.2 * 0.45);
}

TEST_F(CarbonChain, HalfTheLightGivesASmallerRootSystem) {
    // Must be read before buildPlant(), which deletes the plant that rootLength_ points into;
    // build() then sets the pointer anew.
    const double bright = rootLength_->valueAt(40);
    buildPlant();
    build(1e-4);
    const double dim = rootLength_->valueAt(40);
    EXPECT_LT(dim, 0.9 * bright);
    // While the seed (g) outweighs the roots' demand (g/day), here 5.5 days, roots grow freely.
    EXPECT_GT(dim, 3 * 5.5);
    EXPECT_EQ(warningCount("PlantCarbonBalance"), 0);
}

}  // namespace
}  // namespace ostrel::carbon
