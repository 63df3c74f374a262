// Model functions of one root read on a small tree written as model text: parameter copying,
// elongation rates, nudges and boundaries of the tip, class numbers, diameters, dry matter and
// the small generic functions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/History.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "import/ModelFiles.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

/// A plant "p" of type "bean" with one static root "primaryRoot" whose seed sits at
/// (0, -2, 0), a box 20 x 50 x 20 cm below the surface, and the parts a test adds: class
/// parameters, objects on the tip, nodes, other top-level objects.
struct Pieces {
    // Pasted into the section rootTypeParameters/bean/primaryRoot behind the two fixed ".v2"
    // constants, so what a test writes here applies to the class "primaryRoot", not to one root
    // object.
    std::string parameters{};
    // Becomes further children of the growthpoint, behind the "rootLongitudinalGrowth" variable
    // that build() always writes there.
    std::string tip{};
    // Becomes the children of "dataPoints". A node's startTime attribute decides from which day on
    // it exists.
    std::string nodes{};
    // Placed beside "growthpoint" and "dataPoints" inside the root, for lateral branches or a list
    // of included classes.
    std::string root{};
    // Appended after the plant is closed, so these objects stand beside "p" at the top level of
    // the tree.
    std::string top{};
    // Boundary tests append flags to this text and do not replace it, because the two corners have
    // to stay in the dimensions section.
    std::string box =
        "<OstrelConstant name='minCorner' type='Coordinate'>-10 -50 -10</OstrelConstant>"
        "<OstrelConstant name='maxCorner' type='Coordinate'>10 0 10</OstrelConstant>";
    // Kept as text because it is pasted straight into the root's startTime attribute. The plant
    // has no startTime of its own, so "2" makes a root two days younger than its plant.
    std::string rootStart = "0";
};

class RootFunctions : public ModelFiles {
protected:
    // Joins the pieces into one model text, with the variable parts in fixed places. A test that
    // needs a second tree calls freshTree() first and then build() again, as the loops and the
    // two-part tests below do.
    void build(const Pieces& p) {
        load("m.xml",
             model(
                 "<OstrelBase name='environment'><OstrelBase name='dimensions'>" + p.box +
                 "</OstrelBase></OstrelBase>"
                 "<OstrelBase name='rootTypeParameters'><OstrelBase name='bean'>"
                 "<OstrelBase name='primaryRoot'>"
                 "<OstrelConstant name='soilImpedence.v2' type='Coordinate'>0 0 0</OstrelConstant>"
                 "<OstrelConstant name='gravitropism.v2' type='Coordinate'>0 0 0</OstrelConstant>" +
                 p.parameters +
                 "</OstrelBase><OstrelBase name='shoot'/></OstrelBase></OstrelBase>"
                 "<OstrelBase name='p'>"
                 "<OstrelConstant name='plantType' type='string'>bean</OstrelConstant>"
                 "<OstrelConstant name='plantPosition' type='Coordinate'>0 -2 0"
                 "<OstrelBase name='shoot'/>"
                 "<OstrelBase name='primaryRoot' startTime='" +
                 p.rootStart +
                 "'><OstrelConstant name='rootType' type='string'>primaryRoot</OstrelConstant>"
                 "<OstrelPoint name='growthpoint' function='rootGrowthDirection'>0 0 0"
                 "<OstrelVariable name='rootLongitudinalGrowth' unit='cm' "
                 "function='potentialRootGrowthRate'>0</OstrelVariable>" +
                 p.tip + "</OstrelPoint><OstrelBase name='dataPoints'>" + p.nodes +
                 "</OstrelBase>" + p.root + "</OstrelBase></OstrelConstant></OstrelBase>" + p.top));
        ObjectGenerator::startUpdating();
    }
    OstrelBase& root() { return at("p/plantPosition/primaryRoot"); }
    // Looked up by path on each call, so after a rebuild it gives the tip of the new tree. A
    // reference kept from before does not follow.
    OstrelBase& tip() { return at("p/plantPosition/primaryRoot/growthpoint"); }
    // Gives direct access to the function object behind a model object. The reference cast throws
    // std::bad_cast when the object is not an OstrelDynamic, so a wrong path fails the test at
    // once.
    static DerivativeBase& function(OstrelBase& object) {
        return *dynamic_cast<OstrelDynamic&>(object).getRateCalculator();
    }
    // Asks the function for its rate at one time without integrating anything. The expected
    // numbers can therefore be compared to about 1e-12, while tests that call valueAt() on a
    // growing length need a wider tolerance.
    static double rate(OstrelBase& object, Time t) {
        double out = 0;
        function(object).calculate(t, out);
        return out;
    }
    // Gives the elongation rate at time t as "potentialRootGrowthRate" calculates it, in cm/day,
    // not the length reached by then.
    double length(Time t) {
        return rate(tip().getChildren().get(Name("rootLongitudinalGrowth"), anyTime), t);
    }
};

// --- Copying of default parameters ---------------------------------------------------------

TEST_F(RootFunctions, DefaultsFillOnlyWhatASectionLacksWithWholeSubtrees) {
    // "own" already has "a" and "b", so it should receive only "c" and "d". "elsewhere" names its
    // source by an absolute path. "orphan" stands at the top level, where no neighbour "defaults"
    // exists.
    build(
        {.top =
             "<OstrelBase name='set'>"
             "<OstrelBase name='defaults'>"
             "<OstrelConstant name='a'>10</OstrelConstant>"
             "<OstrelConstant name='c'>30</OstrelConstant>"
             "<OstrelBase name='d'><OstrelConstant name='e'>50</OstrelConstant></OstrelBase>"
             "<OstrelConstant name='late' startTime='5'>7</OstrelConstant>"
             "</OstrelBase>"
             "<OstrelBase name='own' objectGenerator='copyDefaults'>"
             "<OstrelConstant name='a'>1</OstrelConstant>"
             "<OstrelConstant name='b'>2</OstrelConstant></OstrelBase>"
             "<OstrelBase name='elsewhere' objectGenerator='copyDefaults'>"
             "<OstrelConstant name='copyDefaultsFrom' type='string'>/set/defaults</OstrelConstant>"
             "</OstrelBase>"
             "</OstrelBase><OstrelBase name='orphan' objectGenerator='copyDefaults'/>"});
    std::vector<OstrelBase*> got;
    at("set/own").getChildren().getAll(got, 0);
    std::vector<std::string> names;
    for (OstrelBase* o : got) names.push_back(o->getName());
    // The vectors are compared in order, so this checks the sequence as well as the members. The
    // list is taken at time 0, and "late" starts on day 5.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));  // not "late"
    // The section's own 1 survives although the defaults hold 10 under the same name.
    EXPECT_EQ(at("set/own/a").valueAt(0), 1);
    EXPECT_EQ(at("set/own/c").valueAt(0), 30);
    // "e" sits one level below the copied "d", so reaching it shows that the copy goes deeper than
    // the direct children.
    EXPECT_EQ(at("set/own/d/e").valueAt(0), 50);
    got.clear();
    at("set/elsewhere").getChildren().getAll(got, 0);
    EXPECT_EQ(got.size(), 4u);  // copyDefaultsFrom, a, c, d
    EXPECT_EQ(at("set/elsewhere/a").valueAt(0), 10);
    // Building the tree with the orphan in it raised nothing. The error comes only when its
    // children are first asked for, which is why the lookup has to sit inside the lambda.
    EXPECT_EQ(errorOf([&] {
                  std::vector<OstrelBase*> none;
                  at("orphan").getChildren().getAll(none, 0);
              }),
              "CopyDefaultParameters: '../defaults' not found, parameters not copied for "
              "'/origin/orphan'.");
}

