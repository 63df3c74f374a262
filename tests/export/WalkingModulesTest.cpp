// The modules that only walk the tree: garbage collection, priming and probing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelVariable.h"
#include "export/ExportFixture.h"
#include "export/GarbageCollection.h"
#include "export/PrimeModel.h"
#include "export/ProbeAllObjects.h"
#include "support/Expect.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using WalkingModulesTest = ExportFixture;

/// y' = 2 for "leader"; for any other variable, y' = the value of its sibling "leader".
class Follow final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    // Reads the leader at the time being integrated, not at the current time. A follower that lags
    // behind thus needs the leader's old history, which is what the collector has to respect.
    void calculate(Time t, double& rate) override {
        rate = owner_->getName() == "leader"
                   ? 2
                   : owner_->getParent()->getChildren().get(Name("leader"), anyTime).valueAt(t);
    }
    std::string getName() const override { return "walkingTest.follow"; }
};

// A static object, so the name is registered before the tests run and an OstrelVariable can be
// given its function by that string.
const AutoRegister registered{{"walkingTest.follow", newInstantiation<Follow>}};

// Picks one kind of request from the log that the recorders share and keeps the order, so a test
// can check the sequence as well.
std::vector<Request> requestsOf(const std::string& what) {
    std::vector<Request> found;
    for (const Request& r : requests()) {
        if (r.what == what) found.push_back(r);
    }
    return found;
}

TEST_F(WalkingModulesTest, GarbageCollectionLagsBehindAndLeavesTemplatesAlone) {
    number(&block("garbageCollection", 0, 3, 1), "lackTime", 1);
    // Begins to exist on day 50, long after the last run on day 3.
    new Recorder("late", &container("box", origin()), "OstrelVariable", "noUnit", 50);
    new Recorder("kept", &container("rootTemplate", origin()), "OstrelVariable");
    GarbageCollection collector;
    collector.initialize();
    // History is let go up to the time less lackTime: the runs at 2 and 3 ask for 1 and 2. Those
    // at 0 and 1 arrive at -1 and 0, where there is nothing to drop, and send no request.
    for (const Time t : {0.0, 1.0, 2.0, 3.0}) collector.run(t);
    // Objects that exist only later are reached all the same.
    EXPECT_THAT(requestsOf("garbage"),
                ElementsAre(Request{"late", "garbage", 1}, Request{"late", "garbage", 2}));
    EXPECT_EQ(warningCount("GarbageCollection: no 'lackTime'"), 0);
}

TEST_F(WalkingModulesTest, GarbageCollectionKeepsWhatAnObjectThatHasNotCaughtUpWillRead) {
    number(&block("garbageCollection", 0, 10, 1), "lackTime", 1);
    OstrelBase& box = container("box", origin());
    auto* leader =
        new OstrelVariable(Name("leader"), &box, "walkingTest.follow", "default", Unit("na"), 0);
    auto* follower =
        new OstrelVariable(Name("follower"), &box, "walkingTest.follow", "default", Unit("na"), 0);
    // Brings the leader alone up to day 10, where it is 2 * 10 = 20; the follower has not been
    // computed yet.
    EXPECT_NEAR(leader->valueAt(10), 20, 1e-9);
    GarbageCollection collector;
    collector.initialize();
    // By the lag alone everything before day 9 could go. The follower still has to integrate from
    // day 0, so the leader must keep it all; otherwise the 100 expected below could not come out.
    collector.run(10);
    // The follower integrates the leader's 2t from day 0: t^2.
    EXPECT_NEAR(follower->valueAt(10), 100, 1e-6);
    // Once all have caught up, the old history goes.
    collector.run(10);
    // Now the limit is 10 - 1 = 9 for both tables. Their first remaining row may lie a rounding
    // error before it, hence 8.99.
    EXPECT_GE(leader->getTable().time(0), 8.99);
    EXPECT_GE(follower->getTable().time(0), 8.99);
}

/// Has made all it will make up to day 9, but reads the path of "tip" back to day 2.
class ReadingBack final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time) override {}
    Time historyNeededFrom() const override { return 9; }
    // Gives an object and the earliest time at which it will still be read. The path starts from
    // the children of the owner, here the box.
    ReadBack historyReadBack() const override {
        return {owner_->getChildren().getPath("parent/tip", anyTime), 2};
    }
};

const AutoRegister readingBack{{"walkingTest.readingBack", newInstantiation<ReadingBack>}};

