// The root visualisation modules: rings, plant numbers, the line and tube files, the collections.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/Database.h"
#include "export/ExportFixture.h"
#include "export/RootSystemFixture.h"
#include "export/VTU.h"
#include "support/Expect.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/VectorMath.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

using RootVisualisationTest = RootSystemFixture;

double dot(const Coordinate& a, const Coordinate& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// The ten points of ring i.
std::vector<Coordinate> pointsOf(const Rings& rings, std::size_t i) {
    std::vector<Coordinate> points;
    for (int k = 0; k < Ring::pointCount; ++k) points.push_back(rings.point(i, k));
    return points;
}

/// The single data array of that name in a file's text.
std::string arrayText(const std::string& text, const std::string& name) {
    // The array's content begins after the line break that ends its opening tag and runs up to the
    // closing tag, so expected texts include the trailing line break and indentation. The name
    // must occur in the text; if several pieces hold it, the first one is taken.
    const std::size_t open = text.find("Name=\"" + name + "\"");
    const std::size_t begin = text.find('\n', open) + 1;
    return text.substr(begin, text.find("</DataArray>", begin) - begin);
}

// Seven characters are a minimum: short times are padded with zeros, while 1000.5 takes eight. Two
// thirds, giving 000.667, shows that the text is rounded and not cut off, and the last check that
// the caller chooses the decimal separator.
TEST(OutputTimeText, HasThreeDecimalsAndSevenCharacters) {
    struct Case {
        Time t;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "000.000"}, Case{0.5, "000.500"}, Case{12.25, "012.250"}, Case{100, "100.000"},
          Case{1000.5, "1000.500"}, Case{1.0 / 3, "000.333"}, Case{2.0 / 3, "000.667"}}) {
        EXPECT_EQ(outputTimeText(c.t, '.'), c.text) << c.t;
    }
    EXPECT_EQ(outputTimeText(250.75, '-'), "250-750");
}

TEST_F(RootVisualisationTest, RingsStandAcrossTheirSegmentsAndDoNotTwist) {
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate(1, 0, 2));
    // Segment directions whose averages are not exact in binary.
    const std::vector<Coordinate> points{
        {0, 0, 0}, {0.1, -0.3, 0.7}, {0.3, -0.9, 1.3}, {0.31, -1.7, 1.9}};
    // Three nodes and the tip make four rings, and the diameter of 0.2 gives the radius of 0.1
    // expected below.
    root(position, "primaryRoot", Coordinate(0, -1, 0), points, 0.2);
    VTU module("VTU");
    module.initialize();
    Rings rings = module.newRings();
    module.storeCircleRoot(0, origin(), rings);
    ASSERT_EQ(rings.size(), 4u);
    // A ring's link is the index of the following ring towards the tip, and -1 ends the root.
    EXPECT_THAT(std::vector<int>({rings[0].next, rings[1].next, rings[2].next, rings[3].next}),
                ElementsAre(1, 2, 3, -1));
    // Tree positions are relative to their parent while ring centres are absolute: the plant at
    // (1, 0, 2) plus the root's base (0, -1, 0) gives (1, -1, 2).
    const Coordinate base(1, -1, 2);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_NEAR((Coordinate(rings[i].center) - (base + points[i])).length(), 0, 1e-12);
        for (const Coordinate p : pointsOf(rings, i)) {
            EXPECT_NEAR((p - rings[i].center).length(), 0.1, 1e-12);
        }
    }
    // The tip's ring faces along the last segment, and the first ring along the first.
    const Coordinate last = points[3] - points[2];
    const Coordinate first = points[1] - points[0];
    for (const Coordinate p : pointsOf(rings, 3)) {
        // Dividing by the segment's length turns the product into a distance along the segment, so
        // the tolerance means the same for short and long segments. Zero means that the point lies
        // in the plane across the segment.
        EXPECT_NEAR(dot(p - rings[3].center, last) / last.length(), 0, 1e-12);
    }
    for (const Coordinate p : pointsOf(rings, 0)) {
        EXPECT_NEAR(dot(p - rings[0].center, first) / first.length(), 0, 1e-12);
    }
    // Each ring but the tip's starts at the point nearest the previous ring's first point.
    for (std::size_t i = 1; i + 1 < rings.size(); ++i) {
        // Moving ring i back by the offset between the two centres removes the advance along the
        // root and leaves only the turn. Point 0 must then be as near to the previous ring's point
        // 0 as the best of the ten, otherwise the tube's strips would twist.
        const Coordinate shift = Coordinate(rings[i - 1].center) - rings[i].center;
        const Coordinate before = rings.point(i - 1, 0);
        const double start = (rings.point(i, 0) + shift - before).length();
        for (const Coordinate p : pointsOf(rings, i)) {
            EXPECT_LE(start, (p + shift - before).length() + 1e-12);
        }
    }
}