TEST_F(RootFunctions, DefaultsArriveBeforeALookupWithoutATimeReadsTheSection) {
    // Three equal sections are needed because the first lookup may already fill a section. Each
    // kind of lookup below must be the first one made on its own section, or it would prove
    // nothing.
    build({.top =
               "<OstrelBase name='set'>"
               "<OstrelBase name='defaults'><OstrelConstant name='c' unit='cm'>30</OstrelConstant>"
               "<OstrelConstant name='d'>40</OstrelConstant></OstrelBase>"
               "<OstrelBase name='byUnit' objectGenerator='copyDefaults'/>"
               "<OstrelBase name='byName' objectGenerator='copyDefaults'/>"
               "<OstrelBase name='required' objectGenerator='copyDefaults'/>"
               "</OstrelBase>"});
    const OstrelBase* c = at("set/byUnit").getChildren().existing(Name("c"), Unit("cm"));
    ASSERT_NE(c, nullptr);
    // The object found must hang under "byUnit" itself. Finding the one in "defaults" would give
    // the same value 30 but the wrong parent.
    EXPECT_EQ(c->getParent(), &at("set/byUnit"));
    EXPECT_NE(at("set/byName").getChildren().existing(Name("d")), nullptr);
    // "d" is written without a unit, and asking for it with the unit "na" finds it.
    EXPECT_EQ(at("set/required").getChildren().get(Name("d"), Unit("na")).valueAt(0), 40);
}

// --- Elongation rates --------------------------------------------------------------------

TEST_F(RootFunctions, AgeTablesAreReadAtTheRootsAgeAndTheMultiplierOnceAtItsStart) {
    // A root started at day 2 below a plant started at 0; "growthRate" rises 1 cm/day per day
    // of age; the multiplier table is read at 2 - 0 (gives 3) and never again; the stress
    // factor is read at absolute time (0.5 from day 4 on).
    build({.parameters =
               "<OstrelTable name_colum1='age' unit_colum1='day' name_colum2='growthRate' "
               "unit='cm/day'>0 1 10 11</OstrelTable>"
               "<OstrelTable name_colum1='time' unit_colum1='day' "
               "name_colum2='longitudinalGrowthRateMultiplier'>0 1 2 3 4 5</OstrelTable>",
           .top = "",
           .rootStart = "2"});
    // Objects made with new in these tests are attached to the parent passed as second argument,
    // so the pointer need not be kept. This factor holds from time 0, so all three cases below
    // carry the same 0.5.
    new OstrelConstant<double>(Name("stressFactor:impactOn:rootPotentialLongitudinalGrowth"),
                               &at("p"), 0.5, UnitRegistry::noUnit(), 0);
    OstrelBase& growth = tip().getChildren().get(Name("rootLongitudinalGrowth"), anyTime);
    struct Case {
        Time t;
        double expected;
    };
    // At day 6.5 the root is 4.5 days old, so the age table gives 1 + 4.5 = 5.5 and the rate is
    // 5.5 * 3 * 0.5 = 8.25. The cases after day 2 guard the single reading of the multiplier: at
    // day 3 its table stands at 4, yet 3 is still expected.
    for (const Case c : {Case{2, 1 * 3 * 0.5}, Case{3, 2 * 3 * 0.5}, Case{6.5, 5.5 * 3 * 0.5}}) {
        EXPECT_NEAR(rate(growth, c.t), c.expected, 1e-12) << c.t;
    }
}

TEST_F(RootFunctions, ALengthTableIsReadAtTheRootsLength) {
    // dL/dt = 1 + 0.1 L gives L(t) = 10 (exp(0.1 t) - 1).
    build({.parameters = "<OstrelTable name_colum1='length' unit_colum1='cm' "
                         "name_colum2='growthRate' unit='cm/day'>0 1 100 11</OstrelTable>"});
    OstrelBase& growth = tip().getChildren().get(Name("rootLongitudinalGrowth"), anyTime);
    for (const Time t : {2.0, 5.0, 10.0}) {
        // The length comes from numerical integration of a rate that depends on the length itself,
        // so the tolerance is relative, 0.2 percent of the value, and not the 1e-12 used for
        // single rates.
        EXPECT_NEAR(growth.valueAt(t), 10 * (std::exp(0.1 * t) - 1), 2e-3 * growth.valueAt(t)) << t;
    }
}

TEST_F(RootFunctions, TheScaledRateTakesThePotentialRateTimesTheFactorOfItsClass) {
    // Two classes listed with a blank after the comma choose ";majorAxis"; the potential rate is
    // 2 cm/day (a constant "growthRate").
    struct Case {
        // The text of "includedRootClasses", a comma-separated list that may have blanks after the
        // commas.
        const char* included;
        double factor;    // ";majorAxis" (the plain factor is 0.25)
        double expected;  // cm/day
        bool negativeWarned;
    };
    // In the first row the root's class is listed, so the suffixed factor applies: 2 * 0.5 = 1. In
    // the second it is not listed, and the plain factor gives 2 * 0.25 = 0.5. In the third the
    // factor -1 would give -2 cm/day, but the rate is held at 0 and a warning is issued.
    const Case cases[] = {{"lateral, primaryRoot", 0.5, 1.0, false},
                          {"lateral,hypocotyl", 0.5, 0.5, false},
                          {"primaryRoot", -1, 0, true}};
    for (const Case& c : cases) {
        // Each case needs a tree of its own, because the class list and the factors differ while
        // their names stay the same.
        freshTree();
        build({.parameters = "<OstrelConstant name='growthRate' unit='cm/day'>2</OstrelConstant>",
               .tip = "<OstrelVariable name='rootPotentialLongitudinalGrowth' unit='cm' "
                      "function='potentialRootGrowthRate'>0</OstrelVariable>",
               .root = std::string("<OstrelBase name='rootSystemPotentialCarbonSinkForGrowth;"
                                   "majorAxis'><OstrelConstant name='includedRootClasses' "
                                   "type='string'>") +
                       c.included + "</OstrelConstant></OstrelBase>"});
        // The suffix after the semicolon equals the one on the container
        // "rootSystemPotentialCarbonSinkForGrowth;majorAxis". That shared suffix ties the list of
        // classes to its factor, so both names must be changed together.
        new OstrelConstant<double>(Name("rootGrowthScalingFactor;majorAxis"), &at("p"), c.factor,
                                   UnitRegistry::noUnit(), 0);
        // Set to a value different from every suffixed factor in the table, so the result shows
        // which of the two was used.
        new OstrelConstant<double>(Name("rootGrowthScalingFactor"), &at("p"), 0.25,
                                   UnitRegistry::noUnit(), 0);
        // Created on the tip because it has to stand beside "rootPotentialLongitudinalGrowth", the
        // rate it scales.
        auto* scaled = new OstrelVariable(Name("scaled"), &tip(), "scaledRootGrowthRate", "default",
                                          Unit("cm"), 0);
        // Only the difference is checked, so warnings counted before this case do not matter.
        const auto before = warningCount("getting negative scaling factor");
        EXPECT_NEAR(rate(*scaled, 1), c.expected, 1e-12) << c.included;
        EXPECT_EQ(warningCount("getting negative scaling factor") - before,
                  c.negativeWarned ? 1 : 0);
    }
}

