#include <gtest/gtest.h>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelVariable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

using ObjectTreeTest = TreeTest;

TEST_F(ObjectTreeTest, PathsNameEveryAncestorFromTheRoot) {
    OstrelBase* a = plain(origin(), "a");
    OstrelBase* b = plain(a, "b");
    EXPECT_EQ(origin()->getPath(), "/origin");
    EXPECT_EQ(b->getPath(), "/origin/a/b");
    EXPECT_EQ(b->getParent(0), a);
    EXPECT_EQ(b->getParent(1), a);
    EXPECT_EQ(b->getParent(2), origin());
    EXPECT_EQ(b->getParent(3), nullptr);
    EXPECT_EQ(b->getParent(5), nullptr);
}

TEST_F(ObjectTreeTest, PrettyNamesSpellWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"rootDiameter", "root diameter"},
        {"numberOfRoots", "number of roots"},
        {"carbonAllocation2Shoot", "carbon allocation to  shoot"},
        {"rootLAI", "root LAI"},
        {"Radiation", "Radiation"},
        {"D95", "D95"},
        {"water4Plant", "water for  plant"},
    };
    for (const auto& [name, pretty] : cases) {
        EXPECT_EQ(plain(origin(), name)->getPrettyName(), pretty) << name;
    }
}

TEST_F(ObjectTreeTest, BaseGettersNameTheObjectAndTheKindAskedFor) {
    OstrelBase* x = plain(origin(), "x");
    double value = 0;
    Coordinate position;
    EXPECT_ERROR(x->get(1, value),
                 "OstrelBase::get: double requested, but not simulated by this ostrel object: "
                 "/origin/x of type: OstrelBase");
    EXPECT_ERROR(x->get(1, position), "OstrelBase::get: (Moving)Coordinate requested");
    EXPECT_ERROR(x->preferedTimeStep(),
                 "OstrelBase::preferedTimeStep: this is a static object of typeOstrelBase");
    EXPECT_ERROR(x->get(value),
                 "Constant of type Time requested. But this object with name "
                 "/origin/x and type OstrelBase does not simulate that.");
}

TEST_F(ObjectTreeTest, PositionsComeFromTheNearestAncestorWithOne) {
    auto* anchor = new Anchor(Name("anchor"), origin(), Coordinate(1, -2, 3));
    OstrelBase* inner = plain(plain(anchor, "outer"), "inner");
    Coordinate position;
    inner->getAbsolute(0, position);
    EXPECT_EQ(position, Coordinate(1, -2, 3));
    EXPECT_EQ(inner->getReference(), anchor);
}

TEST_F(ObjectTreeTest, LifetimeIncludesBothEnds) {
    OstrelBase* open = plain(origin(), "open", 1);
    OstrelBase* closed = plain(origin(), "closed", 1, 2);
    EXPECT_TRUE(open->evaluateTime(1));
    EXPECT_TRUE(open->evaluateTime(1000));
    EXPECT_FALSE(open->evaluateTime(0.999));
    EXPECT_TRUE(closed->evaluateTime(2));
    EXPECT_FALSE(closed->evaluateTime(2.0001));
}

// The few end times are kept beside the objects: a copy has its original's, an end set to 0
// opens the object again, and an object that goes takes its end time with it.
TEST_F(ObjectTreeTest, EndTimesFollowTheirObjects) {
    const std::size_t ends = framework().endTimes.size();
    OstrelBase* closed = plain(origin(), "closed", 1, 2);
    OstrelBase* copy = closed->createAcopy(plain(origin(), "elsewhere"), 1.5);
    EXPECT_EQ(copy->getEndTime(), 2);
    EXPECT_FALSE(copy->evaluateTime(2.5));
    copy->setEndTime(0);
    EXPECT_EQ(copy->getEndTime(), 0);
    EXPECT_TRUE(copy->evaluateTime(2.5));
    EXPECT_FALSE(closed->evaluateTime(2.5));
    copy->setEndTime(3);
    delete copy;
    delete closed;
    EXPECT_EQ(framework().endTimes.size(), ends);
}

// Every root node holds seven derivatives of numbers: their size decides a run's memory.
TEST_F(ObjectTreeTest, ANumberDerivativeFitsInEightWords) {
    EXPECT_LE(sizeof(OstrelDerivative<double>), 64u);
}