/// Whether a and b are the same numbers to the bit, the sign of a zero included: a file shows
/// -0.000 and 0.000 apart.
testing::AssertionResult sameBits(const Coordinate& a, const Coordinate& b) {
    for (const auto& [u, v] : {std::pair{a.x, b.x}, std::pair{a.y, b.y}, std::pair{a.z, b.z}}) {
        // The integer images are compared because == would take 0.0 and -0.0 for equal.
        if (std::bit_cast<std::uint64_t>(u) != std::bit_cast<std::uint64_t>(v)) {
            return testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x << ", "
                   << b.y << ", " << b.z << ")";
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(RootVisualisationTest, RingPointsAreTheirSpokesTurnedToTheLastBit) {
    // A ring keeps what its points are made from; the points it gives must be those of turning
    // its spoke by each tenth of a full turn and scaling it, bit for bit, whatever the direction.
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate(1, 0, 2));
    number("leafArea", plain("shoot", position), 30, "cm2");
    // One segment a root, so that its first ring faces along it exactly: along an axis (exact
    // zeros of either sign), along (1, 1, 1) (a random spoke), nearly flat, long and steep.
    const std::vector<Coordinate> directions{
        {0, -1, 0}, {0.4, 0.4, 0.4}, {-0.3, 0.2, 1e-7}, {1e-3, -2.5, 5}, {0, 0, -0.7}};
    for (std::size_t j = 0; j < directions.size(); ++j) {
        root(position, "root" + std::to_string(j), Coordinate(0.5, -1, 0),
             {Coordinate(), directions[j]}, 0.2);
    }
    VTU module("VTU");
    module.initialize();
    constexpr unsigned seed = 11;
    // One direction makes perpendicular() draw random numbers. Seeding here and again before the
    // expected spokes are computed lets both sides draw the same ones, provided the roots are
    // walked in the order of the directions and nothing else draws in between.
    std::srand(seed);
    Rings rings = module.newRings();
    module.storeCircleRoot(0, origin(), rings);
    // Each root has one node and a tip, so root j owns rings 2 * j and 2 * j + 1; the first of
    // them is the one compared below.
    ASSERT_EQ(rings.size(), 2 * directions.size());
    std::srand(seed);
    for (std::size_t j = 0; j < directions.size(); ++j) {
        SCOPED_TRACE(j);
        const Coordinate& d = directions[j];
        const Coordinate spoke = perpendicular(Coordinate(1, 1, 1), d);
        for (int k = 0; k < Ring::pointCount; ++k) {
            // The order of the operations matters here: turn, scale by the radius 0.1, then add
            // the centre. A regrouped formula could be equal in mathematics and still differ in
            // the last bit. The step is 36 degrees, so k = 3 stands at 108 degrees.
            const Coordinate expected =
                Coordinate(rings[2 * j].center) +
                rotateAroundVector(spoke, d, 36.0 * k, Unit("degrees")) * State(0.1);
            EXPECT_TRUE(sameBits(rings.point(2 * j, k), expected)) << k;
        }
    }
    // A disc 2 cm above its plant, and the rings that fill up an empty piece, around the origin.
    Rings discs = module.newRings();
    module.storeCircleShoot(0, origin(), discs);
    ASSERT_EQ(discs.size(), 1u);
    Rings none = module.newRings();
    module.completeRings(none);
    const double radius = std::sqrt(30.0) / M_PI;
    for (int k = 0; k < Ring::pointCount; ++k) {
        SCOPED_TRACE(k);
        // The centre is the plant's place (1, 0, 2) raised by 2 along y, and the points turn
        // around the y axis, so the disc lies flat.
        const Coordinate disc =
            Coordinate(1, 2, 2) + rotateAroundVector(Coordinate(radius, 0, 0), Coordinate(0, 1, 0),
                                                     36.0 * k, Unit("degrees")) *
                                      State(radius);
        EXPECT_TRUE(sameBits(discs.point(0, k), disc));
        const Coordinate filler = rotateAroundVector(Coordinate(0, 1, 0), Coordinate(0, 0, 1),
                                                     36.0 * k, Unit("degrees")) *
                                  State(0.01);
        EXPECT_TRUE(sameBits(none.point(1, k), filler));
    }
}

TEST_F(RootVisualisationTest, ALongRootKeepsEveryRingInOrder) {
    // More rings than one block of the list holds, several times over: each ring stays where its
    // node is and links to the next, across the blocks.
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate());
    std::vector<Coordinate> points;
    // The five extra points take the list past three full blocks. The x and z terms vary the
    // course of the root, with z running through 0, 0.02 and 0.04, so a ring stored at the wrong
    // index also shows up in its centre.
    for (int k = 0; k < 3 * static_cast<int>(Rings::blockSize) + 5; ++k)
        points.emplace_back(0.01 * k, -0.5 * k, 0.02 * (k % 3));
    root(position, "primaryRoot", Coordinate(), points, 0.2);
    VTU module("VTU");
    module.initialize();
    Rings rings = module.newRings();
    module.storeCircleRoot(0, origin(), rings);
    ASSERT_EQ(rings.size(), points.size());
    std::size_t visited = 0;
    for (const Ring& ring : rings) {
        SCOPED_TRACE(visited);
        EXPECT_NEAR((Coordinate(ring.center) - points[visited]).length(), 0, 1e-12);
        // Links are indices into the whole list and not into a block, so they simply count on
        // where one block ends and the next begins.
        const int next =
            visited + 1 == points.size() ? Ring::lastOfRoot : static_cast<int>(visited) + 1;
        EXPECT_EQ(ring.next, next);
        // Addresses are compared, not contents: iterating and indexing must reach the same ring
        // object.
        EXPECT_EQ(&ring, &rings[visited]);
        ++visited;
    }
    // Without this count, an iteration that stopped early would pass unnoticed, since the checks
    // in the loop cover only the rings it visits.
    EXPECT_EQ(visited, points.size());
    EXPECT_EQ(&rings.back(), &rings[points.size() - 1]);
}

TEST_F(RootVisualisationTest, CoincidingNodesGiveNoRingAndEmptySystemsAreFilledUp) {
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate());
    // The second and third points are only 0.0001 apart, so these four points give three rings.
    // The diameter of 0 tests the smallest radius at the same time.
    root(position, "primaryRoot", Coordinate(),
         {{0, 0, 0}, {0, -1, 0}, {0, -1.0001, 0}, {0, -2, 0}}, 0);
    VTU module("VTU");
    module.initialize();
    Rings rings = module.newRings();
    module.storeCircleRoot(0, origin(), rings);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_NEAR(rings[1].center.y, -1.0001, 1e-12);  // the node before it went
    // A root of diameter 0 still gets rings of radius 0.0001, so its rings do not shrink to a
    // single point.
    EXPECT_NEAR((rings.point(0, 0) - rings[0].center).length(), 0.0001, 1e-15);

    Rings none = module.newRings();
    module.completeRings(none);
    // An empty list receives two linked rings, 0 to 1 and then the end, which is the least that
    // makes a tube segment. Their radius is 0.01 and the second one lies in the plane z = 0.
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].next, 1);
    EXPECT_EQ(none[1].next, -1);
    EXPECT_NEAR(none.point(1, 3).length(), 0.01, 1e-15);
    EXPECT_EQ(none.point(1, 3).z, 0);
}

