/*
 * Tests reading whole model files into the object tree, both the values that result and the errors
 * for bad input. A test writes its files to the scratch directory, loads the main one and then
 * looks objects up by path or compares the error text. All loads share one root object, so a test
 * that loads repeatedly calls freshTree in between. The later tests cover files that include each
 * other, deep nesting and files that end too early.
 */
#include "import/ReadModel.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelGrid.h"
#include "engine/OstrelStochastic.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelVariable.h"
#include "import/ModelFiles.h"
#include "support/Expect.h"
#include "tools/InputFile.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

using ReadModel = ModelFiles;

// Includes are named from the main file's folder, also inside an include in another folder;
// entities are includes; a directive adds to an object declared earlier.
TEST_F(ReadModel, IncludesEntitiesAndDirectivesBuildOneTree) {
    writeTextFile("models/sub/plant.xml",
                  "<!-- a plant -->\n<SimulationModelIncludeFile>\n"
                  "<OstrelConstant name='height' unit='cm'>2.5\n"
                  "  <OstrelConstant name='multiplier'>3</OstrelConstant>\n"
                  "</OstrelConstant>\n"
                  "<OstrelIncludeFile fileName='leaf.xml'></OstrelIncludeFile>\n"
                  "</SimulationModelIncludeFile>");
    writeTextFile("models/leaf.xml",
                  "<SimulationModelIncludeFile>"
                  "<OstrelConstant name='leaves' type='integer'>4</OstrelConstant>"
                  "</SimulationModelIncludeFile>");
    // The second column names the object, so the table is found as /environment/density. The
    // comment between the numbers must not break up the row of values.
    writeTextFile("models/soil.xml",
                  "<SimulationModelIncludeFile>\n"
                  "<OstrelTable name_colum1='depth' unit_column1='cm' name_column2='density'>\n"
                  "  0 1 <!-- top --> 10 2 10 3\n</OstrelTable>\n"
                  "</SimulationModelIncludeFile>");
    // The declaration and the meta element before the main tag are passed over. An element named
    // origin makes no second object: it sets the position of the existing root, and its child ends
    // up directly below the root as /tip.
    load("models/m.xml",
         "<?xml version='1.0'?>\n<meta a='1'/>\n"
         "<!DOCTYPE SimulationModel [ <!ENTITY soil SYSTEM 'soil.xml'> ]>\n" +
             model("<OstrelConstant name='origin' type='Coordinate'>1 0 0\n"
                   "  <OstrelConstant name='tip' type='point'>0 -2 0</OstrelConstant>\n"
                   "</OstrelConstant>\n"
                   "<OstrelBase name='environment' startTime='2'>\n"
                   "  <OstrelConstant name='startDay' type='int'>1</OstrelConstant>\n"
                   "  <OstrelConstant name='startMonth' type='int'>3</OstrelConstant>\n"
                   "</OstrelBase>\n"
                   "<OstrelBase name='plant'><OstrelIncludeFile fileName='sub/plant.xml'/>"
                   "</OstrelBase>\n"
                   "<OstrelDirective path='environment'>&soil;\n"
                   "  <OstrelVariable name='water' unit='cm' function='reader.two'>5"
                   "</OstrelVariable>\n"
                   "</OstrelDirective>\n"
                   "<OstrelConstant name='name' type='text'>two\nwords</OstrelConstant>"));

    // The includes were read in between, so the current file has to be set back to the main one
    // after each of them.
    EXPECT_EQ(getCurrentInputFileName(), "models/m.xml");
    EXPECT_EQ(getCurrentInputDirName(), "models/");
    // The value 2.5 is scaled by its multiplier child: 2.5 * 3 = 7.5.
    EXPECT_DOUBLE_EQ(at("/plant/height").valueAt(0), 7.5);
    int leaves = 0;
    at("/plant/leaves").get(leaves);
    EXPECT_EQ(leaves, 4);
    // The root moved to (1, 0, 0), and positions add up along the tree.
    EXPECT_TRUE(near(at("/tip").absolutePositionAt(0), Coordinate(1, -2, 0)));
    // A repeated x replaces its row: 0 -> 1 and 10 -> 3, linear between.
    auto& table = dynamic_cast<OstrelTable<double>&>(at("/environment/density"));
    EXPECT_EQ(table.getTable().size(), 2u);
    EXPECT_DOUBLE_EQ(table.valueAt(5), 2);
    // Without a start time a child starts with its parent; a rate of 2 from 5 on.
    OstrelBase& water = at("/environment/water");
    EXPECT_EQ(water.getStartTime(), 2);
    // Three time units have passed since the start at 2, so the value is 11. Counting from time 0
    // would give 15.
    EXPECT_NEAR(water.valueAt(5), 5 + 2 * 3, 1e-9);
    // A line end inside a text is dropped and no blank takes its place.
    EXPECT_EQ(at("/name").textAt(0), "twowords");
    // 1 March is day 60 of a year without a leap day.
    EXPECT_EQ(TimeConversion::dateToNumber(10), 70u);
}