TEST_F(RootFunctions, WithoutAFactorTheScaledRateFallsBackWithoutTheStressFactor) {
    // No "rootGrowthScalingFactor" is put on the plant and the tip has no
    // "rootPotentialLongitudinalGrowth", which is what sends the scaled rate to its fallback.
    build({.parameters =
               "<OstrelConstant name='growthRate' unit='cm/day'>2</OstrelConstant>"
               "<OstrelConstant name='longitudinalGrowthRateMultiplier'>1.5</OstrelConstant>"});
    new OstrelConstant<double>(Name("stressFactor:impactOn:rootPotentialLongitudinalGrowth"),
                               &at("p"), 0.1, UnitRegistry::noUnit(), 0);
    auto* scaled = new OstrelVariable(Name("scaled"), &tip(), "scaledRootGrowthRate", "default",
                                      Unit("cm"), 0);
    // The fallback is growthRate times multiplier, 2 * 1.5 = 3. With the stress factor 0.1 it
    // would have been 0.3, the value the potential rate gives in the next check.
    EXPECT_NEAR(rate(*scaled, 3), 3, 1e-12);
    EXPECT_NEAR(length(3), 0.3, 1e-12);  // the potential rate does apply it
}

// --- Nudges of the tip -------------------------------------------------------------------

/// How many draws of the process's generator lie between `before` and the next draw `after`.
int drawsBetween(unsigned seed, int after) {
    // Seeding again replays the sequence the tested code has just consumed, so the position of
    // `after` in it equals the number of draws that code made. This also moves the generator, so a
    // caller has to seed again before its next measured call.
    std::srand(seed);
    // Returns the first match, so a value that occurred twice in the sequence would give the
    // smaller count. The limit ends the search when the value does not turn up.
    for (int n = 0; n < 1000; ++n)
        if (std::rand() == after) return n;
    // No expected count is negative, so a failed search cannot pass as a result.
    return -1;
}

TEST_F(RootFunctions, ImpedanceAndGravitropismDrawCeilOfStepsTimes24PassesAndOneMore) {
    struct Case {
        double step;  // day, the tip's preferred step while it has fewer than two entries
        int passes;
    };
    // The passes are the step in hours, rounded up: 0.125 * 24 = 3 exactly, 0.1 * 24 = 2.4 gives
    // 3, 0.5 * 24 = 12, and 0.01 * 24 = 0.24 still gives 1. The second and fourth cases tell
    // rounding up from cutting off.
    for (const Case c : {Case{0.125, 3}, Case{0.1, 3}, Case{0.5, 12}, Case{0.01, 1}}) {
        freshTree();
        build({.parameters = "<OstrelConstant name='soilImpedence'>0.2</OstrelConstant>"
                             "<OstrelConstant name='gravitropism'>0.3</OstrelConstant>",
               .tip = "<OstrelDerivative name='soilImpedence' type='Coordinate' "
                      "function='randomImpedence'/><OstrelDerivative name='gravitropism' "
                      "type='Coordinate' function='randomGravitropism'/>"});
        // Sets the step through the returned reference. It must happen before the functions are
        // asked, since the number of passes is worked out from it.
        dynamic_cast<OstrelTimeDriven&>(tip()).preferedTimeStep() = c.step;
        OstrelBase& impedance = tip().getChildren().get(Name("soilImpedence"), anyTime);
        OstrelBase& gravitropism = tip().getChildren().get(Name("gravitropism"), anyTime);
        const unsigned seed = 77;
        std::srand(seed);
        Coordinate v;
        function(impedance).calculate(0, v);
        // Each pass draws once for x, y and z, and one more pass is added: 3 passes make 3 * 3 + 3
        // = 12 draws. The argument std::rand() is evaluated before drawsBetween() seeds the
        // generator again, so it is still the next draw after the tested call.
        EXPECT_EQ(drawsBetween(seed, std::rand()), 3 * c.passes + 3) << c.step;
        // Each impedance component is a sum of uniform draws about 0: |x| <= 0.5 s per pass.
        EXPECT_LE(std::abs(v.x), 0.5 * 0.2 * (c.passes + 1)) << c.step;
        // Needed because drawsBetween() has left the generator somewhere in its replay.
        std::srand(seed);
        Coordinate g;
        function(gravitropism).calculate(0, g);
        // Gravitropism draws one number per pass instead of three, because only the vertical
        // component is random: 3 passes make 4 draws.
        EXPECT_EQ(drawsBetween(seed, std::rand()), c.passes + 1) << c.step;
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.z, 0);
        EXPECT_LE(g.y, 0);
        // Each pass pulls down by at most the strength 0.3, so 3 passes plus one cannot go below
        // -1.2.
        EXPECT_GE(g.y, -0.3 * (c.passes + 1));
    }
}

TEST_F(RootFunctions, TropismsReplaceTheGravitropismVectorAndPullStraightDown) {
    build({.parameters = "<OstrelConstant name='growthRate' unit='cm/day'>2</OstrelConstant>",
           .tip = "<OstrelDerivative name='tropisms' type='Coordinate' function='tropisms'/>"});
    Coordinate v;
    function(tip().getChildren().get(Name("tropisms"), anyTime)).calculate(0, v);
    // The result is one unit straight down, although the class's "gravitropism.v2" vector is
    // written as 0 0 0.
    EXPECT_TRUE(near(v, Coordinate(0, -1, 0)));
    EXPECT_EQ(warningCount("purely experimental"), 1);
    // A root leaving nearly straight down gets a further (0, -1, 0) each step: it stays on a
    // line through the seed and keeps its speed.
    const Coordinate end = tip().positionAt(5);
    // Five days at 2 cm/day make 10 cm. The position is relative to the seed, so its length equals
    // the length of the root only as long as the path is straight, which is part of what is
    // checked.
    EXPECT_NEAR(end.length(), 10, 0.05);
    // The ratio is the cosine of the angle to the downward axis, so this allows about 8 degrees
    // off the vertical.
    EXPECT_LT(end.y / end.length(), -0.99);
    // One message for the whole growth up to day 5, however many steps the integration takes.
    EXPECT_EQ(warningCount("RootGrowthDirection: including tropisms"), 1);
}

TEST_F(RootFunctions, ARootThatCannotGrowUpTurnsHorizontalInARandomDirection) {
    // The tip's first entry carries an upward velocity, which the root starts from.
    build({.parameters = "<OstrelConstant name='growthRate' unit='cm/day'>2</OstrelConstant>"
                         "<OstrelConstant name='cannotgrowup' type='bool'>true</OstrelConstant>"});
    // The velocity in the initial entry is what the direction function takes as the previous
    // direction. Without it the upward start could not be set up.
    dynamic_cast<OstrelPoint&>(tip()).setInitialValue(
        MovingCoordinate(Coordinate(), Coordinate(0, 3, 0)));
    DerivativeBase& direction = function(tip());
    const unsigned seed = 5;
    std::srand(seed);
    Coordinate v;
    direction.calculate(0.5, v);
    // Exactly two draws are allowed. One more, for example for y, would shift the numbers replayed
    // below and break the comparison.
    EXPECT_EQ(drawsBetween(seed, std::rand()), 2);  // x, then z
    // Goes back to the same seed so that the next two draws are the ones the function used.
    std::srand(seed);
    // Must be drawn before z, in the same order as in the function. Each draw is shifted to lie
    // around 0, so the root can turn to either side on both axes.
    const double x = std::rand() / 2147483647.0 - 0.5;
    const double z = std::rand() / 2147483647.0 - 0.5;
    // Brings the horizontal direction to the growth rate of 2 cm/day. The speed 3 of the initial
    // entry has no influence, only its direction counts.
    const double scale = 2 / std::hypot(x, z);
    EXPECT_TRUE(near(v, Coordinate(x * scale, 0, z * scale), 1e-12));
    // Downward growth is left alone.
    dynamic_cast<OstrelPoint&>(tip()).setInitialValue(
        MovingCoordinate(Coordinate(), Coordinate(0.6, -0.8, 0)));
    // The initial direction (0.6, -0.8, 0) has length 1, so the growth rate 2 simply doubles it to
    // (1.2, -1.6, 0). No random turn takes place.
    direction.calculate(0.5, v);
    EXPECT_TRUE(near(v, Coordinate(1.2, -1.6, 0), 1e-12));
}