TEST_F(RootVisualisationTest, EachPlantKeepsItsNumberAndDiscsCarryTheirOwn) {
    block("VTU");
    OstrelBase& first = plant("a", "bean", Coordinate(0, 0, 0));
    OstrelBase& second = plant("b", "maize", Coordinate(5, 0, 0));
    OstrelBase& third = plant("c", "bean", Coordinate(10, 0, 0));
    for (OstrelBase* p : {&first, &second, &third}) {
        root(*p, "primaryRoot", Coordinate(), {{0, 0, 0}, {0, -1, 0}}, 0.1);
        number("leafArea", plain("shoot", *p), 100, "cm2");
    }
    VTU module("VTU");
    module.initialize();
    const auto& names = module.variables();
    // The order of variables() is also the order of the columns in values(), so the position of a
    // name is the index to read. Looking it up keeps the test independent of which other variables
    // are listed.
    const auto id = std::find(names.begin(), names.end(), "plantID") - names.begin();
    const auto type = std::find(names.begin(), names.end(), "plantTypeID") - names.begin();
    // The second round shows that a plant is recognised again: numbers that were handed out afresh
    // would go on with 4, 5 and 6. The discs come before the rings in each round, and both must
    // agree on the numbers.
    for (int time = 0; time < 2; ++time) {
        Rings discs = module.newRings();
        module.storeCircleShoot(time, origin(), discs);
        ASSERT_EQ(discs.size(), 3u);
        Rings rings = module.newRings();
        module.storeCircleRoot(time, origin(), rings);
        ASSERT_EQ(rings.size(), 6u);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(discs.values(p)[id], p + 1);
            // Types are numbered from 0 in order of appearance, plants from 1: bean is 0, maize 1,
            // and the third plant, a bean again, shares 0 with the first.
            EXPECT_EQ(discs.values(p)[type], p == 1 ? 1 : 0);
            // Each plant has a node and a tip, so plant p owns rings 2 * p and 2 * p + 1. The
            // number is checked on the one and the type on the other.
            EXPECT_EQ(rings.values(2 * p)[id], p + 1);
            EXPECT_EQ(rings.values(2 * p + 1)[type], p == 1 ? 1 : 0);
        }
        // A leaf area of 100 cm2 gives a radius of 10 / pi, 2 cm above the ground.
        EXPECT_NEAR((discs.point(1, 0) - Coordinate(5, 2, 0)).length(), 10 / M_PI, 1e-12);
    }
}