TEST_F(ReadModel, ValuesOfEveryKind) {
    load("m.xml", model("<OstrelConstant name='a'/>"
                        "<OstrelConstant name='b' type='logical'>no</OstrelConstant>"
                        "<OstrelConstant name='c' type='bool'>F</OstrelConstant>"
                        "<OstrelConstant name='t' type='Time'>1.5</OstrelConstant>"
                        "<OstrelGrid name='g' interpolationMethod='nearestNeighbourInterpolation'>"
                        "0 0 0 1  0 -10 0 5</OstrelGrid>"
                        "<OstrelVariable name='v' rateFunction='reader.two'>"
                        "0 4 2 1 6 2</OstrelVariable>"
                        "<OstrelPoint name='p' function='reader.two'>1 2 3</OstrelPoint>"
                        "<OstrelStochastic name='u' type='integer' distribution='uniform' "
                        "minimum='3' maximum='3'/>"
                        "<OstrelStochastic name='l' distribution='lognormal' mean='1' stdev='1'/>"
                        "<OstrelStochastic name='w' type='point' distribution='lognormal' "
                        "mean_transformed='0' stdev_transformed='0.5'/>"
                        "<OstrelLink name='k' linksName='/t'/>"));
    // A constant without type and content is a number with the value 0.
    EXPECT_EQ(at("/a").valueAt(0), 0);
    bool truth = false;
    at("/b").get(truth);
    EXPECT_TRUE(truth);  // only a few texts are false
    at("/c").get(truth);
    EXPECT_FALSE(truth);
    // The link passes on the value of its target, the Time constant /t.
    EXPECT_EQ(at("/k").valueAt(0), 1.5);
    double value = 0;
    // The nearest of the two grid points is (0, -10, 0), at a distance of 1, so its value 5 is
    // returned unchanged.
    at("/g").get(0, Coordinate(0, -9, 0), value);
    EXPECT_EQ(value, 5);
    // Six numbers make two rows of time, value and rate: (0, 4, 2) and (1, 6, 2).
    EXPECT_EQ(dynamic_cast<OstrelVariable&>(at("/v")).getTable().size(), 2u);
    // Integration goes on from the last row given. From 6 at time 1, two more units at rate 2 lead
    // to 10.
    EXPECT_NEAR(at("/v").valueAt(3), 6 + 2 * 2, 1e-9);
    // Only x changes: 1 + 2 * 2 = 5.
    EXPECT_TRUE(near(at("/p").positionAt(2), Coordinate(5, 2, 3)));
    // Equal bounds take the chance out of the draw, so each time has to give 3.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at("/u").valueAt(i), 3);
    // For mean 1 and standard deviation 1 the underlying normal distribution has variance ln(1 +
    // 1) = ln 2 and mean -ln 2 / 2. A cast to a reference throws if the reader chose another value
    // type or distribution.
    auto& lognormal = dynamic_cast<OstrelStochastic<double, stochastic::Lognormal>&>(at("/l"));
    EXPECT_DOUBLE_EQ(lognormal.firstParameter(), -std::log(2.0) / 2);
    EXPECT_DOUBLE_EQ(lognormal.secondParameter(), std::sqrt(std::log(2.0)));
    using Positions = OstrelStochastic<Coordinate, stochastic::Lognormal>;
    // The type point selects coordinates as the value type. The attributes ending in _transformed
    // are already the parameters of the underlying normal distribution, so they are stored without
    // conversion.
    const auto* positions = dynamic_cast<Positions*>(&at("/w"));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->firstParameter(), 0);
    EXPECT_EQ(positions->secondParameter(), 0.5);
}