// An object keeps its unit's number in 15 bits: the last number that fits is kept as it is, and
// the first that does not is refused, not wrapped onto another unit.
TEST_F(ObjectTreeTest, TheUnitNumberFitsOrIsRefused) {
    std::string name;
    std::uint32_t number = 0;
    for (int i = 0; number < 0x7fff; ++i) {
        name = "unitCount" + std::to_string(i);
        number = UnitRegistry::numberOf(Name(name));
    }
    ASSERT_EQ(number, 0x7fffu);
    const Unit last(name);
    OstrelBase* kept = new OstrelBase(Name("kept"), origin(), last, 0, 0);
    EXPECT_EQ(kept->getUnit().name.text(), name);
    const Unit tooMany("unitCountOneTooMany");
    EXPECT_ERROR(OstrelBase(Name("refused"), origin(), tooMany, 0),
                 "OstrelBase: more than 32767 units in one run; the unit 'unitCountOneTooMany' is "
                 "one too many");
    EXPECT_ERROR(kept->setUnit(tooMany), "the unit 'unitCountOneTooMany' is one too many");
}

TEST_F(ObjectTreeTest, OnlyTheRootMayLackAParent) {
    EXPECT_ERROR(OstrelBase(Name("x"), nullptr, Unit("na"), 0),
                 "OstrelBase::OstrelBase: objects must have a parent");
}

TEST_F(ObjectTreeTest, StoringRefusesDuplicatesAndEarlierStartsAndKeepsTheOriginal) {
    OstrelBase* owner = plain(origin(), "owner", 2);
    OstrelBase* first = plain(owner, "a", 2);
    EXPECT_ERROR(plain(owner, "a", 3),
                 "Database::store: Failed to store 'a'. An object is "
                 "already listed as attribute of object '/origin/owner'.");
    EXPECT_ERROR(plain(owner, "b", 1),
                 "lifetime outside it's parents. Debug your code. \n Path://origin/owner/b");
    EXPECT_EQ(owner->getChildren().existing(Name("a")), first);
    EXPECT_EQ(owner->getChildren().size(), 1u);
}

TEST_F(ObjectTreeTest, DeletingAnObjectDeletesEachDescendantOnce) {
    const auto before = OstrelBase::numberOfInstantiations();
    OstrelBase* top = plain(origin(), "top");
    for (const char* name : {"a", "b", "c"}) plain(plain(top, name), "leaf");
    EXPECT_EQ(OstrelBase::numberOfInstantiations(), before + 7);
    delete top;
    EXPECT_EQ(OstrelBase::numberOfInstantiations(), before);
    EXPECT_EQ(origin()->getChildren().existing(Name("top")), nullptr);
}

TEST_F(ObjectTreeTest, RenamingMovesOnlyThatObject) {
    OstrelBase* one = plain(plain(origin(), "p"), "a");
    OstrelBase* other = plain(plain(origin(), "q"), "a");
    one->setName(Name("b"));
    EXPECT_EQ(one->getParent()->getChildren().existing(Name("b")), one);
    EXPECT_EQ(one->getParent()->getChildren().existing(Name("a")), nullptr);
    EXPECT_EQ(other->getName(), "a");
}

TEST_F(ObjectTreeTest, PredictorListKeepsOneMoreThanAsked) {
    for (int i = 0; i < 5; ++i) OstrelBase::addToPredictorList(origin());
    OstrelBase::clearPredictions(7);
    EXPECT_EQ(OstrelBase::getPredictorSize(), 5u);
    OstrelBase::clearPredictions(4);
    EXPECT_EQ(OstrelBase::getPredictorSize(), 5u);
    OstrelBase::clearPredictions(2);
    EXPECT_EQ(OstrelBase::getPredictorSize(), 3u);
}

TEST_F(ObjectTreeTest, LookupsAtATimeRespectLifetimes) {
    Database& list = plain(origin(), "owner")->getChildren();
    OstrelBase* late = plain(list.getParent(), "x", 6);
    EXPECT_ERROR(list.get(Name("x"), 5),
                 "Database::get: Object 'x' requested but object does not exist at time 5. "
                 "startTime: 6 in attribute list '/origin/owner' with startTime 0.");
    EXPECT_EQ(list.existing(Name("x"), 5), nullptr);
    EXPECT_EQ(&list.get(Name("x"), anyTime), late);
    EXPECT_EQ(&list.get(Name("x"), 6), late);
}