TEST_F(RootVisualisationTest, VariableListTakesTemplatePathsRatesAndZones) {
    OstrelBase& settings = block("VTU");
    OstrelBase& nodeTemplate = origin().getChildren().get(Name("dataPointTemplate"), anyTime);
    number("radiusDepletionZone", plain("nitrate", nodeTemplate), 0.3, "cm");
    // This object reports the type OstrelVariable, unlike the constant rootDiameter, and the two
    // are what rootLengthRate and rootDiameterRate are tried on. It must be below the template
    // before initialize() reads the list.
    new Recorder("rootLength", &nodeTemplate, "OstrelVariable");
    new OstrelConstant<std::string>(
        Name("pointDataVariables"), &settings,
        std::string(
            "rootDiameter, nitrate/radiusDepletionZone,rootLengthRate,rootDiameterRate,xRate,ab"),
        UnitRegistry::noUnit(), 0);
    VTU module("VTU");
    module.initialize();
    // The result is sorted, and plantID and plantTypeID are in it without being requested. Of the
    // rates only that of the variable stays; xRate and ab, which have no counterpart in the
    // template, are left out. Blanks after a comma do not matter.
    EXPECT_THAT(module.variables(), ElementsAre("nitrate/radiusDepletionZone", "plantID",
                                                "plantTypeID", "rootDiameter", "rootLengthRate"));
    // The zone is named by the part of the path before the slash.
    EXPECT_THAT(module.depletionZones(), ElementsAre("nitrate"));
}