// --- Growth boundaries -------------------------------------------------------------------

/// The correction of the tip for a step from `from` with velocity `v` (relative to the seed at
/// (0, -2, 0)) that ended at `to`; returns whether it changed and the new velocity.
struct Corrected {
    // What postIntegrationCorrection() returned. It can be true while the velocity is unchanged,
    // as some wall cases below show.
    bool changed;
    // The rate of the last entry but one, the start of the step, because that is where the
    // correction writes the new velocity.
    Coordinate velocity;
};

class Boundaries : public RootFunctions {
protected:
    // Hands the tip's function a path made by hand, without running the integration. `older` lists
    // earlier velocities from oldest to newest, and may be empty when the step has no history.
    Corrected correct(const Coordinate& from, const Coordinate& v, const Coordinate& to,
                      std::vector<Coordinate> older = {}) {
        OstrelBase& point = tip();
        DerivativeBase& f = function(point);
        History<MovingCoordinate> path;
        Time t = 0;
        // The older entries all share the position `from`, since only their velocities matter
        // here. They get the times 0, 1, 2 and so on, so they lie before the step in the order
        // listed.
        for (const Coordinate& o : older) path.insert(t++, MovingCoordinate(from, o));
        path.insert(t, MovingCoordinate(from, v));
        // The end of the step gets a zero velocity. The correction has to judge by the velocity at
        // the start and the two positions.
        path.insert(t + 1, MovingCoordinate(to, Coordinate()));
        const bool changed = f.postIntegrationCorrection(path);
        // The index is valid even without older entries, because the start and the end of the step
        // are always inserted.
        return {changed, path[path.size() - 2].rate};
    }
    // `flags` goes to the parameters of the root class and `extra` to the environment's
    // dimensions, behind the corners. Which walls act is therefore set per class, while the shape
    // and rotation of the box belong to the environment.
    void box(const char* flags, const std::string& extra = "") {
        Pieces p{.parameters = std::string(flags)};
        p.box += extra;
        build(p);
    }
};

const char* top = "<OstrelConstant name='topBoundary' type='bool'>true</OstrelConstant>";

TEST_F(Boundaries, ARootRisingThroughTheSurfaceTurnsHorizontalAtItsSpeed) {
    box(top);
    // Seed at y = -2: from y = -0.5 to +0.5 (absolute), speed 5.
    const Corrected c = correct(Coordinate(0, 1.5, 0), Coordinate(3, 4, 0), Coordinate(0, 2.5, 0));
    // The start lies below the surface at -2 + 1.5 = -0.5 and the end above it at +0.5, so this
    // step crosses y = 0.
    EXPECT_TRUE(c.changed);
    // The upward part is dropped and the remaining direction +x is stretched to the old speed,
    // sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_TRUE(near(c.velocity, Coordinate(5, 0, 0)));
    // Straight up: the direction of the newest older velocity that had one, else +x.
    const Corrected fromOlder =
        correct(Coordinate(0, 1.5, 0), Coordinate(0, 2, 0), Coordinate(0, 2.5, 0),
                {Coordinate(0, 0, -7), Coordinate(0, 3, 0)});
    // The newest older velocity (0, 3, 0) has no horizontal part, so the one before it, (0, 0,
    // -7), supplies the direction. Only its direction is taken: the speed stays that of the
    // current step, 2, and not 7.
    EXPECT_TRUE(near(fromOlder.velocity, Coordinate(0, 0, -2)));
    const Corrected none = correct(Coordinate(0, 1.5, 0), Coordinate(0, 2, 0),
                                   Coordinate(0, 2.5, 0), {Coordinate(0, 1, 0)});
    // The only older velocity is vertical too, so no direction can be found in the history and +x
    // is used, again at speed 2.
    EXPECT_TRUE(near(none.velocity, Coordinate(2, 0, 0)));
    // Above the ground already (0.5 cm): a warning only.
    const Corrected above =
        correct(Coordinate(0, 2.5, 0), Coordinate(0, 1, 0), Coordinate(0, 3, 0));
    // The start is already at -2 + 2.5 = 0.5, so there is no crossing to correct and the upward
    // velocity stays.
    EXPECT_FALSE(above.changed);
    EXPECT_TRUE(near(above.velocity, Coordinate(0, 1, 0)));
    EXPECT_EQ(warningCount("RootGrowth: primaryRoot Growing above the ground"), 1);
}

const char* bounce =
    "<OstrelConstant name='bottomBoundary' type='bool'>true</OstrelConstant>"
    "<OstrelConstant name='bounceOfTheSide' type='bool'>true</OstrelConstant>";

TEST_F(Boundaries, ReflectingWallsReverseOutwardMotion) {
    // One tree serves all rows, because correct() makes a new path for each call and the box does
    // not change.
    box(bounce);
    struct Case {
        Coordinate to;  // absolute x and z of the end of the step, at y = -10
        Coordinate v;
        bool changed;
        Coordinate expected;
        // How many "maxx" warnings this row adds, not the running total.
        int maxxWarnings;
    };
    // The fourth row differs from the other inward ones: at the largest x an inward velocity loses
    // its x part, and the downward part takes over the full speed 5, with a warning. At the other
    // three faces an inward velocity stays as it is. The last row is inside the box and must
    // report no change at all.
    const Case cases[] = {
        {{-10.5, 0, 0}, {-3, -4, 0}, true, {3, -4, 0}, 0},
        {{-10.5, 0, 0}, {3, -4, 0}, true, {3, -4, 0}, 0},  // inward: reported, unchanged
        {{10.5, 0, 0}, {3, -4, 0}, true, {-3, -4, 0}, 0},
        {{10.5, 0, 0}, {-3, -4, 0}, true, {0, -5, 0}, 1},  // inward: stopped, warned
        {{0, 0, -10.5}, {0, -4, -3}, true, {0, -4, 3}, 0},
        {{0, 0, -10.5}, {0, -4, 3}, true, {0, -4, 3}, 0},
        {{0, 0, 10.5}, {0, -4, 3}, true, {0, -4, -3}, 0},
        {{0, 0, 10.5}, {0, -4, -3}, true, {0, -4, -3}, 0},
        {{0, 0, 0}, {3, -4, 0}, false, {3, -4, 0}, 0},  // inside
    };
    int warned = 0;
    for (const Case& c : cases) {
        // The seed lies at y = -2, so -8 here is -10 in the box, far from both the surface and the
        // floor. Only the side walls can act.
        const Coordinate to(c.to.x, -8, c.to.z);  // relative to the seed at y = -2
        // The step starts a tenth of the velocity behind its end. In the first row that is x =
        // -10.5 + 0.3 = -10.2.
        const Corrected got = correct(to - c.v * 0.1, c.v, to);
        EXPECT_EQ(got.changed, c.changed) << c.to;
        EXPECT_TRUE(near(got.velocity, c.expected, 1e-9)) << c.to;
        warned += c.maxxWarnings;
        // The warning count runs on through the whole table, so it is compared with the sum over
        // the rows so far.
        EXPECT_EQ(warningCount("maxx boundary broken"), warned) << c.to;
    }
}

