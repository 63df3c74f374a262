/*
 * Checks that the XML text written from the object tree can be read back into an equal tree. The
 * usual path is load, dumpText, freshTree, load of the dumped text, then a second dump and a look
 * at single values. The tree hangs on one shared root, so it has to be replaced between the two
 * loads, or the second would add to what the first one left. Other tests fix the exact text of a
 * small dump and show what dumping does to object generators.
 */
#include <cmath>
#include <string>

#include "engine/Database.h"
#include "engine/Indentation.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelGrid.h"
#include "engine/OstrelLink.h"
#include "engine/OstrelStochastic.h"
#include "engine/OstrelVariable.h"
#include "import/ModelFiles.h"
#include "import/ReadModel.h"
#include "support/Expect.h"
#include "tools/TextWriter.h"

namespace ostrel {
namespace {

using ModelDump = ModelFiles;

// The text is copied into a string of its own, because the writer ends with this function.
std::string dumpText() {
    TextWriter out;
    dumpModel(out);
    return std::string(out.text());
}

/// Every element kind, and what a dump used to lose: an empty text, a double quote in a value,
/// a "doNothing" object and a function that calls itself by a name that is not registered.
const std::string everyKind = ModelFiles::model(R"(
<OstrelConstant name="origin" type="Coordinate">1 0 0</OstrelConstant>
<OstrelBase name="plant" startTime="1.5" objectGenerator="reader.idle">
  <OstrelBase name="empty"/>
  <OstrelConstant name="height" unit="cm">0.1<OstrelConstant name="multiplier">3</OstrelConstant>
  </OstrelConstant>
</OstrelBase>
<OstrelConstant name="count" type="int">3</OstrelConstant>
<OstrelConstant name="label" type="string">two words</OstrelConstant>
<OstrelConstant name="blank" type="string"/>
<OstrelDirective path="blank"><OstrelConstant name="k">1</OstrelConstant></OstrelDirective>
<OstrelConstant name="flag" type="bool">false</OstrelConstant>
<OstrelConstant name="spot" type="point">1 2 3</OstrelConstant>
<OstrelConstant name='say"hi'>4</OstrelConstant>
<OstrelLink name="link" linksName='/say"hi' endTime="5"/>
<OstrelTable name_colum1="time" unit_colum1="day" name_colum2="rain" unit="cm"
             interpolationMethod="step">0 1 10 3</OstrelTable>
<OstrelGrid name="field" interpolationMethod="nearestNeighbourInterpolation">
  0 0 0 1  0 -10 0 5</OstrelGrid>
<OstrelVariable name="water" unit="cm" function="reader.two" garbageCollectionOff="yes">5
</OstrelVariable>
<OstrelVariable name="idle" function="doNothing">0 1 0.5 1 1.5 0.5</OstrelVariable>
<OstrelPoint name="tip" function="reader.two">0 -1 0</OstrelPoint>
<OstrelDerivative name="twice" function="reader.double"/>
<OstrelDerivative name="whole" type="integer" unit="cm" function="reader.two"/>
<OstrelExternal name="outside" function="reader.two"><OstrelBase name="c"/></OstrelExternal>
<OstrelStochastic name="lognormal" distribution="lognormal" mean="1" stdev="1"/>
<OstrelStochastic name="once" type="integer" distribution="uniform" minimum="3" maximum="3"
                  sampleOnce="true"/>
<OstrelStochastic name="normal" distribution="normal" mean="2" stdev="0.5" minimum="0"
                  cacheWithTimeStep="0.5"><OstrelBase name="c"/></OstrelStochastic>
<OstrelStochastic name="weibull" distribution="weibull" shape="2" scale="3"/>
<OstrelStochastic name="where" type="Coordinate" distribution="uniform" minimum="1" maximum="2"/>
)");

// Equal dumps alone would not reveal something that both of them lost, so the values are compared
// with the model text as well.
TEST_F(ModelDump, ADumpLoadsAgainWithTheSameValues) {
    load("m.xml", everyKind);
    // The value starts at 5 and grows by 2 per time unit, which gives 9 at time 2.
    EXPECT_NEAR(at("/water").valueAt(2), 5 + 2 * 2, 1e-9);  // leaves a history to write
    at("/twice").valueAt(1);  // makes the model function, which calls itself by another name
    const std::string first = dumpText();
    // The indentation level lives outside the writer. A dump has to take back each level it adds,
    // or the next dump would start shifted to the right.
    EXPECT_EQ(indent(), 0u);

    // From here on the values can come only from the dumped text, since the first tree is gone.
    freshTree();
    load("dump.xml", first);
    EXPECT_EQ(dumpText(), first);

    EXPECT_TRUE(near(originObject()->absolutePositionAt(0), Coordinate(1, 0, 0)));
    EXPECT_EQ(at("/plant").getStartTime(), 1.5);
    EXPECT_EQ(at("/plant").hasChildren()->getObjectGeneratorName(), "reader.idle");
    // The child named multiplier scales its parent: 0.1 times 3. The product is not exactly 0.3 in
    // binary, hence the comparison that allows for rounding.
    EXPECT_DOUBLE_EQ(at("/plant/height").valueAt(0), 0.3);
    EXPECT_EQ(at("/label").textAt(0), "two words");
    EXPECT_EQ(at("/blank").textAt(0), "");
    // The directive put k below blank, so the dump has to carry it as an ordinary child of a
    // constant whose own text is empty.
    EXPECT_EQ(at("/blank/k").valueAt(0), 1);
    bool flag = true;
    at("/flag").get(flag);
    EXPECT_FALSE(flag);
    // Positions are relative to the parent. The root stands at (1, 0, 0), so (1, 2, 3) becomes (2,
    // 2, 3).
    EXPECT_TRUE(near(at("/spot").absolutePositionAt(0), Coordinate(2, 2, 3)));
    // The target's name holds both kinds of quote. The link yields 4 only if the name and the
    // reference to it both survive being written as attributes.
    EXPECT_EQ(at("/link").valueAt(1), 4);
    EXPECT_EQ(at("/link").getEndTime(), 5);
    // The rows are 0 -> 1 and 10 -> 3. Linear interpolation would give 2 at time 5, so the 1 shows
    // that the step method was kept.
    EXPECT_EQ(at("/rain").valueAt(5), 1);  // steps
    double value = 0;
    // The point lies 1 away from (0, -10, 0), which holds 5, and 9 away from the origin, which
    // holds 1.
    at("/field").get(0, Coordinate(0, -9, 0), value);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(dynamic_cast<OstrelVariable&>(at("/water")).garbageCollectionIsOn());
    // Time 4 lies beyond the time 2 reached before the dump, so integration has to carry on from
    // the reloaded history and not merely repeat it.
    EXPECT_NEAR(at("/water").valueAt(4), 5 + 2 * 4, 1e-9);
    // The six numbers are two rows of time, value and rate: (0, 1, 0.5) and (1, 1.5, 0.5).
    const auto& idle = dynamic_cast<OstrelVariable&>(at("/idle")).getTable();
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle.time(1), 1);
    EXPECT_EQ(idle[1].state.value, 1.5);
    // The function moves the point along x only, by 2 per time unit, so three units give x = 6
    // while y stays at -1.
    EXPECT_TRUE(near(at("/tip").positionAt(3), Coordinate(6, -1, 0), 1e-9));
    EXPECT_EQ(at("/twice").valueAt(3), 6);
    EXPECT_EQ(at("/outside").valueAt(1), 2);
    // The model gives mean 1 and standard deviation 1 of the samples, while the object holds the
    // parameters of the underlying normal distribution. The variance there is ln(1 + 1/1) = ln 2,
    // and the mean is ln 1 - ln 2 / 2.
    auto& lognormal =
        dynamic_cast<OstrelStochastic<double, stochastic::Lognormal>&>(at("/lognormal"));
    EXPECT_NEAR(lognormal.firstParameter(), -std::log(2.0) / 2, 1e-6);
    EXPECT_NEAR(lognormal.secondParameter(), std::sqrt(std::log(2.0)), 1e-6);
    EXPECT_EQ(at("/once").valueAt(7), 3);
    auto& normal = dynamic_cast<OstrelStochastic<double, stochastic::Normal>&>(at("/normal"));
    EXPECT_EQ(normal.minimum(), 0);
    EXPECT_EQ(normal.cacheStep(), 0.5);
    // With a cache step of 0.5 both times fall into the same step, so they have to share one
    // random draw.
    EXPECT_EQ(normal.valueAt(1.1), normal.valueAt(1.2));
}

/// Makes one child "made" and stops.
class Maker final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    // The new object joins the tree through owner_, so nothing is deleted here. Stopping the
    // generator is what keeps the child count at one.
    void generate(Time t) override {
        new OstrelBase(Name("made"), owner_, UnitRegistry::noUnit(), t);
        owner_->getChildren().stopUpdatefunction();
    }
};