TEST_F(ObjectTreeTest, MissingNamesListWhatIsThere) {
    Database& list = plain(origin(), "owner")->getChildren();
    plain(list.getParent(), "b");
    plain(list.getParent(), "a");
    EXPECT_ERROR(list.get(Name("y"), Unit("cm")),
                 "Database::get: Object 'y' requested by ??? but not listed in attribute list "
                 "'/origin/owner'.\nList of available names: a ; b ; ");
}

TEST_F(ObjectTreeTest, UnitChecks) {
    Database& list = plain(origin(), "owner")->getChildren();
    new OstrelBase(Name("x"), list.getParent(), Unit("cm"), 0);
    EXPECT_NO_THROW(list.get(Name("x"), Unit("na")));
    EXPECT_NO_THROW(list.get(Name("x"), Unit("cm")));
    EXPECT_ERROR(list.get(Name("x"), Unit("g")), "cm");
    EXPECT_ERROR(list.existing(Name("x"), Unit("na")), "cm");
}

TEST_F(ObjectTreeTest, WalksInNameOrderAndSkipTheDead) {
    OstrelBase* owner = plain(origin(), "owner");
    Database& list = owner->getChildren();
    for (const char* name : {"c", "a", "d", "b"}) plain(owner, name, name[0] == 'b' ? 5 : 0);
    EXPECT_EQ(list.getFirst()->getName(), "a");
    EXPECT_EQ(list.getNext(Name("a"))->getName(), "b");
    EXPECT_EQ(list.getNext(Name("a"), 1)->getName(), "c");
    EXPECT_EQ(list.getPrevious(Name("c"), 1)->getName(), "a");
    EXPECT_EQ(list.getNext(Name("d")), nullptr);
    EXPECT_EQ(list.getPrevious(Name("a")), nullptr);
    EXPECT_ERROR(list.getNext(Name("e")), "Database::getNext: Object 'e' requested by ???  but");
    EXPECT_ERROR(list.getNext(Name("b"), 1), "but not listed (or asked before its own start time)");
    std::vector<OstrelBase*> alive;
    list.getAll(alive, 1);
    EXPECT_EQ(alive.size(), 3u);
    EXPECT_EQ(list.getLatest()->getName(), "b");
    EXPECT_FALSE(list.empty(1, false));
    EXPECT_FALSE(list.empty(-1, false));
}

TEST_F(ObjectTreeTest, PathGrammar) {
    OstrelBase* environment = plain(origin(), "environment");
    OstrelBase* startDay = plain(environment, "startDay");
    OstrelBase* root = plain(plain(origin(), "plant"), "root");
    OstrelBase* shoot = plain(root->getParent(), "shoot");
    Database& list = root->getChildren();
    EXPECT_EQ(list.getPath("/", 0), origin());
    EXPECT_EQ(list.getPath("", 0), root);
    EXPECT_EQ(list.getPath("../shoot", 0), shoot);
    EXPECT_EQ(list.getPath("/environment/startDay", 0), startDay);
    EXPECT_EQ(list.getPath("/envir onment/\tstartDay/", 0), startDay);
    EXPECT_EQ(origin()->getChildren().getPath("..", 0), nullptr);
    EXPECT_EQ(list.existingPath("/environment/missing", 0), nullptr);
    EXPECT_EQ(list.existingPath("/environment//startDay", 0), nullptr);
    EXPECT_ERROR(list.getPath("/environment/missing", 0), "Object 'missing' requested");
}

/// Records what it is asked to do, and makes one child per run.
class CountingGenerator final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void initialize(Time t) override { calls.push_back(-t - 1); }
    void generate(Time t) override {
        calls.push_back(t);
        // A request for its own children while generating comes back at once.
        owner_->getChildren().existing(Name("anything"), t + 1);
        if (t >= 10) owner_->getChildren().stopUpdatefunction();
    }
    static inline std::vector<Time> calls;
};

const AutoRegister registered{{"countingGenerator", newInstantiation<CountingGenerator>}};

