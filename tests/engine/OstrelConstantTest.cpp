/*
 * Pins down how constants answer requests: a number is scaled by a child called "multiplier",
 * integers, booleans and strings are not, and coordinates add up from ancestor to descendant. Each
 * test hangs its objects under the fixture's origin() and reads them back through the getters.
 * Order matters for numbers, because the first value request settles whether there is a
 * multiplier, so one has to be attached before it.
 */
#include "engine/OstrelConstant.h"

#include "engine/Database.h"
#include "engine/OstrelLink.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

using ConstantTest = TreeTest;

// The multiplier is a number with a multiplier of its own, so the chain resolves from the inside
// out: 2 * 5 = 10, then 3 * 10 = 30.
TEST_F(ConstantTest, NumberIsScaledByItsMultiplierChainInEveryForm) {
    auto* c = number(origin(), "c", 3);
    auto* m = number(c, "multiplier", 2);
    number(m, "multiplier", 5);
    double value = 0;
    c->get(7, value);
    EXPECT_EQ(value, 30);
    c->get(value);
    EXPECT_EQ(value, 30);
    c->get(-4, Coordinate(1, 2, 3), value);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(c->rateAt(1), 0);
    // value still holds 30 here, so the 0 below shows that getRate really wrote its answer.
    c->getRate(1, Coordinate(1, 2, 3), value);
    EXPECT_EQ(value, 0);
}

TEST_F(ConstantTest, MultiplierIsLookedForOnlyOnTheFirstRequest) {
    auto* c = number(origin(), "c", 3);
    EXPECT_EQ(c->valueAt(-5), 3);  // before its start time too
    // Too late to count: the request above has already settled that c has no multiplier, so c
    // stays 3 instead of becoming 6.
    number(c, "multiplier", 2);
    EXPECT_EQ(c->valueAt(1), 3);
}

TEST_F(ConstantTest, OtherKindsAreNeverScaledAndRefuseForeignRequests) {
    auto* i = new OstrelConstant<int>("i", origin(), 4, "na", 0);
    auto* b = new OstrelConstant<bool>("b", origin(), true, "na", 0);
    auto* s = text(origin(), "s", "maize");
    for (OstrelBase* object :
         {static_cast<OstrelBase*>(i), static_cast<OstrelBase*>(b), static_cast<OstrelBase*>(s)}) {
        // Attached before any value is asked for, so the unscaled 4 below cannot come from an
        // earlier lookup.
        number(object, "multiplier", 10);
        EXPECT_EQ(object->rateAt(3), 0);
    }
    int whole = 0;
    i->get(2, whole);
    EXPECT_EQ(whole, 4);
    i->get(whole);
    EXPECT_EQ(whole, 4);
    bool truth = false;
    b->get(truth);
    EXPECT_TRUE(truth);
    EXPECT_EQ(s->textAt(1), "maize");
    EXPECT_EQ(i->getType(), "OstrelConstant<integer>");
    EXPECT_EQ(b->getType(), "OstrelConstant<bool>");
    EXPECT_EQ(s->getType(), "OstrelConstant<string>");
    EXPECT_ERROR(i->valueAt(1),
                 "double requested, but not simulated by this ostrel object: "
                 "/origin/i of type: OstrelConstant<integer>");
    EXPECT_ERROR(b->get(1, whole), "Integer requested");
    EXPECT_ERROR(s->positionAt(1), "(Moving)Coordinate requested");
}

TEST_F(ConstantTest, PositionsAddUpAlongTheTree) {
    auto* outer = new OstrelConstant<Coordinate>("outer", origin(), Coordinate(10, 0, 0), 0);
    auto* inner = new OstrelConstant<Coordinate>("inner", outer, Coordinate(1, 2, 3), 0);
    OstrelBase* below = plain(plain(inner, "a"), "b");
    // Outer's (10, 0, 0) plus inner's own (1, 2, 3); a and b have no position and add nothing.
    EXPECT_TRUE(near(inner->absolutePositionAt(0), {11, 2, 3}));
    EXPECT_TRUE(near(below->absolutePositionAt(0), {11, 2, 3}));
    EXPECT_EQ(below->getReference(), inner);
    EXPECT_EQ(inner->getReference(), inner);
    EXPECT_TRUE(near(inner->positionAt(0), {1, 2, 3}));
    EXPECT_TRUE(near(origin()->absolutePositionAt(0), {0, 0, 0}));

    MovingCoordinate moving;
    inner->get(0, moving);
    EXPECT_TRUE(near(moving.state, {1, 2, 3}));
    EXPECT_TRUE(near(moving.rate, {0, 0, 0}));
    EXPECT_TRUE(moving.rate.estimate);
    inner->getAbsolute(0, moving);
    EXPECT_TRUE(near(moving.state, {11, 2, 3}));
    EXPECT_TRUE(moving.rate.estimate);

    // Always in cm, whatever the model file says.
    EXPECT_EQ(inner->unit().name.text(), "cm");
    EXPECT_EQ(inner->getType(), "OstrelConstant<Coordinate>");
}

TEST_F(ConstantTest, CopyStartsAtItsTimeAndLooksForItsOwnMultiplier) {
    auto* c = number(origin(), "c", 3);
    EXPECT_EQ(c->valueAt(0), 3);  // the original has settled on no multiplier
    number(c, "multiplier", 2);
    OstrelBase* parent = plain(origin(), "parent");
    // The copy takes the multiplier child along but not the settled lookup, so it answers 3 * 2 =
    // 6 while the original stays at 3.
    OstrelBase* copy = c->createAcopy(parent, 5);
    EXPECT_EQ(copy->getStartTime(), 5);
    EXPECT_EQ(copy->getParent(), parent);
    EXPECT_EQ(copy->valueAt(5), 6);
    EXPECT_EQ(c->valueAt(5), 3);
}

// c asks its multiplier, which links back to c, which asks again: the request must end in an
// error, not in endless recursion.
TEST_F(ConstantTest, MultiplierThatLeadsBackToItsConstantIsAnError) {
    auto* c = number(origin(), "c", 3);
    auto* loop = new OstrelLink("multiplier", c, 0);
    loop->setLinkName("/c");
    EXPECT_ERROR(c->valueAt(1), "nest too deeply");
}

}  // namespace
}  // namespace ostrel