TEST_F(Boundaries, ARotatedBoxTestsTheTipInItsOwnFrame) {
    // The box turned by 90 degrees about z through (0, -25, 0): its x range -10..10 becomes the
    // vertical range -35..-15 of the plain frame, its y range -50..0 the x range -25..25.
    box("<OstrelConstant name='bottomBoundary' type='bool'>true</OstrelConstant>",
        "<OstrelConstant name='rotateBox' type='bool'>true"
        "<OstrelConstant name='rotationAngle'>90</OstrelConstant>"
        "<OstrelConstant name='rotationAxis' type='Coordinate'>0 0 1</OstrelConstant>"
        "<OstrelConstant name='rotationCenter' type='Coordinate'>0 -25 0</OstrelConstant>"
        "</OstrelConstant>");
    // A tip sinking below y = -35 leaves through a stopping x face of the turned box: its
    // vertical motion stops and it keeps its speed along z.
    const Coordinate v(0, -3, 4);
    // One centimetre below the turned face at -35, while the plain floor at -50 is still far away.
    // A correction here can come only from the rotated box.
    const Coordinate to(0, -34, 0);  // relative: absolute y = -36
    const Corrected below = correct(to - v * 0.1, v, to);
    EXPECT_TRUE(below.changed);
    // The vertical -3 is removed and the z part grows from 4 to sqrt(3 * 3 + 4 * 4) = 5. The
    // result is in the plain frame, so the velocity has been turned back after the test in the
    // box's frame.
    EXPECT_TRUE(near(below.velocity, Coordinate(0, 0, 5), 1e-9));
    // Inside the turned box (absolute y = -20) nothing changes, although the plain box's
    // floor would not have mattered either; at absolute x = 26 the turned floor acts.
    const Corrected inside = correct(Coordinate(0, -18, 0), v, Coordinate(0, -18, 0));
    EXPECT_FALSE(inside.changed);
}

TEST_F(Boundaries, ARotationOfZeroDegreesIsThePlainBox) {
    // The centre is deliberately away from the origin: with an angle of 0 it must cancel out, and
    // a shift left over from it would move the floor.
    box("<OstrelConstant name='bottomBoundary' type='bool'>true</OstrelConstant>",
        "<OstrelConstant name='rotateBox' type='bool'>true"
        "<OstrelConstant name='rotationAngle'>0</OstrelConstant>"
        "<OstrelConstant name='rotationAxis' type='Coordinate'>0 0 1</OstrelConstant>"
        "<OstrelConstant name='rotationCenter' type='Coordinate'>3 -7 1</OstrelConstant>"
        "</OstrelConstant>");
    // 0.2 below the floor: slide along it at full speed.
    const Coordinate v(3, -4, 0);
    // The step starts exactly on the floor, at -2 - 48 = -50, and ends at -50.2. The velocity (3,
    // -4, 0) has speed 5, all of which goes to x.
    const Corrected c = correct(Coordinate(0, -48, 0), v, Coordinate(0, -48.2, 0));
    EXPECT_TRUE(near(c.velocity, Coordinate(5, 0, 0), 1e-9));
}

// --- Class numbers -----------------------------------------------------------------------

TEST_F(RootFunctions, ClassNumbersComeFromTheParameterOrInOrderOfArrival) {
    // Nodes of the primary root (class number 3 in its parameters) and of a lateral of class
    // "lat1" without one, and a node of a root without "rootType".
    build({.parameters = "<OstrelConstant name='rootClassID' type='integer'>3</OstrelConstant>",
           .nodes = "<OstrelBase name='n0'/>",
           .root = "<OstrelBase name='branches'><OstrelBase name='lat1'>"
                   "<OstrelBase name='lat1-0'>"
                   "<OstrelConstant name='rootType' type='string'>lat1</OstrelConstant>"
                   "<OstrelBase name='dataPoints'><OstrelBase name='m0'/></OstrelBase>"
                   "</OstrelBase></OstrelBase></OstrelBase>"
                   "<OstrelBase name='bare'><OstrelBase name='dataPoints'><OstrelBase "
                   "name='b0'/><OstrelBase name='b1'/>"
                   "</OstrelBase></OstrelBase>"});
    // Nodes are reached through their root's "dataPoints". The lateral lies two levels below
    // "branches", in a container that has the name of its class.
    const std::string lateralNode =
        "p/plantPosition/primaryRoot/branches/lat1/lat1-0/dataPoints/m0";
    OstrelBase& primaryNode = at("p/plantPosition/primaryRoot/dataPoints/n0");
    OstrelBase& lateral = at(lateralNode);
    OstrelBase& bare = at("p/plantPosition/primaryRoot/bare/dataPoints/b0");
    OstrelBase& bare1 = at("p/plantPosition/primaryRoot/bare/dataPoints/b1");
    // Gives the class "lat1" a parameter section that is empty, so the class exists but brings no
    // "rootClassID" of its own.
    new OstrelBase(Name("lat1"), &at("rootTypeParameters/bean"), UnitRegistry::noUnit(), 0);
    // Hangs an object with the function "rootClassID" on the node and asks it at time 0. The
    // object's name selects what is returned: the class, the parent's class or the combination of
    // both. Each call adds an object, so a name is used once per node.
    auto id = [](OstrelBase& node, const char* name) {
        auto* o =
            new OstrelDerivative<int>(Name(name), &node, "rootClassID", UnitRegistry::noUnit(), 0);
        int out = 0;
        o->getRateCalculator()->calculate(0, out);
        return out;
    };
    // A number written in the parameters is returned as it is.
    EXPECT_EQ(id(primaryNode, "rootClassID"), 3);
    // The order of these checks is part of the test. A class name without a number gets the next
    // one down when it is first asked for, here -3, then -4, then -5. Asking for the lateral's
    // plain class before its combined one would exchange their numbers.
    EXPECT_EQ(id(lateral, "combinedRootClassID"), -3);  // "lat1ofprimaryRoot", list of one
    EXPECT_EQ(id(lateral, "rootClassID"), -4);          // "lat1"
    // The parent's class has its number 3 from the parameters, so this call uses up none of the
    // negative numbers and the next new name gets -5.
    EXPECT_EQ(id(lateral, "parentRootClassID"), 3);     // "primaryRoot", known
    EXPECT_EQ(id(bare, "rootClassID"), -5);             // "noParent"
    // The second node of the same root gets the same number, because numbers belong to names and
    // not to nodes.
    EXPECT_EQ(id(bare1, "rootClassID"), -5);
    EXPECT_EQ(id(primaryNode, "combinedRootClassID"), 3);  // sixth ancestor has no class
}

// --- Diameters and thickening ------------------------------------------------------------

const char* diameterOverTime =
    "<OstrelTable name_colum1='time' unit_colum1='day' name_colum2='diameter' unit='cm'>"
    "0 0.05 10 0.15</OstrelTable>"
    "<OstrelConstant name='initialCorticalDiameter'>0.4</OstrelConstant>";
// The values at the tip are what a node's thickening starts from. All three differ, so a result
// shows which of them was taken.
const char* tipEnds =
    "<OstrelConstant name='rootDiameter' unit='cm'>0.05</OstrelConstant>"
    "<OstrelConstant name='rootDiameterSteel' unit='cm'>0.03</OstrelConstant>"
    "<OstrelConstant name='rootThickness' unit='cm'>0.04</OstrelConstant>";