TEST_F(RootVisualisationTest, LineFilesLinkEachRootFromBaseToTip) {
    new OstrelConstant<std::string>(Name("pointDataVariables"), &block("wireframe.vtu"),
                                    std::string("rootDiameter"), UnitRegistry::noUnit(), 0);
    OstrelBase& position = plant("bean", "bean", Coordinate());
    root(position, "primaryRoot", Coordinate(), {{0, 0, 0}, {0, -1, 0}}, 0.2);
    root(position, "secondRoot", Coordinate(), {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 0.2);
    VTU module("wireframe.vtu");
    module.initialize();
    module.run(0.5);
    module.finalize();
    const std::string text = fileText("roots000.500.wireframe.vtu");
    // Offsets are running totals of points: the first root ends after 2, the second after 2 + 3 =
    // 5.
    EXPECT_EQ(arrayText(text, "offsets"), " 2 5\n            ");
    // The indices count through all roots, so the second root starts at 2. A -1 marks its base
    // here and its tip in the next array, and keeps the two roots apart.
    EXPECT_EQ(arrayText(text, "previous"), " -1 0 -1 2 3\n           ");
    EXPECT_EQ(arrayText(text, "next"), " 1 -1 3 4 -1\n           ");
    EXPECT_EQ(arrayText(text, "rootRadius"),
              " 1.000e-01 1.000e-01 1.000e-01 1.000e-01 1.000e-01\n           ");
    // Each node carries the length of the segment towards the tip, and the tip itself 0: the
    // second root goes from x = 0 over 1 to 3, which gives 1, 2 and 0.
    EXPECT_EQ(arrayText(text, "lineSegmentLength"),
              " 1.000e+00 0 1.000e+00 2.000e+00 0\n           ");
    EXPECT_EQ(fileText("visualisationRoots.wirefame.pvd"),
              "<?xml version=\"1.0\"?>\n <VTKFile type=\"Collection\" version=\"0.1\">\n"
              "  <Collection>\n   <DataSet timestep=\"0.5\" group=\"\" part=\"0\" "
              "file=\"roots000.500.wireframe.vtu\"/>\n   </Collection>\n  </VTKFile>\n");
}

/// The strip joining ring i to ring i + 1 of a tube: 22 indices, each after a blank.
std::string strip(int i) {
    // Ring i owns the points 10 * i to 10 * i + 9. The strip alternates between the two rings and
    // repeats the first pair to close the tube: strip(0) reads 0 10 1 11 and so on up to 9 19 0
    // 10.
    std::string text;
    for (int j = 0; j < 10; ++j) {
        text += " " + std::to_string(10 * i + j) + " " + std::to_string(10 * (i + 1) + j);
    }
    return text + " " + std::to_string(10 * i) + " " + std::to_string(10 * (i + 1));
}

TEST_F(RootVisualisationTest, EachDiscAndTubeSegmentTakesALineOfTheConnectivity) {
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate());
    root(position, "primaryRoot", Coordinate(), {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}}, 0.2);
    number("leafArea", plain("shoot", position), 100, "cm2");
    VTU module("VTU");
    module.initialize();
    module.run(0);
    module.finalize();
    const std::string text = fileText("roots000.000.vtu");
    // The disc's strip returns to index 0 after every two of the indices 1 to 10, and closes with
    // 1.
    EXPECT_EQ(arrayText(text, "connectivity"), " 1 2 0 3 4 0 5 6 0 7 8 0 9 10 0 1\n\t            ");
    // The disc's piece stands first in the file and arrayText() takes the first match, so the text
    // is cut at the end of that piece to reach the tubes.
    const std::string roots = text.substr(text.find("</Piece>"));
    // A line per segment, then one empty line.
    EXPECT_EQ(arrayText(roots, "connectivity"), strip(0) + "\n" + strip(1) + "\n\n            ");
    // Three rings make two strips of 22 indices each, ending at 22 and 44.
    EXPECT_EQ(arrayText(roots, "offsets"), " 22 44\n            ");
}