TEST_F(WalkingModulesTest, GarbageCollectionKeepsWhatAGeneratorReadsBackAndNoMore) {
    number(&block("garbageCollection", 0, 10, 1), "lackTime", 1);
    OstrelBase& box = container("box", origin());
    // Attaches the generator by its registered name, so that the collector finds it at the box
    // during its walk.
    box.getChildren().setFunctionPointer("walkingTest.readingBack");
    auto* parent = new Recorder("parent", &box, "OstrelVariable");
    auto* tip = new Recorder("tip", parent, "OstrelPoint");
    new Recorder("belowTip", tip, "OstrelVariable");
    new Recorder("besideTip", parent, "OstrelVariable");
    new Recorder("elsewhere", &origin(), "OstrelVariable");
    GarbageCollection collector;
    collector.initialize();
    // Lag and generator both allow day 9, and the read-back lowers that to day 2 for the tip's
    // branch. Its neighbour besideTip shares the parent but not the branch, and so keeps day 9.
    collector.run(10);
    // The tip and all below it keep their history from day 2, and so do the objects above it,
    // on whose positions its own rests; the rest lets go from day 9.
    EXPECT_THAT(
        requestsOf("garbage"),
        UnorderedElementsAre(Request{"parent", "garbage", 2}, Request{"tip", "garbage", 2},
                             Request{"belowTip", "garbage", 2}, Request{"besideTip", "garbage", 9},
                             Request{"elsewhere", "garbage", 9}));
}

/// Reads the path below "parent/anchor" back to day 2; the anchor itself keeps no history.
class ReadingBackBelowAConstant final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time) override {}
    Time historyNeededFrom() const override { return 9; }
    // Names an object that has no history of its own, so the limit of day 2 takes effect through
    // what lies above and below it.
    ReadBack historyReadBack() const override {
        return {owner_->getChildren().getPath("parent/anchor", anyTime), 2};
    }
};

const AutoRegister readingBackBelowAConstant{
    {"walkingTest.readingBackBelowAConstant", newInstantiation<ReadingBackBelowAConstant>}};

// The walk that lets history go passes by the objects that keep none, but not the way down to
// those below them that do, nor what the read-back allows them.
TEST_F(WalkingModulesTest, GarbageCollectionReachesHistoryBelowObjectsThatKeepNone) {
    number(&block("garbageCollection", 0, 10, 1), "lackTime", 1);
    OstrelBase& box = container("box", origin());
    box.getChildren().setFunctionPointer("walkingTest.readingBackBelowAConstant");
    auto* parent = new Recorder("parent", &box, "OstrelVariable");
    // A plain number keeps no history and gets no request, so it is absent from the expected list.
    // The walk must still pass through it to belowAnchor.
    OstrelBase* anchor = number(parent, "anchor", 1);
    new Recorder("belowAnchor", anchor, "OstrelVariable");
    // The same arrangement off the path that is read back: belowLeaf is reached too, but with day
    // 9.
    OstrelBase* leaf = number(parent, "leaf", 1);
    new Recorder("belowLeaf", leaf, "OstrelVariable");
    // Comes after anchor and leaf by name, which shows that the day 2 of the anchor's branch does
    // not carry over to a later sibling.
    new Recorder("zLast", parent, "OstrelVariable");
    GarbageCollection collector;
    collector.initialize();
    collector.run(10);
    EXPECT_THAT(
        requestsOf("garbage"),
        UnorderedElementsAre(Request{"parent", "garbage", 2}, Request{"belowAnchor", "garbage", 2},
                             Request{"belowLeaf", "garbage", 9}, Request{"zLast", "garbage", 9}));
}

TEST_F(WalkingModulesTest, GarbageCollectionLagsByTheIntervalWithoutALackTime) {
    // The last argument is the interval, 0.5, which stands in for the lackTime not given here.
    block("garbageCollection", 0, 1, 0.5);
    new Recorder("v", &origin(), "OstrelVariable");
    GarbageCollection collector;
    collector.initialize();
    EXPECT_EQ(collector.lackTime(), 0.5);
    EXPECT_EQ(warningCount("GarbageCollection: no 'lackTime' given. Assuming it to be equal to "
                           "interval time."),
              1);
    // Only the run at 1.0 leaves something to drop, 1.0 - 0.5 = 0.5; the run at 0.5 arrives at 0.
    for (const Time t : {0.0, 0.5, 1.0}) collector.run(t);
    EXPECT_THAT(requestsOf("garbage"), ElementsAre(Request{"v", "garbage", 0.5}));
}

TEST_F(WalkingModulesTest, PrimingAsksForPotentialOptimalAndMinimalQuantitiesFourLevelsDown) {
    block("primeModel", 0, 1, 1);
    // Counted from the origin's children as level 1, objects in l2 stand on level 3, those in l3
    // on level 4 and those in l4 on level 5, one too deep to be asked.
    OstrelBase& level2 = container("l2", container("l1", origin()));
    OstrelBase& level3 = container("l3", level2);
    OstrelBase& level4 = container("l4", level3);
    new Recorder("potentialTranspiration", &origin(), "OstrelVariable");
    new Recorder("leafOptimalNutrientContent", &level2, "OstrelDerivative<double>");
    new Recorder("plantMinimalNutrientContent", &level3, "OstrelVariable");
    new Recorder("minimalButTooDeep", &level4, "OstrelVariable");
    // Reached by the walk, but its name contains none of the three words, so it is not asked.
    new Recorder("plain", &level2, "OstrelVariable");
    new Recorder("potentialHidden", &container("shootTemplate", origin()), "OstrelVariable");
    PrimeModel prime;
    prime.initialize();
    prime.run(0.5);
    EXPECT_THAT(requests(),
                UnorderedElementsAre(Request{"potentialTranspiration", "value", 0.5},
                                     Request{"leafOptimalNutrientContent", "value", 0.5},
                                     Request{"plantMinimalNutrientContent", "value", 0.5}));
    EXPECT_EQ(warningCount("PrimeModel: This is an experimental module, which I think makes no "
                           "real difference."),
              1);
}