// The yes/no attributes take only their own words: "True" keeps garbage collection on, and
// "yes" turns no sampling once on; letter case counts.
TEST_F(ReadModel, YesAndNoWords) {
    struct Case {
        std::string word;
        bool garbageCollectionOff;
        bool sampledOnce;
    };
    // The two attributes have different word lists. Garbage collection is turned off by "true",
    // "TRUE", "yes" and "1", sampling once is turned on by "true", "True" and "1". The other words
    // tried here leave the default in place.
    const std::vector<Case> cases{
        {"true", true, true},  {"True", false, true}, {"TRUE", true, false}, {"yes", true, false},
        {"Yes", false, false}, {"1", true, true},     {"0", false, false},   {"no", false, false}};
    for (const Case& c : cases) {
        // Each word is tried on a new tree, so /v and /s cannot be objects left from the round
        // before.
        freshTree();
        load("m.xml", model("<OstrelVariable name='v' function='reader.two' "
                            "garbageCollectionOff='" +
                            c.word +
                            "'/>"
                            "<OstrelStochastic name='s' distribution='normal' mean='1' stdev='1' "
                            "sampleOnce='" +
                            c.word + "'/>"));
        // The attribute says "off" while the getter says "on", hence the negation.
        EXPECT_EQ(!dynamic_cast<OstrelVariable&>(at("/v")).garbageCollectionIsOn(),
                  c.garbageCollectionOff)
            << c.word;
        using Normal = OstrelStochastic<double, stochastic::Normal>;
        // Sampling once is seen through the cache: the object has one only if its single draw is
        // to be kept.
        EXPECT_EQ(dynamic_cast<Normal&>(at("/s")).hasCache(), c.sampledOnce) << c.word;
    }
}

// Windows line ends: the carriage return belongs to the line end, in names, texts and truths.
TEST_F(ReadModel, WindowsLineEnds) {
    // The text is written out in full because model() uses plain line feeds. It also shows that a
    // model loads without the simulationControls element.
    load("m.xml",
         "<SimulationModel>\r\n<OstrelConstant name='b' type='bool'>false\r\n"
         "</OstrelConstant>\r\n<OstrelConstant name='s' type='string'>two\r\n"
         "words\r\n</OstrelConstant>\r\n<OstrelBase\r\nname='x'/>\r\n"
         "</SimulationModel>\r\n");
    // The variable starts as true, so the false below can only come from the file.
    bool truth = true;
    at("/b").get(truth);
    EXPECT_FALSE(truth);
    EXPECT_EQ(at("/s").textAt(0), "twowords");
    // The lookup is the check, as at() reports a failure by itself. The object is found only if
    // the line end between the tag name and the attribute was treated as a blank.
    at("/x");
}