TEST_F(RootFunctions, TheSteleIsReadAtTheTimeAndTheDiameterAtTheNodesAge) {
    build({.parameters = diameterOverTime,
           .tip = tipEnds,
           .nodes = "<OstrelConstant name='n0' type='Coordinate' startTime='4'>0 -1 0"
                    "</OstrelConstant>"});
    OstrelBase& node = at("p/plantPosition/primaryRoot/dataPoints/n0");
    auto* stele = new OstrelDerivative<double>(Name("rootDiameterSteel"), &node, "steelDiameter",
                                               Unit("cm"), 4);
    auto* diameter =
        new OstrelDerivative<double>(Name("rootDiameter"), &node, "rootDiameter", Unit("cm"), 4);
    // The table gives 0.05 + 6 * 0.01 = 0.11 cm at day 6. The cortex takes the share 0.4 of it,
    // which leaves 0.6 * 0.11 = 0.066 cm for the stele.
    EXPECT_NEAR(stele->valueAt(6), (1 - 0.4) * 0.11, 1e-12);  // diameter at day 6
    // The node was made on day 4 and is 2 days old at day 6, so the same table is read at 2: 0.05
    // + 2 * 0.01 = 0.07.
    EXPECT_NEAR(diameter->valueAt(6), 0.07, 1e-12);           // at the age of 2 days
    freshTree();
    build({.parameters = std::string(diameterOverTime) +
                         "<OstrelConstant name='secondaryGrowthRate' unit='cm/day'>0.001"
                         "</OstrelConstant>",
           .tip = tipEnds,
           .nodes = "<OstrelConstant name='n0' type='Coordinate'>0 -1 0</OstrelConstant>"});
    // The only addition to the class parameters is "secondaryGrowthRate", and that is enough for
    // the function to refuse.
    auto* refused = new OstrelDerivative<double>(Name("rootDiameterSteel"),
                                                 &at("p/plantPosition/primaryRoot/dataPoints/n0"),
                                                 "steelDiameter", Unit("cm"), 0);
    // Making the object raises nothing. The refusal comes when a value is first asked for, so
    // valueAt() has to be inside the lambda.
    EXPECT_EQ(errorOf([&] { refused->valueAt(1); }),
              "SteelDiameter: secondary growth not implemented");
}

TEST_F(RootFunctions, ThickeningStartsAtTheTipDiameterAndScalesOnlyPositiveRates) {
    // Potential: 0.002 cm/day x 0.8 (the scaling table at 4 cm from the base) x 0.5 (the
    // shoot's leaf-area reduction); the plant's stress factor is not read without etiolation
    // asking for it. Actual: that rate x the plant's scaling factor 0.5.
    build({.parameters = std::string(diameterOverTime) +
                         "<OstrelConstant name='secondaryGrowthRate' unit='cm/day'>0.002"
                         "</OstrelConstant><OstrelTable name_colum1='length' unit_colum1='cm' "
                         "name_colum2='secondaryGrowthScalingFactor'>0 1 10 0.5</OstrelTable>",
           .tip = tipEnds,
           .nodes = "<OstrelConstant name='n0' type='Coordinate' startTime='2'>0 -1 0"
                    "<OstrelConstant name='rootLength2Base' unit='cm'>4</OstrelConstant>"
                    "</OstrelConstant>"});
    // The switch below needs this container, which is created by hand under "simulationControls".
    auto* etiolation =
        new OstrelBase(Name("etiolation"), &at("simulationControls"), UnitRegistry::noUnit(), 0);
    // With the switch off the plant's stress factor must be left alone.
    new OstrelConstant<bool>(Name("reduceSecondaryGrowth"), etiolation, false,
                             UnitRegistry::noUnit(), 0);
    OstrelBase& node = at("p/plantPosition/primaryRoot/dataPoints/n0");
    new OstrelConstant<double>(Name("leafAreaReductionCoefficient"), &at("p/plantPosition/shoot"),
                               0.5, Unit("cm2/cm2"), 0);
    // Present only to show that it is ignored. If it were applied, the growth would come out ten
    // times smaller.
    new OstrelConstant<double>(Name("stressFactor:impactOn:rootSegmentSecondaryGrowth"), &at("p"),
                               0.1, UnitRegistry::noUnit(), 0);
    // Applies to the actual thickening only. The potential one must not contain it.
    new OstrelConstant<double>(Name("secondaryRootGrowthScalingFactor"), &at("p"), 0.5,
                               UnitRegistry::noUnit(), 0);
    // Its name matters, since the actual thickening created next takes its rate from this
    // neighbour on the same node. Both start on day 2 together with the node.
    auto* potential = new OstrelVariable(Name("rootPotentialSecondaryGrowth"), &node,
                                         "potentialSecondaryGrowth", "default", Unit("cm"), 2);
    auto* actual = new OstrelVariable(Name("rootThickness"), &node, "secondaryGrowth", "default",
                                      Unit("cm"), 2);
    // The scaling table falls from 1 at 0 cm to 0.5 at 10 cm, which gives 0.8 at 4 cm. The rate is
    // 0.002 * 0.8 * 0.5 = 0.0008 cm/day.
    const double potentialRate = 0.002 * 0.8 * 0.5;
    // From day 2 to day 7 are 5 days, so the value is 0.05 + 0.004 = 0.054. The start 0.05 is the
    // tip's "rootDiameter".
    EXPECT_NEAR(potential->valueAt(7), 0.05 + 5 * potentialRate, 1e-12);
    // Half of the potential rate gives 0.04 + 0.002 = 0.042. This one starts at the tip's
    // "rootThickness", 0.04, and not at its diameter.
    EXPECT_NEAR(actual->valueAt(7), 0.04 + 5 * potentialRate * 0.5, 1e-12);
}

TEST_F(RootFunctions, WithoutARateTheThicknessStaysAtTheTipDiameter) {
    // The class has no "secondaryGrowthRate" here, and that has to mean no growth rather than an
    // error.
    build({.parameters = diameterOverTime,
           .tip = tipEnds,
           .nodes = "<OstrelConstant name='n0' type='Coordinate' startTime='1'>0 -1 0"
                    "</OstrelConstant>"});
    OstrelBase& node = at("p/plantPosition/primaryRoot/dataPoints/n0");
    auto* potential = new OstrelVariable(Name("rootPotentialSecondaryGrowth"), &node,
                                         "potentialSecondaryGrowth", "default", Unit("cm"), 1);
    auto* actual = new OstrelVariable(Name("rootThickness"), &node, "secondaryGrowth", "default",
                                      Unit("cm"), 1);
    // An exact comparison is possible because nothing is added to the starting value. The diameter
    // table, which would give other values after day 0, must not creep in.
    EXPECT_DOUBLE_EQ(potential->valueAt(5), 0.05);
    EXPECT_DOUBLE_EQ(actual->valueAt(5), 0.04);
}

// --- Dry matter --------------------------------------------------------------------------