// Built at namespace scope, so the name is registered before a test loads a model that refers to
// it.
const AutoRegister registered{{"dumpTest.maker", newInstantiation<Maker>}};

// Both objects name the same generator, but one of them sits below shootTemplate. Its child count
// has to stay 0, while /field gets its child and the dump shows it.
TEST_F(ModelDump, GeneratorsRunForTheDumpButNotInTemplates) {
    load("m.xml", model(R"(
<OstrelBase name="shootTemplate"><OstrelBase name="tillers" objectGenerator="dumpTest.maker"/>
</OstrelBase>
<OstrelBase name="field" objectGenerator="dumpTest.maker"/>)"));
    ObjectGenerator::startUpdating();
    const std::string text = dumpText();
    EXPECT_NE(text.find("<OstrelBase name=\"made\""), std::string::npos);
    EXPECT_EQ(at("/field").hasChildren()->size(), 1u);
    EXPECT_EQ(at("/shootTemplate/tillers").hasChildren()->size(), 0u);
}

// Nothing asks for a value before the first dump, so the rate of the only row is still an
// estimate. The reloaded row has to be marked as an estimate too, or a rate that was not computed
// would pass for a real one.
TEST_F(ModelDump, StepsAFunctionOfATimeTableAndARateNotComputedYetLoadAgain) {
    load("m.xml", model(R"(
<OstrelVariable name="fine" unit="cm" function="reader.two" minTimeStep="0.02" maxTimeStep="0.1"
                preferedTimeStep="0.05">7</OstrelVariable>
<OstrelTable name_colum1="time" unit_colum1="day" name_colum2="extended" unit="cm"
             function="reader.two">0 1</OstrelTable>)"));
    const std::string first = dumpText();
    freshTree();
    load("dump.xml", first);
    auto& fine = dynamic_cast<OstrelVariable&>(at("/fine"));
    EXPECT_EQ(fine.minTimeStep(), 0.02);
    EXPECT_EQ(fine.maxTimeStep(), 0.1);
    EXPECT_EQ(fine.preferedTimeStep(), 0.05);
    ASSERT_EQ(fine.getTable().size(), 1u);
    EXPECT_EQ(fine.getTable()[0].state.value, 7);
    EXPECT_TRUE(fine.getTable()[0].rate.estimate);
    // A table element with a function attribute is read as a dynamic object, and the dump has to
    // keep that function's name.
    auto& extended = dynamic_cast<OstrelDynamic&>(at("/extended"));
    ASSERT_TRUE(extended.hasRateFunction());
    EXPECT_EQ(extended.getRateFunctionName(), "reader.two");
    EXPECT_EQ(dumpText(), first);
}

TEST_F(ModelDump, TheFrameAndAPlainObject) {
    load("models/m.xml", model("<OstrelBase name='a'/>"));
    // Deleting an object also takes it out of its parent's children, so the expected text holds
    // only the root and "a".
    delete &at("/simulationControls");
    // The stylesheet path begins with the folder of the loaded main file, here models/. The text
    // ends right after the closing tag, without a line end.
    EXPECT_EQ(dumpText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"models/XML/outlineview.xsl\" ?>\n"
              "<!--Modeldump. note that the dump may not be complete.-->\n"
              "<SimulationModel name=\"notimplemented\" data=\"notimplemented\" "
              "id=\"notimplemented\">\n"
              "\t<OstrelConstant name=\"origin\" prettyName=\"origin\" type=\"Coordinate\" "
              "unit=\"cm\">\n"
              "\t\t0\t0\t0\n"
              "\t\t<OstrelBase name=\"a\" prettyName=\"a\"/>\n"
              "\t</OstrelConstant>\n"
              "</SimulationModel>");
}

}  // namespace
}  // namespace ostrel