TEST_F(ReadModel, ErrorsNameTheFileAndLine) {
    struct Case {
        std::string body;  // after the two lines of the frame
        std::string error;
    };
    const std::string line = "\nLine 3 in 'm.xml' reads:\n '";
    // An error raised while the values of an element are parsed names the line but has an empty
    // file name.
    const std::string bodyLine = "\nLine 3 in '' reads:\n '";
    // Type words depend on letter case: "Integer" is refused although "integer" is a known type.
    // The counts of numbers are chosen to miss the rules narrowly. A variable takes 1 or 2 numbers
    // or rows of 3, so 4 fail; a point takes 3 numbers or rows of 7, so 10 fail; a table needs
    // pairs and a grid rows of 4.
    const std::vector<Case> cases{
        {"<OstrelThing name='a'/>", "tag2object: unidentified tag: <OstrelThing>" + line},
        {"<OstrelBase unit='cm'/>", "CHECK_NAME: missing 'name' attribute. " + line},
        {"<OstrelBase name='a'></OstrelConstant>",
         "readTags: found closing tag </OstrelConstant> but expected closing tag </OstrelBase> "
         "first." +
             line},
        {"<OstrelConstant name='a' type='Integer'>3</OstrelConstant>",
         "tag2Constant: unknown type attribute." + line},
        {"<OstrelConstant name='a'>x</OstrelConstant>",
         ">>OstrelConstant<>*: failed to read data." + bodyLine},
        // A whole number stops at the decimal point; what is left is no tag.
        {"<OstrelConstant name='a' type='int'>3.5</OstrelConstant>",
         "getTag: Didn't find an opening bracket." + line},
        {"<OstrelConstant name='p' type='point'>1 2</OstrelConstant>",
         ">>Coordinate: Expected 3 values."},
        {"<OstrelDerivative name='d' type='time' function='reader.two'/>",
         "tag2OstrelDerivative: unknown type attribute." + line},
        {"<OstrelDerivative name='d'/>", "CHECK_FUNCTION: missing 'function' attribute. " + line},
        {"<OstrelVariable name='v'/>", "CHECK_RATEF: missing 'rateFunction' attribute. " + line},
        {"<OstrelVariable name='v' function='reader.two'>1 2 3 4</OstrelVariable>",
         ">>OstrelVariable: Expected 1 OR 2 values, or multiple of 3." + bodyLine},
        {"<OstrelPoint name='p' function='reader.two'>1 2 3 4 5 6 7 8 9 10</OstrelPoint>",
         ">>OstrelPoint: Expected 3 values, or multiple of 7." + bodyLine},
        {"<OstrelTable name_colum1='x' name_colum2='y'>1 2 3</OstrelTable>",
         ">>OstrelTable: vector xy does not have an even number of numbers." + bodyLine},
        {"<OstrelTable name_colum1='x'/>", "CHECK_NAME: missing 'name_colum2' attribute. " + line},
        {"<OstrelGrid name='g'>1 2 3 4 5 6</OstrelGrid>",
         ">>OstrelGrid: list of numbers is not a multiple of 4." + bodyLine},
        {"<OstrelStochastic name='s' distribution='normal' mean='1'/>",
         "CHECK: missing 'stdev' attribute. " + line},
        {"<OstrelStochastic name='s' distribution='lognormal' mean='0' stdev='1'/>",
         "tag2OstrelStochastic: lognormal distribution needs to have non zero, positive "
         "parameters." +
             line},
        {"<OstrelStochastic name='s' distribution='uniform' minimum='1' maximum='2' "
         "sampleOnce='yes' cacheWithTimeStep='1'/>",
         "tag2OstrelStochastic: both sampleOnce and cacheWithTimeStep given."},
        {"<OstrelStochastic name='s' distribution='weibull' shape='1' scale='1' "
         "type='integer'/>",
         "tag2OstrelStochastic: unsupported type and distribution combination." + line},
        {"<OstrelDirective path='nothing'></OstrelDirective>",
         "followDirective: '/origin/nothing' is not found." + line},
        {"<OstrelDirective path='simulationControls'/>",
         "followDirective: a directive that is closed right away has no meaning" + line},
        {"<OstrelIncludeFile />", "tag2OstrelFileInclude: missing 'fileName' attribute. " + line},
        {"<OstrelIncludeFile fileName='none.xml'/>",
         "readFileInclude: Failed to open none.xml which is referenced in m.xml"},
    };
    for (const auto& c : cases) {
        // A load that fails partway can leave objects behind, so the next case starts from a new
        // root.
        freshTree();
        // Only the start is compared, because most messages go on to quote the line up to the
        // place of the error.
        EXPECT_THAT(loadError("m.xml", model(c.body)), testing::StartsWith(c.error)) << c.body;
    }
    freshTree();
    // No file is written here, so the main file itself cannot be opened.
    EXPECT_EQ(errorOf([] { readFile("missing.xml"); }),
              "readModelFile: Failed to open missing.xml");
    EXPECT_EQ(loadError("i.xml", "<SimulationModelIncludeFile>"),
              "readFile: File i.xml is a SimulationModelIncludeFile, not the main file.");
    EXPECT_EQ(loadError("o.xml", "<Model>"),
              "readFile: File o.xml does not start with a SimulationModel Tag but with Model.");
    // The reader looks for a comment before it reads the next tag, so a file that ends inside an
    // element is reported by peek4comment.
    EXPECT_EQ(loadError("e.xml", "<SimulationModel><OstrelBase name='a'>"),
              "peek4comment: reached end of file while searching for comment terminator in file "
              "e.xml");
}