TEST_F(ObjectTreeTest, GeneratorsRunAtTheOwnersStartThenCatchUp) {
    CountingGenerator::calls.clear();
    OstrelBase* owner = plain(origin(), "owner", 2);
    Database& list = owner->getChildren();
    list.setFunctionPointer("countingGenerator");
    list.existing(Name("x"), 5);
    EXPECT_TRUE(CountingGenerator::calls.empty()) << "generation is not switched on yet";

    ObjectGenerator::startUpdating();
    list.existing(Name("x"), 5);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-3, 2, 5}));
    list.existing(Name("x"), 5.000005);
    EXPECT_EQ(CountingGenerator::calls.size(), 3u);
    list.existing(Name("x"), 5.1);
    EXPECT_EQ(CountingGenerator::calls.back(), 5.1);

    list.existing(Name("x"), 10);
    EXPECT_EQ(list.getObjectGeneratorName(), "countingGenerator");
    list.existing(Name("x"), 11);
    EXPECT_EQ(list.getObjectGeneratorName(), "") << "a generator that stopped is removed";
    EXPECT_EQ(CountingGenerator::calls.back(), 10);
}

TEST_F(ObjectTreeTest, AGeneratorThatStopsInItsFirstRunDoesNotGenerateAgain) {
    // It stops once it has generated for 10 or later: starting at 10, its first run is all.
    CountingGenerator::calls.clear();
    ObjectGenerator::startUpdating();
    Database& list = plain(origin(), "owner", 10)->getChildren();
    list.setFunctionPointer("countingGenerator");
    list.existing(Name("x"), 12);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-11, 10}));
    list.existing(Name("x"), 13);
    EXPECT_EQ(list.getObjectGeneratorName(), "");
    EXPECT_EQ(CountingGenerator::calls.size(), 2u);
}

TEST_F(ObjectTreeTest, UnregisteredNamesAreListed) {
    EXPECT_ERROR(plain(origin(), "o")->getChildren().setFunctionPointer("nonesuch"),
                 "Database::setFUnctionPointer: function 'nonesuch' not registered");
    EXPECT_ERROR(OstrelDynamic(Name("d"), origin(), "nonesuch", Unit("na"), 0),
                 "OstrelVariable::setRateFunction: ratefunction nonesuch not registered. "
                 "Registered functions:");
    OstrelDynamic idle(Name("idle"), origin(), "doNothing", Unit("na"), 0);
    EXPECT_EQ(idle.getRateCalculator(), nullptr);
    EXPECT_ERROR(idle.getRateFunctionName(),
                 "OstrelDynamic::getRateFunctionName: no rate function set");
}

TEST_F(ObjectTreeTest, WholeTreeWalksOncePerTimeAndPassTemplatesBy) {
    CountingGenerator::calls.clear();
    ObjectGenerator::startUpdating();
    plain(plain(origin(), "holder"), "inner")
        ->getChildren()
        .setFunctionPointer("countingGenerator");
    plain(plain(origin(), "rootTemplate"), "inner")
        ->getChildren()
        .setFunctionPointer("countingGenerator");
    Database::updateAll(3);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-1, 0, 3}));
    Database::updateAll(3);
    Database::updateAll(3.000001);
    EXPECT_EQ(CountingGenerator::calls.size(), 3u);
}

// The walk passes by lists that have no generator and no child with a list: it must hear of a
// list made after its owner was stored, of a child that moves in with one, and of one that goes.
TEST_F(ObjectTreeTest, WholeTreeWalkFindsGeneratorsHoweverTheyCameThere) {
    CountingGenerator::calls.clear();
    ObjectGenerator::startUpdating();
    OstrelBase* near = plain(origin(), "near");
    plain(near, "leaf");
    OstrelBase* moving = plain(plain(origin(), "away"), "moving", 1);
    moving->getChildren().setFunctionPointer("countingGenerator");
    moving->changeParent(near);
    Database::updateAll(3);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-2, 1, 3}));

    delete moving;
    plain(plain(near, "late"), "inner")->getChildren().setFunctionPointer("countingGenerator");
    Database::updateAll(4);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-2, 1, 3, -1, 0, 4}));
}