TEST_F(RootVisualisationTest, ZoneFilesWidenEachRingToTheZoneRadius) {
    OstrelBase& settings = block("VTU");
    new OstrelConstant<bool>(Name("includeVTUForDepletionZones"), &settings, true,
                             UnitRegistry::noUnit(), 0);
    new OstrelConstant<std::string>(Name("pointDataVariables"), &settings,
                                    std::string("rootDiameter,nitrate/radiusDepletionZone"),
                                    UnitRegistry::noUnit(), 0);
    // The requested path has to exist in the template as well as at the nodes. Its value 0 here
    // differs from the 0.3 set below, so a width taken from the template would be noticed.
    number("radiusDepletionZone",
           plain("nitrate", origin().getChildren().get(Name("dataPointTemplate"), anyTime)), 0);
    OstrelBase& position = plant("bean", "bean", Coordinate());
    OstrelBase& primary = root(position, "primaryRoot", Coordinate(), {{0, 0, 0}, {0, -1, 0}}, 0.2);
    everyNode(primary, "nitrate/radiusDepletionZone", 0.3);
    {
        VTU module("VTU");
        module.initialize();
        module.run(0);
        module.finalize();
    }
    const std::string text = fileText("nitrate000.000.vtu");
    const std::string positions = arrayText(text, "Position");
    // The first point of the first ring, at 0.3 cm from its centre (0, 0, 0).
    std::size_t at = 0;
    // The coordinates are separated by tabs; each call moves "at" behind the word it returns, so
    // the three reads must stay in this order.
    const double x = convertFromString<double>(nextWord(positions, at, '\t'));
    const double y = convertFromString<double>(nextWord(positions, at, '\t'));
    const double z = convertFromString<double>(positions.substr(at));
    // The root's own radius is 0.1, so 0.3 can only come from the zone. The tolerance is wide
    // because the numbers have been through text.
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 0.3, 2e-6);
    EXPECT_EQ(arrayText(text, "connectivity"), strip(0) + "\n\t            ");
    EXPECT_EQ(fileText("visualisation_nitrate_DepletionZone.pvd"),
              "<?xml version=\"1.0\"?>\n <VTKFile type=\"Collection\" version=\"0.1\">\n"
              "  <Collection>\n   <DataSet timestep=\"0\" group=\"\" part=\"0\" "
              "file=\"nitrate000.000.vtu\"/>\n   </Collection>\n  </VTKFile>\n");
}

TEST_F(RootVisualisationTest, FilesOfARunEndedByAnErrorAreComplete) {
    block("VTU");
    OstrelBase& position = plant("bean", "bean", Coordinate());
    root(position, "primaryRoot", Coordinate(), {{0, 0, 0}, {0, -1, 0}}, 0.2);
    number("leafArea", plain("shoot", position), 10, "cm2");
    {
        // Nothing calls finalize() here, so leaving the scope has to complete the files, and they
        // are read only after that.
        VTU module("VTU");
        module.initialize();
        // This time succeeds and gives the collection an entry, so that the collection file has
        // content to keep when the next one fails.
        module.run(0);
        // A node without a diameter ends the next output time in the root walk.
        OstrelBase& nodes = *origin().getChildren().existingPath(
            "bean/plantPosition/primaryRoot/dataPoints", anyTime);
        auto& node = *new OstrelConstant<Coordinate>(Name("dataPoint00001"), &nodes,
                                                     Coordinate(0, -0.5, 0), 0);
        (void)node;
        EXPECT_ERROR(module.run(1), "rootDiameter");
        // The run loop drops its modules without finalising them after an error.
    }
    EXPECT_THAT(fileText("visualisationRoots.pvd"), EndsWith("   </Collection>\n  </VTKFile>\n"));
    EXPECT_THAT(fileText("roots001.000.vtu"), EndsWith("   </UnstructuredGrid>\n</VTKFile>\n"));
    // The disc was stored before the root walk failed, so the file closes with that one cell.
    EXPECT_THAT(fileText("roots001.000.vtu"), HasSubstr("NumberOfCells=\"1\""));  // the disc
    EXPECT_THAT(fileText("visualisationRoots.pvd"), testing::Not(HasSubstr("roots001.000.vtu")));
}

TEST_F(RootVisualisationTest, AFileThatCannotBeOpenedIsNamed) {
    block("vtp");
    // A directory of that name makes opening the file fail whatever rights the test runs with,
    // which removing write permission would not do for the superuser.
    std::filesystem::create_directory("roots000.000.vtp");
    VTU module("vtp");
    module.initialize();
    EXPECT_EQ(errorOf([&] { module.run(0); }), "VTU: Failed to open roots000.000.vtp");
}

}  // namespace
}  // namespace ostrel
