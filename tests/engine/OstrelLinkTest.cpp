/*
 * Checks how OstrelLink finds its target, either from its own place in the plant or by a path set
 * with setLinkName, and how it passes on the target's value, type and unit. The fixture builds a
 * parameter section and a plant whose type names select entries in it. A link looks up its target
 * when it is first asked for something that needs it, so several tests depend on asking in a
 * certain order or on using a fresh link.
 */
#include "engine/OstrelLink.h"

#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// A plant of type "maize" whose primary root has root type "tap", and the parameter section
/// that its links find, each parameter with its own value.
class LinkTest : public TreeTest {
protected:
    // The texts "maize" and "tap" tie the two halves of the tree together: they must equal the
    // names of the parameter objects. The six growth rates differ, so a wrong value tells which
    // section a link went to by mistake.
    LinkTest() {
        OstrelBase* maize = plain(plain(origin(), "rootTypeParameters"), "maize");
        tap = plain(maize, "tap");
        number(tap, "growthRate", 1, "cm/day");
        number(plain(tap, "node"), "growthRate", 2);
        number(plain(plain(tap, "branchList"), "lateral"), "growthRate", 3);
        OstrelBase* shoot = plain(maize, "shoot");
        number(shoot, "growthRate", 4);
        number(plain(shoot, "leaves"), "growthRate", 5);
        number(plain(tap, "tip"), "growthRate", 6);

        OstrelBase* plant = plain(origin(), "plant");
        text(plant, "plantType", "maize");
        OstrelBase* position = plain(plant, "plantPosition");
        root = plain(position, "primaryRoot");
        text(root, "rootType", "tap");
        shootObject = plain(position, "shoot");
        node = plain(plain(root, "dataPoints"), "dataPoint00000");
        growthpoint = plain(root, "growthpoint");
    }

    static OstrelLink* link(OstrelBase* parent, const char* name = "growthRate", Time start = 0) {
        // Without a path set, the link's own name is the parameter it looks for, so the default
        // name finds the growth rates above.
        return new OstrelLink(name, parent, start);
    }

    OstrelBase* tap;
    OstrelBase* root;
    OstrelBase* shootObject;
    OstrelBase* node;
    OstrelBase* growthpoint;
};

TEST_F(LinkTest, RelativeLinksFindTheParameterOfTheirPlace) {
    struct Case {
        OstrelBase* parent;
        double value;
    };
    // The extra objects are made while this list is built. Their names matter: "leaves" below the
    // shoot leads to the "leaves" entry of the shoot parameters.
    const std::vector<Case> cases = {
        {node, 1},                                       // a root node
        {plain(node, "node"), 2},                        // one level below a node
        {plain(plain(root, "branches"), "lateral"), 3},  // a lateral-root entry
        {shootObject, 4},                                // the shoot
        {plain(shootObject, "leaves"), 5},               // one level below the shoot
        {growthpoint, 1},                                // the root tip
        {plain(growthpoint, "tip"), 6},                  // one level below the tip
    };
    for (const Case& c : cases) {
        OstrelLink* l = link(c.parent);
        EXPECT_EQ(l->valueAt(0), c.value) << c.parent->getPath();
    }
}

TEST_F(LinkTest, TypeAndUnitComeFromTheTargetOnceFound) {
    OstrelLink* l = link(node);
    EXPECT_EQ(l->getType(), "OstrelLink<notset>");
    // Neither getType() nor unit() looks up the target, whereas getUnit() does. The two checks
    // before it would fail if they came later.
    EXPECT_EQ(l->unit().name, UnitRegistry::noUnit().name);
    EXPECT_EQ(l->getUnit().name.text(), "cm/day");
    EXPECT_EQ(l->getType(), "OstrelLink->OstrelConstant<double>");
    // Once the target is found, the link refuses another name.
    EXPECT_ERROR(l->setLinkName("other"), "name given, but link already set");
}

TEST_F(LinkTest, LookupsWithAUnitCompareTheTargetsUnitOfAFreshLink) {
    // A tip's "rootDiameter" is such a link, asked for in cm by the carbon sinks.
    link(growthpoint);
    EXPECT_NO_THROW(growthpoint->getChildren().get(Name("growthRate"), Unit("cm/day")));
    link(node);
    EXPECT_NE(node->getChildren().existing(Name("growthRate"), Unit("cm/day")), nullptr);
    OstrelBase* dataPoints = node->getParent();
    // A link that has not been asked anything yet, so the comparison must fetch the target's unit
    // instead of using the empty one the link starts with.
    OstrelLink* fresh = link(plain(dataPoints, "dataPoint00001"));
    EXPECT_NO_THROW(fresh->checkUnit(Unit("cm/day")));
    OstrelBase* other = plain(dataPoints, "dataPoint00002");
    link(other);
    EXPECT_ERROR(other->getChildren().get(Name("growthRate"), Unit("cm")),
                 "wants 'growthRate' in cm' but it has unit 'cm/day");
}