// The walk passes by branches without a generator, so each list knows whether one sits below
// it: generators that come, go, are copied with their branch, or move with a rename.
TEST_F(ObjectTreeTest, WholeTreeWalkFollowsGeneratorsThatComeAndGo) {
    CountingGenerator::calls.clear();
    ObjectGenerator::startUpdating();
    OstrelBase* holder = plain(origin(), "holder");
    Database& inner = plain(plain(holder, "middle"), "inner")->getChildren();
    inner.setFunctionPointer("countingGenerator");
    Database::updateAll(1);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-1, 0, 1}));
    inner.setFunctionPointer("");
    EXPECT_FALSE(origin()->getChildren().mayGenerate());
    Database::updateAll(2);
    EXPECT_EQ(CountingGenerator::calls.size(), 3u);

    inner.setFunctionPointer("countingGenerator");
    OstrelBase* copy = holder->createAcopy(plain(origin(), "second"), 0);
    CountingGenerator::calls.clear();
    Database::updateAll(3);  // holder's generator first, then the copy's
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{-1, 0, 3, -1, 0, 3}));

    holder->setName(Name("zholder"));  // now after "second"
    delete copy;
    CountingGenerator::calls.clear();
    Database::updateAll(4);
    EXPECT_EQ(CountingGenerator::calls, (std::vector<Time>{4}));
    delete holder;
    EXPECT_FALSE(origin()->getChildren().mayGenerate());
}

TEST_F(ObjectTreeTest, UniqueNamesAreFree) {
    OstrelBase* owner = plain(origin(), "owner");
    const Name first = Database::uniqueName(owner);
    EXPECT_EQ(first.text(), "unique00000");
    plain(owner, "unique00000");
    const Name second = Database::uniqueName(owner);
    EXPECT_NE(second.text(), "unique00000");
    EXPECT_EQ(second.text().size(), first.text().size());
}

/// y' = 1 from y(0) = 0: the variable's newest stored time shows how far it was let integrate.
class UnitRate final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override { rate = 1; }
    std::string getName() const override { return "objectTreeTest.unitRate"; }
};

/// What the nested generators saw: the generator wall time, and how far the clock had
/// integrated after being asked for a time far ahead.
struct Sighting {
    const char* where;
    Time generatingFor;
    Time wallTime;
    Time integratedTo;
};
std::vector<Sighting> sightings;
OstrelVariable* clock = nullptr;

void look(const char* where, Time t) {
    clock->valueAt(t + 100);
    sightings.push_back({where, t, framework().generatorWallTime, clock->getTable().newestTime()});
}

/// Generates nothing; asks the clock while it generates.
class InnerGenerator final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void initialize(Time t) override {
        sightings.push_back({"inner initialize", t, framework().generatorWallTime, -1});
    }
    void generate(Time t) override { look("inner", t); }
};

/// Asks the children of "inner" for a time two days before its own, then the clock.
class OuterGenerator final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time t) override {
        if (t > 2) {
            originObject()
                ->getChildren()
                .get(Name("inner"), t)
                .getChildren()
                .existing(Name("x"), t - 2);
        }
        look("outer", t);
    }
};

const AutoRegister nestedFunctions{{"objectTreeTest.unitRate", newInstantiation<UnitRate>}};
const AutoRegister nestedGenerators{{"objectTreeTest.inner", newInstantiation<InnerGenerator>},
                                    {"objectTreeTest.outer", newInstantiation<OuterGenerator>}};

// Each run of a generator caps integration at its own time, and restores the cap of the run it
// is nested in when it returns.
TEST_F(ObjectTreeTest, NestedGeneratorsEachCapIntegrationAtTheirOwnTime) {
    sightings.clear();
    clock = new OstrelVariable(Name("clock"), origin(), "objectTreeTest.unitRate", "ForwardEuler",
                               UnitRegistry::noUnit(), 0);
    plain(origin(), "inner", 1)->getChildren().setFunctionPointer("objectTreeTest.inner");
    OstrelBase* outer = plain(origin(), "outer", 0);
    outer->getChildren().setFunctionPointer("objectTreeTest.outer");
    ObjectGenerator::startUpdating();

    outer->getChildren().existing(Name("x"), 5);
    const std::vector<Sighting> expected = {
        {"outer", 0, 0, 0},
        {"inner initialize", 1, 5, -1},  // before its first run, the outer run's cap holds
        {"inner", 1, 1, 1},
        {"inner", 3, 3, 3},
        {"outer", 5, 5, 5},
    };
    ASSERT_EQ(sightings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sightings[i].where, std::string(expected[i].where)) << i;
        EXPECT_EQ(sightings[i].generatingFor, expected[i].generatingFor) << i;
        EXPECT_EQ(sightings[i].wallTime, expected[i].wallTime) << i;
        EXPECT_NEAR(sightings[i].integratedTo, expected[i].integratedTo, 1e-9) << i;
    }
    EXPECT_EQ(framework().generatorWallTime, -1) << "no generator runs now";
    EXPECT_NEAR(clock->valueAt(7), 7, 1e-9);
    EXPECT_NEAR(clock->getTable().newestTime(), 7, 1e-9);
}