// Each file is named for its own errors, the including one again after the include.
TEST_F(ReadModel, ErrorsInIncludesNameTheIncludeFile) {
    // The unknown tag is on the second line of the include, and the message has to count lines
    // within that file.
    writeTextFile("bad.xml", "<SimulationModelIncludeFile>\n<Odd/>\n</SimulationModelIncludeFile>");
    writeTextFile("good.xml", "<SimulationModelIncludeFile></SimulationModelIncludeFile>");
    EXPECT_THAT(loadError("m.xml", model("<OstrelIncludeFile fileName='bad.xml'/>")),
                testing::HasSubstr("\nLine 2 in 'bad.xml' reads:\n '<Odd"));
    freshTree();
    EXPECT_THAT(loadError("m.xml", model("<OstrelIncludeFile fileName='good.xml'/>\n<Odd/>")),
                testing::HasSubstr("\nLine 4 in 'm.xml' reads:\n '<Odd"));
    freshTree();
    // An include element may be closed right away or have an end tag, but it cannot hold elements
    // of its own.
    EXPECT_THAT(loadError("m.xml", model("<OstrelIncludeFile fileName='good.xml'><x/>"
                                         "</OstrelIncludeFile>")),
                testing::StartsWith("readFileInclude: no closing tag found."));
}

TEST_F(ReadModel, StartTimes) {
    // Neither child gives a start time, so both take 2 from the parent, the plain object and the
    // constant alike.
    load("m.xml", model("<OstrelBase name='p' startTime='2'><OstrelBase name='c'/>"
                        "<OstrelConstant name='k'>1</OstrelConstant></OstrelBase>"));
    EXPECT_EQ(at("/p/c").getStartTime(), 2);
    EXPECT_EQ(at("/p/k").getStartTime(), 2);
    freshTree();
    // The child would start at 1, before its parent at 2, which is refused. The wording of the
    // message is left open here.
    EXPECT_NE(loadError("m.xml", model("<OstrelBase name='p' startTime='2'>"
                                       "<OstrelBase name='c' startTime='1'/></OstrelBase>")),
              "(no error)");
}

// Includes that never end, and nesting without bound, are errors, not a stack overflow.
TEST_F(ReadModel, CyclesAndDeepNestingAreErrors) {
    // The main file includes self.xml once, which is fine. The error comes when that file, still
    // being read, asks for itself.
    writeTextFile("self.xml",
                  "<SimulationModelIncludeFile><OstrelIncludeFile fileName='self.xml'/>"
                  "</SimulationModelIncludeFile>");
    EXPECT_THAT(loadError("m.xml", model("<OstrelIncludeFile fileName='self.xml'/>")),
                testing::StartsWith("readFileInclude: self.xml includes itself, through self.xml"));

    // Here the cycle takes two files: a.xml pulls in b.xml, which pulls in a.xml again. The
    // message names the file that repeats and the one that asked for it. The entity b is declared
    // in the main file only, so declarations also have to hold inside includes.
    freshTree();
    writeTextFile("a.xml", "<SimulationModelIncludeFile>&b;</SimulationModelIncludeFile>");
    writeTextFile("b.xml",
                  "<!DOCTYPE x [ <!ENTITY a SYSTEM 'a.xml'> ]>"
                  "<SimulationModelIncludeFile>&a;</SimulationModelIncludeFile>");
    EXPECT_THAT(loadError("m.xml", "<!DOCTYPE x [ <!ENTITY b SYSTEM 'b.xml'> ]>" +
                                       model("<OstrelIncludeFile fileName='a.xml'/>")),
                testing::StartsWith("readFileInclude: a.xml includes itself, through b.xml"));

    freshTree();
    // On some systems a directory can be opened as a stream and fails only when it is read, so it
    // has to be reported like a file that does not open.
    std::filesystem::create_directory("folder");
    EXPECT_EQ(loadError("m.xml", model("<OstrelIncludeFile fileName='folder'/>")),
              "readFileInclude: Failed to open folder which is referenced in m.xml");

    // Each element is the only child of the one before, so the tree is as deep as the number
    // given, plus the main tag.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<OstrelBase name='n'>";
        for (int i = 0; i < depth; ++i) text += "</OstrelBase>";
        return model(text);
    };
    freshTree();
    // A depth of 900 stays below the limit of 1000 and has to load. The next case is far above the
    // limit and has to stop there, before the recursion uses up the stack.
    EXPECT_EQ(loadError("m.xml", nested(900)), "(no error)");
    freshTree();
    EXPECT_THAT(loadError("m.xml", nested(100000)),
                testing::StartsWith("readTags: elements nest more than 1000 levels deep."));
}