// The shipped plants' stress sections are such groups and the collar's potential such a table:
// asked for a number, either would end the run.
TEST_F(WalkingModulesTest, PrimingAsksNeitherGroupsNorTablesWithoutRowsYet) {
    block("primeModel", 0, 1, 1);
    // The name contains Potential, yet the group has no value to give. The walk must pass it over
    // without skipping what it holds: the recorder inside is still asked.
    OstrelBase& group = container("impactOn:rootPotentialLongitudinalGrowth", origin());
    new Recorder("leafOptimalNutrientContent", &group, "OstrelVariable");
    // A table gets its first row from the computation that fills it: before that, asking it
    // would end the run.
    new OstrelTable<double>("waterPotentialAtTheCollar", &origin(), "doNothing", "hPa", 0, 0,
                            "time", "day");
    PrimeModel prime;
    prime.initialize();
    prime.run(2);
    EXPECT_THAT(requests(), ElementsAre(Request{"leafOptimalNutrientContent", "value", 2}));
}

TEST_F(WalkingModulesTest, ProbingSwitchesItselfOnWithTheDefaultNames) {
    new Recorder("carbonAllocation2Shoot", &container("plant", origin()), "OstrelVariable");
    new Recorder("plantNutrientUptake", &origin(), "OstrelVariable");
    new Recorder("other", &origin(), "OstrelVariable");
    // Set before the constructor, since that is where probing switches itself on: the warning and
    // enabled() are checked before initialize is called.
    msg::verboseThreshHold() = 1;
    ProbeAllObjects probe;
    EXPECT_TRUE(probe.enabled());
    EXPECT_EQ(probe.getIntervalTime(), 0.1);
    EXPECT_EQ(probe.getEndTime(), 0);
    EXPECT_EQ(warningCount("Enabling Probe All Objects for current the model is faster"), 1);
    probe.initialize();
    probe.run(0);
    // The order is that of the names backwards: plantNutrientUptake comes before the container
    // plant with its content. The recorder called other is not among the default names.
    EXPECT_THAT(requests(), ElementsAre(Request{"plantNutrientUptake", "value", 0},
                                        Request{"carbonAllocation2Shoot", "value", 0}));
}

// With run set to false the given list of names is ignored and the two default names stay, while
// depth and skip list are still taken from the block.
TEST_F(WalkingModulesTest, ProbingSwitchedOffStillReadsDepthAndSkipsButNotItsNames) {
    OstrelBase& settings = block("probeAllObjects", 0, 1, 0.5);
    flag(&settings, "run", false);
    integer(&settings, "searchingDepth", 1);
    text(&settings, "requestedVariables", "other");
    text(&settings, "skipTheseVariables", "plantNutrientUptake");
    new Recorder("plantNutrientUptake", &origin(), "OstrelVariable");
    new Recorder("carbonAllocation2Shoot", &container("plant", origin()), "OstrelVariable");
    new Recorder("other", &origin(), "OstrelVariable");
    ProbeAllObjects probe;
    probe.initialize();
    EXPECT_EQ(probe.searchingDepth(), 1);
    EXPECT_THAT(probe.requested(), ElementsAre("carbonAllocation2Shoot", "plantNutrientUptake"));
    // Called directly, so the walk takes place although the module is switched off; depth and skip
    // list alone account for the empty log.
    probe.run(0.5);
    EXPECT_THAT(requests(), IsEmpty());  // the one wanted is too deep, the other skipped
}

TEST_F(WalkingModulesTest, ProbingAsksEveryKindItKnowsInReverseNameOrder) {
    // No names are requested, so the kind of an object decides whether it is asked.
    integer(&block("probeAllObjects", 0, 1, 0.5), "searchingDepth", 2);
    OstrelBase& b = container("b", origin());
    new Recorder("tip", &b, "OstrelPoint");
    new Recorder("direction", &b, "OstrelDerivative<Coordinate>");
    new Recorder("x", &container("a", origin()), "OstrelVariable");
    new Recorder("w", &origin(), "OstrelDerivative<State>");
    new Recorder("u", &origin(), "OstrelDerivative<time>");
    new Recorder("number", &origin(), "OstrelConstant<double>");
    new Recorder("tooDeep", &container("c", b), "OstrelVariable");
    ProbeAllObjects probe;
    probe.initialize();
    probe.run(1);
    // Backwards by name, the origin gives w, u, b and a, and b gives tip before direction. Points
    // and coordinate derivatives are asked for a position, the others for a value. The constant is
    // left out, and tooDeep stands on level 3, below the depth of 2.
    EXPECT_THAT(requests(),
                ElementsAre(Request{"w", "value", 1}, Request{"u", "value", 1},
                            Request{"tip", "position", 1}, Request{"direction", "position", 1},
                            Request{"x", "value", 1}));
}

}  // namespace
}  // namespace ostrel