// A template whose child refuses to be copied: the failed copy must not stay in the list of its
// would-be parent, where it would be deleted a second time.
TEST_F(ObjectTreeTest, CopyThatFailsLeavesNothingBehind) {
    OstrelBase* templ = plain(origin(), "template");
    new OstrelExternal(Name("external"), templ, "doNothing", UnitRegistry::noUnit(), 0, 0);
    OstrelBase* target = plain(origin(), "target");
    const auto objects = OstrelBase::numberOfInstantiations();
    EXPECT_ERROR(templ->createAcopy(target, 0), "not save to copy");
    EXPECT_EQ(target->getChildren().size(), 0u);
    EXPECT_EQ(OstrelBase::numberOfInstantiations(), objects);
}

/// Registered under two names, and calls itself by a third.
class Aliased final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    std::string getName() const override { return "AliasedClass"; }
};
/// Registered under two names, and calls itself by one of them.
class Named final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    std::string getName() const override { return "objectTreeTest.named2"; }
};

const AutoRegister aliases{{"objectTreeTest.alias2", newInstantiation<Aliased>},
                           {"objectTreeTest.alias1", newInstantiation<Aliased>},
                           {"objectTreeTest.named2", newInstantiation<Named>},
                           {"objectTreeTest.named1", newInstantiation<Named>}};

// The name that a dump writes must load again: a registered name of the same class, the class's
// own one when it is registered.
TEST_F(ObjectTreeTest, DumpedFunctionNamesAreRegistered) {
    OstrelDynamic aliased(Name("aliased"), origin(), "objectTreeTest.alias2", Unit("na"), 0);
    EXPECT_EQ(aliased.getRateFunctionName(), "objectTreeTest.alias1");
    ASSERT_NE(aliased.getRateCalculator(), nullptr);
    EXPECT_EQ(aliased.getRateFunctionName(), "objectTreeTest.alias1");

    OstrelDynamic named(Name("named"), origin(), "objectTreeTest.named1", Unit("na"), 0);
    EXPECT_EQ(named.getRateFunctionName(), "objectTreeTest.named1");
    ASSERT_NE(named.getRateCalculator(), nullptr);
    EXPECT_EQ(named.getRateFunctionName(), "objectTreeTest.named2");
}

/// Counts its runs and answers 10 t; it asks its own object once more while it runs.
int outsideRuns = 0;
class Outside final : public DerivativeBase {
public:
    explicit Outside(OstrelDynamic* owner) : DerivativeBase(owner) { ++made; }
    void calculate(Time t, double& out) override {
        ++outsideRuns;
        double inner = -1;
        owner_->get(t + 1, inner);
        EXPECT_EQ(inner, 0) << "a request while the outside model runs gets 0";
        out = 10 * t;
    }
    std::string getName() const override { return "objectTreeTest.outside"; }
    static inline int made = 0;
};

const AutoRegister outside{{"objectTreeTest.outside", newInstantiation<Outside>}};

// An external object runs its outside model once for each later time; any other request,
// an earlier or equal time or one that comes while the model runs, answers 0. A multiplier
// scales every answer.
TEST_F(ObjectTreeTest, ExternalObjectsRunOncePerLaterTime) {
    outsideRuns = 0;
    Outside::made = 0;
    auto* external =
        new OstrelExternal(Name("outside"), origin(), "objectTreeTest.outside", Unit("na"), 0, 0);
    EXPECT_EQ(Outside::made, 0) << "made on the first request";
    number(external, "multiplier", 2);
    const std::pair<Time, double> requests[] = {{1, 20}, {1, 0}, {0.5, 0}, {2, 40}};
    for (const auto& [t, expected] : requests) EXPECT_EQ(external->valueAt(t), expected) << t;
    EXPECT_EQ(outsideRuns, 2);
    EXPECT_EQ(external->getType(), "OstrelExternal");

    // The soil coupling must hear of every root node, so its model is made at once.
    new OstrelExternal(Name("Zududer"), origin(), "objectTreeTest.outside", Unit("na"), 0, 0);
    EXPECT_EQ(Outside::made, 2);
}

}  // namespace
}  // namespace ostrel