TEST_F(ReadModel, OneFileMayBeIncludedTwice) {
    // Only a file that is still being read counts as a cycle. The first include of c.xml is
    // finished when the second starts, so both have to work, one through an entity and one through
    // an element.
    writeTextFile("c.xml",
                  "<SimulationModelIncludeFile><OstrelConstant name='k'>4"
                  "</OstrelConstant></SimulationModelIncludeFile>");
    load("m.xml", "<!DOCTYPE x [ <!ENTITY c SYSTEM 'c.xml'> ]>" +
                      model("<OstrelBase name='p'>&c;</OstrelBase>"
                            "<OstrelBase name='q'><OstrelIncludeFile fileName='c.xml'/>"
                            "</OstrelBase>"));
    // Each include makes an object of its own below the element that holds it, so the sum is 4 +
    // 4.
    EXPECT_EQ(at("/p/k").valueAt(0) + at("/q/k").valueAt(0), 8);
}

// A file cut short anywhere before its end is an error, never a crash or a partial success.
TEST_F(ReadModel, EveryCutOfAModelFails) {
    // The included file stays whole throughout; only the main file is cut.
    writeTextFile("inc.xml",
                  "<SimulationModelIncludeFile><OstrelConstant name='k'>4"
                  "</OstrelConstant></SimulationModelIncludeFile>");
    // The text mixes a declaration, an entity, attributes, lists of numbers, self-closing tags and
    // a typed value, so that the cuts fall inside many kinds of syntax.
    const std::string whole =
        "<?xml version='1.0'?>\n<!DOCTYPE x [ <!ENTITY inc SYSTEM 'inc.xml'> ]>\n" +
        model(
            "<OstrelBase name='p' startTime='1'>&inc;\n"
            "<OstrelTable name_colum1='t' name_colum2='y'>0 1 2 3</OstrelTable></OstrelBase>\n"
            "<OstrelVariable name='v' function='reader.two'>1 0.5</OstrelVariable>\n"
            "<OstrelStochastic name='s' distribution='normal' mean='1' stdev='2'/>\n"
            "<OstrelConstant name='c' type='Coordinate'>1 2 3</OstrelConstant>");
    // The end is set just after the last '>'. The line end behind it is left out, because a file
    // without it is still complete.
    const std::size_t end = whole.rfind('>') + 1;
    // The lengths run from an empty file to one that lacks nothing but the final '>'.
    for (std::size_t length = 0; length < end; ++length) {
        freshTree();
        // The length is printed on failure, since it tells where the cut was that went unnoticed.
        EXPECT_NE(loadError("cut.xml", whole.substr(0, length)), "(no error)") << length;
    }
    freshTree();
    // The uncut text has to load. Without this check the loop would also pass if the model itself
    // were wrong.
    EXPECT_EQ(loadError("cut.xml", whole.substr(0, end)), "(no error)");
}

}  // namespace
}  // namespace ostrel