TEST_F(LinkTest, RelativeLinkAsksAtItsOwnAgeAndPathLinkAtTheTimeItself) {
    // The time itself, in the parameter section and below "environment".
    for (OstrelBase* parent : {tap, plain(origin(), "environment")}) {
        auto* clock =
            new OstrelTable<double>("clock", parent, "doNothing", "day", 0, 0, "time", "day");
        // Runs from 0 at time 0 to 100 at time 100, so the value read is the very time at which
        // the table was asked.
        clock->set(0, 0);
        clock->set(100, 100);
    }
    OstrelBase* lateNode = plain(node->getParent(), "dataPoint00001");
    OstrelLink* relative = link(lateNode, "clock", 10);
    // The link starts at 10, so time 12 is age 2.
    EXPECT_DOUBLE_EQ(relative->valueAt(12), 2);
    OstrelLink* absolute = link(lateNode, "toClock", 10);
    // A path beginning with "/" is followed from the origin, and the link's own name "toClock"
    // then plays no part in the lookup.
    absolute->setLinkName("/environment/clock");
    EXPECT_DOUBLE_EQ(absolute->valueAt(12), 12);
}

TEST_F(LinkTest, MultiplierScalesNumbersButNotIntegers) {
    new OstrelConstant<int>("count", origin(), 4, "na", 0);
    OstrelLink* whole = link(node, "count");
    whole->setLinkName("/count");
    number(whole, "multiplier", 3);
    int count = 0;
    whole->get(0, count);
    // Scaled by 3 this would be 12. The request without a time has to leave the integer alone too.
    EXPECT_EQ(count, 4);
    whole->get(count);
    EXPECT_EQ(count, 4);

    OstrelLink* l = link(node);
    number(l, "multiplier", 3);
    EXPECT_EQ(l->valueAt(0), 3);
    double value = 0;
    l->get(value);
    EXPECT_EQ(value, 3);
}

TEST_F(LinkTest, CopyIsUnresolvedAndMeasuresTimeFromTheCopy) {
    OstrelLink* l = link(node);
    // Makes the original find its target first, so that a copy which took the target over would
    // answer 1 instead of 2.
    l->valueAt(0);
    OstrelBase* copy = l->createAcopy(plain(node, "node"), 3);
    EXPECT_EQ(copy->getType(), "OstrelLink<notset>");
    EXPECT_EQ(copy->valueAt(5), 2);  // one level below a node
}

TEST_F(LinkTest, LongChainOfLinksIsNoLoop) {
    number(origin(), "end", 7);
    OstrelBase* holder = plain(origin(), "chain");
    constexpr int length = 1000;
    // Links l0 to l1 and so on, with l999 leading to the number 7. Each path is set before its
    // target exists, which works because setLinkName does not look it up.
    for (int i = 0; i < length; ++i) {
        OstrelLink* l = link(holder, ("l" + std::to_string(i)).c_str());
        l->setLinkName(i + 1 < length ? "/chain/l" + std::to_string(i + 1) : "/end");
    }
    auto* first = static_cast<OstrelLink*>(&holder->getChildren().get(Name("l0"), anyTime));
    // One request passes through all 1000 links, so the guard against loops must allow at least
    // that depth.
    EXPECT_EQ(first->valueAt(1), 7);
}

TEST_F(LinkTest, LinksThatCannotResolveNameTheObject) {
    OstrelLink* a = link(origin(), "a");
    a->setLinkName("/b");
    OstrelLink* b = link(origin(), "b");
    b->setLinkName("/a");
    // The two links ask each other without end. The text stops after "/origin/" so that either of
    // the two may be the one reported.
    EXPECT_ERROR(a->valueAt(1), "nest too deeply at /origin/");

    OstrelLink* high = link(origin(), "high");
    high->setLinkName("/..");
    EXPECT_ERROR(high->valueAt(1), "'/..' of /origin/high climbs above the root");

    // Four levels up from here lies nothing.
    OstrelLink* shallow = link(root->getParent());
    EXPECT_ERROR(shallow->valueAt(1),
                 "/origin/plant/plantPosition/growthRate lies too near the root");

    OstrelLink* missing = link(node, "nothing");
    // The place is fine here, but the parameter section holds no such name, so the error comes
    // from the lookup itself.
    EXPECT_ERROR(missing->valueAt(1), "Database::get: Object 'nothing'");
}

}  // namespace
}  // namespace ostrel
