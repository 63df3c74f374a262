#include "engine/OstrelTimeDriven.h"

#include <gtest/gtest.h>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelVariable.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

int evaluations = 0;

/// y' = 1, counting its evaluations.
class Counted final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override {
        ++evaluations;
        rate = 1;
    }
    std::string getName() const override { return "timeDrivenTest.counted"; }
};

const AutoRegister registered{{"timeDrivenTest.counted", newInstantiation<Counted>}};

class DependencyLock : public TreeTest {
protected:
    static OstrelVariable* variable(OstrelBase* parent, const char* name) {
        return new OstrelVariable(Name(name), parent, "timeDrivenTest.counted", "default",
                                  UnitRegistry::noUnit(), 0);
    }
    /// Locks `dependent` to `holder`, as when the dependent computed a rate from the holder's
    /// prediction while the holder was the outermost object being integrated.
    static void lock(OstrelTimeDriven* dependent, OstrelTimeDriven* holder) {
        OstrelBase::predictorOrder().clear();
        const CallingOrderEntry outer(holder);
        const CallingOrderEntry inner(dependent);
        OstrelBase::addToPredictorList(holder);
        bool estimate = false;
        dependent->keepEstimate(estimate);
        ASSERT_TRUE(estimate);
        OstrelBase::predictorOrder().clear();
    }
};

// A dependent holds a value at day 1 that rests on a prediction, and is locked first to one
// holder, then to another. Released by the holder it is locked to, it integrates anew from its
// sure entry at 0 (y' = 1, so 0.5 at day 0.5). Released by the first holder, whose list it is
// still in, it stays locked: asked again it keeps its entries and evaluates nothing. Unlocking
// it there made nested loops of predictions redo their steps over and over.
TEST_F(DependencyLock, OnlyTheHolderItIsLockedToLetsAnObjectGo) {
    for (const bool byLatestHolder : {true, false}) {
        SCOPED_TRACE(byLatestHolder ? "released by the latest holder" : "by the earlier one");
        OstrelBase* group = plain(origin(), byLatestHolder ? "latest" : "earlier");
        OstrelVariable* earlier = variable(group, "earlier");
        OstrelVariable* latest = variable(group, "latest");
        OstrelVariable* dependent = variable(group, "dependent");
        dependent->table().insert(1, StateRate{State(1, true), State(1, true)});
        lock(dependent, earlier);
        lock(dependent, latest);
        ASSERT_EQ(earlier->numberOfDependents(), 1u);
        ASSERT_EQ(latest->numberOfDependents(), 1u);

        (byLatestHolder ? latest : earlier)->releaseDependents();
        evaluations = 0;
        EXPECT_DOUBLE_EQ(dependent->valueAt(0.5), 0.5);
        EXPECT_EQ(evaluations > 0, byLatestHolder);
        // Kept, the estimate at day 1 is still the newest entry; recomputed, steps of 0.2 day
        // reach past 0.5 to 0.6.
        EXPECT_NEAR(dependent->getTable().newestTime(), byLatestHolder ? 0.6 : 1, 1e-12);
    }
}

using FirstRequest = DependencyLock;

// The first request of a run binds the method and reads the spatial integration length, even
// when the history already answers it and no step is taken: 5 mm is 0.5 cm.
TEST_F(FirstRequest, ReadsTheSpatialLengthEvenWithoutAStep) {
    OstrelBase& parameters = origin()
                                 ->getChildren()
                                 .get(Name("simulationControls"), anyTime)
                                 .getChildren()
                                 .get(Name("integrationParameters"), anyTime);
    number(&parameters, "defaultSpatialIntegrationLength", 5, "mm");
    OstrelVariable* y = variable(origin(), "y");
    double value = -1;
    y->get(0, value);
    EXPECT_EQ(value, 0);
    EXPECT_DOUBLE_EQ(framework().defaultSpatialIntegrationLength, 0.5);
}

}  // namespace
}  // namespace ostrel