TEST_F(RootFunctions, DryWeightOfWholeSegmentsSteleCortexAndTheirSum) {
    // density 0.1 and densityCortex 0.4 in the class, no densitySteel.
    auto value = [](const char* name, double v) {
        return "<OstrelConstant name='" + std::string(name) + "'>" + std::to_string(v) +
               "</OstrelConstant>";
    };
    struct Case {
        // The name of the weight object, which selects the part to be weighed: the whole segment,
        // the stele or the cortex.
        const char* owner;
        // Model text written into the same node, from which the function takes its volumes and
        // weights.
        std::string siblings;
        double expected;  // g
    };
    // The first row is volume times class density, 0.01 * 0.1. A specific weight on the node
    // replaces the density: 0.01 * 0.2. With stele and cortex weights present their sum counts,
    // and the volume 7, which would give 0.7, is ignored. The stele has no density of its own and
    // falls back to 0.1. The cortex uses its 0.4, unless the node's own 0.5 replaces it.
    const Case cases[] = {
        {"rootSegmentDryWeight", value("rootSegmentVolume", 0.01), 0.001},
        {"rootSegmentDryWeight",
         value("rootSegmentVolume", 0.01) + value("rootSegmentSpecificWeight", 0.2), 0.002},
        {"rootSegmentDryWeight",
         value("rootSegmentVolume", 7) + value("rootSegmentDryWeightSteel", 0.002) +
             value("rootSegmentDryWeightCortex", 0.003),
         0.005},
        {"rootSegmentDryWeightSteel", value("rootSegmentVolumeSteel", 0.01), 0.001},
        {"rootSegmentDryWeightCortex", value("rootSegmentVolumeCortex", 0.01), 0.004},
        {"rootSegmentDryWeightCortex",
         value("rootSegmentVolumeCortex", 0.01) + value("rootSegmentSpecificWeightCortex", 0.5),
         0.005},
    };
    std::string nodes;
    // One node per row, named by its index, so that the neighbours of one case cannot be found by
    // another.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        nodes += "<OstrelConstant name='n" + std::to_string(i) + "' type='Coordinate'>0 0 0" +
                 cases[i].siblings + "</OstrelConstant>";
    }
    // A separate node for the variable at the end, since n0 already carries a weight object of the
    // same name by then.
    nodes += "<OstrelConstant name='asVariable' type='Coordinate'>0 0 0" +
             value("rootSegmentVolume", 0.01) + "</OstrelConstant>";
    build({.parameters = "<OstrelConstant name='density'>0.1</OstrelConstant>"
                         "<OstrelConstant name='densityCortex'>0.4</OstrelConstant>",
           .tip = value("rootSegmentDryWeight", 0) + value("rootSegmentDryWeightSteel", 0) +
                  value("rootSegmentDryWeightCortex", 0),
           .nodes = nodes});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        OstrelBase& node = at("p/plantPosition/primaryRoot/dataPoints/n" + std::to_string(i));
        auto* weight = new OstrelDerivative<double>(Name(cases[i].owner), &node,
                                                    "rootSegmentDryWeight", Unit("g"), 0);
        EXPECT_NEAR(weight->valueAt(1), cases[i].expected, 1e-15) << i;
    }
    auto* unknown = new OstrelDerivative<double>(Name("dryStuff"),
                                                 &at("p/plantPosition/primaryRoot/dataPoints/n0"),
                                                 "rootSegmentDryWeight", Unit("g"), 0);
    // The tip gets an object of this name just as it has one for each of the three known names, so
    // the name itself is the only thing left to complain about.
    new OstrelConstant<double>(Name("dryStuff"), &tip(), 0, Unit("g"), 0);
    EXPECT_EQ(errorOf([&] { unknown->valueAt(1); }), "RootDryWeight: Unknown mode for dryStuff");
    // Integrated as a variable it ends the run at the first step.
    auto* integrated = new OstrelVariable(Name("rootSegmentDryWeight"),
                                          &at("p/plantPosition/primaryRoot/dataPoints/asVariable"),
                                          "rootSegmentDryWeight", "default", Unit("g"), 0);
    // The function works as a plain derivative in the rows above, and the same function is refused
    // here only because a variable integrates it.
    EXPECT_EQ(errorOf([&] { integrated->valueAt(1); }),
              "RootDryWeight::postIntegrationCorrection: using this as a OstrelVariable object is "
              "known to cause inaccuracies.");
}

TEST_F(RootFunctions, CircumferenceAndHairSurfaceOfASegment) {
    // Hairs: 100 per cm of root, 0.05 cm long, 0.001 cm thick, on a segment 2 cm long.
    const std::string siblings =
        "<OstrelConstant name='rootDiameter' unit='cm'>0.1</OstrelConstant>"
        "<OstrelConstant name='rootHairDensity' unit='#/cm'>100</OstrelConstant>"
        "<OstrelConstant name='rootHairLength' unit='cm'>0.05</OstrelConstant>"
        "<OstrelConstant name='rootHairDiameter' unit='cm'>0.001</OstrelConstant>"
        "<OstrelConstant name='rootSegmentLength' unit='cm'>2</OstrelConstant>";
    build({.nodes = "<OstrelConstant name='n0' type='Coordinate'>0 0 0" + siblings +
                    "</OstrelConstant><OstrelConstant name='n1' type='Coordinate'>0 0 0" +
                    siblings + "</OstrelConstant>"});
    // Two nodes are needed because both hair objects carry the name "rootHairSurface".
    OstrelBase& n0 = at("p/plantPosition/primaryRoot/dataPoints/n0");
    OstrelBase& n1 = at("p/plantPosition/primaryRoot/dataPoints/n1");
    auto* circumference = new OstrelDerivative<double>(Name("rootCircumference"), &n0,
                                                       "rootCircumference", Unit("cm"), 0);
    // The circumference is pi times the diameter 0.1 cm.
    EXPECT_NEAR(circumference->valueAt(1), M_PI / 10, 1e-15);
    // One hair has the surface pi * 0.001 * 0.05 cm2, without its end. A hundred of them per cm
    // make 0.005 * pi, about 0.0157 cm2 per cm of root.
    const double perLength = M_PI * 0.001 * 100 * 0.05;  // cm2 per cm of root
    // Only an object in cm/cm multiplies by the segment's length (the unit decides).
    auto* total = new OstrelDerivative<double>(Name("rootHairSurface"), &n0,
                                               "rootSegmentRootHairSurfaceArea", Unit("cm/cm"), 0);
    auto* perCm = new OstrelDerivative<double>(Name("rootHairSurface"), &n1,
                                               "rootSegmentRootHairSurfaceArea", Unit("cm2"), 0);
    // The segment is 2 cm long, so the total is about 0.0314 cm2.
    EXPECT_NEAR(total->valueAt(1), 2 * perLength, 1e-15);
    EXPECT_NEAR(perCm->valueAt(1), perLength, 1e-15);
}

// --- Generic functions -------------------------------------------------------------------

TEST_F(RootFunctions, AParameterOfTheClassOrShootIsReadAtTheObjectsAgeUnderEitherName) {
    // The class's "hairs" is 1 + age (a table over days); the shoot's is 7. Node n0 and n1
    // were made on day 2, the tip on day 0.
    build({.parameters = "<OstrelTable name_colum1='age' unit_colum1='day' name_colum2='hairs'>"
                         "0 1 10 11</OstrelTable>",
           .nodes = "<OstrelConstant name='n0' type='Coordinate' startTime='2'>0 0 0"
                    "</OstrelConstant><OstrelConstant name='n1' type='Coordinate' "
                    "startTime='2'>0 0 0</OstrelConstant>"});
    // A constant that differs from every value expected of the class table, so reading the wrong
    // section would show.
    new OstrelConstant<double>(Name("hairs"), &at("rootTypeParameters/bean/shoot"), 7,
                               UnitRegistry::noUnit(), 0);
    struct Case {
        const char* holder;
        const char* function;
        // The start time of the new object. The age at which the table is read is counted from it.
        Time start;
        double expected;  // at day 5
    };
    // At day 5 the nodes made on day 2 are 3 days old, which gives 1 + 3 = 4, and the tip is 5
    // days old, which gives 6. The two function names are tried on two equal nodes because the
    // objects have the same name. The shoot has no root class and reads its own section.
    for (const Case c :
         {Case{"p/plantPosition/primaryRoot/dataPoints/n0", "useParameterFromParameterSection", 2,
               4},
          Case{"p/plantPosition/primaryRoot/dataPoints/n1", "useRootClassSpecificTable", 2, 4},
          Case{"p/plantPosition/primaryRoot/growthpoint", "useRootClassSpecificTable", 0, 6},
          Case{"p/plantPosition/shoot", "useParameterFromParameterSection", 0, 7}}) {
        // The object's name "hairs" is also the name of the parameter looked up, so there is no
        // separate setting for it.
        auto* object = new OstrelDerivative<double>(Name("hairs"), &at(c.holder), c.function,
                                                    UnitRegistry::noUnit(), c.start);
        EXPECT_NEAR(object->valueAt(5), c.expected, 1e-12) << c.holder << " " << c.function;
    }
}

TEST_F(RootFunctions, AnObjectTakesItsRateFromItsSiblingNamedWithRateUnderEitherName) {
    // Each rate is named after its variable with "Rate" attached. The two rates differ, so taking
    // the neighbour of the other variable would be noticed.
    build({.top = "<OstrelBase name='field'><OstrelConstant name='xRate' unit='cm/day'>2"
                  "</OstrelConstant><OstrelConstant name='yRate' unit='cm/day'>3"
                  "</OstrelConstant></OstrelBase>"});
    auto* x =
        new OstrelVariable(Name("x"), &at("field"), "useDerivative", "default", Unit("cm"), 0);
    // The second registered name of the same behaviour. The plus sign is part of the name.
    auto* y = new OstrelVariable(Name("y"), &at("field"), "useName+Rate", "default", Unit("cm"), 0);
    // Starting at 1 and not at 0 shows that the rate is added to the initial value.
    x->setInitialValue(State(1));
    y->setInitialValue(State(1));
    // Four days at 2 cm/day on top of 1 give 9, and at 3 cm/day the next check gives 13.
    EXPECT_NEAR(x->valueAt(4), 1 + 2 * 4, 1e-9);
    EXPECT_NEAR(y->valueAt(4), 1 + 3 * 4, 1e-9);
}

TEST_F(RootFunctions, ASegmentIntegralFollowsTheChainToTheNextNodeOnceItExists) {
    // Node n0 at the base, the tip 4 cm below it (a root that does not grow), node n1 3 cm
    // below n0 from day 5. Per-length values: 2 at the nodes, 3 at the tip.
    const char* perLength = "<OstrelConstant name='rootUptake' unit='g/cm/day'>";
    // The shared text opens a "rootUptake" element and leaves it open, so each use adds its value
    // and the closing tag. "n2" has no "rootSegmentUptake" of its own, which leaves room for the
    // object with the wrong unit added below.
    build({.parameters = "<OstrelConstant name='growthRate' unit='cm/day'>0</OstrelConstant>",
           .tip = std::string(perLength) +
                  "3</OstrelConstant>"
                  "<OstrelConstant name='rootSegmentUptake' unit='g/day'>0</OstrelConstant>",
           .nodes = std::string("<OstrelConstant name='n0' type='Coordinate'>0 0 0") + perLength +
                    "2</OstrelConstant></OstrelConstant>"
                    "<OstrelConstant name='n1' type='Coordinate' startTime='5'>0 -3 0" +
                    perLength +
                    "2</OstrelConstant><OstrelConstant name='rootSegmentUptake' unit='g/day'>0"
                    "</OstrelConstant></OstrelConstant>"
                    "<OstrelConstant name='n2' type='Coordinate' startTime='5'>0 -3.5 0" +
                    perLength + "2</OstrelConstant></OstrelConstant>"});
    // Puts the tip 4 cm below the base at rest. With a growth rate of 0 it stays there, so the
    // length of the last segment is known.
    dynamic_cast<OstrelPoint&>(tip()).setInitialValue(
        MovingCoordinate(Coordinate(0, -4, 0), Coordinate()));
    // The per-length quantity is found from the object's name without "Segment":
    // "rootSegmentUptake" integrates "rootUptake".
    auto* segment = new OstrelDerivative<double>(Name("rootSegmentUptake"),
                                                 &at("p/plantPosition/primaryRoot/dataPoints/n0"),
                                                 "integrateOverSegment", Unit("g/day"), 0);
    // At day 6 the next node is n1, 3 cm away. The mean of the two end values times the length is
    // 3 * (2 + 2) / 2 = 6.
    EXPECT_NEAR(segment->valueAt(6), 3 * (2 + 2) / 2.0, 1e-12);
    // At day 1 neither n1 nor n2 exists, so the segment reaches to the tip: 4 * (2 + 3) / 2 = 10.
    // Asking for day 1 after day 6 also shows that the neighbour is looked up for the time asked
    // and not remembered.
    EXPECT_NEAR(segment->valueAt(1), 4 * (2 + 3) / 2.0, 1e-12);
    // Per day in mg requires a per-length quantity in mg/cm/day, while the nodes hold g/cm/day. No
    // conversion is attempted.
    auto* wrong = new OstrelDerivative<double>(Name("rootSegmentUptake"),
                                               &at("p/plantPosition/primaryRoot/dataPoints/n2"),
                                               "integrateOverSegment", Unit("mg/day"), 5);
    EXPECT_EQ(errorOf([&] { wrong->valueAt(6); }),
              "IntegrateOverSegment: Expecting unit mg/cm/day for rootUptake in DataPoints.");
}

TEST_F(RootFunctions, APointSensorFindsItsObjectFromTheRootWithOrWithoutTheSlash) {
    build({.top = "<OstrelBase name='field'><OstrelConstant name='heat' unit='K'>280"
                  "</OstrelConstant></OstrelBase>"});
    // Makes the names "place1" and "place2", so that each sensor has a holder of its own.
    int place = 0;
    for (const char* path : {"/field/heat", "field/heat"}) {
        auto* holder = new OstrelBase(Name("place" + std::to_string(++place)), &at("field"),
                                      UnitRegistry::noUnit(), 0);
        auto* sensor =
            new OstrelDerivative<double>(Name("sensor"), holder, "pointSensor", Unit("K"), 0);
        // The location and the path are children of the sensor and must be in place before its
        // first value is asked for.
        auto* where = new OstrelConstant<Coordinate>(Name("location"), sensor, 0, 0);
        where->value() = Coordinate(1, -2, 3);
        new OstrelConstant<std::string>(Name("path"), sensor, std::string(path),
                                        UnitRegistry::noUnit(), 0);
        // The source is a constant, so the location has no influence and both spellings of the
        // path must give exactly 280.
        EXPECT_EQ(sensor->valueAt(1), 280) << path;
    }
    // Asks in cm for an object that is in K, with a path that is otherwise correct.
    auto* other =
        new OstrelDerivative<double>(Name("sensor"), &at("p"), "pointSensor", Unit("cm"), 0);
    new OstrelConstant<Coordinate>(Name("location"), other, 0, 0);
    new OstrelConstant<std::string>(Name("path"), other, std::string("/field/heat"),
                                    UnitRegistry::noUnit(), 0);
    // Only the name of the object is required in the message, so its wording may change.
    EXPECT_THAT(errorOf([&] { other->valueAt(1); }), testing::HasSubstr("heat"));
}

}  // namespace
}  // namespace ostrel
